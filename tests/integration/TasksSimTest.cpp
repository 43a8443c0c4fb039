// The task list and the polling of line kits against the simulated exchange: task commands reach
// the module (the text the simulator's module last received), on the reserve machine when only it
// runs, and as plain text for an LBR8 module; polling requests go out in ascending kit order, one
// at a time, their replies reach the boards of the rack, and a module without kits is never
// polled.

#include "app/ModulePolling.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/TaskList.h"
#include "equipment/EquipmentTree.h"
#include "equipment/TBlock.h"
#include "equipment/TStativ.h"
#include "link/ModuleRequests.h"
#include "link/ServerLink.h"
#include "link/TSrvRecord.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "protocol/Mtx32Reader.h"
#include "support/SimProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWait = 30000;   // generous: the machine is shared

// Module 1 has LBR boards on a PNV1 block of the server's rack; module 2 has none. Long module
// timers: the test drives the polling itself.
const char *kExchange = R"({
  "servers": [
    { "name": "Сервер задач", "password": "task-pass", "termId": 3,
      "modules": [
        { "number": 1, "kind": "mtx", "main": "run", "reserve": "run", "name": "МТХ один",
          "memory": [ { "address": "0x576D", "hex": "006D" } ], "ini": { "Timeout": 60000 } },
        { "number": 2, "kind": "mtx", "main": "run", "reserve": "run", "name": "МТХ два",
          "ini": { "Timeout": 60000 } },
        { "number": 3, "kind": "lbr8", "main": "monitor", "name": "ЛБР три",
          "ini": { "BaseAddr": "1000", "HndCount": 2, "NumValency": 5, "Timeout": 60000 } }
      ] }
  ]
})";

const char *kRack = "<?xml version=\"1.0\" encoding=\"Windows-1251\" standalone=\"yes\"?>\r\n"
                    "<stativ count=\"1\" rowCount=\"1\" ver=\"m2\">\r\n"
                    "    <block row=\"0\" col=\"0\" type=\"9\" numbL=\"1\" numbR=\"1001\" ChargeCount=\"24\">\r\n"
                    "        <charge num=\"0\" type=\"2\" facil=\"30\" />\r\n"
                    "        <charge num=\"4\" type=\"2\" facil=\"05\" />\r\n"
                    "        <charge num=\"9\" type=\"2\" facil=\"12\" />\r\n"
                    "    </block>\r\n"
                    "</stativ>\r\n\r\n";

} // namespace

class TasksSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void tasksReachTheModules();
    void taskGoesToTheReserveMachineWhenOnlyItRuns();
    void pollsInAscendingKitOrderOneAtATime();

private:
    // Starts the station with the task file given (its tasks due in the minute after the start,
    // written as %1), connects the server and waits until the three modules are known.
    void startStation(const QString &taskFile);
    // The task timer's tick in the minute after the start.
    void tickInTheNextMinute();
    QString lastText(int module) { return sim_.command(QStringLiteral("last-text 0 %1").arg(module)); }
    ModuleRegistry &modules() { return station_->modules(); }

    SimProcess sim_{QJsonDocument::fromJson(kExchange).object()};
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Station> station_;
    QDateTime start_;
};

void TasksSimTest::initTestCase()
{
    QVERIFY2(sim_.start(), qPrintable(sim_.errorString()));
}

void TasksSimTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
}

void TasksSimTest::cleanup()
{
    if (station_)
        station_->close();
    station_.reset();
    dir_.reset();
    Clock::reset();
    QCOMPARE(sim_.command(QStringLiteral("forget 0")), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("clear 0")), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("state 0 1 run run")).left(2), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("reset 0")), QStringLiteral("ok"));
}

void TasksSimTest::startStation(const QString &taskFile)
{
    // The clock stands still at the start (close to the real time, which the server checks at
    // the handshake); the tasks are due in the next minute.
    start_ = QDateTime::currentDateTime();
    Clock::setFixed(start_);
    const QDateTime due = start_.addSecs(60);

    SimProcess::StationOptions options;
    options.serverKeys.insert(QStringLiteral("StativFile"), QStringLiteral("rack.xml"));
    QVERIFY2(sim_.writeStation(dir_->path(), options), qPrintable(sim_.errorString()));
    QFile rack(dir_->filePath(QStringLiteral("rack.xml")));
    QVERIFY(rack.open(QIODevice::WriteOnly));
    rack.write(kRack);
    rack.close();
    QFile tasks(dir_->filePath(QStringLiteral("zelvar.tsk")));
    QVERIFY(tasks.open(QIODevice::WriteOnly));
    if (!taskFile.isEmpty())
        tasks.write(CodePage::toCp1251(taskFile.arg(due.toString(QStringLiteral("HH:mm")))));
    tasks.close();

    station_ = std::make_unique<Station>(ProgramDir(dir_->path()));
    station_->createDataModule();
    QVERIFY(station_->initialize() == Station::StartResult::Ok);
    QVERIFY(station_->createLink() == Station::LinkResult::Ok);
    // The test gives the task timer its ticks.
    station_->taskList().stop();
    station_->link().ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(station_->link().server(0).state), int(SrvState::Connected), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(modules().count(), 3, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(modules().module(modules().findModule(0, 1)).mainState == 0, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(modules().module(modules().findModule(0, 3)).mainState == 1, kWait);
}

void TasksSimTest::tickInTheNextMinute()
{
    const QDateTime next(start_.date(), QTime(start_.time().hour(), start_.time().minute()));
    Clock::setFixed(next.addSecs(62));
    station_->taskList().tmrTaskListTimer();
}

void TasksSimTest::tasksReachTheModules()
{
    startStation(QStringLiteral("00.00.00 %1 0 1 \"Dir 1\"\r\n"
                                "00.00.00 %1 00 03 \"stat z\"\r\n"
                                "00.00.00 %1 0 1F \"nobody\"\r\n"));
    QCOMPARE(station_->taskList().tasks().size(), 0);
    tickInTheNextMinute();
    QCOMPARE(station_->taskList().tasks().size(), 3);
    // The MTX module in RUN: "dir 1-" in teleprinter codes (Latin D I R, space, figures 1 -).
    QTRY_COMPARE_WITH_TIMEOUT(lastText(1), QStringLiteral("ok 1F120C0A041B1D18"), kWait);
    // The LBR8 module: the text with its Latin letters upper-cased, then CR LF.
    QTRY_COMPARE_WITH_TIMEOUT(lastText(3), QStringLiteral("ok ") + QString::fromLatin1(QByteArray("STAT Z\r\n").toHex().toUpper()),
                              kWait);
    QCOMPARE(sim_.counter(0, QStringLiteral("mod-1-text")), 1);
    QCOMPARE(sim_.counter(0, QStringLiteral("mod-3-text")), 1);
}

void TasksSimTest::taskGoesToTheReserveMachineWhenOnlyItRuns()
{
    startStation(QStringLiteral("00.00.00 %1 0 1 \"ab\"\r\n"));
    QVERIFY(sim_.commandOk(QStringLiteral("state 0 1 monitor run")));
    const int index = modules().findModule(0, 1);
    QTRY_VERIFY_WITH_TIMEOUT(modules().module(index).mainState == 1 && modules().module(index).reserveState == 0, kWait);

    // The module's terminal echoes the command on the address it came to.
    QSignalSpy echoes(&station_->link(), &ServerLink::terminalLineReceived);
    tickInTheNextMinute();
    QTRY_COMPARE_WITH_TIMEOUT(lastText(1), QStringLiteral("ok 1F1813041B18"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!echoes.isEmpty(), kWait);
    QCOMPARE(echoes.first().at(1).toInt(), 1);
    QCOMPARE(echoes.first().at(3).value<quint8>(), quint8(0x41));
}

void TasksSimTest::pollsInAscendingKitOrderOneAtATime()
{
    startStation(QString());
    const int polled = modules().findModule(0, 1);
    const int unpolled = modules().findModule(0, 2);
    TModulesCollectionItem &m = modules().module(polled);
    QVERIFY(m.polledKits.test(0x05) && m.polledKits.test(0x12) && m.polledKits.test(0x30));
    QCOMPARE(int(m.polledKits.count()), 3);
    QVERIFY(modules().module(unpolled).polledKits.none());
    // Polling waits for a module that is idle.
    QTRY_VERIFY_WITH_TIMEOUT(m.operationState == 1 && m.dataQueue.isEmpty() && !m.awaitingReply, kWait);
    QVERIFY(sim_.commandOk(QStringLiteral("reset 0")));
    // The three polled boards are out of service, so that their state reaches the rack as a change.
    for (int packet : {0x05, 0x12, 0x30})
        QVERIFY(sim_.commandOk(QStringLiteral("board 0 1 %1 fault").arg(packet)));
    // The module keeps the first poll unanswered for a while.
    QVERIFY(sim_.commandOk(QStringLiteral("mute 0 1 all")));

    // A module without kits never polls; the other fills its queue in ascending kit order and
    // sends the head.
    station_->polling().RefreshTimerOnTimer(unpolled);
    QVERIFY(modules().module(unpolled).pollingQueue.isEmpty());
    station_->polling().RefreshTimerOnTimer(polled);
    QCOMPARE(m.pollingQueue, (QList<QByteArray>{QByteArray::fromHex("b021010005" "00"), QByteArray::fromHex("b021010012" "00"),
                                                QByteArray::fromHex("b021010030" "00")}));
    QVERIFY(m.awaitingReply);
    QTRY_COMPARE_WITH_TIMEOUT(sim_.counter(0, QStringLiteral("mod-1-rx")), 1, kWait);
    // The frame: DDh, body length - 2, the body.
    QCOMPARE(sim_.command(QStringLiteral("last-frame 0 1")), QStringLiteral("ok DD04B02101000500"));

    // While that poll waits for its reply the next tick sends nothing: a frame sent afterwards to
    // module 2 arrives with module 1 still at one frame.
    station_->polling().RefreshTimerOnTimer(polled);
    station_->requests().SendModuleFrame(unpolled, QByteArray::fromHex("b02203006d5702"), false);
    QTRY_COMPARE_WITH_TIMEOUT(sim_.counter(0, QStringLiteral("mod-2-rx")), 1, kWait);
    QCOMPARE(sim_.counter(0, QStringLiteral("mod-1-rx")), 1);
    QCOMPARE(sim_.counter(0, QStringLiteral("mod-2-rx")), 1);

    // Answered at last (the reply timer repeats the poll), the replies take the queue on kit by
    // kit, and each kit's state reaches the LBR board of that packet on the rack.
    QVERIFY(sim_.commandOk(QStringLiteral("mute 0 1 off")));
    QSignalSpy boards(&station_->mtx32(), &Mtx32Reader::boardStateReported);
    QSignalSpy rackChanges(&station_->equipment(), &EquipmentTree::rackChanged);
    station_->requests().Timer1Timer(polled);
    QTRY_COMPARE_WITH_TIMEOUT(boards.size(), 3, kWait);
    QList<int> packets;
    for (const QList<QVariant> &b : std::as_const(boards)) {
        QCOMPARE(b.at(0).toInt(), polled);
        packets << b.at(1).toInt();
        QCOMPARE(b.at(2).toInt(), 2);   // not in service
    }
    QCOMPARE(packets, (QList<int>{0x05, 0x12, 0x30}));
    QVERIFY(m.pollingQueue.isEmpty());
    QCOMPARE(sim_.command(QStringLiteral("last-frame 0 1")), QStringLiteral("ok DD04B02101003000"));
    QCOMPARE(rackChanges.size(), 3);
    const TBlock &block = *station_->link().rack(0)->blocks.front();
    for (int num : {0, 4, 9})
        QCOMPARE(int(block.charges[size_t(num)].status), 2);

    // The next tick starts the round again from the lowest kit.
    station_->polling().RefreshTimerOnTimer(polled);
    QCOMPARE(m.pollingQueue.size(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(boards.size(), 6, kWait);
    QCOMPARE(boards.at(3).at(1).toInt(), 0x05);
    // Nothing changed on the rack this time.
    QCOMPARE(rackChanges.size(), 3);
}

QTEST_GUILESS_MAIN(TasksSimTest)
#include "TasksSimTest.moc"
