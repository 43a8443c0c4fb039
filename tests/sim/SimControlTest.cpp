// Unsolicited traffic and faults ordered through the control interface: terminal and alarm lines
// in code page 866, module state reports, server down, take-over, garbage, lost, duplicated and
// delayed datagrams, packets from a foreign port, and the line protocol itself.

#include "ScriptedStation.h"
#include "support/SimProcess.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QtTest>

using namespace wire;

namespace {

// The password "secret" matches kSecretCheck, which openSession sends. termId 33 is 21h, the
// second byte of every packet both ways. Module 1 starts in run/run and module 4 in monitor/off;
// the state tests depend on both.
const char *kExchange = R"({
  "servers": [
    { "password": "secret", "termId": 33,
      "modules": [
        { "number": 1, "kind": "mtx", "main": "run", "reserve": "run" },
        { "number": 4, "kind": "mtx-b", "main": "monitor", "reserve": "off" }
      ] }
  ]
})";

} // namespace

class SimControlTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void terminalLines_data();
    void terminalLines();
    void terminalInputIsEchoed();
    void stateChangeIsReported();
    void rawReport();
    void serverDown();
    void serverDownAndSilent();
    void takeover();
    void garbage_data();
    void garbage();
    void droppedEchoesAreCounted();
    void droppedByProbability();
    void duplicatedAnswer();
    void delayedAnswer();
    void droppedSystemEcho();
    void foreignPort();
    void badCommands_data();
    void badCommands();
    void pipelinedCommands();
    void quitEndsTheProcess();

private:
    // One simulator process serves every test and is started once in initTestCase(). Each test
    // gets a fresh ScriptedStation with a new session.
    SimProcess sim_{QJsonDocument::fromJson(kExchange).object()};
    std::unique_ptr<ScriptedStation> st_;
};

void SimControlTest::initTestCase()
{
    QVERIFY2(sim_.start(), qPrintable(sim_.errorString()));
}

void SimControlTest::init()
{
    st_ = std::make_unique<ScriptedStation>();
    // Status 0 at offset 4 means the open was accepted, and openSession() has then stored the
    // server's command port for sendCmd().
    QCOMPARE(le16(openSession(*st_, sim_.sysPort(0)), 4), quint16(0));
}

void SimControlTest::cleanup()
{
    // Every test ends with these four orders, and each must answer "ok" before the station's
    // sockets are closed. "clear 0" is also what brings a downed server back in
    // serverDownAndSilent().
    for (const char *c : {"forget 0", "clear 0", "release 0", "reset 0"})
        QCOMPARE(sim_.command(QString::fromLatin1(c)), QStringLiteral("ok"));
    st_.reset();
}

void SimControlTest::terminalLines_data()
{
    QTest::addColumn<QString>("order");
    // Hex of bytes 18 and 19 of the server's packet, the kind and the address.
    QTest::addColumn<QByteArray>("kindAndAddress");
    QTest::addColumn<QByteArray>("text866");
    // "Авария модуля 5" in code page 866.
    const QByteArray alarm866 = QByteArray::fromHex("80a2a0e0a8ef20acaea4e3abef2035");
    // Without kind= and addr=, the terminal order sends kind 00 and the alarm order kind 01, each
    // with the module number as the address. The last row uses plain ASCII, whose bytes are the
    // same in code page 866.
    QTest::newRow("plain line") << QStringLiteral("terminal 0 1 Авария модуля 5") << QByteArray("0001") << alarm866;
    QTest::newRow("alarm line") << QStringLiteral("alarm 0 1 Авария модуля 5") << QByteArray("0101") << alarm866;
    QTest::newRow("kind and address given")
        << QStringLiteral("terminal 0 7 kind=0x12 addr=0xC7 Авария модуля 5") << QByteArray("12c7") << alarm866;
    QTest::newRow("alarm with prefix and S")
        << QStringLiteral("alarm 0 2 kind=0x11 addr=0x42 !! OK") << QByteArray("1142") << QByteArray("!! OK");
}

void SimControlTest::terminalLines()
{
    QFETCH(QString, order);
    QFETCH(QByteArray, kindAndAddress);
    QFETCH(QByteArray, text866);
    QCOMPARE(sim_.command(order), QStringLiteral("ok"));
    const QNetworkDatagram d = st_->receiveCmdDatagram();
    // Unsolicited lines must come from the command port that the open reply named.
    QCOMPARE(d.senderPort(), st_->serverCmdPort);
    const QByteArray r = d.data();
    // Code 17 is stored low byte first as 1100, followed by status 0.
    QCOMPARE(r.left(6).toHex(), QByteArray("1d21" "1100" "0000")); // code 17 from the server
    QCOMPARE(r.mid(18, 2).toHex(), kindAndAddress);
    QCOMPARE(r.mid(20), text866);
}

void SimControlTest::terminalInputIsEchoed()
{
    // A machine in RUN reads teleprinter codes (Latin shift, D I R, space, figures shift, 5 -): it
    // echoes the command as it read it and answers with a result line.
    st_->sendCmd(commandPacket(16, QByteArray::fromHex("1F120C0A041B0118"), 0x00, 0x01));
    QByteArray r = st_->receiveCmd();
    // The first answer is the echo, kind 07 with address 01, followed by the command text in
    // ASCII; the result line follows as a second packet.
    QCOMPARE(r.mid(18).toHex(), QByteArray("0701") + QByteArray("DIR 5-").toHex()); // an echo line, kind 7
    r = st_->receiveCmd();
    QCOMPARE(r.mid(18, 2).toHex(), QByteArray("0001"));
    QCOMPARE(r.mid(20), QStringEncoder("IBM866").encode(QStringLiteral("ВЫПОЛНЕНО: DIR 5-")));
    // last-text returns the raw bytes received, in hex, not the decoded text.
    QCOMPARE(sim_.command(QStringLiteral("last-text 0 1")), QStringLiteral("ok 1F120C0A041B0118"));

    // In Monitor it takes text: an echo without the CR, then its prompt.
    QCOMPARE(sim_.command(QStringLiteral("state 0 1 monitor run")), QStringLiteral("ok"));
    // Each state order sends a status report, which is drained here so the next read gets the
    // echo.
    st_->receiveCmd(); // the status report
    st_->sendCmd(commandPacket(16, QByteArray("DUMP 5\r"), 0x00, 0x01));
    r = st_->receiveCmd();
    QCOMPARE(r.mid(18).toHex(), QByteArray("0701") + QByteArray("DUMP 5").toHex());
    r = st_->receiveCmd();
    QCOMPARE(r.mid(18).toHex(), QByteArray("0701") + QByteArray("MON>").toHex());
    // The answer gives the count, then one tab-separated "address:text" entry per line, the oldest
    // first.
    QCOMPARE(sim_.command(QStringLiteral("texts 0 1")), QStringLiteral("ok 2\t01:DIR 5-\t01:DUMP 5"));
    // Module 1 goes back to run/run, as configured, and its report is drained on the next line.
    QCOMPARE(sim_.command(QStringLiteral("state 0 1 run run")), QStringLiteral("ok"));
    st_->receiveCmd();
}

void SimControlTest::stateChangeIsReported()
{
    QCOMPARE(sim_.command(QStringLiteral("state 0 1 off run")), QStringLiteral("ok"));
    QByteArray r = st_->receiveCmd();
    QCOMPARE(r.left(6).toHex(), QByteArray("1d21" "1400" "0000")); // code 20
    QCOMPARE(r.mid(20).toHex(), QByteArray("01" "00" "80" "08"));

    // A raw state word is placed unchanged as the third byte, 0c. code=18 sends the report under
    // code 18 instead of 20.
    QCOMPARE(sim_.command(QStringLiteral("state 0 4 0x0C code=18")), QStringLiteral("ok"));
    r = st_->receiveCmd();
    QCOMPARE(r.left(6).toHex(), QByteArray("1d21" "1200" "0000")); // code 18
    QCOMPARE(r.mid(20).toHex(), QByteArray("04" "08" "0c" "80"));    // the reserve state stays

    // The configuration answer holds the states as changed.
    st_->sendCmd(commandPacket(18));
    // The configuration answer lists both modules' entries in their configured order.
    QCOMPARE(st_->receiveCmd().mid(20).toHex(), QByteArray("01008008" "04080c80"));
    QCOMPARE(sim_.command(QStringLiteral("state 0 1 run run")), QStringLiteral("ok"));
    QCOMPARE(st_->receiveCmd().mid(20).toHex(), QByteArray("01000808"));
    QCOMPARE(sim_.command(QStringLiteral("state 0 4 monitor off")), QStringLiteral("ok"));
    QCOMPARE(st_->receiveCmd().mid(20).toHex(), QByteArray("04080480"));
    QVERIFY(sim_.command(QStringLiteral("state 0 9 run")).startsWith(QLatin1String("error"))); // no module 9
    QVERIFY(sim_.command(QStringLiteral("state 0 1 sleepy")).startsWith(QLatin1String("error")));
}

void SimControlTest::rawReport()
{
    // 21 data bytes: six entries for the station, the last one partial.
    QCOMPARE(sim_.command(QStringLiteral("report 0 raw=010008082000080802000808030008080400080805")),
             QStringLiteral("ok"));
    const QByteArray r = st_->receiveCmd();
    QCOMPARE(r.left(4).toHex(), QByteArray("1d21" "1400"));
    QCOMPARE(r.mid(20).toHex(), QByteArray("010008082000080802000808030008080400080805"));
}

void SimControlTest::serverDown()
{
    QCOMPARE(sim_.command(QStringLiteral("down 0")), QStringLiteral("ok"));
    // The station learns that the server went down from code 3 on its command socket.
    QCOMPARE(st_->receiveCmd().left(6).toHex(), QByteArray("1d21" "0300" "0000")); // code 3
    QCOMPARE(sim_.command(QStringLiteral("session 0")), QStringLiteral("ok none"));
    // The server is back at once: the station reconnects.
    QCOMPARE(le16(openSession(*st_, sim_.sysPort(0)), 4), quint16(0));
}

void SimControlTest::serverDownAndSilent()
{
    // With the extra argument the server stays down, and system packets are counted as
    // down-ignored instead of being answered, until "clear 0".
    QCOMPARE(sim_.command(QStringLiteral("down 0 600000")), QStringLiteral("ok"));
    QCOMPARE(st_->receiveCmd().left(4).toHex(), QByteArray("1d21" "0300"));
    // A system packet with code 0 is echoed with its data at offset 20, as "up" shows once the
    // server is back.
    st_->sendSys(systemPacket(0, 0, kSecretCheck, nowStamp(), "silent?"), sim_.sysPort(0));
    QTRY_COMPARE_WITH_TIMEOUT(sim_.counter(0, QStringLiteral("down-ignored")), 1, 15000);
    QCOMPARE(sim_.command(QStringLiteral("clear 0")), QStringLiteral("ok")); // up again
    st_->sendSys(systemPacket(0, 0, kSecretCheck, nowStamp(), "up"), sim_.sysPort(0));
    QCOMPARE(st_->receiveSys().mid(20), QByteArray("up"));
}

void SimControlTest::takeover()
{
    QCOMPARE(sim_.command(QStringLiteral("takeover 0 10.9.8.7 9022")), QStringLiteral("ok"));
    QCOMPARE(st_->receiveCmd().left(6).toHex(), QByteArray("1d21" "1600" "0000")); // code 22
    QCOMPARE(sim_.command(QStringLiteral("session 0")), QStringLiteral("ok held 10.9.8.7 9022"));
    const QByteArray busy = openSession(*st_, sim_.sysPort(0));
    // The refusal carries status 13h, and then 233e, the port 9022 high byte first (0x233E =
    // 9022).
    QCOMPARE(busy.left(8).toHex(), QByteArray("1d21" "1000" "1300" "233e"));
    QCOMPARE(busy.mid(12, 4).toHex(), QByteArray("0708090a"));
    QVERIFY(sim_.command(QStringLiteral("takeover 0")).startsWith(QLatin1String("error"))); // nobody to take from
}

void SimControlTest::garbage_data()
{
    QTest::addColumn<QString>("socket");
    QTest::addColumn<QString>("mode");
    QTest::newRow("command socket, mixed") << QStringLiteral("cmd") << QStringLiteral("mixed");
    QTest::newRow("command socket, without marker") << QStringLiteral("cmd") << QStringLiteral("nomarker");
    QTest::newRow("system socket, short") << QStringLiteral("sys") << QStringLiteral("short");
}

void SimControlTest::garbage()
{
    QFETCH(QString, socket);
    QFETCH(QString, mode);
    constexpr int n = 100; // well within a socket's receive buffer
    QCOMPARE(sim_.command(QStringLiteral("garbage 0 %1 %2 %3").arg(socket).arg(n).arg(mode)), QStringLiteral("ok"));
    int shortOnes = 0;
    for (int i = 0; i < n; ++i) {
        const QNetworkDatagram d = socket == QLatin1String("cmd") ? st_->receiveCmdDatagram() : st_->receiveSysDatagram();
        QVERIFY2(d.isValid(), qPrintable(QStringLiteral("datagram %1 missing").arg(i)));
        const QByteArray b = d.data();
        QVERIFY(!b.isEmpty());
        QVERIFY(b.size() <= (socket == QLatin1String("cmd") ? 162 : 84));
        // Never a datagram that a station could take for a packet.
        QVERIFY(b.size() < 20 || quint8(b[0]) != 0x1D);
        QCOMPARE(d.senderPort(), socket == QLatin1String("cmd") ? st_->serverCmdPort : sim_.sysPort(0));
        shortOnes += b.size() < 20 ? 1 : 0;
    }
    // "short" must give datagrams under 20 bytes only, "nomarker" none of them, and "mixed"
    // exactly half of n.
    if (mode == QLatin1String("short"))
        QCOMPARE(shortOnes, n);
    else if (mode == QLatin1String("nomarker"))
        QCOMPARE(shortOnes, 0);
    else
        QCOMPARE(shortOnes, n / 2);
    QCOMPARE(sim_.counter(0, QStringLiteral("garbage-tx")), n);
    // The session goes on.
    st_->sendCmd(commandPacket(0, "after"));
    QCOMPARE(st_->receiveCmd().mid(20), QByteArray("after"));
}

void SimControlTest::droppedEchoesAreCounted()
{
    // Only the first two incoming code 0 packets are lost, so "three" gets the only echo.
    QCOMPARE(sim_.command(QStringLiteral("drop 0 in cmd 2 code=0")), QStringLiteral("ok"));
    for (const char *text : {"one", "two", "three"})
        st_->sendCmd(commandPacket(0, text));
    QCOMPARE(st_->receiveCmd().mid(20), QByteArray("three")); // the first two were lost
    QCOMPARE(sim_.counter(0, QStringLiteral("cmd-rx-0")), 3);  // every echo that arrived is counted
    QCOMPARE(sim_.counter(0, QStringLiteral("in-dropped")), 2);
    // The echo goes out under code 1, the code that the out rules in the following tests filter
    // on.
    QCOMPARE(sim_.counter(0, QStringLiteral("cmd-tx-1")), 1);
}

void SimControlTest::droppedByProbability()
{
    QCOMPARE(sim_.command(QStringLiteral("drop 0 out cmd 100% code=1")), QStringLiteral("ok"));
    st_->sendCmd(commandPacket(0, "lost"));
    // No datagram reaches the station, so the test waits on the counter instead of a receive.
    QTRY_COMPARE_WITH_TIMEOUT(sim_.counter(0, QStringLiteral("out-dropped")), 1, 15000);
    QCOMPARE(sim_.command(QStringLiteral("drop 0 out cmd 0% code=1")), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("clear 0")), QStringLiteral("ok"));
    st_->sendCmd(commandPacket(0, "found"));
    QCOMPARE(st_->receiveCmd().mid(20), QByteArray("found"));
}

void SimControlTest::duplicatedAnswer()
{
    QCOMPARE(sim_.command(QStringLiteral("duplicate 0 out cmd 1 code=1")), QStringLiteral("ok"));
    st_->sendCmd(commandPacket(0, "twice"));
    const QByteArray first = st_->receiveCmd();
    QCOMPARE(first.mid(20), QByteArray("twice"));
    // The next packet, "once", arrives only once: the duplicate rule applied to one answer only.
    QCOMPARE(st_->receiveCmd(), first); // the same datagram again, sequence number included
    st_->sendCmd(commandPacket(0, "once"));
    QCOMPARE(st_->receiveCmd().mid(20), QByteArray("once"));
    QCOMPARE(sim_.counter(0, QStringLiteral("out-duplicated")), 1);
}

void SimControlTest::delayedAnswer()
{
    // The delayed answer must still arrive within receiveCmd()'s 15000 ms default.
    QCOMPARE(sim_.command(QStringLiteral("delay 0 out cmd 200 1 code=1")), QStringLiteral("ok"));
    st_->sendCmd(commandPacket(0, "late"));
    QCOMPARE(st_->receiveCmd().mid(20), QByteArray("late"));
    QCOMPARE(sim_.counter(0, QStringLiteral("out-delayed")), 1);
}

void SimControlTest::droppedSystemEcho()
{
    // Both packets are counted as received, but only the second is echoed.
    QCOMPARE(sim_.command(QStringLiteral("drop 0 in sys 1")), QStringLiteral("ok"));
    st_->sendSys(systemPacket(0, 0, kSecretCheck, nowStamp(), "first"), sim_.sysPort(0));
    st_->sendSys(systemPacket(0, 0, kSecretCheck, nowStamp(), "second"), sim_.sysPort(0));
    QCOMPARE(st_->receiveSys().mid(20), QByteArray("second"));
    QCOMPARE(sim_.counter(0, QStringLiteral("sys-rx-0")), 2);
}

void SimControlTest::foreignPort()
{
    QCOMPARE(sim_.command(QStringLiteral("foreign 0 cmd 3")), QStringLiteral("ok"));
    const QNetworkDatagram d = st_->receiveCmdDatagram();
    QCOMPARE(d.data().left(6).toHex(), QByteArray("1d21" "0300" "0000"));
    // A station can tell this packet from the session's only by its sender port, since the bytes
    // look like a normal code 3.
    QVERIFY(d.senderPort() != st_->serverCmdPort);
    QCOMPARE(sim_.command(QStringLiteral("foreign 0 sys 16 status=19")), QStringLiteral("ok"));
    const QNetworkDatagram s = st_->receiveSysDatagram();
    QCOMPARE(s.data().left(6).toHex(), QByteArray("1d21" "1000" "1300"));
    QVERIFY(s.senderPort() != sim_.sysPort(0));
}

void SimControlTest::badCommands_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("unknown") << QStringLiteral("dance 0");
    QTest::newRow("empty") << QString();
    QTest::newRow("no such server") << QStringLiteral("terminal 5 1 text");
    QTest::newRow("server not a number") << QStringLiteral("session x");
    QTest::newRow("module out of range") << QStringLiteral("alarm 0 64 text");
    QTest::newRow("bad direction") << QStringLiteral("drop 0 sideways cmd 1");
    QTest::newRow("bad amount") << QStringLiteral("duplicate 0 in cmd 0");
    QTest::newRow("bad probability") << QStringLiteral("drop 0 in cmd 150%");
    QTest::newRow("garbage without count") << QStringLiteral("garbage 0 cmd");
    QTest::newRow("hold bad address") << QStringLiteral("hold 0 not.an.address 1");
    QTest::newRow("text too long") << QStringLiteral("terminal 0 1 ") + QString(143, QLatin1Char('x'));
}

void SimControlTest::badCommands()
{
    QFETCH(QString, line);
    QVERIFY(sim_.command(line).startsWith(QLatin1String("error ")));
    // A ping right after each error must answer "ok", so every bad line produced exactly one
    // answer.
    QCOMPARE(sim_.command(QStringLiteral("ping")), QStringLiteral("ok")); // one answer per line, nothing left over
}

void SimControlTest::pipelinedCommands()
{
    QTcpSocket c;
    c.connectToHost(QStringLiteral("127.0.0.1"), sim_.controlPort());
    QVERIFY(c.waitForConnected(15000));
    // Four orders are sent in one write, with mixed CR LF and LF endings. The loop reads until
    // four answers have come, in order, whatever the TCP splits.
    c.write("ping\r\nservers\ndance\nhelp\n");
    QStringList answers;
    while (answers.size() < 4) {
        if (!c.canReadLine())
            QVERIFY(c.waitForReadyRead(15000));
        while (c.canReadLine())
            answers << QString::fromUtf8(c.readLine()).trimmed();
    }
    QCOMPARE(answers.value(0), QStringLiteral("ok"));
    // "servers" answers with the count of servers in the exchange, here 1.
    QCOMPARE(answers.value(1), QStringLiteral("ok 1"));
    QVERIFY(answers.value(2).startsWith(QLatin1String("error unknown command")));
    QVERIFY(answers.value(3).startsWith(QLatin1String("ok ping help quit")));
}

void SimControlTest::quitEndsTheProcess()
{
    // A separate process, so quitting it leaves sim_ running for the other tests.
    SimProcess other(QJsonDocument::fromJson(kExchange).object());
    QVERIFY2(other.start(), qPrintable(other.errorString()));
    QCOMPARE(other.command(QStringLiteral("quit")), QStringLiteral("ok"));
    QTRY_VERIFY_WITH_TIMEOUT(!other.isRunning(), 15000);
}

// No widgets are used here, so no GUI application is needed.
QTEST_GUILESS_MAIN(SimControlTest)
#include "SimControlTest.moc"
