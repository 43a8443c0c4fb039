// The program's core (station, server link, module registry, request exchange) against the
// simulated exchange over loopback UDP, with short timer intervals.

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "events/EventLog.h"
#include "link/AlertTimer.h"
#include "link/ModuleRequests.h"
#include "link/ServerLink.h"
#include "link/TSrvRecord.h"
#include "platform/CodePage.h"
#include "support/SimProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Upper bound in milliseconds for every QTRY wait; a wait ends as soon as its condition holds, so
// the large value only lengthens a failing test.
constexpr int kWait = 30000;   // generous: the machine is shared

// One server with an MTX module 1, an LBR8 module 3, and an MTX module 2 reached through module 1
// in direction 2. Module 1 answers within its station Timeout; the reply timers are short.
const char *kExchange = R"({
  "salt": "SALT-4711",
  "servers": [
    { "name": "Сервер А", "password": "pass-a", "termId": 9,
      "modules": [
        { "number": 1, "kind": "mtx", "main": "run", "reserve": "run", "name": "МТХ один",
          "memory": [ { "address": "0x576D", "hex": "006D" } ],
          "ini": { "RetryCnt": 3, "Timeout": 250 } },
        { "number": 3, "kind": "lbr8", "main": "monitor", "name": "ЛБР три",
          "ini": { "BaseAddr": "1000", "HndCount": 2, "NumValency": 5 } },
        { "number": 2, "kind": "mtx", "main": "run", "reserve": "run", "name": "МТХ два",
          "through": 1, "napr": 2,
          "memory": [ { "address": "0x576D", "hex": "1234" } ],
          "ini": { "Through": 1, "Napr": 2, "Timeout": 250 } }
      ] }
  ]
})";

// Request body for the module tests; the replies and the simulator's last-frame records are
// checked to contain these same bytes.
const QByteArray kRead576D = QByteArray::fromHex("b02203" "00" "6d57" "02");   // memory read, bank 0, 576Dh, 2 bytes

// One entry recorded from EventLog::eventAdded, with the signal's arguments in the same order, so
// tests can match on level, type and text or filter on server and module.
struct Event {
    int level;
    int type;
    int server;
    int module;
    QString text;
};

} // namespace

// Qt Test fixture: one simulator process serves every test function, while each test gets a fresh
// temporary directory and, once it calls startStation, a fresh Station.
class LinkSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before any test; if it fails, Qt Test runs none of the test functions.
    void initTestCase();
    void init();
    // Runs after each test function, including one that failed, so the shared simulator is put
    // back before the next test.
    void cleanup();

    void handshakeWithEveryEventAndTrafficLog();
    void routineEcho();
    void commandEchoResentThenDisconnect();
    void routineEchoesResentThenDisconnect();
    void serverDownReconnectsAtOnce();
    void takeOverAndBusyServer();
    // Supplies the rows that refusals runs once each.
    void refusals_data();
    void refusals();
    void timeDifference();
    void statusReportsAddModulesAndSetStates();
    void alarmLineReachesTheErrorList();
    void moduleReplyToItsDecoder();
    void moduleRequestRepeatedAndGivenUp();
    void relayedRequestBytes();
    void garbageLeavesTheConnection();

private:
    // Writes the station for the running simulator and starts its core with the link.
    void startStation(SimProcess::StationOptions options = {});
    // Starts connecting to server 0 and waits until the link reports state 6 for it.
    void connectServer();
    ServerLink &link() { return station_->link(); }
    ModuleRegistry &modules() { return station_->modules(); }
    // Counts recorded events whose text equals the argument exactly, whatever their level, type,
    // server or module.
    int countText(const QString &text) const;
    // True only when a single recorded event matches all three of level, type and text.
    bool has(int level, int type, const QString &text) const;

    // Built from kExchange and started in initTestCase; because every test shares it, cleanup
    // undoes the simulator settings the tests change.
    SimProcess sim_{QJsonDocument::fromJson(kExchange).object()};
    // Program directory of the current station; recreated in init and removed in cleanup only
    // after the station is gone.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Station> station_;
    // Events of the current test only: cleared in init and filled through the connection made in
    // startStation.
    QList<Event> events_;
};

void LinkSimTest::initTestCase()
{
    QVERIFY2(sim_.start(), qPrintable(sim_.errorString()));
}

void LinkSimTest::init()
{
    // A new directory for each test, so no station files carry over from the previous one.
    dir_ = std::make_unique<QTemporaryDir>();
    events_.clear();
}

void LinkSimTest::cleanup()
{
    // Tests that never call startStation leave station_ null, hence the check.
    if (station_)
        station_->close();
    // The station is destroyed before its directory is removed, since it was started from files in
    // that directory.
    station_.reset();
    dir_.reset();
    // Each command must answer ok; a failing reply here marks the finished test as failed. Among
    // them, skew undoes timeDifference, mute undoes moduleRequestRepeatedAndGivenUp and state
    // undoes statusReportsAddModulesAndSetStates.
    QCOMPARE(sim_.command(QStringLiteral("forget 0")), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("clear 0")), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("release 0")), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("skew 0 0")), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("mute 0 1 off")), QStringLiteral("ok"));
    // Only the first two characters are compared, so the reply may carry further text after ok.
    QCOMPARE(sim_.command(QStringLiteral("state 0 1 run run")).left(2), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("reset 0")), QStringLiteral("ok"));
}

void LinkSimTest::startStation(SimProcess::StationOptions options)
{
    // Writes the station's files for the running simulator into the test directory; options adjust
    // timers, retries, server keys and program options for single tests.
    QVERIFY2(sim_.writeStation(dir_->path(), options), qPrintable(sim_.errorString()));
    station_ = std::make_unique<Station>(ProgramDir(dir_->path()));
    station_->createDataModule();
    // Any result other than Ok stops this helper before the link is created.
    QVERIFY(station_->initialize() == Station::StartResult::Ok);
    // The link on its own: a module in RUN does not start a read here, the tests send the requests.
    QObject::disconnect(&station_->modules(), &ModuleRegistry::moduleReadRequested, station_.get(), nullptr);
    // Connected before createLink, so events the link emits while it is being created are recorded
    // too; the lambda's context is this test object.
    connect(&station_->events(), &EventLog::eventAdded, this,
            [this](int level, int type, int server, int module, const QString &text) {
                events_.append({level, type, server, module, text});
            });
    // The link must be created for link() and the request exchange to be usable by the test.
    QVERIFY(station_->createLink() == Station::LinkResult::Ok);
}

void LinkSimTest::connectServer()
{
    link().ConnectToServer(0);
    // The state is cast to int so it compares against the plain number the tests use.
    QTRY_COMPARE_WITH_TIMEOUT(int(link().server(0).state), 6, kWait);
}

int LinkSimTest::countText(const QString &text) const
{
    int n = 0;
    // The bool comparison adds 0 or 1.
    for (const Event &e : events_)
        n += e.text == text;
    return n;
}

bool LinkSimTest::has(int level, int type, const QString &text) const
{
    for (const Event &e : events_)
        if (e.level == level && e.type == type && e.text == text)
            return true;
    return false;
}

// Checks the exact order of the first server-level events while connecting, the port numbers they
// report against the simulator's own session line, and the layout of every traffic-log dump.
void LinkSimTest::handshakeWithEveryEventAndTrafficLog()
{
    SimProcess::StationOptions options;
    options.timeoutMs = 10000;            // no repetition in the middle of the sequence, however loaded
    options.activityTimeoutMs = 600000;   // and no routine echo
    startStation(options);
    // The spy and setShowPackets come before connecting, so every datagram of the handshake is
    // logged and captured.
    QSignalSpy traffic(&link(), &ServerLink::trafficLogLine);
    link().setShowPackets(true);
    connectServer();
    // Waiting for the log confirmation and then for wait to return to wstNone makes sure the
    // handshake has finished before the lists are compared.
    QTRY_VERIFY_WITH_TIMEOUT(has(2, 1, QStringLiteral("Пришло подтверждение на передачу нам лога")), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(link().server(0).wait, WaitKind::wstNone, kWait);

    // The simulator's description of the session carries the three port numbers the events must
    // show.
    const QString session = sim_.command(QStringLiteral("session 0"));
    // Capture 1 is the system port, 2 the station's command port and 3 the server's command port,
    // matching their use in the expected list.
    const QRegularExpression ports(QStringLiteral("sys-port (\\d+) cmd-port (\\d+) server-port (\\d+) log on"));
    const auto match = ports.match(session);
    QVERIFY2(match.hasMatch(), qPrintable(session));
    const QString name = QStringLiteral("\"Сервер А\"");
    // Each entry has the form "level,type text", the same form built from the recorded events
    // below.
    const QStringList expected{
        QStringLiteral("1,1 Дана команда на установление соединения с сервером ") + name,
        QStringLiteral("3,1 Открыли свой командный сокет, его порт: ") + match.captured(2),
        QStringLiteral("3,1 Соединаемся по системному сокету, его порт: ") + match.captured(1),
        QStringLiteral("2,1 Соединились по состемному сокету, посылаем эхо..."),
        QStringLiteral("2,1 Поймали эхо по состемному сокету."),
        QStringLiteral("2,1 Запрашиваем открытие командного сокета..."),
        QStringLiteral("2,1 Нам открыли командный сокет, удаленный порт: ") + match.captured(3),
        QStringLiteral("2,1 Соединяемся по командному сокету..."),
        QStringLiteral("2,1 Соединились по командному сокету."),
        QStringLiteral("2,1 Запрашиваем эхо по командному сокету..."),
        QStringLiteral("2,1 Пришло эхо по командному сокету."),
        QStringLiteral("1,1 Установлено соединение с сервером ") + name,
        QStringLiteral("2,1 Дадим запрос на определение конфигурации..."),
    };
    // Only events for server 0 that belong to no module (module -1) are collected.
    QStringList got;
    for (const Event &e : events_)
        if (e.server == 0 && e.module == -1)
            got << QStringLiteral("%1,%2 %3").arg(e.level).arg(e.type).arg(e.text);
    // Only the leading part is compared; later events follow in no fixed order, so the log
    // confirmation is checked anywhere in the list.
    QCOMPARE(got.mid(0, expected.size()), expected);
    QVERIFY(got.contains(QStringLiteral("2,1 Пришло подтверждение на передачу нам лога")));
    // One server configured and one connected gives "1 из 1".
    QCOMPARE(link().serversOnlineText(), QStringLiteral("Серверов на связи: 1 из 1 "));
    // The simulator counted no terminal id mismatch and no password refusal during the handshake.
    QCOMPARE(sim_.counter(0, QStringLiteral("termid-mismatch")), 0);
    QCOMPARE(sim_.counter(0, QStringLiteral("refused-password")), 0);

    // The traffic log: a tag line, then the dump lines of the whole datagram; system packets hide
    // their check value; the character part starts at column 52.
    const QRegularExpression tag(QStringLiteral("^(>>> SND|<<< RCV)_(SYS|CMD): 0 : $"));
    // Between one and sixteen byte fields, each a space and two uppercase hex digits or "**",
    // followed by padding spaces before the character part.
    const QRegularExpression dumpLine(QStringLiteral("^( ([0-9A-F]{2}|\\*\\*)){1,16} +"));
    int sys = 0, cmd = 0;
    for (const auto &args : traffic) {
        // Each captured line holds a whole datagram: the tag line first, then one dump line per
        // sixteen bytes.
        const QStringList lines = args.at(0).toString().split(QStringLiteral("\r\n"));
        QVERIFY2(tag.match(lines.first()).hasMatch(), qPrintable(lines.first()));
        const bool system = lines.first().contains(QLatin1String("_SYS"));
        (system ? sys : cmd) += 1;
        qsizetype bytes = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString &l = lines[i];
            QVERIFY2(dumpLine.match(l).hasMatch(), qPrintable(l));
            // The hex part is the first 48 characters (16 fields of three); n is the number of
            // byte fields in it.
            const qsizetype n = l.left(48).trimmed().split(u' ').size();
            // A dump line is 51 characters plus one character per byte: a full line of 16 bytes is
            // 67 long, a last line of 4 bytes is 55.
            QCOMPARE(l.size(), 51 + n);
            // Only the last dump line of a datagram may hold fewer than 16 bytes.
            QVERIFY(i == lines.size() - 1 || n == 16);
            bytes += n;
        }
        // Every logged datagram holds at least 20 bytes.
        QVERIFY(bytes >= 20);
        // Characters 24 to 35 of the first dump line are byte fields 8 to 11 (three characters
        // each), which system packets show as "**".
        if (system)
            QCOMPARE(lines[1].mid(24, 12), QStringLiteral(" ** ** ** **"));
    }
    // The handshake logs exactly four system datagrams and at least six command ones.
    QCOMPARE(sys, 4);
    QVERIFY(cmd >= 6);
}

void LinkSimTest::routineEcho()
{
    SimProcess::StationOptions options;
    // A 300 ms activity timeout lets the routine echo start soon after the connection is up.
    options.activityTimeoutMs = 300;
    startStation(options);
    connectServer();
    QTRY_VERIFY_WITH_TIMEOUT(has(4, 1, QStringLiteral("Пришло рутинное эхо по командному сокету.")), kWait);
    QVERIFY(has(4, 1, QStringLiteral("Запрашиваем рутинное эхо по командному сокету...")));
    // At least two command packets reached the simulator, and the connection stayed in state 6
    // after the routine echo.
    QVERIFY(sim_.counter(0, QStringLiteral("cmd-rx-0")) >= 2);
    QCOMPARE(int(link().server(0).state), 6);
}

void LinkSimTest::commandEchoResentThenDisconnect()
{
    SimProcess::StationOptions options;
    options.timeoutMs = 200;
    options.retryCnt = 3;
    startStation(options);
    // Every incoming command packet with code 0 is dropped before connecting, so the command echo
    // is never answered.
    QVERIFY(sim_.commandOk(QStringLiteral("drop 0 in cmd all code=0")));
    link().ConnectToServer(0);
    QTRY_VERIFY_WITH_TIMEOUT(has(1, 2, QStringLiteral("Соединение с сервером \"Сервер А\" закрыто: сервер не отвечает на командное эхо")), kWait);
    // After giving up on the echo the link is back in state 0.
    QCOMPARE(int(link().server(0).state), 0);
    // The first time and three repetitions.
    QCOMPARE(sim_.counter(0, QStringLiteral("cmd-rx-0")), 4);
    // With retryCnt 3 the numbered attempts end at 3: attempt 3 is logged once and attempt 4
    // never.
    QCOMPARE(countText(QStringLiteral("Попытка получить командное эхо номер 3.")), 1);
    QCOMPARE(countText(QStringLiteral("Попытка получить командное эхо номер 4.")), 0);
    // After closing, the simulator receives exactly one system packet counted as sys-rx-4.
    QTRY_COMPARE_WITH_TIMEOUT(sim_.counter(0, QStringLiteral("sys-rx-4")), 1, kWait);
}

void LinkSimTest::routineEchoesResentThenDisconnect()
{
    SimProcess::StationOptions options;
    options.timeoutMs = 200;
    options.activityTimeoutMs = 600000;   // the test starts the one routine echo itself
    options.retryCnt = 3;
    startStation(options);
    connectServer();
    // Calling the activity timer slot directly starts one routine echo without waiting for the
    // long timeout.
    link().ActivityTimerTimer(0);
    QTRY_VERIFY_WITH_TIMEOUT(has(4, 1, QStringLiteral("Пришло рутинное эхо по командному сокету.")), kWait);
    QVERIFY(sim_.commandOk(QStringLiteral("drop 0 in cmd all code=0")));
    // Dropping and resetting after the first routine echo makes the count checked below cover only
    // the second routine echo and its repetitions.
    QVERIFY(sim_.commandOk(QStringLiteral("reset 0")));
    // The second routine echo now goes unanswered and is repeated until the link closes.
    link().ActivityTimerTimer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link().server(0).state), 0, kWait);
    QVERIFY(has(1, 2, QStringLiteral("Соединение с сервером \"Сервер А\" закрыто: сервер не отвечает на командное эхо")));
    // The routine echo and three repetitions by the server timer.
    QCOMPARE(sim_.counter(0, QStringLiteral("cmd-rx-0")), 4);
    QTRY_COMPARE_WITH_TIMEOUT(sim_.counter(0, QStringLiteral("sys-rx-4")), 1, kWait);
}

void LinkSimTest::serverDownReconnectsAtOnce()
{
    startStation();
    connectServer();
    // The simulator announces that server 0 is going down while the station is connected.
    QVERIFY(sim_.commandOk(QStringLiteral("down 0")));
    QTRY_VERIFY_WITH_TIMEOUT(has(2, 2, QStringLiteral("Пришел пакет от МТ: SERVER DOWN")), kWait);
    QVERIFY(has(1, 2, QStringLiteral("Соединение с сервером \"Сервер А\" закрыто: cервер отключился")));
    // A second open at the simulator shows the station reconnected by itself, without another
    // ConnectToServer call.
    QTRY_COMPARE_WITH_TIMEOUT(sim_.counter(0, QStringLiteral("opens")), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(int(link().server(0).state), 6, kWait);
    QCOMPARE(link().server(0).host, QStringLiteral("127.0.0.1"));
    // The connection-established event appears once for the first connection and once for the
    // reconnection.
    QCOMPARE(countText(QStringLiteral("Установлено соединение с сервером \"Сервер А\"")), 2);
}

void LinkSimTest::takeOverAndBusyServer()
{
    startStation();
    // The spy exists before connecting, so no question can be missed.
    QSignalSpy question(&link(), &ServerLink::relayQuestion);
    connectServer();
    QVERIFY(sim_.commandOk(QStringLiteral("takeover 0 10.1.2.3 9100")));
    QTRY_COMPARE_WITH_TIMEOUT(int(link().server(0).state), 0, kWait);
    QVERIFY(has(1, 1, QStringLiteral("Соединение с сервером \"Сервер А\" закрыто: Отключен другим клиентом")));

    // The other station holds the server now: the operator is asked and declines.
    link().ConnectToServer(0);
    // Connecting again finds the server held, and the link asks the operator instead of
    // connecting.
    QTRY_COMPARE_WITH_TIMEOUT(question.size(), 1, kWait);
    // Argument 1 of relayQuestion is the question text, naming the server host and the station
    // holding it.
    QCOMPARE(question.at(0).at(1).toString(), QStringLiteral("К 127.0.0.1 подключен 10.1.2.3.\r\nХотите подключиться через него?"));
    QCOMPARE(sim_.counter(0, QStringLiteral("busy")), 1);
    // The state is checked right after the answer, so declining must set state 7 at once.
    link().answerRelayQuestion(0, false);
    QCOMPARE(int(link().server(0).state), 7);

    // With the forced-connection right the station takes the server over.
    link().setForcedConnection(true);
    // connectServer waits for state 6 again.
    connectServer();
    QCOMPARE(sim_.counter(0, QStringLiteral("takeovers")), 1);
    // The forced connection took the server over without asking the operator a second time.
    QCOMPARE(question.size(), 1);
}

void LinkSimTest::refusals_data()
{
    // An empty order sends no simulator command; an empty password keeps the password the station
    // was written with.
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("event");
    QTest::newRow("ordered refusal") << QStringLiteral("refuse 0 7 ЗАНЯТО") << QString()
                                     << QStringLiteral("Сервер отказал в обслуживании, код ошибки: 7: ЗАНЯТО");
    QTest::newRow("wrong password") << QString() << QStringLiteral("not-the-pass")
                                    << QStringLiteral("Сервер отказал в обслуживании, код ошибки: 1: ACCESS DENIED");
}

void LinkSimTest::refusals()
{
    QFETCH(QString, order);
    QFETCH(QString, password);
    QFETCH(QString, event);
    SimProcess::StationOptions options;
    // The pwd server key replaces the password written for the station.
    if (!password.isEmpty())
        options.serverKeys.insert(QStringLiteral("pwd"), password);
    startStation(options);
    if (!order.isEmpty())
        QVERIFY(sim_.commandOk(order));
    link().ConnectToServer(0);
    // A refused connection ends in state 7, whose name stateName reports.
    QTRY_COMPARE_WITH_TIMEOUT(int(link().server(0).state), 7, kWait);
    QVERIFY(has(1, 2, event));
    QCOMPARE(link().stateName(0), QStringLiteral("Ошибка"));
    // No event text may contain the password in use: the configured "pass-a" when the row gives
    // none, otherwise the row's password.
    for (const Event &e : events_)
        QVERIFY(!e.text.contains(password.isEmpty() ? QStringLiteral("pass-a") : password));
}

void LinkSimTest::timeDifference()
{
    SimProcess::StationOptions options;
    // Enables the error box for a time difference.
    options.options.insert(QStringLiteral("ShowBadTimeError"), QStringLiteral("1"));
    startStation(options);
    QSignalSpy box(&link(), &ServerLink::errorBoxRequested);
    // The module's clock is set 200 seconds apart from this computer's.
    QVERIFY(sim_.commandOk(QStringLiteral("skew 0 200")));
    link().ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(box.size(), 1, kWait);
    // The two spaces before the number are part of the message text.
    const QRegularExpression text(QStringLiteral("^Время на данном компьютере не совпадает с временем модуля на  (\\d+) сек\\.\r\n"
                                                 "Максимально допустимый интервал 90 сек\\.$"));
    const auto m = text.match(box.at(0).at(0).toString());
    QVERIFY2(m.hasMatch(), qPrintable(box.at(0).at(0).toString()));
    // A tolerance of two seconds allows for the time spent between reading the clocks.
    QVERIFY(qAbs(m.captured(1).toInt() - 200) <= 2);
    // The time difference also ends in a refusal with code 18 and no text after the colon.
    QVERIFY(has(1, 2, QStringLiteral("Сервер отказал в обслуживании, код ошибки: 18: ")));
    QCOMPARE(int(link().server(0).state), 7);
}

void LinkSimTest::statusReportsAddModulesAndSetStates()
{
    startStation();
    connectServer();
    // All three modules of kExchange are added from the server's status reports.
    QTRY_COMPARE_WITH_TIMEOUT(modules().count(), 3, kWait);
    const int m1 = modules().findModule(0, 1);
    const int m3 = modules().findModule(0, 3);
    // The module name is its number, " - " and the configured name.
    QCOMPARE(modules().module(m1).name, QStringLiteral("1 - МТХ один"));
    QCOMPARE(int(modules().module(m1).mainState), 0);
    QCOMPARE(int(modules().module(m1).reserveState), 0);
    QCOMPARE(int(modules().module(m3).family), 1);
    QCOMPARE(int(modules().module(m3).mainState), 1);

    // Changing module 1's state at the simulator makes the next status report update both states
    // in the registry.
    QVERIFY(sim_.commandOk(QStringLiteral("state 0 1 off noanswer")));
    QTRY_COMPARE_WITH_TIMEOUT(int(modules().module(m1).mainState), 5, kWait);
    QCOMPARE(int(modules().module(m1).reserveState), 4);
    QVERIFY(sim_.commandOk(QStringLiteral("state 0 1 run monitor code=18")));
    QTRY_COMPARE_WITH_TIMEOUT(int(modules().module(m1).mainState), 0, kWait);
    QCOMPARE(int(modules().module(m1).reserveState), 1);

    // A module never reported before is added first; number 32 is skipped.
    QVERIFY(sim_.commandOk(QStringLiteral("report 0 raw=0700080820000808")));
    // The raw report names a module the registry lacks; it is added with main state 0.
    QTRY_VERIFY_WITH_TIMEOUT(modules().findModule(0, 7) >= 0, kWait);
    QCOMPARE(modules().count(), 4);
    QCOMPARE(modules().findModule(0, 32), -1);
    QCOMPARE(int(modules().module(modules().findModule(0, 7)).mainState), 0);
}

void LinkSimTest::alarmLineReachesTheErrorList()
{
    startStation();
    QSignalSpy terminal(&link(), &ServerLink::terminalLineReceived);
    QSignalSpy mail(&link(), &ServerLink::mailQueued);
    connectServer();
    // One ordinary terminal line and one alarm line for module 1.
    QVERIFY(sim_.commandOk(QStringLiteral("terminal 0 1 Обычная строка")));
    QVERIFY(sim_.commandOk(QStringLiteral("alarm 0 1 Авария: нет связи")));
    QTRY_COMPARE_WITH_TIMEOUT(terminal.size(), 2, kWait);
    // Argument 4 of terminalLineReceived is the formatted line text.
    QCOMPARE(terminal.at(0).at(4).toString(), QStringLiteral("[00:01]  : Обычная строка"));
    QCOMPARE(terminal.at(1).at(4).toString(), QStringLiteral("[00:01]  + ++Авария: нет связи"));
    // Only the alarm line enters the error list, stamped with date and time before the terminal
    // text, and only it queues a mail.
    QCOMPARE(link().errorList().lines().size(), 1);
    const QRegularExpression stamped(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}/\\d{1,2}:\\d\\d:\\d\\d/\\[00:01\\]  \\+ \\+\\+Авария: нет связи$"));
    QVERIFY2(stamped.match(link().errorList().lines().first()).hasMatch(), qPrintable(link().errorList().lines().first()));
    QCOMPARE(mail.size(), 1);
    // The error list goes to DATA/errors.log at close.
    station_->close();
    QFile log(dir_->path() + QStringLiteral("/DATA/errors.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The file holds CP1251 text with CRLF line ends; only the end is checked, since earlier lines
    // may precede it.
    QVERIFY(log.readAll().endsWith(CodePage::toCp1251(u"[00:01]  + ++Авария: нет связи") + "\r\n"));
}

void LinkSimTest::moduleReplyToItsDecoder()
{
    startStation();
    QSignalSpy replies(&link(), &ServerLink::moduleReplyReceived);
    connectServer();
    QTRY_COMPARE_WITH_TIMEOUT(modules().count(), 3, kWait);
    const int m1 = modules().findModule(0, 1);
    station_->requests().SendModuleRequest(m1, kRead576D);
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, kWait);
    // Argument 0 is the module index and argument 1 the decoder chosen for the reply.
    QCOMPARE(replies.at(0).at(0).toInt(), m1);
    QCOMPARE(replies.at(0).at(1).value<ServerLink::ReplyDecoder>(), ServerLink::ReplyDecoder::Mtx32);
    // The frame's length byte, the request repeated, a zero byte, the two bytes of memory.
    QCOMPARE(replies.at(0).at(2).toByteArray(), QByteArray::fromHex("08") + kRead576D + QByteArray::fromHex("00" "006d"));
    // The frame the simulator last received for module 1 ends with the request bytes.
    QCOMPARE(sim_.command(QStringLiteral("last-frame 0 1")), QStringLiteral("ok DD05B02203006D5702"));
}

void LinkSimTest::moduleRequestRepeatedAndGivenUp()
{
    startStation();
    connectServer();
    QTRY_COMPARE_WITH_TIMEOUT(modules().count(), 3, kWait);
    const int m1 = modules().findModule(0, 1);
    // RetryCnt comes from the module's ini in kExchange.
    QCOMPARE(int(modules().module(m1).RetryCnt), 3);
    QSignalSpy abort(&station_->requests(), &ModuleRequests::exchangeAbortRequested);
    // Module 1 at the simulator stops answering entirely, so no confirmation comes back.
    QVERIFY(sim_.commandOk(QStringLiteral("mute 0 1 all")));
    // Clearing here makes the counts below cover only this request.
    events_.clear();
    station_->requests().SendModuleRequest(m1, kRead576D);
    QTRY_COMPARE_WITH_TIMEOUT(abort.size(), 1, kWait);
    // Argument 1 of exchangeAbortRequested is the reason text.
    QCOMPARE(abort.at(0).at(1).toString(), QStringLiteral("не получено подтверждение передачи"));
    // RetryCnt 3: three transmissions in all.
    QCOMPARE(sim_.counter(0, QStringLiteral("mod-1-rx")), 3);
    QCOMPARE(countText(QStringLiteral("Таймер ожидания REPLY сработал")), 3);
    QCOMPARE(countText(QStringLiteral("Подтверждение передачи не получено, кол-во переповторов исчерпано")), 1);
    // Once the retries are used up the reply timer is stopped.
    QVERIFY(!modules().module(m1).replyTimer->isActive());
    QTest::qWait(600);   // two more reply periods: nothing is sent any more
    QCOMPARE(sim_.counter(0, QStringLiteral("mod-1-rx")), 3);
}

void LinkSimTest::relayedRequestBytes()
{
    startStation();
    QSignalSpy replies(&link(), &ServerLink::moduleReplyReceived);
    connectServer();
    QTRY_COMPARE_WITH_TIMEOUT(modules().count(), 3, kWait);
    const int m1 = modules().findModule(0, 1);
    const int m2 = modules().findModule(0, 2);
    // With Gvva on, a request for module 2 is sent to module 1, through which module 2 is
    // configured.
    station_->requests().setGvva(true);
    station_->requests().SendModuleRequest(m2, kRead576D);
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, kWait);
    // Sent to module 1, wrapped for direction 2.
    QCOMPARE(sim_.command(QStringLiteral("last-frame 0 1")), QStringLiteral("ok DD0BB021070108") + QStringLiteral("02B02203006D5702"));
    QCOMPARE(sim_.counter(0, QStringLiteral("mod-2-relayed")), 1);
    // The answer comes back on module 1's address, wrapped the same way, module 2's memory inside.
    QCOMPARE(replies.at(0).at(0).toInt(), m1);
    const QByteArray reply = replies.at(0).at(2).toByteArray();
    // The reply carries the same wrapping bytes as the relayed request, the direction byte and
    // module 2's memory contents.
    QCOMPARE(reply.mid(1, 4), QByteArray::fromHex("b0210701"));
    QCOMPARE(quint8(reply[6]), quint8(2));
    QVERIFY(reply.endsWith(kRead576D + QByteArray::fromHex("00" "1234")));

    // With Gvva off, the same request goes to module 2 as a plain frame.
    station_->requests().setGvva(false);
    station_->requests().SendModuleRequest(m2, kRead576D);
    QTRY_COMPARE_WITH_TIMEOUT(sim_.command(QStringLiteral("last-frame 0 2")), QStringLiteral("ok DD05B02203006D5702"), kWait);
}

void LinkSimTest::garbageLeavesTheConnection()
{
    SimProcess::StationOptions options;
    options.activityTimeoutMs = 600000;
    startStation(options);
    connectServer();
    // Running total of garbage datagrams sent, compared against the link's dropped count after
    // each batch.
    quint64 expected = 0;
    // In batches, so that loopback's receive buffers hold every datagram.
    for (int batch = 0; batch < 10; ++batch) {
        // Even batches go to the command socket, odd ones to the system socket.
        const QString socket = batch % 2 ? QStringLiteral("sys") : QStringLiteral("cmd");
        QVERIFY(sim_.commandOk(QStringLiteral("garbage 0 %1 100 mixed").arg(socket)));
        expected += 100;
        // Each batch must be fully dropped before the next is sent.
        QTRY_COMPARE_WITH_TIMEOUT(link().droppedDatagrams(), expected, kWait);
    }
    // Ten batches of 100 make 1000.
    QCOMPARE(sim_.counter(0, QStringLiteral("garbage-tx")), 1000);
    QCOMPARE(int(link().server(0).state), 6);
    // After all the garbage, a routine echo is still answered and the state stays 6.
    link().ActivityTimerTimer(0);
    QTRY_VERIFY_WITH_TIMEOUT(has(4, 1, QStringLiteral("Пришло рутинное эхо по командному сокету.")), kWait);
    QCOMPARE(int(link().server(0).state), 6);
    QCOMPARE(countText(QStringLiteral("Соединение с сервером \"Сервер А\" закрыто: ")), 0);
}

// Builds main with a QCoreApplication and no GUI, running every test slot of the class.
QTEST_GUILESS_MAIN(LinkSimTest)
#include "LinkSimTest.moc"
