// The server side of the connection handshake, driven by a station scripted in literal bytes:
// system echo, open request (accepted, refused, time stamp off, server held by another station,
// forced take-over), command echo, configuration request, log switch and end of connection.

#include "ScriptedStation.h"
#include "support/SimProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace wire;

namespace {

const char *kExchange = R"({
  "salt": "ZELVAR01",
  "servers": [
    { "name": "Первый", "password": "secret", "termId": 33,
      "modules": [
        { "number": 1, "kind": "mtx", "main": "run", "reserve": "monitor" },
        { "number": 3, "kind": "lbr8", "main": "monitor" },
        { "number": 7, "kind": "0x08", "main": "0x88", "reserve": "unknown" }
      ] },
    { "name": "Второй", "password": "secret", "termId": 33, "acceptStatus": "0x8000" }
  ]
})";

// The exchange above and a third server with 40 modules, more than one status report holds.
QJsonObject exchangeWithBigServer()
{
    QJsonObject exchange = QJsonDocument::fromJson(kExchange).object();
    QJsonArray modules;
    for (int m = 0; m < 40; ++m)
        modules.append(QJsonObject{{QStringLiteral("number"), m}});
    QJsonArray servers = exchange.value(QStringLiteral("servers")).toArray();
    servers.append(QJsonObject{{QStringLiteral("password"), QStringLiteral("secret")},
                               {QStringLiteral("termId"), 33},
                               {QStringLiteral("modules"), modules}});
    exchange.insert(QStringLiteral("servers"), servers);
    return exchange;
}

// Time stamps within these bounds of our clock are taken as "now" (the two clocks may tick apart).
constexpr qint64 kClockSlack = 10;

} // namespace

class SimHandshakeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void systemEcho();
    void handshake();
    void configurationInSeveralReports();
    void acceptStatusOfTheDescription();
    void refusals_data();
    void refusals();
    void refusalOrderIsOnce();
    void skewMovesTheServerClock();
    void otherStationHoldsTheServer();
    void heldByCommand();
    void sameStationReplacesItsSession();
    void foreignSenderOnCommandSocketIsIgnored();

private:
    SimProcess sim_{exchangeWithBigServer()};
};

void SimHandshakeTest::initTestCase()
{
    QVERIFY2(sim_.start(), qPrintable(sim_.errorString()));
}

void SimHandshakeTest::cleanup()
{
    for (int s = 0; s < 3; ++s) {
        QCOMPARE(sim_.command(QStringLiteral("forget %1").arg(s)), QStringLiteral("ok"));
        QCOMPARE(sim_.command(QStringLiteral("release %1").arg(s)), QStringLiteral("ok"));
        QCOMPARE(sim_.command(QStringLiteral("skew %1 0").arg(s)), QStringLiteral("ok"));
        QCOMPARE(sim_.command(QStringLiteral("clear %1").arg(s)), QStringLiteral("ok"));
        QCOMPARE(sim_.command(QStringLiteral("reset %1").arg(s)), QStringLiteral("ok"));
    }
}

void SimHandshakeTest::systemEcho()
{
    ScriptedStation st;
    QVERIFY(st.bound());
    const QByteArray text = "ZELVARconnect SYSSOCK echo request from 00";
    st.sendSys(systemPacket(0, 0, kLanternCheck, nowStamp(), text), sim_.sysPort(0));
    const QNetworkDatagram d = st.receiveSysDatagram();
    const QByteArray r = d.data();
    QCOMPARE(r.left(16).toHex(), QByteArray("1d"          // marker
                                            "21"          // the server's terminal identifier
                                            "0100"        // code 1: echo reply
                                            "0000"        // status
                                            "0000"        // port
                                            "00000000"    // check value
                                            "00000000")); // offset 12
    QVERIFY(qAbs(qint64(le32(r, 16)) - qint64(nowStamp())) <= kClockSlack);
    QCOMPARE(r.mid(20), text);
    QCOMPARE(d.senderPort(), sim_.sysPort(0));
}

void SimHandshakeTest::handshake()
{
    ScriptedStation st;
    QVERIFY(st.bound());
    const QByteArray open = openSession(st, sim_.sysPort(0));
    QCOMPARE(open.size(), 20);
    QCOMPARE(open.left(6).toHex(), QByteArray("1d21" "1000" "0000")); // code 16 accepted, status 0
    QVERIFY(st.serverCmdPort != 0);
    QVERIFY(st.serverCmdPort != sim_.sysPort(0));
    QCOMPARE(open.mid(8, 8).toHex(), QByteArray("0000000000000000"));

    const QString session = sim_.command(QStringLiteral("session 0"));
    QCOMPARE(session, QStringLiteral("ok client 127.0.0.1 sys-port %1 cmd-port %2 server-port %3 log off")
                          .arg(st.sysPort())
                          .arg(st.cmdPort())
                          .arg(st.serverCmdPort));

    // Command echo on the fresh command socket.
    const QByteArray echoText = "ZELVARconnect echo request from 00";
    st.sendCmd(commandPacket(0, echoText));
    const QNetworkDatagram echo = st.receiveCmdDatagram();
    QCOMPARE(echo.senderPort(), st.serverCmdPort);
    QCOMPARE(echo.data().left(8).toHex(), QByteArray("1d21" "0100" "0000" "0000"));
    const quint16 firstSequence = le16(echo.data(), 8);
    QCOMPARE(echo.data().mid(10, 10).toHex(), QByteArray("00000000000000000000"));
    QCOMPARE(echo.data().mid(20), echoText);

    // Configuration request: one status report with every module, in module number order.
    st.sendCmd(commandPacket(18, {}, 0, 0x80));
    const QByteArray report = st.receiveCmd();
    QCOMPARE(report.left(8).toHex(), QByteArray("1d21" "1200" "0000" "0000"));
    QCOMPARE(le16(report, 8), quint16(firstSequence + 1));
    QCOMPARE(report.mid(20).toHex(), QByteArray("01000804"    // module 1, kind 00h, RUN, monitor
                                                "03800400"    // module 3, LBR8, monitor, none
                                                "07088800")); // module 7, kind 08h, 88h, 00h

    // Log switch on, then off.
    st.sendCmd(commandPacket(19, {}, 0, 0x00, 1));
    QCOMPARE(st.receiveCmd().left(6).toHex(), QByteArray("1d21" "1300" "0080")); // status 8000h
    QCOMPARE(sim_.command(QStringLiteral("session 0")).endsWith(QLatin1String("log on")), true);
    st.sendCmd(commandPacket(19, {}, 0, 0x00, 0));
    QCOMPARE(st.receiveCmd().left(6).toHex(), QByteArray("1d21" "1300" "0000"));

    // End of the connection: the server forgets the station.
    st.sendCmd(commandPacket(4));
    QTRY_COMPARE_WITH_TIMEOUT(sim_.command(QStringLiteral("session 0")), QStringLiteral("ok none"), 15000);
    QCOMPARE(sim_.counter(0, QStringLiteral("cmd-rx-4")), 1);
    QCOMPARE(sim_.counter(0, QStringLiteral("opens")), 1);
    // A late packet of the ended session is swallowed, not answered.
    st.sendCmd(commandPacket(0, echoText));
    QTRY_COMPARE_WITH_TIMEOUT(sim_.counter(0, QStringLiteral("cmd-late")), 1, 15000);
    QCOMPARE(sim_.counter(0, QStringLiteral("cmd-tx-1")), 1);
}

void SimHandshakeTest::configurationInSeveralReports()
{
    ScriptedStation st;
    QCOMPARE(le16(openSession(st, sim_.sysPort(2)), 4), quint16(0));
    st.sendCmd(commandPacket(18));
    const QByteArray first = st.receiveCmd();
    const QByteArray second = st.receiveCmd();
    QCOMPARE(le16(first, 2), quint16(18));
    QCOMPARE(le16(second, 2), quint16(18));
    QCOMPARE(first.size(), 20 + 35 * 4); // as many whole entries as a command packet holds
    QCOMPARE(second.size(), 20 + 5 * 4);
    const QByteArray entries = first.mid(20) + second.mid(20);
    for (int m = 0; m < 40; ++m)
        QCOMPARE(entries.mid(4 * m, 4).toHex(), QByteArray::number(m, 16).rightJustified(2, '0') + "000808");
}

void SimHandshakeTest::acceptStatusOfTheDescription()
{
    ScriptedStation st;
    const QByteArray open = openSession(st, sim_.sysPort(1));
    QCOMPARE(open.left(6).toHex(), QByteArray("1d21" "1000" "0080"));
    QVERIFY(st.serverCmdPort != 0);
}

void SimHandshakeTest::refusals_data()
{
    QTest::addColumn<QString>("order");       // control command given first (or none)
    QTest::addColumn<QByteArray>("check");
    QTest::addColumn<qint64>("timeOffset");    // seconds added to the request's time stamp
    QTest::addColumn<QByteArray>("statusHex"); // status word as sent, low byte first
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("wrong password") << QString() << QByteArray(kLanternCheck) << qint64(0) << QByteArray("0100")
                                    << QByteArray("ACCESS DENIED");
    QTest::newRow("95 s late") << QString() << QByteArray(kSecretCheck) << qint64(-95) << QByteArray("1200")
                               << QByteArray();
    QTest::newRow("95 s early") << QString() << QByteArray(kSecretCheck) << qint64(95) << QByteArray("1200")
                                << QByteArray();
    QTest::newRow("85 s late") << QString() << QByteArray(kSecretCheck) << qint64(-85) << QByteArray("0000")
                               << QByteArray();
    QTest::newRow("85 s early") << QString() << QByteArray(kSecretCheck) << qint64(85) << QByteArray("0000")
                                << QByteArray();
    // "Нет доступа" in Windows-1251.
    QTest::newRow("refusal ordered") << QStringLiteral("refuse 0 77 Нет доступа") << QByteArray(kSecretCheck)
                                     << qint64(0) << QByteArray("4d00")
                                     << QByteArray::fromHex("cde5f220e4eef1f2f3efe0");
    QTest::newRow("wrong password wins over time") << QString() << QByteArray(kLanternCheck) << qint64(-500)
                                                   << QByteArray("0100") << QByteArray("ACCESS DENIED");
}

void SimHandshakeTest::refusals()
{
    QFETCH(QString, order);
    QFETCH(QByteArray, check);
    QFETCH(qint64, timeOffset);
    QFETCH(QByteArray, statusHex);
    QFETCH(QByteArray, data);
    if (!order.isEmpty())
        QCOMPARE(sim_.command(order), QStringLiteral("ok"));
    ScriptedStation st;
    st.sendSys(systemPacket(16, st.cmdPort(), check.constData(), quint32(qint64(nowStamp()) + timeOffset), "127.0.0.1"),
               sim_.sysPort(0));
    const QByteArray r = st.receiveSys();
    QCOMPARE(r.left(6).toHex(), QByteArray("1d21" "1000") + statusHex);
    QCOMPARE(r.mid(20), data);
    // The server's own clock is in every answer, also in a refusal (the station shows the difference).
    QVERIFY(qAbs(qint64(le32(r, 16)) - qint64(nowStamp())) <= kClockSlack);
    const bool accepted = statusHex == "0000";
    QCOMPARE(sim_.command(QStringLiteral("session 0")).startsWith(QLatin1String("ok client")), accepted);
    QCOMPARE(be16(r, 6) != 0, accepted);
}

void SimHandshakeTest::refusalOrderIsOnce()
{
    QCOMPARE(sim_.command(QStringLiteral("refuse 0 5")), QStringLiteral("ok"));
    ScriptedStation st;
    QCOMPARE(openSession(st, sim_.sysPort(0)).left(6).toHex(), QByteArray("1d21" "1000" "0500"));
    QCOMPARE(openSession(st, sim_.sysPort(0)).left(6).toHex(), QByteArray("1d21" "1000" "0000"));
}

void SimHandshakeTest::skewMovesTheServerClock()
{
    QCOMPARE(sim_.command(QStringLiteral("skew 0 200")), QStringLiteral("ok"));
    ScriptedStation st;
    const QByteArray r = openSession(st, sim_.sysPort(0));
    QCOMPARE(le16(r, 4), quint16(18));
    QVERIFY(qAbs(qint64(le32(r, 16)) - qint64(nowStamp()) - 200) <= kClockSlack);
    // A station whose clock agrees with the server's is accepted.
    st.sendSys(systemPacket(16, st.cmdPort(), kSecretCheck, nowStamp() + 200, "127.0.0.1"), sim_.sysPort(0));
    QCOMPARE(le16(st.receiveSys(), 4), quint16(0));
}

void SimHandshakeTest::otherStationHoldsTheServer()
{
    ScriptedStation a;
    ScriptedStation b(QHostAddress(QStringLiteral("127.0.0.2")));
    if (!b.bound())
        QSKIP("this machine offers no second loopback address");
    QCOMPARE(le16(openSession(a, sim_.sysPort(0)), 4), quint16(0));

    const QByteArray busy = openSession(b, sim_.sysPort(0));
    QCOMPARE(busy.left(6).toHex(), QByteArray("1d21" "1000" "1300")); // status 19
    QCOMPARE(be16(busy, 6), a.sysPort());                              // the holder's port
    QCOMPARE(busy.mid(12, 4).toHex(), QByteArray("0100007f"));          // 127.0.0.1, first number on top

    // Forced connection (code 17): the holder is told that it lost the server.
    const QByteArray taken = openSession(b, sim_.sysPort(0), 17);
    QCOMPARE(taken.left(6).toHex(), QByteArray("1d21" "1100" "0000"));
    QCOMPARE(a.receiveCmd().left(6).toHex(), QByteArray("1d21" "1600" "0000")); // code 22
    QVERIFY(sim_.command(QStringLiteral("session 0")).startsWith(QLatin1String("ok client 127.0.0.2 ")));
    QCOMPARE(sim_.counter(0, QStringLiteral("takeovers")), 1);
}

void SimHandshakeTest::heldByCommand()
{
    QCOMPARE(sim_.command(QStringLiteral("hold 0 10.1.2.3 9022")), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("session 0")), QStringLiteral("ok held 10.1.2.3 9022"));
    ScriptedStation st;
    const QByteArray busy = openSession(st, sim_.sysPort(0));
    QCOMPARE(busy.left(8).toHex(), QByteArray("1d21" "1000" "1300" "233e")); // status 19, port 9022
    QCOMPARE(busy.mid(12, 4).toHex(), QByteArray("0302010a"));               // 10.1.2.3
    QCOMPARE(le16(openSession(st, sim_.sysPort(0), 17), 4), quint16(0));
    QCOMPARE(sim_.command(QStringLiteral("session 0")).contains(QLatin1String("held")), false);
}

void SimHandshakeTest::sameStationReplacesItsSession()
{
    ScriptedStation first;
    QCOMPARE(le16(openSession(first, sim_.sysPort(0)), 4), quint16(0));
    ScriptedStation second; // same address, new sockets: a restarted station
    QCOMPARE(le16(openSession(second, sim_.sysPort(0)), 4), quint16(0));
    QVERIFY(second.serverCmdPort != first.serverCmdPort);
    second.sendCmd(commandPacket(0, "x"));
    QCOMPARE(second.receiveCmd().mid(20), QByteArray("x"));
}

void SimHandshakeTest::foreignSenderOnCommandSocketIsIgnored()
{
    ScriptedStation st;
    QCOMPARE(le16(openSession(st, sim_.sysPort(0)), 4), quint16(0));
    ScriptedStation intruder;
    intruder.serverCmdPort = st.serverCmdPort;
    intruder.sendCmd(commandPacket(4));
    QTRY_COMPARE_WITH_TIMEOUT(sim_.counter(0, QStringLiteral("cmd-foreign")), 1, 15000);
    st.sendCmd(commandPacket(0, "still here"));
    QCOMPARE(st.receiveCmd().mid(20), QByteArray("still here"));
}

QTEST_GUILESS_MAIN(SimHandshakeTest)
#include "SimHandshakeTest.moc"
