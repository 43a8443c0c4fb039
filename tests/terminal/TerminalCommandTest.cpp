// The packets of terminal commands: an LBR8 module's text with CR LF on address module + 80h, an
// MTX machine's upper-cased text with CR in Monitor and its teleprinter codes in RUN (address
// module + 40h for the reserve machine), nothing for a machine in another state; the RUN/Monitor
// switch; and the script runner: what a command file yields, in which code page, and the run one
// command per tick until the list is empty or the operator stops.

#include "app/TModulesCollectionItem.h"
#include "platform/CodePage.h"
#include "terminal/Mtk2Encoder.h"
#include "terminal/ScriptRunner.h"
#include "terminal/TerminalCommand.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Each _data slot feeds the slot of the same name without the suffix, and QtTest runs that slot
// once per row.
class TerminalCommandTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedPackets_data();
    void typedPackets();
    void modeSwitch();
    void scriptFile_data();
    void scriptFile();
    void scriptCodePages();
    void scriptRun();
    void scriptStop();
    void clockText();
};

void TerminalCommandTest::typedPackets_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("main");
    QTest::addColumn<int>("reserve");
    QTest::addColumn<bool>("onReserve");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("address");    // -1: nothing sent
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("LBR8: Latin upper case, CR LF") << 1 << 1 << 6 << false << QStringLiteral("stat z ы") << 0x87
                                                  << (CodePage::toCp1251(QStringLiteral("STAT Z ы")) + "\r\n");
    // Family 2 in main state 1 with onReserve false is Monitor, so the upper-cased text ends in CR
    // alone and goes to module 7 itself, address 07h.
    QTest::newRow("Monitor: upper case, CR") << 2 << 1 << 0 << false << QStringLiteral("dump 100") << 0x07
                                            << QByteArray("DUMP 100\r");
    // The state used is that of the machine onReserve selects. Here main is RUN (0) and reserve is
    // Monitor (1), so Monitor text goes to 7 + 40h = 47h.
    QTest::newRow("Monitor on the reserve machine") << 2 << 0 << 1 << true << QStringLiteral("go") << 0x47
                                                    << QByteArray("GO\r");
    // RUN: lower-cased, "-" appended, Latin shift 31, D I R, space, figures 27, 1, -.
    QTest::newRow("RUN") << 2 << 0 << 1 << false << QStringLiteral("DIR 1") << 0x07
                         << QByteArray::fromHex("1F120C0A041B1D18");
    // With both states RUN and onReserve true, the teleprinter codes go to the reserve address
    // 47h.
    QTest::newRow("RUN, two letters") << 2 << 0 << 0 << true << QStringLiteral("ab") << 0x47
                                      << QByteArray::fromHex("1F1813041B18");
    // The two adjacent literals join into one hex string. It starts without the 1F that precedes
    // the Latin letters in the rows above.
    QTest::newRow("RUN, Russian") << 2 << 0 << 0 << false << QStringLiteral("СТАТ") << 0x07
                                  << QByteArray::fromHex("001401180" "11B18");
    // Main state 3 is neither RUN nor Monitor, so forTyped builds no packet and the address column
    // holds -1.
    QTest::newRow("neither RUN nor Monitor") << 2 << 3 << 0 << false << QStringLiteral("dir") << -1 << QByteArray();
}

void TerminalCommandTest::typedPackets()
{
    QFETCH(int, family);
    QFETCH(int, main);
    QFETCH(int, reserve);
    QFETCH(bool, onReserve);
    QFETCH(QString, text);
    QFETCH(int, address);
    QFETCH(QByteArray, data);
    // moduleNr 7 is the base of every expected address. serverNr is set, but no expected value
    // depends on it.
    TModulesCollectionItem m;
    m.family = quint8(family);
    m.moduleNr = 7;
    m.serverNr = 1;
    m.mainState = quint8(main);
    m.reserveState = quint8(reserve);
    Mtk2Encoder encoder;
    const auto packet = TerminalCommand::forTyped(m, onReserve, text, encoder);
    // A row with address -1 only checks that no packet was built.
    if (address < 0) {
        QVERIFY(!packet);
        return;
    }
    QVERIFY(packet);
    QCOMPARE(packet->code, TerminalCommand::kCodeText);
    QCOMPARE(int(packet->address), address);
    // Comparing the hex forms makes a mismatch print as readable hex instead of raw bytes.
    QCOMPARE(packet->data.toHex(), data.toHex());
    // Typed text keeps param at 0, unlike the mode switch below.
    QCOMPARE(packet->param, quint16(0));
}

void TerminalCommandTest::modeSwitch()
{
    TModulesCollectionItem m;
    m.moduleNr = 5;
    // With both flags set, module 5 gets code 21 at 5 + 40h = 45h, with param 8000h and no data.
    // With both flags clear it gets address 05h and param 4000h.
    const TerminalCommand::Packet run = TerminalCommand::modeSwitch(m, true, true);
    QCOMPARE(run.code, quint16(21));
    QCOMPARE(int(run.address), 0x45);
    QCOMPARE(run.param, quint16(0x8000));
    QVERIFY(run.data.isEmpty());
    const TerminalCommand::Packet monitor = TerminalCommand::modeSwitch(m, false, false);
    QCOMPARE(int(monitor.address), 0x05);
    QCOMPARE(monitor.param, quint16(0x4000));
}

void TerminalCommandTest::scriptFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("result");
    // Lines starting with ';' are dropped, and blanks around a command are trimmed, so "  abc  "
    // loads as "abc".
    QTest::newRow("comment, blanks") << QByteArray("; comment\r\n  abc  \r\ndef\r\n")
                                     << QStringList({QStringLiteral("abc"), QStringLiteral("def")})
                                     << int(ScriptRunner::LoadResult::Loaded);
    // LF-only endings and a missing final newline load as well, and a line holding only a tab
    // counts as empty.
    QTest::newRow("empty lines are skipped") << QByteArray("\n\nabc\n\n\t\ndef")
                                             << QStringList({QStringLiteral("abc"), QStringLiteral("def")})
                                             << int(ScriptRunner::LoadResult::Loaded);
    // When no command is left, whether the file holds only comments or no bytes at all, load
    // reports Empty instead of Loaded.
    QTest::newRow("only comments") << QByteArray(";a\r\n;b\r\n") << QStringList() << int(ScriptRunner::LoadResult::Empty);
    QTest::newRow("empty file") << QByteArray() << QStringList() << int(ScriptRunner::LoadResult::Empty);
    // The length 4 keeps the embedded zero byte in the literal; the loader removes it, which joins
    // a and b.
    QTest::newRow("zero bytes dropped") << QByteArray("a\0b\n", 4) << QStringList({QStringLiteral("ab")})
                                        << int(ScriptRunner::LoadResult::Loaded);
}

void TerminalCommandTest::scriptFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, commands);
    QFETCH(int, result);
    // The temporary folder and the file in it are deleted when dir goes out of scope.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("cmd.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    ScriptRunner runner;
    QCOMPARE(int(runner.load(f.fileName())), result);
    QCOMPARE(runner.commands(), commands);
    // canStart follows whether any command was loaded.
    QCOMPARE(runner.canStart(), !commands.isEmpty());
}

void TerminalCommandTest::scriptCodePages()
{
    QTemporaryDir dir;
    ScriptRunner runner;
    QString error;
    // A missing file gives Unreadable and fills the optional error text.
    QCOMPARE(runner.load(dir.filePath(QStringLiteral("missing.txt")), &error), ScriptRunner::LoadResult::Unreadable);
    QVERIFY(!error.isEmpty());
    QFile f(dir.filePath(QStringLiteral("dos.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // "стат" in code page 866.
    f.write(QByteArray::fromHex("e1e2a0e2") + "\r\n");
    f.close();
    // With no code page chosen, these bytes are read as code page 866.
    QCOMPARE(runner.load(f.fileName()), ScriptRunner::LoadResult::Loaded);
    QCOMPARE(runner.commands(), QStringList({QStringLiteral("стат")}));
    // Changing the code page decodes the commands already loaded again, here as Windows-1251,
    // without a new load.
    runner.setCodePage(ScriptRunner::CodePageChoice::Win);
    QCOMPARE(runner.commands(), QStringList({CodePage::fromCp1251(QByteArray::fromHex("e1e2a0e2"))}));

    // Ten thousand commands load, and a file beyond the size limit is refused with its size.
    QFile many(dir.filePath(QStringLiteral("many.txt")));
    QVERIFY(many.open(QIODevice::WriteOnly));
    for (int i = 0; i < 10000; ++i)
        many.write(QByteArray("cmd ") + QByteArray::number(i) + "\r\n");
    many.close();
    // Ten thousand "cmd N" lines stay under the size limit, and every one of them loads.
    QCOMPARE(runner.load(many.fileName()), ScriptRunner::LoadResult::Loaded);
    QCOMPARE(runner.left(), 10000);
    QFile huge(dir.filePath(QStringLiteral("huge.txt")));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // resize fills the file with zero bytes up to one byte over kMaxFileSize, so its size alone is
    // over the limit.
    QVERIFY(huge.resize(ScriptRunner::kMaxFileSize + 1));
    huge.close();
    QCOMPARE(runner.load(huge.fileName(), &error), ScriptRunner::LoadResult::TooLarge);
    // A refused load leaves nothing to start, although ten thousand commands had been loaded
    // before it.
    QVERIFY(!runner.canStart());
}

void TerminalCommandTest::scriptRun()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("cmd.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("one\r\ntwo\r\nthree\r\n");
    f.close();
    ScriptRunner runner;
    QStringList sent;
    bool accept = true;
    // The sender records "module:command", and it returns false while accept is cleared, which
    // stands for a module that takes nothing.
    runner.setSender([&](int module, const QString &command) {
        if (!accept)
            return false;
        sent.append(QStringLiteral("%1:%2").arg(module).arg(command));
        return true;
    });
    QCOMPARE(runner.load(f.fileName()), ScriptRunner::LoadResult::Loaded);
    // start takes the module number and the tick interval in milliseconds.
    QVERIFY(runner.start(4, 5000));
    QVERIFY(runner.running());
    // remainingMs is the number of commands left times the interval: 3 × 5000 = 15000 now, and 2 ×
    // 5000 = 10000 after the first tick.
    QCOMPARE(runner.remainingMs(), 15000);
    QCOMPARE(runner.timer().interval(), 5000);
    runner.tick();
    QCOMPARE(sent, QStringList({QStringLiteral("4:one")}));
    QCOMPARE(ScriptRunner::clockText(runner.remainingMs()), QStringLiteral("0:00:10"));
    // A module that takes nothing: the tick sends nothing and keeps the command.
    accept = false;
    runner.tick();
    // left stays at 2 because the refused command is kept for the next tick.
    QCOMPARE(runner.left(), 2);
    accept = true;
    runner.tick();
    runner.tick();
    QCOMPARE(sent, QStringList({QStringLiteral("4:one"), QStringLiteral("4:two"), QStringLiteral("4:three")}));
    // Sending the last command does not end the run. The next tick, which finds the list empty,
    // does.
    QVERIFY(runner.running());
    // The spy is created just before the ending tick, so it counts only that tick's finished
    // signal.
    QSignalSpy finished(&runner, &ScriptRunner::finished);
    runner.tick();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!runner.running());
    QVERIFY(!runner.timer().isActive());
    // After a finished run, start needs a new load first.
    QVERIFY(!runner.canStart());
}

void TerminalCommandTest::scriptStop()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("cmd.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("a\r\nb\r\nc\r\n");
    f.close();
    ScriptRunner runner;
    int count = 0;
    // This sender always accepts and counts its calls.
    runner.setSender([&](int, const QString &) { return ++count > 0; });
    QCOMPARE(runner.load(f.fileName()), ScriptRunner::LoadResult::Loaded);
    QVERIFY(runner.start(0, 1000));
    runner.tick();
    runner.stop();
    QVERIFY(!runner.running());
    QVERIFY(!runner.timer().isActive());
    // A tick after stop sends nothing, so count stays at 1.
    runner.tick();
    QCOMPARE(count, 1);
    // The commands left stay to be shown, but start needs a new load.
    QCOMPARE(runner.commands(), QStringList({QStringLiteral("b"), QStringLiteral("c")}));
    QVERIFY(!runner.start(0, 1000));
    QCOMPARE(runner.load(f.fileName()), ScriptRunner::LoadResult::Loaded);
    // Loading the file again brings back all three commands, a to c.
    QCOMPARE(runner.left(), 3);
}

void TerminalCommandTest::clockText()
{
    QCOMPARE(ScriptRunner::clockText(0), QStringLiteral("0:00:00"));
    QCOMPARE(ScriptRunner::clockText(10000), QStringLiteral("0:00:10"));
    // 3723000 ms is 3723 s, or 1 h 2 min 3 s. Hours are not zero-padded.
    QCOMPARE(ScriptRunner::clockText(3723000), QStringLiteral("1:02:03"));
    // 60 × 60000 × 11 = 39600000 ms is 11 hours, which fills two hour digits.
    QCOMPARE(ScriptRunner::clockText(60 * 60000 * 11), QStringLiteral("11:00:00"));
}

QTEST_GUILESS_MAIN(TerminalCommandTest)
#include "TerminalCommandTest.moc"
