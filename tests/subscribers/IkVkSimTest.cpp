// The IK/VK tables end to end against the simulated exchange over loopback UDP, for a 32-line and a
// 128-line module: the values read with the module are those the module keeps, a changed value
// reaches the module, and a re-read of a range of rows brings what the exchange's staff changed
// there, after which the view is told to refresh.

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "link/ServerLink.h"
#include "protocol/Mtx32Reader.h"
#include "subscribers/IkVkTable.h"
#include "support/SimProcess.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWait = 120000; // generous: the machine is shared

// One server with two modules: module 1 is 32-line, module 2 is 128-line (its ini sets MTX128 to
// "1") and has its trunk at row 200. Each ik or vk array gives the values of circuits 0, 1, 2… of
// that row, and null leaves that circuit absent: row 2 circuit 3 has no IK, and row 40 VK circuit
// 3 holds 66.
const char *kIkVkExchange = R"({
  "servers": [
    { "name": "Узел", "password": "node-pass",
      "modules": [
        { "number": 1, "model": "mtx32", "name": "МТХ-32 Центр",
          "prefixes": ["23456"],
          "lines": [ { "from": 0, "to": 9, "number": "2345600" } ],
          "trunks": [ { "row": 2, "header": 1, "ik": [17, 17, 18, null, 19], "vk": [33] },
                      { "row": 40, "header": 5, "vk": [null, null, 65, 66] } ],
          "ini": { "RetryCnt": 3, "Timeout": 1000 } },
        { "number": 2, "model": "mtx128", "name": "МТХ-128 Юг",
          "lines": [ { "from": 0, "to": 9, "number": "3330000" } ],
          "trunks": [ { "row": 200, "header": 12, "ik": [1, 2, 3], "vk": [4, 5] } ],
          "ini": { "MTX128": "1", "RetryCnt": 3, "Timeout": 1000 } }
      ] }
  ]
})";

} // namespace

class IkVkSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void valuesReadWithTheModule_data();
    void valuesReadWithTheModule();
    void changedValueReachesTheModule_data();
    void changedValueReachesTheModule();
    void rereadBringsTheExchangesChanges();

private:
    // True once the IK/VK side has nothing in flight for the module at this registry index; every
    // wait for a reply to land goes through it.
    bool idle(int index) { return station_->ikVk().isIdle(index); }

    // The simulator, the station directory and the station live for the whole test case, so each
    // test function sees the values earlier ones left in the exchange.
    std::unique_ptr<SimProcess> sim_;
    QTemporaryDir dir_;
    std::unique_ptr<Station> station_;
    // Registry indices of modules 1 and 2, filled in by initTestCase; -1 until both are found.
    int mtx32_ = -1, mtx128_ = -1;
};

// QtTest runs the slots in declaration order, so valuesReadWithTheModule checks 0x24 = 19 before
// changedValueReachesTheModule sets it to 0xA5.
void IkVkSimTest::initTestCase()
{
    sim_ = std::make_unique<SimProcess>(QJsonDocument::fromJson(kIkVkExchange).object());
    QVERIFY2(sim_->start(), qPrintable(sim_->errorString()));
    SimProcess::StationOptions options;
    options.options.insert(QStringLiteral("IkVk"), QStringLiteral("1"));
    QVERIFY2(sim_->writeStation(dir_.path(), options), qPrintable(sim_->errorString()));
    station_ = std::make_unique<Station>(ProgramDir(dir_.path()));
    station_->createDataModule();
    QVERIFY(station_->initialize() == Station::StartResult::Ok);
    QVERIFY(station_->createLink() == Station::LinkResult::Ok);
    station_->link().ConnectToServer(0);
    ModuleRegistry &r = station_->modules();
    // findModule stays below zero until the server has announced the module, so both modules are
    // awaited before their indices are taken.
    QTRY_VERIFY_WITH_TIMEOUT(r.findModule(0, 1) >= 0 && r.findModule(0, 2) >= 0, kWait);
    mtx32_ = r.findModule(0, 1);
    mtx128_ = r.findModule(0, 2);
    // Waiting for dataState 1 and then for idleness means no IK/VK request of the first read is
    // still queued when the test functions begin.
    QTRY_VERIFY_WITH_TIMEOUT(r.module(mtx32_).dataState == 1 && r.module(mtx128_).dataState == 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(idle(mtx32_) && idle(mtx128_), kWait);
}

void IkVkSimTest::cleanupTestCase()
{
    // initTestCase may fail before the station is made, leaving the pointer null.
    if (station_)
        station_->close();
}

void IkVkSimTest::valuesReadWithTheModule_data()
{
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("value"); // -1: not present
    // An entry is row * 16 + circuit: 0x20 is row 2 circuit 0 (ik[0] = 17), 0x22 is row 2 circuit
    // 2 (ik[2] = 18), and 40 * 16 + 3 = 643 is row 40 circuit 3 (vk[3] = 66).
    QTest::newRow("32 IK 2:0") << 1 << "ik" << 0x20 << 17;
    QTest::newRow("32 IK 2:2") << 1 << "ik" << 0x22 << 18;
    QTest::newRow("32 IK 2:3 absent") << 1 << "ik" << 0x23 << -1;
    QTest::newRow("32 IK 2:4") << 1 << "ik" << 0x24 << 19;
    QTest::newRow("32 VK 2:0") << 1 << "vk" << 0x20 << 33;
    QTest::newRow("32 VK 40:3") << 1 << "vk" << 40 * 16 + 3 << 66;
    // Row 200 lies past the 64 rows a 32-line module has; 200 * 16 + 2 = 3202 picks ik[2] = 3.
    QTest::newRow("128 IK 200:2") << 2 << "ik" << 200 * 16 + 2 << 3;
    QTest::newRow("128 VK 200:1") << 2 << "vk" << 200 * 16 + 1 << 5;
}

void IkVkSimTest::valuesReadWithTheModule()
{
    QFETCH(int, module);
    QFETCH(QString, table);
    QFETCH(int, entry);
    QFETCH(int, value);
    const TModulesCollectionItem &m = station_->modules().module(module == 1 ? mtx32_ : mtx128_);
    // The "ik" table is the outgoing direction and "vk" the incoming one, as in every test here.
    const auto d = table == QLatin1String("ik") ? IkVkTable::Direction::Outgoing : IkVkTable::Direction::Incoming;
    QCOMPARE(IkVkTable::present(m, d, entry), value >= 0);
    if (value >= 0)
        QCOMPARE(IkVkTable::value(m, d, entry), value);
    // The grid shows it in the row of its table row, at the column of its circuit.
    const IkVkTable::Grid g = IkVkTable::grid(m, d, {});
    // Columns 0..3 hold the row texts, so circuit c sits at column 4 + c: entry 0x22 lands in row
    // 2, column 6, and an absent circuit leaves the cell empty.
    QCOMPARE(g.rows[entry / 16].cells[size_t(4 + entry % 16)], value >= 0 ? IkVkTable::valueText(value) : QString());
    // The simulator's own record is the check on what the module keeps; an absent circuit answers
    // with present=0 and value 0.
    QCOMPARE(sim_->command(QStringLiteral("ikvk 0 %1 %2 %3").arg(module).arg(table).arg(entry)),
             value >= 0 ? QStringLiteral("ok present=1 value=%1").arg(value) : QStringLiteral("ok present=0 value=0"));
}

void IkVkSimTest::changedValueReachesTheModule_data()
{
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("value");
    // 0x24 turns 19 into 0xA5, 40 * 16 + 2 turns 65 into 0, and 200 * 16 = 3200 turns row 200
    // circuit 0 from 4 into 0x7F.
    QTest::newRow("32 IK") << 1 << "ik" << 0x24 << 0xA5;
    QTest::newRow("32 VK") << 1 << "vk" << 40 * 16 + 2 << 0x00;
    QTest::newRow("128 VK beyond row 63") << 2 << "vk" << 200 * 16 << 0x7F;
}

void IkVkSimTest::changedValueReachesTheModule()
{
    QFETCH(int, module);
    QFETCH(QString, table);
    QFETCH(int, entry);
    QFETCH(int, value);
    const int index = module == 1 ? mtx32_ : mtx128_;
    const auto d = table == QLatin1String("ik") ? IkVkTable::Direction::Outgoing : IkVkTable::Direction::Incoming;
    // The change is started at once, and the same change right after is refused as Busy because
    // the first request still awaits its reply.
    QCOMPARE(station_->ikVk().setValue(index, d, entry, quint8(value)), IkVkTable::Result::Started);
    // One request in flight: a second change waits for the module.
    QCOMPARE(station_->ikVk().setValue(index, d, entry, quint8(value)), IkVkTable::Result::Busy);
    // The simulator is asked only after the reply has come back and the module is idle again.
    QTRY_VERIFY_WITH_TIMEOUT(idle(index), kWait);
    QCOMPARE(sim_->command(QStringLiteral("ikvk 0 %1 %2 %3").arg(module).arg(table).arg(entry)),
             QStringLiteral("ok present=1 value=%1").arg(value));
    QCOMPARE(IkVkTable::value(station_->modules().module(index), d, entry), value);
}

void IkVkSimTest::rereadBringsTheExchangesChanges()
{
    // The staff change two circuits of row 2 and one of row 40; the re-read of rows 0..2 brings
    // the first two only.
    QVERIFY(sim_->commandOk(QStringLiteral("set-ikvk 0 1 ik 32 200")));
    QVERIFY(sim_->commandOk(QStringLiteral("set-ikvk 0 1 vk 32 201")));
    QVERIFY(sim_->commandOk(QStringLiteral("set-ikvk 0 1 vk 643 202")));
    // A circuit that is not there has no value to change.
    QVERIFY(sim_->command(QStringLiteral("set-ikvk 0 1 ik 35 7")).startsWith(QLatin1String("error")));
    // The spy is made before the re-read is started so the refresh signal cannot pass unseen.
    QSignalSpy refreshed(&station_->mtx32(), &Mtx32Reader::ikVkChanged);
    QCOMPARE(station_->ikVk().reread(mtx32_, 0, 2), IkVkTable::Result::Started);
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() == 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(idle(mtx32_), kWait);
    const TModulesCollectionItem &m = station_->modules().module(mtx32_);
    QCOMPARE(IkVkTable::value(m, IkVkTable::Direction::Outgoing, 32), 200);
    QCOMPARE(IkVkTable::value(m, IkVkTable::Direction::Incoming, 32), 201);
    // Row 40 lies outside rows 0..2, so the station still holds 66 although the exchange now holds
    // 202.
    QCOMPARE(IkVkTable::value(m, IkVkTable::Direction::Incoming, 643), 66);
    // The signal carries the registry index of the module that was re-read.
    QCOMPARE(refreshed.first().first().toInt(), mtx32_);
}

QTEST_GUILESS_MAIN(IkVkSimTest)
#include "IkVkSimTest.moc"
