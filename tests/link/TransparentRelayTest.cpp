// Stations connecting to a server through this one: a real server link connected to a scripted
// server, and joining stations as plain UDP sockets on another loopback address (127.0.0.2), which
// send open requests to the link's system socket and command packets to their client's socket.

#include "LinkFixture.h"
#include "ScriptedServer.h"

#include "link/LinkStrings.h"
#include "link/ModuleFrameCodec.h"
#include "link/TSrvRecord.h"
#include "link/TTransparentClient.h"
#include "link/TrafficLog.h"
#include "link/TransparentClients.h"
#include "platform/Clock.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>

using namespace lnk;

namespace {

constexpr int kWait = 20000;   // generous: the machine is shared

// A station that joins through the link: its system socket and its command socket.
struct JoiningStation {
    QUdpSocket sys, cmd;
    QList<SystemPacket> sysRx;
    QList<QByteArray> cmdRx;

    JoiningStation()
    {
        sys.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
        cmd.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
        QObject::connect(&sys, &QUdpSocket::readyRead, [this] {
            while (sys.hasPendingDatagrams()) {
                SystemPacket p;
                if (decodeSystemPacket(sys.receiveDatagram().data(), &p).ok())
                    sysRx << p;
            }
        });
        QObject::connect(&cmd, &QUdpSocket::readyRead, [this] {
            while (cmd.hasPendingDatagrams())
                cmdRx << cmd.receiveDatagram().data();
        });
    }
    // An open request to the link's system socket; the port field names this station's command
    // socket unless another port is given.
    void open(quint16 linkSysPort, quint32 check, quint32 timeStamp, const QByteArray &server = "127.0.0.1",
              int cmdPort = -1, quint16 code = Sys::Open)
    {
        SystemPacket p;
        p.termId = 7;
        p.code = code;
        p.port = cmdPort < 0 ? cmd.localPort() : quint16(cmdPort);
        p.check = check;
        p.timeStamp = timeStamp;
        p.data = server + '\0';
        sys.writeDatagram(encodeSystemPacket(p), QHostAddress::LocalHost, linkSysPort);
    }
    void sendCmd(quint16 clientPort, quint16 code, const QByteArray &data, quint8 kind = 0, quint8 address = kAddressNone)
    {
        CommandPacket p;
        p.termId = 7;
        p.code = code;
        p.kind = kind;
        p.address = address;
        p.seq = 0x4242;
        p.data = data;
        cmd.writeDatagram(encodeCommandPacket(p), QHostAddress::LocalHost, clientPort);
    }
    int cmdCount(quint16 code) const
    {
        int n = 0;
        for (const QByteArray &d : cmdRx) {
            CommandPacket p;
            n += decodeCommandPacket(d, &p).ok() && p.code == code;
        }
        return n;
    }
};

quint16 codeOf(const QByteArray &datagram)
{
    CommandPacket p;
    return decodeCommandPacket(datagram, &p).ok() ? p.code : 0xFFFF;
}

} // namespace

class TransparentRelayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void openRequests_data();
    void openRequests();
    void openReusedAndListFull();
    void endingRenumbers();
    void forwardingFromServer_data();
    void forwardingFromServer();
    void packetsFromStation();
    void moduleAnswerGoesToTheAskingStation();
    void endAllAndServerDisconnect();

private:
    void connectLink();
    quint32 check() const { return passwordCheckValue(QStringLiteral("secret"), QStringLiteral("SALT1234")); }
    quint16 linkSysPort() const { return fx->link->server(0).sysSocket->localPort(); }
    // Joins a station and returns its client's port.
    quint16 join(JoiningStation &station);

    std::unique_ptr<LinkFixture> fx;
    std::unique_ptr<ScriptedServer> srv;
    std::unique_ptr<TransparentClients> relay;
};

void TransparentRelayTest::init()
{
    Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(10, 20, 30), Qt::UTC));
    fx = std::make_unique<LinkFixture>();
    fx->settings.linkSalt = QStringLiteral("SALT1234");
    fx->settings.sounds = 0;
    srv = std::make_unique<ScriptedServer>();
}

void TransparentRelayTest::cleanup()
{
    relay.reset();
    fx.reset();
    srv.reset();
    Clock::reset();
}

void TransparentRelayTest::connectLink()
{
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv->sysPort()));
    ServerLink &link = fx->make();
    relay = std::make_unique<TransparentClients>(link, *fx->events);
    link.setTransparentRelay(relay.get());
    QCOMPARE(link.load(), ServerLink::LoadResult::Ok);
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);
}

quint16 TransparentRelayTest::join(JoiningStation &station)
{
    const qsizetype before = station.sysRx.size();
    station.open(linkSysPort(), check(), currentTimeStamp());
    if (!QTest::qWaitFor([&] { return station.sysRx.size() > before; }, kWait))
        return 0;
    const SystemPacket &answer = station.sysRx.last();
    return answer.code == Sys::Open && answer.status == Sys::StatusAcceptedRelay ? answer.port : 0;
}

void TransparentRelayTest::openRequests_data()
{
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<int>("clockOffset");
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<bool>("linkConnected");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    const QString joined;
    QTest::newRow("accepted") << true << 0 << QByteArray("127.0.0.1") << true << 0x8000 << joined;
    QTest::newRow("clock within 90 s") << true << -90 << QByteArray("127.0.0.1") << true << 0x8000 << joined;
    QTest::newRow("wrong password") << false << 0 << QByteArray("127.0.0.1") << true << 1
                                    << QStringLiteral("неверный пароль");
    QTest::newRow("clock 91 s off") << true << 91 << QByteArray("127.0.0.1") << true << 18
                                    << QStringLiteral("время станции расходится со временем этой станции");
    QTest::newRow("wrong password and clock") << false << 300 << QByteArray("127.0.0.1") << true << 1
                                              << QStringLiteral("неверный пароль");
    QTest::newRow("server unknown here") << true << 0 << QByteArray("10.9.9.9") << true << 1
                                         << QStringLiteral("эта станция не на связи с сервером");
    QTest::newRow("server not connected") << true << 0 << QByteArray("127.0.0.1") << false << 1
                                          << QStringLiteral("эта станция не на связи с сервером");
}

void TransparentRelayTest::openRequests()
{
    QFETCH(bool, rightPassword);
    QFETCH(int, clockOffset);
    QFETCH(QByteArray, server);
    QFETCH(bool, linkConnected);
    QFETCH(int, status);
    QFETCH(QString, reason);

    connectLink();
    if (!linkConnected) {
        // The server stops answering the routine echo: the link is down, its system socket stays
        // open while it tries again.
        srv->answerSysEcho = false;
        fx->link->Disconnect(0, QStringLiteral("test"), false, 2);
        fx->link->ConnectToServer(0);
        QCOMPARE_NE(int(fx->link->server(0).state), 6);
    }
    JoiningStation station;
    station.open(fx->link->server(0).sysSocket->localPort(), rightPassword ? check() : check() ^ 1,
                 quint32(qint64(currentTimeStamp()) + clockOffset), server);
    QTRY_COMPARE_WITH_TIMEOUT(station.sysRx.size(), 1, kWait);
    const SystemPacket answer = station.sysRx.first();
    QCOMPARE(answer.code, Sys::Open);
    QCOMPARE(int(answer.status), status);
    if (status == 0x8000) {
        QCOMPARE(relay->count(), 1);
        QCOMPARE(answer.port, relay->client(0).localPort());
        QVERIFY(answer.port != 0);
        QCOMPARE(relay->client(0).stationPort(), station.cmd.localPort());
        QCOMPARE(relay->client(0).serverAddress(), QStringLiteral("127.0.0.1"));
        QVERIFY(fx->has(2, 1, QStringLiteral("Станция 127.0.0.2 подключена к серверу \"A\" через эту станцию")));
    } else {
        QCOMPARE(answer.port, quint16(0));
        QCOMPARE(relay->count(), 0);
        QVERIFY(fx->has(2, 2, QStringLiteral("Станции 127.0.0.2 отказано в подключении к серверу %1 через эту станцию: %2")
                                  .arg(QString::fromLatin1(server), reason)));
    }
}

void TransparentRelayTest::openReusedAndListFull()
{
    connectLink();
    JoiningStation station;
    QList<quint16> ports;
    // 33 stations behind one address, told apart by the port of their command socket.
    for (int i = 0; i < TransparentClients::kMaxClients; ++i) {
        station.open(linkSysPort(), check(), currentTimeStamp(), "127.0.0.1", 40000 + i);
        QTRY_COMPARE_WITH_TIMEOUT(station.sysRx.size(), i + 1, kWait);
        QCOMPARE(station.sysRx.last().status, Sys::StatusAcceptedRelay);
        ports << station.sysRx.last().port;
    }
    QCOMPARE(QSet<quint16>(ports.begin(), ports.end()).size(), 33);
    QVERIFY(!ports.contains(0));
    // The same station again (also with the forced code): its client is reused.
    station.open(linkSysPort(), check(), currentTimeStamp(), "127.0.0.1", 40005, Sys::OpenForced);
    QTRY_COMPARE_WITH_TIMEOUT(station.sysRx.size(), 34, kWait);
    QCOMPARE(station.sysRx.last().port, ports[5]);
    QCOMPARE(relay->count(), 33);
    // A 34th station: accepted with port 0, no client.
    station.open(linkSysPort(), check(), currentTimeStamp(), "127.0.0.1", 40033);
    QTRY_COMPARE_WITH_TIMEOUT(station.sysRx.size(), 35, kWait);
    QCOMPARE(station.sysRx.last().status, Sys::StatusAcceptedRelay);
    QCOMPARE(station.sysRx.last().port, quint16(0));
    QCOMPARE(relay->count(), 33);
    QVERIFY(fx->has(2, 2, QStringLiteral("Станции 127.0.0.2 отказано в подключении к серверу 127.0.0.1 через эту станцию: "
                                         "подключено уже 33 станции")));
    for (int i = 0; i < relay->count(); ++i)
        QVERIFY(relay->client(i).stationPort() == 40000 + i && relay->client(i).clientIndex() == i);
}

void TransparentRelayTest::endingRenumbers()
{
    connectLink();
    fx->link->setShowPackets(true);
    QSignalSpy traffic(fx->link.get(), &ServerLink::trafficLogLine);
    JoiningStation first, second, third;
    join(first);
    const quint16 secondPort = join(second);
    join(third);
    QCOMPARE(relay->count(), 3);

    relay->End(0);
    QCOMPARE(relay->count(), 2);
    QCOMPARE(relay->client(0).stationPort(), second.cmd.localPort());
    QCOMPARE(relay->client(0).clientIndex(), 0);
    QCOMPARE(relay->client(1).stationPort(), third.cmd.localPort());
    QCOMPARE(relay->client(1).clientIndex(), 1);
    QVERIFY(fx->has(2, 1, QStringLiteral("Станция 127.0.0.2 отключена от сервера 127.0.0.1")));

    // The former second client answers under its new number.
    second.sendCmd(secondPort, Cmd::EchoRequest, "are you there");
    QTRY_COMPARE_WITH_TIMEOUT(second.cmdCount(Cmd::EchoReply), 1, kWait);
    CommandPacket echo;
    QVERIFY(decodeCommandPacket(second.cmdRx.last(), &echo).ok());
    QCOMPARE(textUpToZero(echo.data), QByteArray("are you there"));
    bool tagged = false;
    for (const QList<QVariant> &line : std::as_const(traffic))
        tagged = tagged || line.at(0).toString().startsWith(QStringLiteral("<<< RCV_CMD: 0Client : \r\n"));
    QVERIFY(tagged);
}

void TransparentRelayTest::forwardingFromServer_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("forwarded");
    QTest::newRow("18 status report") << 18 << 0 << true;
    QTest::newRow("20 status report") << 20 << 0 << true;
    QTest::newRow("19 log confirmation") << 19 << 0 << true;
    QTest::newRow("22 taken over") << 22 << 0 << true;
    QTest::newRow("17 terminal line") << 17 << 0x01 << true;
    QTest::newRow("17 module answer, nothing asked") << 17 << 0x0F << false;
    QTest::newRow("17 module answer, high kind bits") << 17 << 0x3F << false;
    QTest::newRow("1 echo reply") << 1 << 0 << false;
    QTest::newRow("21 terminal mode") << 21 << 0 << false;
}

void TransparentRelayTest::forwardingFromServer()
{
    QFETCH(int, code);
    QFETCH(int, kind);
    QFETCH(bool, forwarded);
    connectLink();
    JoiningStation station;
    QVERIFY(join(station) != 0);
    srv->sendCmd(quint16(code), 0, "payload", quint8(kind), 0xC1);
    // A marker after it: what came before the marker is all that came.
    srv->sendCmd(Cmd::Log, 0x1234, "marker");
    // A take-over ends this station's connection: the code 3 it then sends on stands for the marker.
    QTRY_VERIFY_WITH_TIMEOUT(!station.cmdRx.isEmpty()
                                 && codeOf(station.cmdRx.last()) == (code == Cmd::TakenOver ? Cmd::ServerDown : Cmd::Log),
                             kWait);
    QCOMPARE(station.cmdRx.size(), forwarded ? 2 : 1);
    if (forwarded) {
        // Unchanged: header (with the server's terminal and sequence number) and data.
        const CommandPacket sent{7, quint16(code), 0, 0, quint16(srv->seq - 1), quint8(kind), 0xC1, "payload"};
        QCOMPARE(station.cmdRx.first(), encodeCommandPacket(sent));
    }
}

void TransparentRelayTest::packetsFromStation()
{
    connectLink();
    JoiningStation station;
    const quint16 client = join(station);
    QVERIFY(client != 0);
    const qsizetype atServer = srv->cmdRaw.size();

    // A configuration request reaches the server unchanged, sequence number included.
    station.sendCmd(client, Cmd::Configuration, {});
    QTRY_COMPARE_WITH_TIMEOUT(srv->cmdCount(Cmd::Configuration), 2, kWait);   // the link's own, and this
    CommandPacket relayed;
    QVERIFY(decodeCommandPacket(srv->cmdRaw.last(), &relayed).ok());
    QCOMPARE(relayed.seq, quint16(0x4242));
    QCOMPARE(relayed.termId, quint8(7));
    // Codes the relay does not carry, and a datagram longer than a packet, stay here.
    station.sendCmd(client, Cmd::TerminalMode, "x");
    QByteArray tooLong = encodeCommandPacket(CommandPacket{7, Cmd::ToModule, 0, 0, 0, 0x01, 0xC1, QByteArray(kCmdDataMax, 'y')});
    tooLong += 'y';
    station.cmd.writeDatagram(tooLong, QHostAddress::LocalHost, client);
    station.sendCmd(client, Cmd::StatusReport, "after");
    QTRY_COMPARE_WITH_TIMEOUT(srv->cmdCount(Cmd::StatusReport), 1, kWait);
    QCOMPARE(srv->cmdRaw.size(), atServer + 2);

    // The end of the connection: the header comes back with status 8000h and no data, and the
    // client is gone.
    station.sendCmd(client, Cmd::EndOfConnection, "bye");
    QTRY_COMPARE_WITH_TIMEOUT(station.cmdCount(Cmd::EndOfConnection), 1, kWait);
    const QByteArray back = station.cmdRx.last();
    QCOMPARE(back.size(), kHeaderSize);
    CommandPacket end;
    QVERIFY(decodeCommandPacket(back, &end).ok());
    QCOMPARE(end.status, quint16(0x8000));
    QCOMPARE(end.seq, quint16(0x4242));
    QCOMPARE(relay->count(), 0);
}

void TransparentRelayTest::moduleAnswerGoesToTheAskingStation()
{
    connectLink();
    QSignalSpy ownReplies(fx->link.get(), &ServerLink::moduleReplyReceived);
    JoiningStation asking, other;
    const quint16 client = join(asking);
    QVERIFY(join(other) != 0);
    // Module 0 is in the registry (the server's status report).
    const QByteArray request = mtxFrame(QByteArray::fromHex("b02203006d5702"));
    const QByteArray answer = mtxFrame(QByteArray::fromHex("b0a203006d57026d00"));
    asking.sendCmd(client, Cmd::ToModule, request, kKindModuleFrame, 0xC0);
    QTRY_VERIFY_WITH_TIMEOUT(srv->lastCmd(Cmd::ToModule) && srv->lastCmd(Cmd::ToModule)->data == request, kWait);

    // The module's answer goes to the asking station only, and not to this station's decoders.
    srv->sendCmd(Cmd::FromModule, 0, answer, kKindModuleFrame, 0xC0);
    QTRY_COMPARE_WITH_TIMEOUT(asking.cmdCount(Cmd::FromModule), 1, kWait);
    // A second answer from that module is nobody's request now: this station takes it.
    srv->sendCmd(Cmd::FromModule, 0, answer, kKindModuleFrame, 0xC0);
    QTRY_COMPARE_WITH_TIMEOUT(ownReplies.size(), 1, kWait);
    srv->sendCmd(Cmd::Log, 0, "marker");
    QTRY_COMPARE_WITH_TIMEOUT(other.cmdCount(Cmd::Log), 1, kWait);
    QCOMPARE(asking.cmdCount(Cmd::FromModule), 1);
    QCOMPARE(other.cmdCount(Cmd::FromModule), 0);
}

void TransparentRelayTest::endAllAndServerDisconnect()
{
    connectLink();
    JoiningStation first, second;
    QVERIFY(join(first) != 0);
    QVERIFY(join(second) != 0);
    // This station leaves the server: its clients are told, and stay until they end.
    fx->link->Disconnect(0, QStringLiteral("test"), true, 2);
    QTRY_VERIFY_WITH_TIMEOUT(first.cmdCount(Cmd::ServerDown) == 1 && second.cmdCount(Cmd::ServerDown) == 1, kWait);
    QCOMPARE(relay->count(), 2);
    // The close ends every client with code 3.
    relay->EndAll();
    QCOMPARE(relay->count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(first.cmdCount(Cmd::ServerDown) == 2 && second.cmdCount(Cmd::ServerDown) == 2, kWait);
}

QTEST_GUILESS_MAIN(TransparentRelayTest)
#include "TransparentRelayTest.moc"
