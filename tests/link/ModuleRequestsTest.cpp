/*
 * Drives ModuleRequests through a LinkFixture connected to a ScriptedServer, which completes the
 * handshake but leaves module frames unanswered. Each test calls connectWithModule to write the
 * module and server files, then waits for the registry to hold three modules. It then sends
 * requests and fires Timer1Timer by hand. The checks cover the ToModule packets the server
 * recorded, the module's registry fields (queues, retry counter, flags, timer) and the signals and
 * log events ModuleRequests emits. init builds a fresh fixture and server for each test.
 */
#include "LinkFixture.h"
#include "ScriptedServer.h"

#include "link/LinkStrings.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace lnk;

namespace {
// Upper bound in milliseconds for each QTRY wait; the waits end as soon as their condition holds.
constexpr int kWait = 20000;
const QByteArray kBody = QByteArray::fromHex("b0220100600400");   // a 7-byte memory read
} // namespace

// The request exchange of the MTX modules against a scripted server that never answers module
// frames: the reply timer is driven by the test (the modules' Timeout is long).
class ModuleRequestsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void retriesThenGiveUp_data();
    void retriesThenGiveUp();
    void relayedThroughAnotherModule();
    void oneByteRequestAndUncountedSend();
    void ignoreNoReplySkipsToTheNextRequest();
    void requestWhileNotConnectedTimesOut();
    void lbr8TimerHandedOn();

private:
    // Connects to a scripted server whose status report names module 3 (MTX), with its section.
    int connectWithModule(const QString &moduleKeys);
    // The module frames the server received.
    QList<CommandPacket> frames() const;

    std::unique_ptr<LinkFixture> fx;
    std::unique_ptr<ScriptedServer> srv;
};

void ModuleRequestsTest::init()
{
    fx = std::make_unique<LinkFixture>();
    fx->settings.sounds = 0;
    srv = std::make_unique<ScriptedServer>();
    srv->configReport = QByteArray::fromHex("03000808" "05000808" "06800400");   // modules 3, 5 (MTX), 6 (LBR8)
}

void ModuleRequestsTest::cleanup()
{
    fx.reset();
    srv.reset();
}

int ModuleRequestsTest::connectWithModule(const QString &moduleKeys)
{
    // moduleKeys lands only in module 3's section; modules 5 and 6 always get the same keys.
    fx->writeModules(QStringLiteral("[0:3]\r\nName=Центр\r\nTimeout=600000\r\n%1\r\n[0:5]\r\nName=Узел\r\nTimeout=600000\r\n"
                                    "[0:6]\r\nName=ЛБР\r\nTimeout=600000\r\nBaseAddr=1000\r\nHndCount=2\r\nNumValency=5\r\n")
                         .arg(moduleKeys));
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv->sysPort()));
    ServerLink &link = fx->make();
    link.load();
    link.ConnectToServer(0);
    // QTRY_COMPARE_WITH_TIMEOUT returns from the enclosing function on failure, which needs a void
    // function, so it runs inside an immediately called lambda. The count of 3 matches the three
    // sections written above.
    [&] { QTRY_COMPARE_WITH_TIMEOUT(fx->registry->count(), 3, kWait); }();
    // Returns the registry index found for server 0, module 3. The tests pass this index, not the
    // module number, to ModuleRequests and the registry.
    return fx->registry->findModule(0, 3);
}

QList<CommandPacket> ModuleRequestsTest::frames() const
{
    QList<CommandPacket> out;
    for (const CommandPacket &p : srv->cmdRx)
        if (p.code == Cmd::ToModule)
            out << p;
    return out;
}

void ModuleRequestsTest::retriesThenGiveUp_data()
{
    QTest::addColumn<int>("retryCnt");
    QTest::addColumn<int>("sends");
    QTest::newRow("RetryCnt 3: the first send and two repetitions") << 3 << 3;
    QTest::newRow("RetryCnt 1: one send") << 1 << 1;
    // No repetition still sends the request once: never sending it would abort every exchange of
    // the module with a confirmation that was never asked for.
    QTest::newRow("RetryCnt 0: one send, no repetition") << 0 << 1;
}

void ModuleRequestsTest::retriesThenGiveUp()
{
    QFETCH(int, retryCnt);
    QFETCH(int, sends);
    const int m = connectWithModule(QStringLiteral("RetryCnt=%1").arg(retryCnt));
    ModuleRequests &req = *fx->requests;
    QSignalSpy abort(&req, &ModuleRequests::exchangeAbortRequested);
    // Events logged while connecting are dropped, so the counts below see only this exchange.
    fx->recorded.clear();

    req.SendModuleRequest(m, kBody);
    // Each pass waits for the next frame, checks that the reply timer runs and fires it by hand,
    // and the loop stops once the abort is signalled. With RetryCnt 3, frames 1, 2 and 3 are each
    // followed by a firing and the third firing gives up, so the timer fires exactly sends times.
    for (int sent = 1; abort.isEmpty(); ++sent) {
        QTRY_COMPARE_WITH_TIMEOUT(frames().size(), sent, kWait);
        QVERIFY(fx->registry->module(m).replyTimer->isActive());
        req.Timer1Timer(m);
        // Bounds the loop: a module that kept resending past the expected count fails here instead
        // of looping forever.
        QVERIFY(sent <= sends);
    }
    QCOMPARE(frames().size(), sends);
    for (const CommandPacket &p : frames()) {
        QCOMPARE(p.kind, quint8(0x0F));
        QCOMPARE(p.address, quint8(0xC3));
        QCOMPARE(p.data, QByteArray::fromHex("dd05") + kBody);
    }
    QCOMPARE(abort.size(), 1);
    QCOMPARE(abort.at(0).at(0).toInt(), m);
    QCOMPARE(abort.at(0).at(1).toString(), QStringLiteral("не получено подтверждение передачи"));
    QCOMPARE(abort.at(0).at(2).toInt(), 2);
    QCOMPARE(fx->count(QStringLiteral("Таймер ожидания REPLY сработал")), sends);
    QVERIFY(fx->has(2, 2, QStringLiteral("Подтверждение передачи не получено, кол-во переповторов исчерпано")));
    int moduleEvents = 0;
    for (const auto &e : fx->recorded) {
        if (e.text.startsWith(QStringLiteral("Подтверждение")) || e.text.startsWith(QStringLiteral("Таймер"))) {
            QCOMPARE(e.module, 3);
            QCOMPARE(e.server, 0);
            ++moduleEvents;
        }
    }
    // Module events are one timer text per send plus the single give-up text, all tagged with
    // module 3 on server 0.
    QCOMPARE(moduleEvents, sends + 1);
    QVERIFY(!fx->registry->module(m).replyTimer->isActive());
}

void ModuleRequestsTest::relayedThroughAnotherModule()
{
    const int m = connectWithModule(QStringLiteral("Through=5\r\nNapr=2"));
    ModuleRequests &req = *fx->requests;
    // With the flag set, the relay keys apply and the frame goes wrapped to module 5 at C5h.
    // Cleared below, the same module sends straight to C3h.
    req.setGvva(true);
    req.SendModuleRequest(m, kBody);
    QTRY_COMPARE_WITH_TIMEOUT(frames().size(), 1, kWait);
    QCOMPARE(frames()[0].address, quint8(0xC5));
    QCOMPARE(frames()[0].data, QByteArray::fromHex("dd0b" "b0210701" "08" "02") + kBody);
    // The pending request is the one of the module itself, not the wrapping.
    QCOMPARE(fx->registry->module(m).pendingRequest, kBody);

    req.setGvva(false);
    req.SendModuleRequest(m, kBody);
    QTRY_COMPARE_WITH_TIMEOUT(frames().size(), 2, kWait);
    QCOMPARE(frames()[1].address, quint8(0xC3));
    QCOMPARE(frames()[1].data, QByteArray::fromHex("dd05") + kBody);
}

void ModuleRequestsTest::oneByteRequestAndUncountedSend()
{
    const int m = connectWithModule({});
    ModuleRequests &req = *fx->requests;
    TModulesCollectionItem &mod = fx->registry->module(m);
    req.SendModuleRequest(m, kBody);
    QTRY_COMPARE_WITH_TIMEOUT(frames().size(), 1, kWait);

    // With a request in flight, a one-byte body and an empty body produce no frame: the next frame
    // the server sees is the diagnosis one. The current request and the retry counter are left as
    // they were.
    req.SendModuleFrame(m, QByteArray::fromHex("b0"), true);
    req.SendModuleFrame(m, QByteArray(), true);
    QCOMPARE(mod.currentRequest, kBody);
    QCOMPARE(int(mod.retryCount), 1);

    const QByteArray diagnosis = QByteArray::fromHex("b02301");
    // Stopping the timer first lets the check below show that a send with false as its last
    // argument does not restart it.
    mod.replyTimer->stop();
    req.SendModuleFrame(m, diagnosis, false);
    QTRY_COMPARE_WITH_TIMEOUT(frames().size(), 2, kWait);
    QCOMPARE(frames()[1].data, QByteArray::fromHex("dd01b02301"));
    // The request in flight stays the one its reply is matched to.
    QCOMPARE(mod.currentRequest, kBody);
    QCOMPARE(mod.pendingRequest, kBody);
    QCOMPARE(int(mod.retryCount), 1);
    QVERIFY(!mod.replyTimer->isActive());
    // Nothing else went out meanwhile.
    srv->sendCmd(Cmd::EchoRequest, 0, "marker");
    QTRY_COMPARE_WITH_TIMEOUT(srv->cmdCount(Cmd::EchoReply, "marker"), 1, kWait);
    QCOMPARE(frames().size(), 2);
}

void ModuleRequestsTest::ignoreNoReplySkipsToTheNextRequest()
{
    const int m = connectWithModule(QStringLiteral("RetryCnt=1\r\nIgnoreNoReply=1"));
    ModuleRequests &req = *fx->requests;
    ServerLink &link = *fx->link;
    link.setShowPackets(true);
    QSignalSpy traffic(&link, &ServerLink::trafficLogLine);
    QSignalSpy abort(&req, &ModuleRequests::exchangeAbortRequested);
    QSignalSpy emptied(&req, &ModuleRequests::queueEmptiedBySkip);
    TModulesCollectionItem &mod = fx->registry->module(m);
    const QByteArray second = QByteArray::fromHex("b0220100700400");
    mod.dataQueue = {kBody, second};

    req.SendModuleRequest(m, mod.dataQueue.first());
    QTRY_COMPARE_WITH_TIMEOUT(frames().size(), 1, kWait);
    // With RetryCnt 1 the first timeout is final, and IgnoreNoReply turns it into a report and a
    // skip instead of an abort.
    req.Timer1Timer(m);
    const QString report = QStringLiteral("No reply:  B0 22 01 00 60 04 00") + QString(30, u' ') + QStringLiteral("°\"..`..");
    QCOMPARE(fx->count(report), 1);
    QVERIFY(fx->has(2, 2, report));
    bool logged = false;
    for (const auto &args : traffic)
        logged |= args.at(0).toString() == report;
    QVERIFY(logged);
    // The skipped head leaves the queue, and the next request goes out with the retry counter back
    // at 1 and awaitingReply set.
    QCOMPARE(mod.dataQueue, QList<QByteArray>{second});
    QTRY_COMPARE_WITH_TIMEOUT(frames().size(), 2, kWait);
    QCOMPARE(frames()[1].data, QByteArray::fromHex("dd05") + second);
    QCOMPARE(int(mod.retryCount), 1);
    QVERIFY(mod.awaitingReply);
    QCOMPARE(req.skippedRequests(m), 1);

    // The run ends with its last request, even with a polling request waiting, which goes next.
    const QByteArray poll = QByteArray::fromHex("b0210100050000");
    mod.pollingQueue = {poll};
    // Skipping the last request of the run empties the data queue and emits queueEmptiedBySkip
    // once, after which the waiting polling request goes out.
    req.Timer1Timer(m);
    QVERIFY(mod.dataQueue.isEmpty());
    QCOMPARE(emptied.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(frames().size(), 3, kWait);
    QCOMPARE(frames()[2].data, QByteArray::fromHex("dd05") + poll);
    mod.pollingQueue.clear();
    mod.awaitingReply = false;
    mod.replyTimer->stop();
    QCOMPARE(abort.size(), 0);
    // reportSkipped returns the two skips, logs their count and resets the counter to zero.
    QCOMPARE(req.reportSkipped(m), 2);
    QVERIFY(fx->has(1, 2, QStringLiteral("Запросов пропущено без ответа: 2")));
    QCOMPARE(req.skippedRequests(m), 0);

    // A polling request unanswered while a run waits behind it: the polling request is skipped,
    // and the run's first request, never sent, is sent next instead of being lost.
    mod.pollingQueue = {poll};
    req.SendModuleRequest(m, poll);
    QTRY_COMPARE_WITH_TIMEOUT(frames().size(), 4, kWait);
    mod.dataQueue = {second};
    req.Timer1Timer(m);
    QVERIFY(mod.pollingQueue.isEmpty());
    QCOMPARE(mod.dataQueue, QList<QByteArray>{second});
    QTRY_COMPARE_WITH_TIMEOUT(frames().size(), 5, kWait);
    QCOMPARE(frames()[4].data, QByteArray::fromHex("dd05") + second);
}

void ModuleRequestsTest::requestWhileNotConnectedTimesOut()
{
    const int m = connectWithModule(QStringLiteral("RetryCnt=2"));
    ModuleRequests &req = *fx->requests;
    QSignalSpy abort(&req, &ModuleRequests::exchangeAbortRequested);
    // With the link down, the request still sets awaitingReply and starts the timer, but no frame
    // reaches the server. The two firings use up RetryCnt 2 and end in one abort.
    fx->link->Disconnect(0, QStringLiteral("test"), true, 1);
    req.SendModuleRequest(m, kBody);
    TModulesCollectionItem &mod = fx->registry->module(m);
    QVERIFY(mod.awaitingReply);
    QVERIFY(mod.replyTimer->isActive());
    req.Timer1Timer(m);
    req.Timer1Timer(m);
    QCOMPARE(abort.size(), 1);
    QCOMPARE(frames().size(), 0);
}

void ModuleRequestsTest::lbr8TimerHandedOn()
{
    connectWithModule({});
    const int m = fx->registry->findModule(0, 6);
    ModuleRequests &req = *fx->requests;
    QSignalSpy ack(&req, &ModuleRequests::lbr8AckTimedOut);
    QSignalSpy reply(&req, &ModuleRequests::lbr8ReplyTimedOut);
    TModulesCollectionItem &mod = fx->registry->module(m);
    QCOMPARE(int(mod.family), 1);
    mod.awaitingAck = true;
    mod.awaitingReply = true;
    // While awaitingAck is set, a firing reports only the acknowledgement timeout, even with
    // awaitingReply also set. Clearing it makes the next firing report the reply timeout.
    req.Timer1Timer(m);
    QCOMPARE(ack.size(), 1);
    QCOMPARE(reply.size(), 0);
    QVERIFY(fx->has(2, 2, QStringLiteral("Таймер ожидания АСК сработал")));
    mod.awaitingAck = false;
    req.Timer1Timer(m);
    QCOMPARE(reply.size(), 1);
    QVERIFY(fx->has(2, 2, QStringLiteral("Таймер ожидания REPLY сработал")));
    // LBR8 frames are not sent from here.
    QCOMPARE(frames().size(), 0);
}

QTEST_GUILESS_MAIN(ModuleRequestsTest)
#include "ModuleRequestsTest.moc"
