/*
 * Tests the server link end to end: reading servers.ini, the handshake over a system socket and a
 * command socket with a scripted UDP server, retries and give-ups, refusals, relaying through a
 * holder station, terminal and alarm lines, the module registry, rack files and dial-up. Every
 * test gets a fresh LinkFixture from init, with a fixed clock, a fixed salt and sounds off, and
 * cleanup destroys it. Timer expiry is simulated by calling the timer slots directly, such as
 * SrvTimerTimer, ActivityTimerTimer and tmrAutoConnectTimer, so retry counts are exact and need no
 * waiting. Datagram handling is asynchronous, so results are awaited with QTRY_* bounded by kWait.
 * Before a negative assertion, many tests send a marker echo and wait for its answer, which shows
 * that the datagrams queued before it were already handled.
 */
#include "LinkFixture.h"
#include "ScriptedServer.h"

#include "link/AlertTimer.h"
#include "link/LinkStrings.h"
#include "link/DialUp.h"
#include "link/TSrvRecord.h"
#include "link/TrafficLog.h"
#include "equipment/TStativ.h"
#include "platform/Clock.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace lnk;

namespace {
// Used only as the upper bound of QTRY_* waits in milliseconds; a QTRY returns as soon as its
// condition holds, so a large value costs nothing on success.
constexpr int kWait = 20000;   // generous: the machine is shared
// The traffic-log test looks for the spaced, upper-case hex of these four bytes to prove that the
// check value never reaches a logged line.
const QByteArray kCheckOfSecret = QByteArray::fromHex("e4f82273");   // check value of "secret" + "SALT1234", LE
} // namespace

// Qt Test runs each private slot as a test, calling init before it and cleanup after it. A slot
// ending in _data feeds rows to the slot of the same name, which then runs once per row.
class ServerLinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void serversFileOrderAndDefaults();
    void serversFileWithoutSections();
    void serversFileWrittenOwnerOnly();
    void handshakeWithEveryEvent();
    void systemEchoFromWrongPortOrIndexIgnored();
    void systemEchoRepeatedThenGivenUp();
    void openRequestRepeatedByStateOnly();
    void commandEchoSentFourTimesThenDisconnect();
    void routineEchoAndMissedRoutineEchoes();
    void garbageDatagramsLeaveTheConnection();
    void packetsOnlyFromTheServersPort();
    void refusal();
    // Each row sets whether the box is enabled and how many seconds the server's time stamp is
    // away from the fixed clock.
    void timeDifferenceBox_data();
    void timeDifferenceBox();
    void busyServerQuestionDeclined();
    void busyServerWithoutHolderAddress();
    void connectThroughHolderAndBackOnServerDown();
    void holderIsThisComputerTakesOver();
    void forcedConnectionOpensWithCode17();
    void takenOverByAnotherClient();
    // Each row gives the sounds setting, the line kind byte, the 866-encoded text and the expected
    // terminal line, error-list entry and alert.
    void terminalAndAlarmLines_data();
    void terminalAndAlarmLines();
    void alertTimerTicks();
    void automaticReconnection();
    void trafficLogHidesTheCheckValue();
    void debuggingTools();
    void dialUpBeforeConnecting();
    void statusReportsIntoTheRegistry();
    void allControlMachinesOffAlert();
    void moduleFramesToTheirDecoder();
    void burstOfDatagramsReadWhole();
    void rackReadAtStartAndAfterDisconnect();
    void rackParsedOncePerChange();
    void hostByNameAndFailedSystemConnect();
    // Each row is a system packet code and status that the connected link is not waiting for.
    void strayDatagramsLeaveTheConnection_data();
    void strayDatagramsLeaveTheConnection();
    void echoAnsweredOnlyForItsServers();
    // Each row is a key, a value out of range for it, and the default that must replace it.
    void nonsenseServerValuesTakeDefaults_data();
    void nonsenseServerValuesTakeDefaults();
    void tenThousandServersReadOnce();
    void interruptedLoadStopsCreatingServers();

private:
    // Connects server 0 of the fixture to srv and waits for state 6.
    void connectScripted(ScriptedServer &srv, const QString &extra = {});
    // A new fixture is built for each test and destroyed after it; after connectScripted the link
    // under test is reached as fx->link.
    std::unique_ptr<LinkFixture> fx;
};

// Runs before each test, so every test starts with the same clock, salt and settings.
void ServerLinkTest::init()
{
    // The fixed instant makes the echo's time stamp and the date/time prefix of stamped lines
    // predictable; tests compare against Clock::nowUtc and Clock::now, which return this value.
    Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(10, 20, 30), Qt::UTC));
    fx = std::make_unique<LinkFixture>();
    // The check value in the system echo is derived from the server password and this salt, so
    // kCheckOfSecret and the expected check in the handshake test hold only with this salt.
    fx->settings.linkSalt = QStringLiteral("SALT1234");
    // Alerts stay silent unless a test sets sounds to 1, as the routine-echo, alarm-line and
    // all-machines-off tests do.
    fx->settings.sounds = 0;
}

// Runs after each test, even a failed one.
void ServerLinkTest::cleanup()
{
    // The fixture and the link it owns are destroyed first, and the clock returns to real time
    // after that.
    fx.reset();
    Clock::reset();
}

// Writes a single section "A" that points at srv's system port, plus any extra keys given as
// "key=value" lines. It then builds and loads the link, connects server 0 and waits until its
// state is 6, the state reached after the full handshake.
void ServerLinkTest::connectScripted(ScriptedServer &srv, const QString &extra)
{
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort(), extra));
    ServerLink &link = fx->make();
    // The servers file must load without error, or the connection below has no server 0.
    QCOMPARE(link.load(), ServerLink::LoadResult::Ok);
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);
}

// Sections keep the order of the file rather than alphabetical order, and keys a section lacks
// take their defaults.
void ServerLinkTest::serversFileOrderAndDefaults()
{
    // Zeta sets a host and a password. alpha has a TermId too large for 8 bits and a RetryCnt that
    // is not a number. Mid has no keys at all, so it shows every default.
    fx->writeServers(QStringLiteral("[Zeta]\r\nhost=10.0.0.9\r\npwd=x\r\n[alpha]\r\nTermId=300\r\nRetryCnt=five\r\n[Mid]\r\n"));
    ServerLink &link = fx->make();
    QCOMPARE(link.load(), ServerLink::LoadResult::Ok);
    QCOMPARE(link.serverCount(), 3);
    QCOMPARE(link.server(0).name, QStringLiteral("Zeta"));
    QCOMPARE(link.server(1).name, QStringLiteral("alpha"));
    QCOMPARE(link.server(2).name, QStringLiteral("Mid"));
    QCOMPARE(link.server(0).host, QStringLiteral("10.0.0.9"));
    // alpha has no host key, so it gets the loopback default.
    QCOMPARE(link.server(1).host, QStringLiteral("127.0.0.1"));
    QCOMPARE(link.server(1).termId, quint8(255));    // beyond 8 bits: makes no sense, the default
    QCOMPARE(link.server(1).retryLimit, qint16(3));   // not a number: the default, and a warning
    // 5000 ms and 15000 ms are the default Timeout and ActivityTimeout, as the nonsense-value test
    // also expects.
    QCOMPARE(link.server(2).srvTimer->interval(), 5000);
    QCOMPARE(link.server(2).activityTimer->interval(), 15000);
    // A non-numeric value produces a warning that names the file, the server, the value and the
    // key, unlike an out-of-range number, which is reported with the default it fell back to.
    QVERIFY(fx->has(1, 2, QStringLiteral("Файл серверов servers.ini, сервер \"alpha\": значение \"five\" ключа RetryCnt не число, взято значение по умолчанию")));
    // The built-in password is announced for each server that keeps it, and never shown.
    QCOMPARE(fx->count(S(linkstr::kDefaultPassword).arg(QStringLiteral("alpha"))), 1);
    QCOMPARE(fx->count(S(linkstr::kDefaultPassword).arg(QStringLiteral("Mid"))), 1);
    // Zeta has its own pwd, so it gets no announcement.
    QCOMPARE(fx->count(S(linkstr::kDefaultPassword).arg(QStringLiteral("Zeta"))), 0);
    for (const auto &e : fx->recorded)
        QVERIFY(!e.text.contains(QLatin1String("lantern")));
    // The expected text ends in a space, which is part of the text the link produces.
    QCOMPARE(link.serversOnlineText(), QStringLiteral("Серверов на связи: 0 из 3 "));
    QCOMPARE(link.stateName(0), QStringLiteral("Нет связи"));
}

// Keys that appear before any [section] header belong to no server.
void ServerLinkTest::serversFileWithoutSections()
{
    fx->writeServers(QStringLiteral("; nothing here\r\nhost=1.2.3.4\r\n"));
    ServerLink &link = fx->make();
    // A file without sections loads as NoServers, which is distinct from an error and leaves the
    // server list empty.
    QCOMPARE(link.load(), ServerLink::LoadResult::NoServers);
    QCOMPARE(link.noServersText(), QStringLiteral("INI файл servers.ini не содержит информацию о серверах!"));
    QCOMPARE(link.serverCount(), 0);
}

// Checks the file mode written by ServersFile::writeString, and that a write keeps the other keys
// of the section.
void ServerLinkTest::serversFileWrittenOwnerOnly()
{
    fx->writeServers(QStringLiteral("[A]\r\npwd=secret\r\n"));
    const QString path = fx->programDir.root() + QLatin1String("servers.ini");
    // The mask 0x7077 keeps the owner, group and other permission bits and drops Qt's "User" bits,
    // which describe the user running the test rather than the file's mode.
    auto modeOf = [](const QString &p) { return int(QFile::permissions(p)) & 0x7077; };
    // A rewrite keeps the mode the file has (here one the site chose for a group of operators).
    const QFileDevice::Permissions groupRead = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    // A mode chosen by the site, with the group allowed to read, applied before the rewrite.
    QFile::setPermissions(path, groupRead);
    QVERIFY(ServersFile::writeString(path, QStringLiteral("A"), QStringLiteral("StativFile"), QStringLiteral("rack.xml")));
    QCOMPARE(modeOf(path), int(groupRead));
    // A servers file the program creates is its owner's only.
    const QString created = fx->programDir.root() + QLatin1String("new-servers.ini");
    QVERIFY(ServersFile::writeString(created, QStringLiteral("B"), QStringLiteral("StativFile"), QStringLiteral("rack.xml")));
    // A new file is created with owner read and write only, no group or other access.
    QCOMPARE(modeOf(created), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The rewrite added StativFile and kept the existing pwd of the same section.
    const IniFile ini = IniFile::load(path);
    QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("StativFile")), QStringLiteral("rack.xml"));
    QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("pwd")), QStringLiteral("secret"));
}

// Traces a complete handshake and checks every state change, every packet sent and every logged
// event in order.
void ServerLinkTest::handshakeWithEveryEvent()
{
    ScriptedServer srv;
    srv.answerConfig = false;   // answered later, to see the wait for the configuration end
    fx->writeServers(LinkFixture::section(QStringLiteral("Alpha"), srv.sysPort()));
    ServerLink &link = fx->make();
    // The spies are created before load so that nothing is missed. The state spy is cleared after
    // load, so only the changes caused by connecting remain.
    QSignalSpy states(&link, &ServerLink::serverStateChanged);
    QSignalSpy online(&link, &ServerLink::serversOnlineChanged);
    QSignalSpy memo(&link, &ServerLink::memo1Line);
    QCOMPARE(link.load(), ServerLink::LoadResult::Ok);
    // Events recorded during load are cleared, so the expected list below starts with the connect
    // command.
    fx->recorded.clear();
    states.clear();
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);
    // The Log command is sent only after the link is connected, and its confirmation is logged
    // when the server answers it.
    QTRY_COMPARE_WITH_TIMEOUT(srv.cmdCount(Cmd::Log), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(fx->has(2, 1, QStringLiteral("Пришло подтверждение на передачу нам лога")), kWait);

    QList<int> seen;
    // Argument 0 is the server index and argument 1 the new state. The handshake goes 1, 2, 4, 5,
    // 6, skipping state 3, which appears only on the forced path in holderIsThisComputerTakesOver.
    for (const auto &args : states)
        seen << args.at(1).toInt();
    QCOMPARE(seen, (QList<int>{1, 2, 4, 5, 6}));
    // The last online text reflects the one connected server out of one.
    QCOMPARE(online.last().at(0).toString(), QStringLiteral("Серверов на связи: 1 из 1 "));
    QCOMPARE(link.stateName(0), QStringLiteral("Соединились"));

    // The system packets: terminal identifier, check value of password and salt, the clock's time
    // stamp, offset 12 zero; the open request names the configured host and the command socket.
    const SystemPacket *echo = srv.lastSys(Sys::EchoRequest);
    QVERIFY(echo);
    QCOMPARE(echo->termId, quint8(7));
    // The same four bytes as kCheckOfSecret, read as a 32-bit value.
    QCOMPARE(echo->check, 0x7322F8E4u);
    QCOMPARE(echo->address, 0u);
    // The time stamp is the fixed clock in seconds since the epoch.
    QCOMPARE(qint64(echo->timeStamp), Clock::nowUtc().toSecsSinceEpoch());
    QCOMPARE(echo->data, QByteArray("ZELVARconnect SYSSOCK echo request from 00"));
    const SystemPacket *open = srv.lastSys(Sys::Open);
    QVERIFY(open);
    // The open request names the configured host and carries the station's own command port.
    QCOMPARE(open->data, QByteArray("127.0.0.1"));
    QCOMPARE(open->port, srv.stationCmdPort);
    // In the raw datagram, bytes 6 and 7 hold that port, high byte first.
    QCOMPARE(srv.sysRaw.last().mid(6, 2), QByteArray(1, char(open->port >> 8)) + char(open->port & 0xFF));

    // The command packets in order: echo (80h), configuration request (80h), log on (00h, 1).
    QCOMPARE(srv.cmdRx.size(), 3);
    // Whole datagrams are compared byte for byte, so any change in the command packet layout or
    // the sequence of packets fails here.
    QCOMPARE(srv.cmdRaw[0], QByteArray::fromHex("1d07" "0000" "0000" "0000" "0100" "0000000000000000" "00" "80")
                                + QByteArray("ZELVARconnect echo request from 00"));
    QCOMPARE(srv.cmdRaw[1], QByteArray::fromHex("1d07" "1200" "0000" "0000" "0200" "0000000000000000" "00" "80"));
    QCOMPARE(srv.cmdRaw[2], QByteArray::fromHex("1d07" "1300" "0000" "0100" "0300" "0000000000000000" "00" "00"));
    // memo1Line fires once, for the log request, and not for the other steps.
    QCOMPARE(memo.size(), 1);
    QCOMPARE(memo.at(0).at(0).toString(), QStringLiteral("0: Дадим запрос на передачу нам лога..."));

    const QString cmdPort = QString::number(srv.cmdPort());
    // The full sequence of server 0's events after load, in order. The sizes are compared first,
    // so an extra or missing event fails even when the common part matches.
    const QList<LinkFixture::Event> expected{
        {1, 1, 0, QStringLiteral("Дана команда на установление соединения с сервером \"Alpha\"")},
        {3, 1, 0, QStringLiteral("Открыли свой командный сокет, его порт: ") + QString::number(srv.stationCmdPort)},
        {3, 1, 0, QStringLiteral("Соединаемся по системному сокету, его порт: ") + QString::number(srv.stationSysPort)},
        {2, 1, 0, QStringLiteral("Соединились по состемному сокету, посылаем эхо...")},
        {2, 1, 0, QStringLiteral("Поймали эхо по состемному сокету.")},
        {2, 1, 0, QStringLiteral("Запрашиваем открытие командного сокета...")},
        {2, 1, 0, QStringLiteral("Нам открыли командный сокет, удаленный порт: ") + cmdPort},
        {2, 1, 0, QStringLiteral("Соединяемся по командному сокету...")},
        {2, 1, 0, QStringLiteral("Соединились по командному сокету.")},
        {2, 1, 0, QStringLiteral("Запрашиваем эхо по командному сокету...")},
        {2, 1, 0, QStringLiteral("Пришло эхо по командному сокету.")},
        {1, 1, 0, QStringLiteral("Установлено соединение с сервером \"Alpha\"")},
        {2, 1, 0, QStringLiteral("Дадим запрос на определение конфигурации...")},
        {2, 1, 0, QStringLiteral("Пришло подтверждение на передачу нам лога")},
    };
    // forServer(0) gives only the events recorded for server 0.
    const QList<LinkFixture::Event> got = fx->forServer(0);
    QCOMPARE(got.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(got[i].text, expected[i].text);
        QCOMPARE(got[i].level, expected[i].level);
        QCOMPARE(got[i].type, expected[i].type);
    }

    // The server timer waits for the configuration until the first status report.
    QCOMPARE(link.server(0).wait, WaitKind::wstConfig);
    QVERIFY(link.server(0).srvTimer->isActive());
    // The first status report ends that wait: the server timer stops and only the activity timer
    // keeps running.
    srv.sendCmd(Cmd::StatusReport, 0, QByteArray::fromHex("03080804"));
    QTRY_COMPARE_WITH_TIMEOUT(link.server(0).wait, WaitKind::wstNone, kWait);
    QVERIFY(!link.server(0).srvTimer->isActive());
    QVERIFY(link.server(0).activityTimer->isActive());
}

// With answerSysEcho off the link stays in state 1, so any echo reply that moved it on would be
// visible.
void ServerLinkTest::systemEchoFromWrongPortOrIndexIgnored()
{
    ScriptedServer srv;
    srv.answerSysEcho = false;
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort()));
    ServerLink &link = fx->make();
    link.load();
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(srv.sysCount(Sys::EchoRequest), 1, kWait);
    QCOMPARE(int(link.server(0).state), 1);

    SystemPacket reply;
    reply.code = Sys::EchoReply;
    // The echo text carries a server index, and a reply for index 1 does not belong to server 0.
    reply.data = systemEchoText(1);                     // another server's index
    srv.sendRawSys(encodeSystemPacket(reply));
    // A second scripted server sends from another port of the same host the text that would be
    // correct.
    ScriptedServer other;                                 // the right text from another port
    reply.data = systemEchoText(0);
    other.sys.writeDatagram(encodeSystemPacket(reply), srv.station, srv.stationSysPort);
    // A marker: an echo request from the other port is answered, so both were handled by then.
    SystemPacket probe;
    probe.code = Sys::EchoRequest;
    probe.data = "probe";
    other.sys.writeDatagram(encodeSystemPacket(probe), srv.station, srv.stationSysPort);
    QTRY_COMPARE_WITH_TIMEOUT(other.sysCount(Sys::EchoReply), 1, kWait);
    QCOMPARE(other.lastSys(Sys::EchoReply)->data, QByteArray("probe"));
    // Neither reply moved the link on, and no "caught echo" line was logged.
    QCOMPARE(int(link.server(0).state), 1);
    QCOMPARE(fx->count(QStringLiteral("Поймали эхо по состемному сокету.")), 0);

    // reply still carries index 0's text from above, and now it comes from the server's own port,
    // so the handshake completes.
    srv.sendRawSys(encodeSystemPacket(reply));           // the right one from the server
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);
}

// With RetryCnt=2 the link sends the system echo once and then repeats it twice. The third timer
// expiry closes the connection, for three requests in all.
void ServerLinkTest::systemEchoRepeatedThenGivenUp()
{
    ScriptedServer srv;
    srv.answerSysEcho = false;
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort(), QStringLiteral("RetryCnt=2")));
    ServerLink &link = fx->make();
    link.load();
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(srv.sysCount(Sys::EchoRequest), 1, kWait);
    // Each SrvTimerTimer call stands for one expiry of the server timer and must produce exactly
    // one more echo request, logged with its attempt number.
    for (int n = 1; n <= 2; ++n) {
        link.SrvTimerTimer(0);
        QTRY_COMPARE_WITH_TIMEOUT(srv.sysCount(Sys::EchoRequest), n + 1, kWait);
        QVERIFY(fx->has(3, 1, QStringLiteral("Попытка получить системное эхо номер %1.").arg(n)));
    }
    QVERIFY(fx->has(2, 2, QStringLiteral("Сработал таймер ожидания пакета от сервера, тип ожидания: wstSysEcho")));
    // A call beyond the retry limit gives up: state 0, a close reason logged, and an
    // end-of-connection sent on the system socket.
    link.SrvTimerTimer(0);
    QCOMPARE(int(link.server(0).state), 0);
    QVERIFY(fx->has(1, 2, QStringLiteral("Соединение с сервером \"A\" закрыто: сервер не отвечает на системное эхо")));
    QTRY_COMPARE_WITH_TIMEOUT(srv.sysCount(Sys::EndOfConnection), 1, kWait);
    QCOMPARE(srv.sysCount(Sys::EchoRequest), 3);
}

// With answerOpen off the link stays in state 2 with no wait kind set, so the state alone decides
// that the timer repeats the open request.
void ServerLinkTest::openRequestRepeatedByStateOnly()
{
    ScriptedServer srv;
    srv.answerOpen = false;
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort()));
    ServerLink &link = fx->make();
    link.load();
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(srv.sysCount(Sys::Open), 1, kWait);
    QCOMPARE(int(link.server(0).state), 2);
    QCOMPARE(link.server(0).wait, WaitKind::wstNone);
    // The default retry limit is 3, so three expiries give four open requests in all, and the
    // fourth expiry after that closes the connection.
    for (int n = 1; n <= 3; ++n) {
        link.SrvTimerTimer(0);
        QTRY_COMPARE_WITH_TIMEOUT(srv.sysCount(Sys::Open), n + 1, kWait);
    }
    // The system echo is not repeated alongside.
    QCOMPARE(srv.sysCount(Sys::EchoRequest), 1);
    QCOMPARE(fx->count(QStringLiteral("Запрашиваем открытие командного сокета...")), 4);
    link.SrvTimerTimer(0);
    QCOMPARE(int(link.server(0).state), 0);
    QVERIFY(fx->has(1, 2, QStringLiteral("Соединение с сервером \"A\" закрыто: сервер не ответил на запрос об открытии командного сокета")));
}

// The command echo follows the same pattern in state 5: with the default limit of 3 it is sent
// four times, and the next expiry disconnects.
void ServerLinkTest::commandEchoSentFourTimesThenDisconnect()
{
    ScriptedServer srv;
    srv.answerCmdEcho = false;
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort()));
    ServerLink &link = fx->make();
    link.load();
    link.ConnectToServer(0);
    // The command echo text for server 0 tells these requests apart from the routine echo, which
    // uses another text.
    const QByteArray echo = commandEchoText(0);
    QTRY_COMPARE_WITH_TIMEOUT(srv.cmdCount(Cmd::EchoRequest, echo), 1, kWait);
    QCOMPARE(int(link.server(0).state), 5);
    for (int n = 1; n <= 3; ++n) {
        link.SrvTimerTimer(0);
        QTRY_COMPARE_WITH_TIMEOUT(srv.cmdCount(Cmd::EchoRequest, echo), n + 1, kWait);
        QVERIFY(fx->has(3, 1, QStringLiteral("Попытка получить командное эхо номер %1.").arg(n)));
    }
    link.SrvTimerTimer(0);
    QCOMPARE(int(link.server(0).state), 0);
    QVERIFY(fx->has(1, 2, QStringLiteral("Соединение с сервером \"A\" закрыто: сервер не отвечает на командное эхо")));
    QTRY_COMPARE_WITH_TIMEOUT(srv.sysCount(Sys::EndOfConnection), 1, kWait);
    QCOMPARE(srv.cmdCount(Cmd::EchoRequest, echo), 4);
    // Not yet connected: no command end-of-connection.
    QCOMPARE(srv.cmdCount(Cmd::EndOfConnection), 0);
}

// A routine echo sent from the activity timer, answered once and then left unanswered until the
// link gives up. Sounds are on so that giving up starts the alert.
void ServerLinkTest::routineEchoAndMissedRoutineEchoes()
{
    fx->settings.sounds = 1;
    ScriptedServer srv;
    connectScripted(srv, QStringLiteral("RetryCnt=2"));
    ServerLink &link = *fx->link;
    const QByteArray routine = routineEchoText(0);
    // One activity-timer expiry sends a routine echo; when it is answered, the wait ends and the
    // server timer stops.
    link.ActivityTimerTimer(0);
    QTRY_VERIFY_WITH_TIMEOUT(fx->has(4, 1, QStringLiteral("Пришло рутинное эхо по командному сокету.")), kWait);
    QVERIFY(fx->has(4, 1, QStringLiteral("Запрашиваем рутинное эхо по командному сокету...")));
    QCOMPARE(link.server(0).wait, WaitKind::wstNone);
    QVERIFY(!link.server(0).srvTimer->isActive());

    // From here the server stays silent. The second routine echo brings the count to 2, and two
    // timer expiries bring it to 4, that is 1 plus RetryCnt=2 for this round.
    srv.answerRoutineEcho = false;
    link.ActivityTimerTimer(0);
    QTRY_COMPARE_WITH_TIMEOUT(srv.cmdCount(Cmd::EchoRequest, routine), 2, kWait);
    link.SrvTimerTimer(0);
    link.SrvTimerTimer(0);
    QTRY_COMPARE_WITH_TIMEOUT(srv.cmdCount(Cmd::EchoRequest, routine), 4, kWait);
    // The alert stays idle during retries and starts only when the connection is closed.
    QVERIFY(link.alert().idle());
    link.SrvTimerTimer(0);
    QCOMPARE(int(link.server(0).state), 0);
    QVERIFY(fx->has(1, 2, QStringLiteral("Соединение с сервером \"A\" закрыто: сервер не отвечает на командное эхо")));
    QVERIFY(!link.alert().idle());
    // The alert text gives the reason for the close.
    QCOMPARE(link.alert().text(), QStringLiteral("не дождались ответа"));
    // Connected until then: the end of the connection went on both sockets.
    QTRY_COMPARE_WITH_TIMEOUT(srv.cmdCount(Cmd::EndOfConnection), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(srv.sysCount(Sys::EndOfConnection), 1, kWait);
}

// Two thousand malformed datagrams on both sockets are counted and logged one by one, and none of
// them affects the connection.
void ServerLinkTest::garbageDatagramsLeaveTheConnection()
{
    ScriptedServer srv;
    connectScripted(srv);
    ServerLink &link = *fx->link;
    // Sent in batches, so that the receive buffers of loopback hold them all.
    quint64 sent = 0;
    for (int i = 0; i < 1000; ++i) {
        // Lengths run from 0 to 39 bytes, and every byte of a datagram holds the low byte of i.
        QByteArray junk(i % 40, char(i));
        // Datagrams of 20 bytes or more start with 0x1E or 0x00 in turn.
        if (junk.size() >= 20)
            junk[0] = char(i % 2 ? 0x1E : 0x00);   // a header's length without the marker
        srv.sendRawCmd(junk);
        srv.sendRawSys(junk);
        sent += 2;
        // Every 50 iterations the test waits until all datagrams sent so far are counted, before
        // sending more.
        if (i % 50 == 49)
            QTRY_COMPARE_WITH_TIMEOUT(link.droppedDatagrams(), sent, kWait);
    }
    // After the flood the command socket still answers an echo.
    srv.sendCmd(Cmd::EchoRequest, 0, "still there?");
    QTRY_COMPARE_WITH_TIMEOUT(srv.cmdCount(Cmd::EchoReply, "still there?"), 1, kWait);
    QCOMPARE(link.droppedDatagrams(), quint64(2000));
    // Each one is counted in the debug log's events (level 4), none in the table.
    int logged = 0;
    for (const auto &e : fx->recorded)
        logged += e.level == 4 && e.text.startsWith(QStringLiteral("Отброшена датаграмма длиной "));
    QCOMPARE(logged, 2000);
    // The last datagram has i = 999, so its length is 999 % 40 = 39 bytes, and the total dropped
    // is 1000 × 2 = 2000.
    QVERIFY(fx->has(4, 0, QStringLiteral("Отброшена датаграмма длиной 39 байт, всего отброшено: 2000")));
    QCOMPARE(int(link.server(0).state), 6);
    QCOMPARE(fx->count(QStringLiteral("Соединение с сервером \"A\" закрыто: ")), 0);
}

// Packets that claim to be refusals or take-overs from a port other than the server's must not
// affect the connection.
void ServerLinkTest::packetsOnlyFromTheServersPort()
{
    ScriptedServer srv;
    connectScripted(srv);
    ServerLink &link = *fx->link;
    // A forged refusal and a forged take-over from another port of the same host.
    ScriptedServer forger;
    SystemPacket refusal;
    refusal.code = Sys::Open;
    refusal.status = 5;
    forger.sys.writeDatagram(encodeSystemPacket(refusal), srv.station, srv.stationSysPort);
    CommandPacket takeOver;
    takeOver.code = Cmd::TakenOver;
    forger.cmd.writeDatagram(encodeCommandPacket(takeOver), srv.station, srv.stationCmdPort);
    // The open request of another station is refused while no relaying is set up.
    forger.answerOpen = false;
    SystemPacket open;
    open.code = Sys::Open;
    open.data = "127.0.0.1";
    forger.sys.writeDatagram(encodeSystemPacket(open), srv.station, srv.stationSysPort);
    // Both the forged refusal (a code-16 packet from a stranger) and the open request are
    // answered as open requests of another station: refused.
    QTRY_COMPARE_WITH_TIMEOUT(forger.sysCount(Sys::Open), 2, kWait);
    for (const SystemPacket &answer : forger.sysRx)
        QCOMPARE(answer.status, quint16(1));
    // The marker echo on the command socket shows that the forged take-over was handled before the
    // state is checked.
    srv.sendCmd(Cmd::EchoRequest, 0, "marker");
    QTRY_COMPARE_WITH_TIMEOUT(srv.cmdCount(Cmd::EchoReply, "marker"), 1, kWait);
    QCOMPARE(int(link.server(0).state), 6);
    QCOMPARE(fx->count(QStringLiteral("Сервер отказал в обслуживании, код ошибки: 5: ")), 0);
}

// An open answer with status 5 puts the link in state 7, stops the server timer, drops the system
// socket and logs the server's text.
void ServerLinkTest::refusal()
{
    ScriptedServer srv;
    srv.openStatus = 5;
    // The status text contains a ';' and ends in a 0x01 byte; the logged line shows neither of
    // them.
    srv.statusText = CodePage::toCp1251(u"Нет;доступа") + '\x01';
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort()));
    ServerLink &link = fx->make();
    QSignalSpy box(&link, &ServerLink::errorBoxRequested);
    link.load();
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 7, kWait);
    QVERIFY(fx->has(1, 2, QStringLiteral("Сервер отказал в обслуживании, код ошибки: 5: Нетдоступа")));
    QCOMPARE(link.stateName(0), QStringLiteral("Ошибка"));
    QVERIFY(!link.server(0).srvTimer->isActive());
    QVERIFY(!link.server(0).sysSocket);
    // A plain refusal raises no error box; only the time refusal in the next test does.
    QCOMPARE(box.size(), 0);
}

void ServerLinkTest::timeDifferenceBox_data()
{
    QTest::addColumn<int>("show");
    QTest::addColumn<int>("offset");
    QTest::newRow("server 120 s behind") << 1 << -120;
    QTest::newRow("server 95 s ahead") << 1 << 95;
    QTest::newRow("box switched off") << 0 << -120;
}

// Status 18 is a refusal for a clock difference, and the box reporting the difference in seconds
// appears only when showBadTimeError is set.
void ServerLinkTest::timeDifferenceBox()
{
    QFETCH(int, show);
    QFETCH(int, offset);
    fx->settings.showBadTimeError = show;
    ScriptedServer srv;
    srv.openStatus = 18;
    // The server's answer carries a time stamp offset from the fixed clock by the row's number of
    // seconds.
    srv.answerTimeStamp = quint32(Clock::nowUtc().toSecsSinceEpoch() + offset);
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort()));
    ServerLink &link = fx->make();
    QSignalSpy box(&link, &ServerLink::errorBoxRequested);
    link.load();
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 7, kWait);
    QVERIFY(fx->has(1, 2, QStringLiteral("Сервер отказал в обслуживании, код ошибки: 18: ")));
    if (!show) {
        QCOMPARE(box.size(), 0);
        return;
    }
    QCOMPARE(box.size(), 1);
    // The box shows the absolute difference, so both -120 and 95 are reported as positive numbers.
    // The double space before the number is part of the expected text.
    QCOMPARE(box.at(0).at(0).toString(),
             QStringLiteral("Время на данном компьютере не совпадает с временем модуля на  %1 сек.\r\n"
                            "Максимально допустимый интервал 90 сек.").arg(qAbs(offset)));
}

// Status 19 means the server is busy with another station. The link asks whether to connect
// through that station, and a "no" ends in state 7.
void ServerLinkTest::busyServerQuestionDeclined()
{
    ScriptedServer srv;
    srv.openStatus = 19;
    srv.holderAddress = 0x0A000205;   // 10.0.2.5
    srv.holderPort = 9100;
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort()));
    ServerLink &link = fx->make();
    QSignalSpy question(&link, &ServerLink::relayQuestion);
    link.load();
    link.ConnectToServer(0);
    // Argument 1 of relayQuestion is the question text, which names the configured host and the
    // holder's address.
    QTRY_COMPARE_WITH_TIMEOUT(question.size(), 1, kWait);
    QCOMPARE(question.at(0).at(1).toString(), QStringLiteral("К 127.0.0.1 подключен 10.0.2.5.\r\nХотите подключиться через него?"));
    // While the question is open, the link stays in state 2 with its server timer stopped, so
    // retries cannot close the connection under the question.
    QCOMPARE(int(link.server(0).state), 2);
    QVERIFY(!link.server(0).srvTimer->isActive());
    link.answerRelayQuestion(0, false);
    QCOMPARE(int(link.server(0).state), 7);
    QVERIFY(!link.server(0).sysSocket);
    QVERIFY(link.holderList().isEmpty());
    // A late answer to a question no longer asked changes nothing.
    link.answerRelayQuestion(0, true);
    QCOMPARE(int(link.server(0).state), 7);
}

// A busy answer without a holder address gives nothing to relay through, so no question is asked
// and the link goes to the error state.
void ServerLinkTest::busyServerWithoutHolderAddress()
{
    ScriptedServer srv;
    srv.openStatus = 19;
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort()));
    ServerLink &link = fx->make();
    QSignalSpy question(&link, &ServerLink::relayQuestion);
    link.load();
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 7, kWait);
    QCOMPARE(question.size(), 0);
}

// Accepting the question reconnects through the holder. A ServerDown from the holder then sends
// the link back to the configured host.
void ServerLinkTest::connectThroughHolderAndBackOnServerDown()
{
    ScriptedServer srv;
    ScriptedServer holder(QHostAddress(QStringLiteral("127.0.0.2")));
    srv.openStatus = 19;
    // The holder's address as the packed value the busy answer carries, matching the socket bound
    // just above.
    srv.holderAddress = 0x7F000002;
    srv.holderPort = holder.sysPort();
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort()));
    ServerLink &link = fx->make();
    QSignalSpy question(&link, &ServerLink::relayQuestion);
    link.load();
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(question.size(), 1, kWait);
    link.answerRelayQuestion(0, true);
    // Accepting closes the current connection with its own reason and then sends the open request
    // in relaying mode.
    QVERIFY(fx->has(1, 2, QStringLiteral("Соединение с сервером \"A\" закрыто: Закрываем соединение")));
    QVERIFY(fx->has(2, 1, QStringLiteral("Запрашиваем открытие командного сокета при прозрачном соединении")));
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);
    // host becomes the holder while configuredHost keeps the address from the file, and the holder
    // is listed.
    QCOMPARE(link.server(0).host, QStringLiteral("127.0.0.2"));
    QCOMPARE(link.server(0).configuredHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(link.holderList(), QStringList{QStringLiteral("127.0.0.2")});
    // Through the relaying station the open request still names the server wanted.
    QCOMPARE(holder.lastSys(Sys::Open)->data, QByteArray("127.0.0.1"));
    QCOMPARE(srv.sysCount(Sys::EndOfConnection), 0);   // "Закрываем соединение" sends no end

    // The server goes down: the link goes back to the configured host at once.
    srv.openStatus = 0;
    holder.sendCmd(Cmd::ServerDown, 0, {});
    // The link closes at once on the holder's ServerDown, restores the configured host and
    // connects again; the Configuration command reaching srv shows that the new connection is in
    // use.
    QTRY_VERIFY_WITH_TIMEOUT(fx->has(2, 2, QStringLiteral("Пришел пакет от МТ: SERVER DOWN")), kWait);
    QVERIFY(fx->has(1, 2, QStringLiteral("Соединение с сервером \"A\" закрыто: cервер отключился")));
    QCOMPARE(link.server(0).host, QStringLiteral("127.0.0.1"));
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(srv.cmdCount(Cmd::Configuration), 1, kWait);
}

// When the holder address is one of this computer's own addresses, the link asks nothing: it ends
// the connection and sends a forced open request.
void ServerLinkTest::holderIsThisComputerTakesOver()
{
    // Without a non-loopback IPv4 address the holder cannot be this computer, so the test is
    // skipped.
    const QStringList local = ServerLink::localAddresses();
    if (local.isEmpty())
        QSKIP("this computer has no IPv4 address besides loopback");
    ScriptedServer srv;
    srv.openStatus = 19;
    srv.holderAddress = addressValue(local.first());
    srv.holderPort = 9999;
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort()));
    ServerLink &link = fx->make();
    QSignalSpy question(&link, &ServerLink::relayQuestion);
    // On the first change to state 3 the server switches to accepting, so the forced request
    // succeeds while the earlier plain request was answered busy. Passing &srv as context
    // disconnects the lambda when srv is destroyed.
    connect(&link, &ServerLink::serverStateChanged, &srv, [&srv](int, int state) {
        if (state == 3)
            srv.openStatus = 0;   // the forced open request is accepted
    });
    link.load();
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);
    QCOMPARE(question.size(), 0);
    // Exactly one end-of-connection comes before the forced open request, which names the
    // configured host.
    QCOMPARE(srv.sysCount(Sys::EndOfConnection), 1);
    QVERIFY(srv.lastSys(Sys::OpenForced));
    QCOMPARE(srv.lastSys(Sys::OpenForced)->data, QByteArray("127.0.0.1"));
}

// With forced connection set before connecting, the link sends only the forced open request and
// never the plain one.
void ServerLinkTest::forcedConnectionOpensWithCode17()
{
    ScriptedServer srv;
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort()));
    ServerLink &link = fx->make();
    link.setForcedConnection(true);
    link.load();
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);
    QCOMPARE(srv.sysCount(Sys::Open), 0);
    QCOMPARE(srv.sysCount(Sys::OpenForced), 1);
}

// A TakenOver command closes the connection, sends an end-of-connection on both sockets and
// updates the online count.
void ServerLinkTest::takenOverByAnotherClient()
{
    ScriptedServer srv;
    connectScripted(srv);
    ServerLink &link = *fx->link;
    srv.sendCmd(Cmd::TakenOver, 0, {});
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 0, kWait);
    QVERIFY(fx->has(1, 1, QStringLiteral("Соединение с сервером \"A\" закрыто: Отключен другим клиентом")));
    QTRY_COMPARE_WITH_TIMEOUT(srv.cmdCount(Cmd::EndOfConnection), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(srv.sysCount(Sys::EndOfConnection), 1, kWait);
    QCOMPARE(link.serversOnlineText(), QStringLiteral("Серверов на связи: 0 из 1 "));
}

void ServerLinkTest::terminalAndAlarmLines_data()
{
    QTest::addColumn<int>("sounds");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("text866");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("alert");
    const QByteArray avaria = QByteArray::fromHex("80a2a0e0a8ef");   // "Авария" in 866
    // The first two rows differ only in sounds, so the alert depends on the sounds setting alone.
    QTest::newRow("alarm, sounds off") << 0 << 0x01 << avaria << QStringLiteral("[00:05]  + ++Авария") << true << false;
    QTest::newRow("alarm, sounds on") << 1 << 0x01 << avaria << QStringLiteral("[00:05]  + ++Авария") << true << true;
    // A line of kind 0 that contains "!!" raises the alert without being listed or mailed.
    QTest::newRow("plain line with !!") << 1 << 0x00 << QByteArray("LINK DOWN !!") << QStringLiteral("[00:05]  : LINK DOWN !!") << false << true;
    // A warning line is neither listed nor alerted, and its prefix differs from the others.
    QTest::newRow("warning line") << 1 << 0x12 << QByteArray("CHECK") << QStringLiteral("[00:--]  ! +CHECK") << false << false;
}

// Sends one line from module 5 with the row's kind byte and checks the terminal signal, the error
// list, the mail queue and the alert.
void ServerLinkTest::terminalAndAlarmLines()
{
    QFETCH(int, sounds);
    QFETCH(int, kind);
    QFETCH(QByteArray, text866);
    QFETCH(QString, line);
    QFETCH(bool, listed);
    QFETCH(bool, alert);
    fx->settings.sounds = sounds;
    ScriptedServer srv;
    connectScripted(srv);
    ServerLink &link = *fx->link;
    QSignalSpy terminal(&link, &ServerLink::terminalLineReceived);
    QSignalSpy mail(&link, &ServerLink::mailQueued);
    // The text is followed by a NUL and "tail"; the expected lines show that the line ends at the
    // NUL.
    srv.sendCmd(Cmd::FromModule, 0, text866 + QByteArray(1, '\0') + "tail", quint8(kind), 0x05);
    QTRY_COMPARE_WITH_TIMEOUT(terminal.size(), 1, kWait);
    // Arguments 0 and 1 are the server index and the module number 5, and argument 4 is the
    // formatted line.
    QCOMPARE(terminal.at(0).at(0).toInt(), 0);
    QCOMPARE(terminal.at(0).at(1).toInt(), 5);
    QCOMPARE(terminal.at(0).at(4).toString(), line);
    // The stamped form is the fixed clock's date and time joined to the line with '/'. It is the
    // form the error list and the mail queue must hold.
    const QString stamped = Clock::shortDate(Clock::now().date()) + u'/' + Clock::longTime(Clock::now().time()) + u'/' + line;
    QCOMPARE(stamped.left(20), QStringLiteral("02.03.2026/10:20:30/"));
    if (listed) {
        QCOMPARE(link.errorList().lines(), QStringList{stamped});
        QCOMPARE(mail.size(), 1);
        QCOMPARE(mail.at(0).at(0).toString(), stamped);
    } else {
        QVERIFY(link.errorList().lines().isEmpty());
        QCOMPARE(mail.size(), 0);
    }
    QCOMPARE(!link.alert().idle(), alert);
    if (alert)
        QCOMPARE(link.alert().text(), line + QStringLiteral("\n\rДополнительная информация в \"Терминале\""));
}

// Drives AlertTimer directly: two ticks request the melody twice, the first with 10, and the box
// only once. Closing the box makes the timer idle and clears its text.
void ServerLinkTest::alertTimerTicks()
{
    AlertTimer alert(0);   // ticks driven by the test
    QSignalSpy melody(&alert, &AlertTimer::melodyRequested);
    QSignalSpy box(&alert, &AlertTimer::boxRequested);
    alert.start(QStringLiteral("не дождались ответа"));
    alert.tmrAlertTimer();
    alert.tmrAlertTimer();
    QCOMPARE(melody.size(), 2);
    QCOMPARE(melody.at(0).at(0).toInt(), 10);
    QCOMPARE(box.size(), 1);
    QCOMPARE(box.at(0).at(0).toString(), QStringLiteral("Авария: не дождались ответа"));
    alert.boxClosed();
    QVERIFY(alert.idle());
    QVERIFY(alert.text().isEmpty());

    // With a real interval the timer is running right after start and stops when the box is
    // closed, with no tick needed.
    AlertTimer running(1000);
    running.start(QStringLiteral("x"));
    QVERIFY(!running.idle());
    running.boxClosed();
    QVERIFY(running.idle());
}

// With reconnect set, a server lost through a take-over is connected again by the auto-connect
// timer. An operator's disconnect takes the server off the reconnection list.
void ServerLinkTest::automaticReconnection()
{
    fx->settings.reconnect = 1;
    ScriptedServer srv;
    connectScripted(srv);
    ServerLink &link = *fx->link;
    // The list holds server 0 once it has been connected.
    QCOMPARE(link.reconnectionList(), QList<int>{0});
    srv.sendCmd(Cmd::TakenOver, 0, {});
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 0, kWait);
    link.tmrAutoConnectTimer();
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);

    // The operator's disconnect leaves the server alone.
    link.disconnectServerCommand(0);
    QCOMPARE(int(link.server(0).state), 0);
    QVERIFY(fx->has(1, 1, QStringLiteral("Соединение с сервером \"A\" закрыто: пользователь дал команду на отключение")));
    // The operator's disconnect replaces the entry with -1, so the next timer call leaves the
    // server alone.
    QCOMPARE(link.reconnectionList(), QList<int>{-1});
    link.tmrAutoConnectTimer();
    QCOMPARE(int(link.server(0).state), 0);

    // Without "Reconnect" the timer does nothing.
    fx->settings.reconnect = 0;
    link.connectServerCommand(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);
    srv.sendCmd(Cmd::TakenOver, 0, {});
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 0, kWait);
    link.tmrAutoConnectTimer();
    QCOMPARE(int(link.server(0).state), 0);
}

// With packets shown, every system and command datagram is logged as hex, with the four check
// bytes masked and the password never shown.
void ServerLinkTest::trafficLogHidesTheCheckValue()
{
    ScriptedServer srv;
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort()));
    ServerLink &link = fx->make();
    QSignalSpy traffic(&link, &ServerLink::trafficLogLine);
    link.load();
    // Packets are shown from the handshake on, because the option is set after load and before
    // connecting.
    link.setShowPackets(true);
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);
    QStringList lines;
    for (const auto &args : traffic)
        lines << args.at(0).toString();
    QVERIFY(lines.size() >= 6);
    // Each line starts with a 19-character header: direction, socket, server index and a line
    // break.
    QCOMPARE(lines.first().left(19), QStringLiteral(">>> SND_SYS: 0 : \r\n"));
    int sys = 0, cmd = 0;
    const QString checkHex = QString::fromLatin1(kCheckOfSecret.toHex(' ').toUpper());
    for (const QString &l : lines) {
        QVERIFY(!l.contains(checkHex));
        QVERIFY(!l.contains(QLatin1String("secret")));
        if (l.startsWith(QLatin1String(">>> SND_SYS: 0 : \r\n 1D 07 ")) || l.startsWith(QLatin1String("<<< RCV_SYS: 0 : \r\n 1D 07 "))) {
            ++sys;
            // Each byte is written as a space and two hex digits, so 24 characters after the
            // header cover 8 bytes, and the next 12 characters, the 4 bytes of the check value,
            // must be masked.
            QCOMPARE(l.mid(19 + 24, 12), QStringLiteral(" ** ** ** **"));
        }
        if (l.startsWith(QLatin1String(">>> SND_CMD: 0 : \r\n")) || l.startsWith(QLatin1String("<<< RCV_CMD: 0 : \r\n")))
            ++cmd;
    }
    // Exactly four system datagrams pass during the handshake.
    QCOMPARE(sys, 4);   // echo, open request and their answers
    QVERIFY(cmd >= 4);

    // A datagram of the server that is no command packet is logged, then dropped.
    traffic.clear();
    const quint64 dropped = link.droppedDatagrams();
    srv.sendRawCmd(QByteArray::fromHex("0102030405"));
    QTRY_COMPARE_WITH_TIMEOUT(link.droppedDatagrams(), dropped + 1, kWait);
    QCOMPARE(traffic.size(), 1);
    QVERIFY(traffic.first().at(0).toString().startsWith(QLatin1String("<<< RCV_CMD: 0 : \r\n 01 02 03 04 05")));

    // With packets no longer shown, an exchanged echo produces no traffic line.
    link.setShowPackets(false);
    traffic.clear();
    srv.sendCmd(Cmd::EchoRequest, 0, "quiet");
    QTRY_COMPARE_WITH_TIMEOUT(srv.cmdCount(Cmd::EchoReply, "quiet"), 1, kWait);
    QCOMPARE(traffic.size(), 0);
}

// Checks the log switch, a hex packet sent to a module, and the rejection of bad hex text.
void ServerLinkTest::debuggingTools()
{
    ScriptedServer srv;
    connectScripted(srv);
    ServerLink &link = *fx->link;
    // Switching the server's log off sends a Log command with parameter 0 to address 0x80.
    QVERIFY(link.sendLogSwitch(false));
    QTRY_VERIFY_WITH_TIMEOUT(srv.lastCmd(Cmd::Log) && srv.lastCmd(Cmd::Log)->param == 0, kWait);
    QCOMPARE(srv.lastCmd(Cmd::Log)->address, quint8(0x80));
    // For module 3 the packet goes to address 0xC3 with kind 0x0F. Spaces and mixed case are
    // accepted, and the bytes pass unchanged.
    QVERIFY(link.sendHexPacket(0, 3, QStringLiteral("DD 05 b0 22 01 00 60 04 00")));
    QTRY_VERIFY_WITH_TIMEOUT(srv.lastCmd(Cmd::ToModule), kWait);
    const CommandPacket *p = srv.lastCmd(Cmd::ToModule);
    QCOMPARE(p->kind, quint8(0x0F));
    QCOMPARE(p->address, quint8(0xC3));
    QCOMPARE(p->data, QByteArray::fromHex("dd05b0220100600400"));
    // An odd number of digits and non-hex characters are both rejected, and nothing is sent for
    // them.
    QVERIFY(!link.sendHexPacket(0, 3, QStringLiteral("DD0")));
    QVERIFY(!link.sendHexPacket(0, 3, QStringLiteral("XY")));
}

void ServerLinkTest::dialUpBeforeConnecting()
{
    // A stand-in for nmcli: lists the active connections and brings one up as told.
    QTemporaryDir bin;
    const QString log = bin.path() + QLatin1String("/calls.log");
    const QString script = bin.path() + QLatin1String("/nmcli");
    // The script appends its arguments to calls.log. Called with -t it lists two active connection
    // names, one with an escaped colon; any other call exits with upExit.
    auto writeScript = [&](int upExit) {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\n"
                               "if [ \"$1\" = -t ]; then printf 'Wired connection 1\\nVPN\\\\:office\\n'; exit 0; fi\n"
                               "exit %2\n").arg(log).arg(upExit).toUtf8());
        f.close();
        // The script needs execute permission for the link to start it.
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    // parseNames splits on line ends and turns "\:" back into ':'.
    QCOMPARE(DialUp::parseNames("Wired connection 1\nVPN\\:office\n"), (QStringList{QStringLiteral("Wired connection 1"), QStringLiteral("VPN:office")}));

    ScriptedServer srv;
    ServerLink::Timing timing;
    // Timing.dialProgram makes the link start this script for dial-up.
    timing.dialProgram = script;
    writeScript(4);
    // The dial name contains a ';' and a shell command, so the calls log shows whether it reached
    // the program as a single argument.
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort(), QStringLiteral("DialEnbl=1\r\nDialName=Modem; rm -rf x")));
    ServerLink &link = fx->make(timing);
    link.load();
    link.ConnectToServer(0);
    // When bringing the connection up fails, the failure is logged with the name and the connect
    // command is never issued.
    QTRY_VERIFY_WITH_TIMEOUT(fx->has(1, 1, QStringLiteral("Не удалось связаться с Modem; rm -rf x")), kWait);
    QVERIFY(fx->has(1, 1, QStringLiteral("Установка DUN-соединения")));
    QCOMPARE(fx->count(QStringLiteral("Дана команда на установление соединения с сервером \"A\"")), 0);
    QFile calls(log);
    QVERIFY(calls.open(QIODevice::ReadOnly));
    // The name went as one argument; no shell saw it.
    QCOMPARE(QString::fromUtf8(calls.readAll()),
             QStringLiteral("-t -f NAME connection show --active\nconnection up id Modem; rm -rf x\n"));
    calls.close();

    // Now bringing the connection up succeeds, so the same server connects, and the dial-up step
    // is logged a second time.
    writeScript(0);
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);
    QCOMPARE(fx->count(QStringLiteral("Установка DUN-соединения")), 2);

    // An active connection of that name (any letter case) is not dialled again.
    link.Disconnect(0, QStringLiteral("test"), true, 1);
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort(), QStringLiteral("DialEnbl=1\r\nDialName=vpn:OFFICE")));
    ServerLink &again = fx->make(timing);
    again.load();
    // The events are cleared, so the count below covers only the second link.
    fx->recorded.clear();
    again.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(again.server(0).state), 6, kWait);
    QCOMPARE(fx->count(QStringLiteral("Установка DUN-соединения")), 0);
}

// Status reports from the server fill the module registry, using the names and kinds from the
// modules file, and losing the connection marks every machine state as unknown.
void ServerLinkTest::statusReportsIntoTheRegistry()
{
    fx->writeModules(QStringLiteral("[0:3]\r\nName=Центр\r\n[0:5]\r\nName=Край\r\nBaseAddr=1000\r\nHndCount=2\r\nNumValency=5\r\n"));
    ScriptedServer srv;
    srv.configReport = QByteArray::fromHex(
        "03" "08" "08" "04"     // module 3, kind 08h (code 1), main RUN, reserve Monitor
        "20" "00" "08" "08"     // module 32: skipped
        "05" "80" "04" "00");   // module 5, kind 80h (LBR8), main Monitor, reserve none of the bits
    connectScripted(srv);
    ModuleRegistry &reg = *fx->registry;
    // Only modules 3 and 5 appear: module 32 in the report is skipped, as the comment on the
    // report says.
    QTRY_COMPARE_WITH_TIMEOUT(reg.count(), 2, kWait);
    const int m3 = reg.findModule(0, 3);
    const int m5 = reg.findModule(0, 5);
    QVERIFY(m3 >= 0 && m5 >= 0);
    QCOMPARE(reg.findModule(0, 32), -1);
    // The registry name is the module number, " - ", and the name from the modules file.
    QCOMPARE(reg.module(m3).name, QStringLiteral("3 - Центр"));
    QCOMPARE(int(reg.module(m3).kindCode), 1);
    QCOMPARE(int(reg.module(m3).mainState), 0);
    QCOMPARE(int(reg.module(m3).reserveState), 1);
    QCOMPARE(int(reg.module(m5).kindCode), 4);
    QCOMPARE(int(reg.module(m5).family), 1);
    QCOMPARE(int(reg.module(m5).mainState), 1);
    QCOMPARE(int(reg.module(m5).reserveState), 6);

    // A later report changes states and adds no second record.
    srv.sendCmd(Cmd::StatusReport, 0, QByteArray::fromHex("03000208"));
    QTRY_COMPARE_WITH_TIMEOUT(int(fx->registry->module(m3).mainState), 2, kWait);
    QCOMPARE(int(reg.module(m3).kindCode), 2);
    QCOMPARE(int(reg.module(m3).reserveState), 0);
    QCOMPARE(reg.count(), 2);

    // A server that is not connected knows nothing of its modules' machines.
    srv.sendCmd(Cmd::TakenOver, 0, {});
    QTRY_COMPARE_WITH_TIMEOUT(int(fx->link->server(0).state), 0, kWait);
    // After the take-over, both the main and reserve states of each module are 6.
    for (const int m : {m3, m5}) {
        QCOMPARE(int(reg.module(m).mainState), 6);
        QCOMPARE(int(reg.module(m).reserveState), 6);
    }
}

// A report with both control machines of module 3 off raises the alert, an error-list line and a
// mail, once only while the alert runs.
void ServerLinkTest::allControlMachinesOffAlert()
{
    fx->settings.sounds = 1;
    fx->writeModules(QStringLiteral("[0:3]\r\nName=Центр\r\n"));
    ScriptedServer srv;
    connectScripted(srv);
    ServerLink &link = *fx->link;
    QSignalSpy mail(&link, &ServerLink::mailQueued);
    // Module 3 is listed from the default configuration report, before the report under test is
    // sent.
    QTRY_COMPARE_WITH_TIMEOUT(fx->registry->count(), 1, kWait);   // module 0 of the default report
    srv.sendCmd(Cmd::StatusReport, 0, QByteArray::fromHex("03088080"));   // both machines off
    QTRY_VERIFY_WITH_TIMEOUT(!link.alert().idle(), kWait);
    QCOMPARE(link.alert().text(), QStringLiteral("[00:03] Все УУС отключены!!!"));
    const QString stamped = QStringLiteral("02.03.2026/10:20:30/[00:03] Все УУС отключены!!!");
    QCOMPARE(link.errorList().lines(), QStringList{stamped});
    QCOMPARE(mail.size(), 1);
    QCOMPARE(mail.at(0).at(0).toString(), stamped);
    // While the alert runs a second report raises nothing more.
    srv.sendCmd(Cmd::StatusReport, 0, QByteArray::fromHex("03088080"));
    // The marker echo shows that the second report was handled before the error list is counted.
    srv.sendCmd(Cmd::EchoRequest, 0, "marker");
    QTRY_COMPARE_WITH_TIMEOUT(srv.cmdCount(Cmd::EchoReply, "marker"), 1, kWait);
    QCOMPARE(link.errorList().lines().size(), 1);
}

// Frames from modules go to the decoder chosen for each module, with the first data byte removed.
// Frames too short, longer than their data, or from an unknown module are dropped.
void ServerLinkTest::moduleFramesToTheirDecoder()
{
    // As the assertions below require, module 3 uses the Mtx32 decoder, module 5 (with HndCount
    // and NumValency) Lbr8, and module 7 (with MTX128=1) Mtx128.
    fx->writeModules(QStringLiteral("[0:3]\r\nName=A\r\n[0:5]\r\nName=B\r\nBaseAddr=1000\r\nHndCount=2\r\nNumValency=5\r\n"
                                    "[0:7]\r\nName=C\r\nMTX128=1\r\n"));
    ScriptedServer srv;
    srv.configReport = QByteArray::fromHex("03000808" "05800400" "07000808");
    connectScripted(srv);
    ServerLink &link = *fx->link;
    QTRY_COMPARE_WITH_TIMEOUT(fx->registry->count(), 3, kWait);
    QSignalSpy replies(&link, &ServerLink::moduleReplyReceived);
    srv.sendCmd(Cmd::FromModule, 0, QByteArray::fromHex("dd03b022010a0b"), 0x0F, 0xC3);
    srv.sendCmd(Cmd::FromModule, 0, QByteArray::fromHex("1d060100ff01f8"), 0x0F, 0x85);
    srv.sendCmd(Cmd::FromModule, 0, QByteArray::fromHex("dd01b0220000"), 0x0F, 0xC7);
    srv.sendCmd(Cmd::FromModule, 0, QByteArray::fromHex("dd"), 0x0F, 0xC3);              // 21 bytes: no frame
    srv.sendCmd(Cmd::FromModule, 0, QByteArray::fromHex("dd09b022"), 0x0F, 0xC3);        // length beyond the data
    srv.sendCmd(Cmd::FromModule, 0, QByteArray::fromHex("dd03b022010a0b"), 0x0F, 0xC9); // no module 9
    srv.sendCmd(Cmd::EchoRequest, 0, "marker");
    QTRY_COMPARE_WITH_TIMEOUT(srv.cmdCount(Cmd::EchoReply, "marker"), 1, kWait);
    // Only the first three frames produce replies, in the order they were sent.
    QCOMPARE(replies.size(), 3);
    const int idx[] = {fx->registry->findModule(0, 3), fx->registry->findModule(0, 5), fx->registry->findModule(0, 7)};
    const ServerLink::ReplyDecoder decoders[] = {ServerLink::ReplyDecoder::Mtx32, ServerLink::ReplyDecoder::Lbr8,
                                                 ServerLink::ReplyDecoder::Mtx128};
    // Each expected buffer is the frame's data without its first byte.
    const QByteArray buffers[] = {QByteArray::fromHex("03b022010a0b"), QByteArray::fromHex("060100ff01f8"),
                                  QByteArray::fromHex("01b0220000")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(replies.at(i).at(0).toInt(), idx[i]);
        QCOMPARE(replies.at(i).at(1).value<ServerLink::ReplyDecoder>(), decoders[i]);
        QCOMPARE(replies.at(i).at(2).toByteArray(), buffers[i]);
    }
    // Module frames are no terminal text.
    QCOMPARE(link.errorList().lines().size(), 0);
}

// A hundred frames sent back to back must all arrive, each once, in the order sent.
void ServerLinkTest::burstOfDatagramsReadWhole()
{
    // Datagrams that wait together are read one by one, none left behind, in the order sent.
    fx->writeModules(QStringLiteral("[0:3]\r\nName=A\r\n"));
    ScriptedServer srv;
    srv.configReport = QByteArray::fromHex("03000808");
    connectScripted(srv);
    ServerLink &link = *fx->link;
    QTRY_COMPARE_WITH_TIMEOUT(fx->registry->count(), 1, kWait);
    QSignalSpy replies(&link, &ServerLink::moduleReplyReceived);
    const int burst = 100;
    for (int i = 0; i < burst; ++i)
        srv.sendCmd(Cmd::FromModule, 0, QByteArray::fromHex("dd03b02201") + char(i) + char(i >> 8), 0x0F, 0xC3);
    srv.sendCmd(Cmd::EchoRequest, 0, "marker");
    QTRY_COMPARE_WITH_TIMEOUT(srv.cmdCount(Cmd::EchoReply, "marker"), 1, kWait);
    QCOMPARE(replies.size(), burst);
    for (int i = 0; i < burst; ++i)
        QCOMPARE(replies.at(i).at(2).toByteArray(), QByteArray::fromHex("03b02201") + char(i) + char(i >> 8));
}

// Rack files are read at load, one per server, and read again when a server disconnects.
void ServerLinkTest::rackReadAtStartAndAfterDisconnect()
{
    ScriptedServer srv;
    // rack-a is a valid file with three rows and one block. rack-b has an error after its first
    // block, and C names a file that does not exist.
    fx->writeFile(QStringLiteral("rack-a.xml"), QStringLiteral("<stativ count='2' rowCount='3'><block row='1' col='2' type='1' numbL='3'/></stativ>"));
    fx->writeFile(QStringLiteral("rack-b.xml"), QStringLiteral("<stativ count='1'><block row='0' col='0' type='1'/>"
                                                                     "<block type='9'><charge num='1' type='2' facil='zz'/></block></stativ>"));
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort(), QStringLiteral("StativFile=rack-a.xml"))
                     + LinkFixture::section(QStringLiteral("B"), srv.sysPort(), QStringLiteral("StativFile=rack-b.xml"))
                     + LinkFixture::section(QStringLiteral("C"), srv.sysPort(), QStringLiteral("StativFile=missing.xml")));
    ServerLink &link = fx->make();
    QSignalSpy reloaded(&link, &ServerLink::rackReloaded);
    link.load();
    QVERIFY(link.rack(0));
    QCOMPARE(int(link.rack(0)->rowCount), 3);
    QCOMPARE(link.rack(0)->blocks.size(), size_t(1));
    QCOMPARE(link.rack(0)->serverIndex, 0);
    // A faulty file: what was read before the fault stays, and the fault is recorded.
    QVERIFY(link.rack(1));
    QCOMPARE(link.rack(1)->blocks.size(), size_t(1));
    bool reported = false;
    for (const auto &e : fx->recorded)
        reported |= e.server == 1 && e.level == 1 && e.type == 3 && e.text.startsWith(QStringLiteral("Ошибка в файле стативов \"rack-b.xml\": "));
    QVERIFY(reported);
    // A missing rack file leaves that server without a rack.
    QVERIFY(!link.rack(2));

    // A disconnect reads the rack anew.
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);
    // The file is changed while the server is connected; the disconnect reads it again, signals
    // rackReloaded for server 0, and the new rack has five rows and no blocks.
    fx->writeFile(QStringLiteral("rack-a.xml"), QStringLiteral("<stativ count='4' rowCount='5'/>"));
    link.Disconnect(0, QStringLiteral("test"), true, 1);
    QCOMPARE(reloaded.size(), 1);
    QCOMPARE(reloaded.at(0).at(0).toInt(), 0);
    QCOMPARE(int(link.rack(0)->rowCount), 5);
    QVERIFY(link.rack(0)->blocks.empty());
}

// A host given by name is resolved and connected. A port that is not a number ends in state 7 with
// a socket error logged before the close line.
void ServerLinkTest::hostByNameAndFailedSystemConnect()
{
    ScriptedServer srv;
    QString servers = LinkFixture::section(QStringLiteral("ByName"), srv.sysPort());
    servers.replace(QStringLiteral("host=127.0.0.1"), QStringLiteral("host=localhost"));
    // The second section gets a non-numeric SysSocketPort in place of its port.
    servers += LinkFixture::section(QStringLiteral("NoPort"), 0).replace(QStringLiteral("SysSocketPort=0"), QStringLiteral("SysSocketPort=port"));
    fx->writeServers(servers);
    ServerLink &link = fx->make();
    link.load();
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);

    link.ConnectToServer(1);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(1).state), 7, kWait);
    const QList<LinkFixture::Event> events = fx->forServer(1);
    QVERIFY(events.size() >= 2);
    // The close line comes last and has an empty reason; just before it comes the socket error
    // with its code and description.
    QCOMPARE(events.last().text, QStringLiteral("Соединение с сервером \"NoPort\" закрыто: "));
    QCOMPARE(events.last().level, 1);
    QCOMPARE(events.last().type, 3);
    const LinkFixture::Event &error = events.at(events.size() - 2);
    QVERIFY(error.text.startsWith(QStringLiteral("Error: ")));
    QVERIFY(error.text.contains(QStringLiteral(", Descr: ")));
    QCOMPARE(error.type, 3);
    QVERIFY(!link.server(1).sysSocket && !link.server(1).cmdSocket);
    // Both are on the reconnection list, the failed one included.
    QCOMPARE(link.reconnectionList(), (QList<int>{0, 1}));
}

// Two servers share one rack file, which is parsed once. Each server gets its own copy, and a
// disconnect restores the copy from the parsed file without parsing again.
void ServerLinkTest::rackParsedOncePerChange()
{
    ScriptedServer srv;
    fx->writeFile(QStringLiteral("rack.xml"), QStringLiteral("<stativ count='2' rowCount='3'><block row='1' col='1' type='9'>"
                                                                 "<charge num='2' type='2' facil='21' status='1'/></block></stativ>"));
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort(), QStringLiteral("StativFile=rack.xml"))
                     + LinkFixture::section(QStringLiteral("B"), srv.sysPort(), QStringLiteral("StativFile=rack.xml")));
    ServerLink &link = fx->make();
    link.load();
    QCOMPARE(link.rackFileParses(), 1);     // one file for both servers
    QVERIFY(link.rack(0) && link.rack(1) && link.rack(0) != link.rack(1));
    QCOMPARE(link.rack(1)->serverIndex, 1);
    // Each round changes a charge status in server 0's copy and checks that the disconnect brings
    // back the status from the file, with still one parse in all.
    for (int round = 0; round < 3; ++round) {
        // A board report changes the server's copy; a disconnect gives the rack as the file has it.
        TBlock *block = link.rack(0)->FindBlock(1, 1);
        QVERIFY(block);
        block->charges[2].status = 7;
        link.ConnectToServer(0);
        QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);
        link.Disconnect(0, QStringLiteral("test"), true, 1);
        QCOMPARE(int(link.rack(0)->FindBlock(1, 1)->charges[2].status), 1);
        QCOMPARE(link.rackFileParses(), 1);
    }
    // A changed file is parsed again, once.
    fx->writeFile(QStringLiteral("rack.xml"), QStringLiteral("<stativ count='4' rowCount='5'/>"));
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);
    link.Disconnect(0, QStringLiteral("test"), true, 1);
    QCOMPARE(int(link.rack(0)->rowCount), 5);
    QCOMPARE(link.rackFileParses(), 2);
}

void ServerLinkTest::strayDatagramsLeaveTheConnection_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::newRow("late refusal of the open request") << int(Sys::Open) << 5;
    QTest::newRow("late refusal of a forced open") << int(Sys::OpenForced) << 1;
    QTest::newRow("late time refusal") << int(Sys::Open) << int(Sys::StatusBadTime);
    QTest::newRow("late busy answer") << int(Sys::Open) << int(Sys::StatusBusy);
    QTest::newRow("late open answer") << int(Sys::Open) << int(Sys::StatusAccepted);
    QTest::newRow("echo reply with another status") << int(Sys::EchoReply) << 7;
    QTest::newRow("end of connection with a status") << int(Sys::EndOfConnection) << 3;
    QTest::newRow("unknown code and status") << 0x55 << 0x1234;
}

// A well-formed system packet from the server's own address and port that fits nothing the link
// waits for must be logged and dropped, with the connection, its command port and its sockets left
// as they were.
void ServerLinkTest::strayDatagramsLeaveTheConnection()
{
    QFETCH(int, code);
    QFETCH(int, status);
    ScriptedServer srv;
    connectScripted(srv);
    ServerLink &link = *fx->link;
    QSignalSpy box(&link, &ServerLink::errorBoxRequested);
    // The command port is saved now so that a stray open answer cannot be seen to have changed it.
    const quint16 cmdPort = link.server(0).cmdPort;
    // A well-formed system packet from the server's own address and port that answers nothing
    // this station is waiting for (its time stamp 0 would also be far off).
    SystemPacket stray;
    stray.termId = 7;
    stray.code = quint16(code);
    stray.status = quint16(status);
    stray.port = 4321;
    stray.data = "NO SERVICE";
    srv.sys.writeDatagram(encodeSystemPacket(stray), srv.station, srv.stationSysPort);
    // Then a program on the server's host asks for a system echo: the answer shows that the
    // stray packet, queued before it, was read.
    ScriptedServer sameHost;
    SystemPacket echo;
    echo.termId = 7;
    echo.code = Sys::EchoRequest;
    echo.data = "after the stray one";
    sameHost.sys.writeDatagram(encodeSystemPacket(echo), srv.station, srv.stationSysPort);
    QTRY_COMPARE_WITH_TIMEOUT(sameHost.sysCount(Sys::EchoReply), 1, kWait);

    QCOMPARE(int(link.server(0).state), 6);
    QCOMPARE(link.server(0).cmdPort, cmdPort);
    QVERIFY(link.server(0).sysSocket && link.server(0).cmdSocket);
    QCOMPARE(box.size(), 0);
    // No refusal text appears, so even the stray packets with refusal statuses were not treated as
    // refusals.
    for (const auto &e : fx->recorded)
        QVERIFY2(!e.text.startsWith(QStringLiteral("Сервер отказал в обслуживании")), qPrintable(e.text));
    // Logged (an open answer that comes late is ignored as before, without a word).
    if (status != Sys::StatusAccepted)
        QVERIFY(fx->has(2, 2, QStringLiteral("Отброшен неожиданный системный пакет сервера: код %1, статус %2, состояние соединения 6")
                                  .arg(code).arg(status)));
    // The connection still carries traffic.
    srv.sendCmd(Cmd::EchoRequest, 0, "still there?");
    QTRY_COMPARE_WITH_TIMEOUT(srv.cmdCount(Cmd::EchoReply, "still there?"), 1, kWait);
}

// The station answers system echo requests only from the hosts of its servers.
void ServerLinkTest::echoAnsweredOnlyForItsServers()
{
    ScriptedServer srv;
    connectScripted(srv);
    SystemPacket echo;
    echo.code = Sys::EchoRequest;
    // A host that is neither a server nor a relayed station, then a program on the server's host.
    ScriptedServer stranger(QHostAddress(QStringLiteral("127.0.0.2")));
    QVERIFY2(stranger.sys.state() == QAbstractSocket::BoundState, "loopback 127.0.0.2 is not available");
    echo.data = "stranger";
    stranger.sys.writeDatagram(encodeSystemPacket(echo), srv.station, srv.stationSysPort);
    ScriptedServer sameHost;
    echo.data = "server host";
    sameHost.sys.writeDatagram(encodeSystemPacket(echo), srv.station, srv.stationSysPort);
    QTRY_COMPARE_WITH_TIMEOUT(sameHost.sysCount(Sys::EchoReply), 1, kWait);
    QCOMPARE(sameHost.lastSys(Sys::EchoReply)->data, QByteArray("server host"));
    // Loopback delivers at once: an answer to the stranger, sent first, would be waiting by now.
    QCoreApplication::processEvents();
    QVERIFY(stranger.sysRx.isEmpty());
    QVERIFY(!stranger.sys.hasPendingDatagrams());
    // The unanswered request is logged with the stranger's address.
    QVERIFY(fx->has(4, 2, QStringLiteral("Эхо-запрос с адреса 127.0.0.2 оставлен без ответа")));
    QCOMPARE(int(fx->link->server(0).state), 6);
}

void ServerLinkTest::nonsenseServerValuesTakeDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("defaultValue");
    QTest::newRow("Timeout 0") << QStringLiteral("Timeout") << QStringLiteral("0") << QStringLiteral("5000");
    QTest::newRow("ActivityTimeout -5") << QStringLiteral("ActivityTimeout") << QStringLiteral("-5") << QStringLiteral("15000");
    QTest::newRow("RetryCnt -1") << QStringLiteral("RetryCnt") << QStringLiteral("-1") << QStringLiteral("3");
    QTest::newRow("TermId 99999") << QStringLiteral("TermId") << QStringLiteral("99999") << QStringLiteral("255");
    QTest::newRow("TermId -1") << QStringLiteral("TermId") << QStringLiteral("-1") << QStringLiteral("255");
}

// A value with no meaning for its key is replaced by the default and reported once, for server A
// only.
void ServerLinkTest::nonsenseServerValuesTakeDefaults()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, defaultValue);
    // Server B follows in the same file with only a password, so any report about B would also be
    // counted below.
    fx->writeServers(QStringLiteral("[A]\r\npwd=x\r\n%1=%2\r\n[B]\r\npwd=y\r\n").arg(key, value));
    ServerLink &link = fx->make();
    QCOMPARE(link.load(), ServerLink::LoadResult::Ok);
    const TSrvRecord &a = link.server(0);
    // The value in effect is read back from the same record field the key sets: a timer interval,
    // the retry limit or the terminal id.
    const int taken = key == QLatin1String("Timeout")           ? a.srvTimer->interval()
                    : key == QLatin1String("ActivityTimeout") ? a.activityTimer->interval()
                    : key == QLatin1String("RetryCnt")        ? int(a.retryLimit)
                                                              : int(a.termId);
    QCOMPARE(QString::number(taken), defaultValue);
    // Told once, with the value and the default; the other server is not concerned.
    const QString text = QStringLiteral("Файл серверов servers.ini, сервер \"A\": значение \"%1\" ключа %2 не имеет смысла, взято значение по умолчанию %3")
                             .arg(value, key, defaultValue);
    QCOMPARE(fx->count(text), 1);
    // Exactly one "no meaning" event in all, so neither B nor a second report adds one.
    int told = 0;
    for (const auto &e : fx->recorded)
        told += e.text.contains(QStringLiteral("не имеет смысла"));
    QCOMPARE(told, 1);
}

// A file of ten thousand fully specified sections is read once at load, and connecting to servers
// afterwards does not read it again.
void ServerLinkTest::tenThousandServersReadOnce()
{
    // Ten thousand servers, each with every key: the file is read once, and connecting servers
    // reads it again only when it changed.
    QString text;
    // About 160 characters per section are reserved in advance, so the string does not grow step
    // by step.
    text.reserve(10000 * 160);
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("[S%1]\r\nhost=127.0.0.1\r\nSysSocketPort=1\r\npwd=p%1\r\nTermId=%2\r\nRetryCnt=0\r\n"
                               "Timeout=600000\r\nActivityTimeout=600000\r\nConnectOnStartup=0\r\nDialEnbl=0\r\n")
                    .arg(i).arg(i % 256);
    fx->writeServers(text);
    ServerLink &link = fx->make();
    QCOMPARE(link.load(), ServerLink::LoadResult::Ok);
    QCOMPARE(link.serverCount(), 10000);
    QCOMPARE(link.server(9999).name, QStringLiteral("S9999"));
    QCOMPARE(link.server(9999).password, QStringLiteral("p9999"));
    // TermId is i % 256, so server 9999 has 9999 % 256 = 15.
    QCOMPARE(int(link.server(9999).termId), 9999 % 256);
    QCOMPARE(link.serversFileReads(), 1);
    // Every 200th server is connected, 0 to 9800, fifty in all, and the file is still read only
    // once.
    for (int i = 0; i < 50; ++i)
        link.ConnectToServer(i * 200);
    QCOMPARE(link.serversFileReads(), 1);
    // All servers are disconnected before the fixture is destroyed.
    link.DisconnectFromServers();
}

// The load asks the interruption callback as it goes, and stops creating servers once the callback
// returns true.
void ServerLinkTest::interruptedLoadStopsCreatingServers()
{
    QString text;
    for (int i = 0; i < 20; ++i)
        text += QStringLiteral("[S%1]\r\npwd=x\r\nConnectOnStartup=1\r\nSysSocketPort=1\r\n").arg(i);
    fx->writeServers(text);
    ServerLink &link = fx->make();
    int asked = 0;
    // The callback returns false five times and true on the sixth call, which leaves exactly five
    // servers.
    link.setLoadInterruption([&asked] { return ++asked > 5; });
    QCOMPARE(link.load(), ServerLink::LoadResult::Interrupted);
    QCOMPARE(link.serverCount(), 5);
    // Nothing was connected: the start ends before it.
    for (int i = 0; i < link.serverCount(); ++i)
        QCOMPARE(int(link.server(i).state), 0);
    link.DisconnectFromServers();
}

// Runs the tests with a QCoreApplication and no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(ServerLinkTest)
#include "ServerLinkTest.moc"
