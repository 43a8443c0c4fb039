// The terminal logs: every line reaches the day file and its machine's file (Windows-1251, CR LF);
// the lines a page rebuilds from are the day file's, as many as the limit allows, whether they were
// written in this run or found in the file, however long it is; a new day starts new files; a
// folder that cannot be written is reported once and recovers. The command history keeps each
// text once, newest first, and appends what was typed to its file.

#include "platform/CodePage.h"
#include "terminal/CommandHistory.h"
#include "terminal/TerminalLog.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns the non-empty lines of a Windows-1251 file with the trailing CR removed. When the file
// cannot be opened it returns the single entry "<missing>", so a missing file fails the comparison
// visibly.
QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    const QByteArray all = f.readAll();
    QStringList out;
    for (const QByteArray &l : all.split('\n'))
        if (!l.isEmpty())
            out.append(CodePage::fromCp1251(l.endsWith('\r') ? l.chopped(1) : l));
    return out;
}

// The numbers let a test check which range of lines a rebuild kept.
QString numbered(int i) { return QStringLiteral("[01:05]  : СТРОКА %1").arg(i); }

} // namespace

class TerminalLogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linesReachBothFiles();
    void rebuildLines_data();
    void rebuildLines();
    void rebuildReadsOnlyTheTailOfALongFile();
    void newDayNewFiles();
    void failureReportedOnceAndRecovered();
    void history();
};

void TerminalLogTest::linesReachBothFiles()
{
    QTemporaryDir dir;
    const QDate day(2026, 3, 7);
    {
        // The log lives only in this block, so the files are read after it is destroyed. The
        // second argument is the line limit for rebuilds.
        TerminalLog log(dir.filePath(QStringLiteral("TerminalLog")), 250);
        // A fixed clock makes the date part of the file names predictable.
        log.setClock([day] { return day; });
        log.WriteTerminalLog(TerminalLog::ident(1, 5), QStringLiteral("[01:05]  : первая"));
        log.WriteTerminalLog(TerminalLog::ident(1, 5), QStringLiteral("[01:05]S : вторая"));
        log.WriteTerminalLog(TerminalLog::ident(0, 31), QStringLiteral("[00:31]  > третья"));
        // The day file is named by two-digit year, month and day inside the given folder.
        QCOMPARE(log.dayFilePath(), dir.filePath(QStringLiteral("TerminalLog/26-03-07.log")));
    }
    const QString folder = dir.filePath(QStringLiteral("TerminalLog/"));
    QCOMPARE(readLines(folder + QStringLiteral("26-03-07.log")),
             QStringList({QStringLiteral("[01:05]  : первая"), QStringLiteral("[01:05]S : вторая"),
                          QStringLiteral("[00:31]  > третья")}));
    // The machine file adds _server_module, two digits each. The reserve S line lands in the same
    // file as the main line.
    QCOMPARE(readLines(folder + QStringLiteral("26-03-07_01_05.log")),
             QStringList({QStringLiteral("[01:05]  : первая"), QStringLiteral("[01:05]S : вторая")}));
    QCOMPARE(readLines(folder + QStringLiteral("26-03-07_00_31.log")), QStringList({QStringLiteral("[00:31]  > третья")}));
    // Windows-1251 with CR LF.
    QFile f(folder + QStringLiteral("26-03-07_00_31.log"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), CodePage::toCp1251(QStringLiteral("[00:31]  > третья")) + "\r\n");
}

void TerminalLogTest::rebuildLines_data()
{
    QTest::addColumn<int>("before");   // lines already in the day file
    QTest::addColumn<int>("written");  // lines written in this run
    QTest::addColumn<int>("first");    // first and last line numbers of the rebuild
    QTest::addColumn<int>("last");
    // A first of -1 marks an empty rebuild.
    QTest::newRow("nothing") << 0 << 0 << -1 << -1;
    QTest::newRow("fewer than the limit") << 0 << 10 << 1 << 10;
    // Up to the limit, every line comes back.
    QTest::newRow("exactly the limit") << 0 << 250 << 1 << 250;
    // One more than the limit: the last limit - 1 lines.
    QTest::newRow("one over") << 0 << 251 << 3 << 251;
    // 501 lines give the 249 lines from 253 to 501, just as 251 lines give 3 to 251.
    QTest::newRow("after overflow on a page") << 0 << 501 << 253 << 501;
    // 300 lines in the file give 52 to 300, again 249 lines, and 200 in the file plus 100 written
    // give the same result.
    QTest::newRow("found in the file") << 300 << 0 << 52 << 300;
    QTest::newRow("file and run") << 200 << 100 << 52 << 300;
}

void TerminalLogTest::rebuildLines()
{
    QFETCH(int, before);
    QFETCH(int, written);
    QFETCH(int, first);
    QFETCH(int, last);
    QTemporaryDir dir;
    const QDate day(2026, 3, 7);
    const QString folder = dir.filePath(QStringLiteral("TerminalLog"));
    QDir().mkpath(folder);
    {
        // The file is closed when this block ends, before the log reads it.
        QFile f(folder + QStringLiteral("/26-03-07.log"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (int i = 1; i <= before; ++i)
            f.write(CodePage::toCp1251(numbered(i)) + "\r\n");
    }
    TerminalLog log(folder, 250);
    log.setClock([day] { return day; });
    for (int i = before + 1; i <= before + written; ++i)
        log.WriteTerminalLog(TerminalLog::ident(1, 5), numbered(i));
    QStringList expected;
    // The first > 0 test in the condition leaves expected empty for the -1 row.
    for (int i = first; first > 0 && i <= last; ++i)
        expected.append(numbered(i));
    QCOMPARE(log.rebuildLines(), expected);
    // The same as reading the whole file anew.
    TerminalLog fresh(folder, 250);
    fresh.setClock([day] { return day; });
    QCOMPARE(fresh.rebuildLines(), expected);
}

void TerminalLogTest::rebuildReadsOnlyTheTailOfALongFile()
{
    QTemporaryDir dir;
    const QDate day(2026, 3, 7);
    const QString folder = dir.filePath(QStringLiteral("TerminalLog"));
    QDir().mkpath(folder);
    QByteArray big;
    for (int i = 1; i <= 20000; ++i)
        big += CodePage::toCp1251(numbered(i)) + "\r\n";
    {
        QFile f(folder + QStringLiteral("/26-03-07.log"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(big);
    }
    // With limit 100, the 20000 lines in the file give 99, from 19902 to 20000. One more write
    // moves the window on by one, to 19903 through 20001.
    TerminalLog log(folder, 100);
    log.setClock([day] { return day; });
    QStringList lines = log.rebuildLines();
    QCOMPARE(lines.size(), 99);
    QCOMPARE(lines.first(), numbered(19902));
    QCOMPARE(lines.last(), numbered(20000));
    log.WriteTerminalLog(TerminalLog::ident(1, 5), numbered(20001));
    lines = log.rebuildLines();
    QCOMPARE(lines.size(), 99);
    QCOMPARE(lines.first(), numbered(19903));
    QCOMPARE(lines.last(), numbered(20001));
}

void TerminalLogTest::newDayNewFiles()
{
    QTemporaryDir dir;
    QDate day(2026, 3, 7);
    TerminalLog log(dir.filePath(QStringLiteral("TerminalLog")), 250);
    // The clock captures day by reference, so changing day below moves the log on to the next day.
    log.setClock([&day] { return day; });
    log.WriteTerminalLog(TerminalLog::ident(1, 5), numbered(1));
    day = day.addDays(1);
    // Right after the change the rebuild is empty, because nothing has been written for the new
    // day yet.
    QCOMPARE(log.rebuildLines(), QStringList());
    log.WriteTerminalLog(TerminalLog::ident(1, 5), numbered(2));
    QCOMPARE(log.rebuildLines(), QStringList({numbered(2)}));
    QCOMPARE(readLines(dir.filePath(QStringLiteral("TerminalLog/26-03-07.log"))), QStringList({numbered(1)}));
    QCOMPARE(readLines(dir.filePath(QStringLiteral("TerminalLog/26-03-08_01_05.log"))), QStringList({numbered(2)}));
}

void TerminalLogTest::failureReportedOnceAndRecovered()
{
    QTemporaryDir dir;
    // A file where the folder should be: nothing can be written into it.
    const QString folder = dir.filePath(QStringLiteral("TerminalLog"));
    {
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // No clock is set here, so the log uses the current date and the check goes through
    // dayFilePath.
    TerminalLog log(folder, 250);
    QSignalSpy failed(&log, &TerminalLog::writeFailed);
    QSignalSpy recovered(&log, &TerminalLog::writeRecovered);
    for (int i = 1; i <= 5; ++i)
        log.WriteTerminalLog(TerminalLog::ident(1, 5), numbered(i));
    // Five failing writes raise writeFailed only once.
    QCOMPARE(failed.count(), 1);
    QVERIFY(log.failing());
    // Removing the blocking file lets the next write succeed and raise writeRecovered.
    QVERIFY(QFile::remove(folder));
    log.WriteTerminalLog(TerminalLog::ident(1, 5), numbered(6));
    QCOMPARE(recovered.count(), 1);
    QVERIFY(!log.failing());
    QCOMPARE(readLines(log.dayFilePath()), QStringList({numbered(6)}));
}

void TerminalLogTest::history()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DATA/termcmd.log"));
    {
        QDir().mkpath(dir.filePath(QStringLiteral("DATA")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file holds a duplicate and a blank line.
        f.write(CodePage::toCp1251(QStringLiteral("dir 1\r\n\r\nстат\r\ndir 1\r\n")));
    }
    CommandHistory h(path);
    h.load();
    // load keeps each text once, newest first: the later "dir 1" is kept ahead of "стат", and the
    // earlier duplicate and the blank line are dropped.
    QCOMPARE(h.entries(), QStringList({QStringLiteral("dir 1"), QStringLiteral("стат")}));
    // Adding a known text moves it to the front, and a text of blanks only is ignored.
    h.add(QStringLiteral("стат"));
    h.add(QStringLiteral("   "));
    // Other text keeps its surrounding blanks.
    h.add(QStringLiteral(" новая "));
    QCOMPARE(h.entries(), QStringList({QStringLiteral(" новая "), QStringLiteral("стат"), QStringLiteral("dir 1")}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // add only appends to the file. The old content stays as it was, duplicates and blank line
    // included, and the ignored blank-only text is not written.
    QCOMPARE(f.readAll(), CodePage::toCp1251(QStringLiteral("dir 1\r\n\r\nстат\r\ndir 1\r\nстат\r\n новая \r\n")));
}

QTEST_GUILESS_MAIN(TerminalLogTest)
#include "TerminalLogTest.moc"
