// The polling of line kits without a connected server: the kits a module polls, taken from its
// server's rack description when the module is added, and the polling timer that stops for good
// at its first tick when the server has no rack description. Polling a connected server is tested
// against the simulated exchange (TasksSimTest).

#include "StationFixture.h"
#include "app/ModulePolling.h"
#include "link/ServerLink.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Two racks of two rows. Module 1 has LBR boards (charge type 2) on a PNV1 block and, as its
// slave half, on a PNV block; a JQ board and the boards of an HRT block are not polled. Module 2
// has one on a GMV640 block; the second block at that cell, and a block below the last row, are
// never visited.
const char *kRack = R"(<?xml version="1.0" encoding="Windows-1251" standalone="yes"?>
<stativ count="2" rowCount="2" ver="m2">
    <block row="0" col="0" type="9" numbL="1" numbR="1001" ChargeCount="24">
        <charge num="0" type="2" facil="30" />
        <charge num="1" type="1" facil="07" />
        <charge num="5" type="2" facil="05" />
        <charge num="19" type="2" facil="12" />
    </block>
    <block row="1" col="0" type="2" numbL="1001" numbR="1001" ChargeCount="24">
        <charge num="3" type="2" facil="40" />
    </block>
    <block row="0" col="1" type="10" numbL="2" numbR="1002" ChargeCount="25">
        <charge num="24" type="2" facil="07" />
    </block>
    <block row="1" col="1" type="6" numbL="1" numbR="1001" ChargeCount="24">
        <charge num="0" type="2" facil="50" />
    </block>
    <block row="0" col="1" type="9" numbL="2" numbR="1002" ChargeCount="24">
        <charge num="0" type="2" facil="60" />
    </block>
    <block row="5" col="0" type="9" numbL="1" numbR="1001" ChargeCount="24">
        <charge num="0" type="2" facil="70" />
    </block>
</stativ>
)";

// Server 0 has the rack file, server 1 none; neither connects at start.
const char *kServers = "[С стативом]\r\nhost=127.0.0.1\r\nSysSocketPort=9\r\nStativFile=rack.xml\r\n"
                       "[Без статива]\r\nhost=127.0.0.1\r\nSysSocketPort=9\r\n";

QList<int> kitsOf(const TModulesCollectionItem &m)
{
    QList<int> kits;
    for (int k = 0; k < 256; ++k)
        if (m.polledKits.test(size_t(k)))
            kits << k;
    return kits;
}

} // namespace

class ModulePollingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void polledKitsFromTheRack();
    void serverWithoutRackStopsTheTimerAtTheFirstTick();
    void notConnectedServerIsNotPolled();
    void lbr8ModuleIsNeverPolled();

private:
    std::unique_ptr<StationFixture> station_;
};

void ModulePollingTest::init()
{
    QString modules;
    for (const char *section : {"0:1", "0:2", "0:3", "1:1"})
        modules += QStringLiteral("[%1]\r\nTimeout=20\r\n").arg(QLatin1String(section));
    station_ = std::make_unique<StationFixture>(QString(), modules);
    station_->writeFile(QStringLiteral("servers.ini"), QString::fromUtf8(kServers));
    station_->writeBytes(QStringLiteral("rack.xml"), QByteArray(kRack).replace("\n", "\r\n"));
    QVERIFY(station_->station->createLink() == Station::LinkResult::Ok);
    QVERIFY(station_->station->link().rack(0));
    QVERIFY(!station_->station->link().rack(1));
}

void ModulePollingTest::cleanup()
{
    if (station_)
        station_->station->close();
    station_.reset();
}

void ModulePollingTest::polledKitsFromTheRack()
{
    ModuleRegistry &reg = station_->modules();
    const int m1 = reg.AddModule(0, 1, 2);
    const int m2 = reg.AddModule(0, 2, 2);
    const int m3 = reg.AddModule(0, 3, 2);
    const int other = reg.AddModule(1, 1, 2);
    QCOMPARE(kitsOf(reg.module(m1)), (QList<int>{0x05, 0x12, 0x30, 0x40}));
    QCOMPARE(kitsOf(reg.module(m2)), QList<int>{0x07});
    QCOMPARE(kitsOf(reg.module(m3)), QList<int>{});
    QCOMPARE(kitsOf(reg.module(other)), QList<int>{});
}

void ModulePollingTest::serverWithoutRackStopsTheTimerAtTheFirstTick()
{
    ModuleRegistry &reg = station_->modules();
    const int index = reg.AddModule(1, 1, 2);
    QTimer *timer = reg.module(index).pollingTimer;
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 20);
    QSignalSpy ticks(&reg, &ModuleRegistry::pollingTimerExpired);
    // The registry's own timer reaches the polling.
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 20000);
    QCOMPARE(ticks.count(), 1);
    QVERIFY(reg.module(index).pollingQueue.isEmpty());
    // Stopped for good: reading the module's section again keeps it stopped.
    reg.readModuleSection(index);
    QVERIFY(!timer->isActive());
}

void ModulePollingTest::notConnectedServerIsNotPolled()
{
    ModuleRegistry &reg = station_->modules();
    const int index = reg.AddModule(0, 1, 2);
    reg.module(index).dataState = 1;
    reg.SetModuleState(index, 0, 0);
    QSignalSpy ticks(&reg, &ModuleRegistry::pollingTimerExpired);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 20000);
    // The server has its rack but no connection: the timer goes on, nothing is queued or sent.
    QVERIFY(reg.module(index).pollingTimer->isActive());
    QVERIFY(reg.module(index).pollingQueue.isEmpty());
    QVERIFY(!reg.module(index).awaitingReply);
}

void ModulePollingTest::lbr8ModuleIsNeverPolled()
{
    // An LBR8 module numbered like module 2 of the rack: the kits are there, but the MTX polling
    // requests are not its protocol; the timer stops at its first tick.
    ModuleRegistry &reg = station_->modules();
    const int index = reg.AddModule(0, 2, 4);
    QCOMPARE(kitsOf(reg.module(index)), QList<int>{0x07});
    QTimer *timer = reg.module(index).pollingTimer;
    QVERIFY(timer->isActive());
    QSignalSpy ticks(&reg, &ModuleRegistry::pollingTimerExpired);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 20000);
    QVERIFY(reg.module(index).pollingQueue.isEmpty());
}

QTEST_GUILESS_MAIN(ModulePollingTest)
#include "ModulePollingTest.moc"
