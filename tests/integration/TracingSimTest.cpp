// Kit tracing against the simulated exchange: a range of subscriber kits and one watched kit of an
// MTX32 module, polled through the request exchange; the simulator changes the watched kit's state
// twice and the trace line records both changes, the end of the call is shown and not recorded;
// then the module falls silent (its rows say so) and polling goes on once it answers again.

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "equipment/KitTracing.h"
#include "equipment/TalkCodeTable.h"
#include "link/ServerLink.h"
#include "link/TSrvRecord.h"
#include "platform/CodePage.h"
#include "support/SimProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWait = 120000;   // generous: the machine is shared

// Lines 0..2 of module 1; kit 2 talks from the start.
const char *kExchange = R"({
  "servers": [
    { "name": "Узел трассировки", "password": "trace-pass",
      "modules": [
        { "number": 1, "model": "mtx32", "name": "МТХ трасса",
          "prefixes": ["23456"],
          "lines": [ { "from": 0, "to": 2, "number": "2345600" } ],
          "kits": [ { "kind": "jq", "kit": 2, "state": "talk", "address": 4660, "partner": 9, "direction": 3 } ],
          "ini": { "RetryCnt": 2, "Timeout": 400 } }
      ] }
  ]
})";

} // namespace

class TracingSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void watchedKitChangesTwice();

private:
    SimProcess sim_{QJsonDocument::fromJson(kExchange).object()};
    QTemporaryDir dir_;
};

void TracingSimTest::initTestCase()
{
    QVERIFY2(sim_.start(), qPrintable(sim_.errorString()));
    SimProcess::StationOptions options;
    // The test runs the poll timer's handler itself.
    options.options.insert(QStringLiteral("Stativ"), QStringLiteral("1"));
    options.options.insert(QStringLiteral("StativRePaint"), QStringLiteral("0"));
    QVERIFY2(sim_.writeStation(dir_.path(), options), qPrintable(sim_.errorString()));
    QFile codes(dir_.filePath(QStringLiteral("talkcodes.csv")));
    QVERIFY(codes.open(QIODevice::WriteOnly));
    codes.write(CodePage::toCp1251(QStringLiteral("\"Index\",\"Code\",\r\n\"1\",\"Набор номера\",\r\n\"2\",\"Разговор\",\r\n")));
}

void TracingSimTest::watchedKitChangesTwice()
{
    Station station{ProgramDir(dir_.path())};
    station.createDataModule();
    QVERIFY(station.initialize() == Station::StartResult::Ok);
    QCOMPARE(station.talkCodes().size(), 2);
    QVERIFY(station.createLink() == Station::LinkResult::Ok);
    QVERIFY(!station.tracing().timer()->isActive());
    station.link().ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(station.link().server(0).state), int(SrvState::Connected), kWait);
    ModuleRegistry &modules = station.modules();
    QTRY_VERIFY_WITH_TIMEOUT(modules.findModule(0, 1) >= 0, kWait);
    const int index = modules.findModule(0, 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(modules.module(index).dataState), 1, kWait);

    KitTracing &tracing = station.tracing();
    tracing.setModule(index);
    QCOMPARE(tracing.startItems(), (QStringList{QStringLiteral("None"), QStringLiteral("00"), QStringLiteral("01"), QStringLiteral("02")}));
    tracing.setStart(1);
    tracing.setCount(3);
    QCOMPARE(tracing.count(), 3);
    QCOMPARE(tracing.watch(1, QStringLiteral("Jq")), KitTracing::WatchResult::Added);
    // The first round: kit 2 talks, the others are idle.
    QTRY_COMPARE_WITH_TIMEOUT(tracing.kitRows()[2][KitTracing::ColAddress], QStringLiteral("1234"), kWait);
    QCOMPARE(tracing.kitRows()[2][KitTracing::ColState], QStringLiteral("Разговор"));
    QCOMPARE(tracing.kitRows()[2][KitTracing::ColPartner], QStringLiteral("0009"));
    QCOMPARE(tracing.kitRows()[2][KitTracing::ColDirection], QStringLiteral("0003"));
    QTRY_COMPARE_WITH_TIMEOUT(tracing.watchedRows()[0][KitTracing::ColAddress], QStringLiteral("----"), kWait);

    // The watched kit dials, then talks to kit 2; each change is a record.
    auto tickUntil = [&](const std::function<bool()> &done) {
        QTRY_VERIFY_WITH_TIMEOUT((tracing.tmrPaintTimer(), done()), kWait);
    };
    QVERIFY(sim_.command(QStringLiteral("kit 0 1 jq 1 dial address=0x0101")).startsWith(QLatin1String("ok ")));
    tickUntil([&] { return tracing.traceLines().value(0).size() == 2; });
    QCOMPARE(tracing.traceLines()[0][1].text, QStringLiteral("01; Jq; 0101; Набор номера; 0000; 0000; 0000;"));
    QCOMPARE(sim_.command(QStringLiteral("kit 0 1 jq 1 talk partner=2 direction=7")),
             QStringLiteral("ok kind=2 kit=1 address=257 code=2 trunk=0 partner=2 direction=7"));
    tickUntil([&] { return tracing.traceLines().value(0).size() == 3; });
    QCOMPARE(tracing.traceLines()[0][2].text, QStringLiteral("01; Jq; 0101; Разговор; 0000; 0002; 0007;"));
    QCOMPARE(tracing.kitRows()[1][KitTracing::ColState], QStringLiteral("Разговор"));
    // The call ends: shown, not recorded.
    sim_.command(QStringLiteral("kit 0 1 jq 1 idle"));
    tickUntil([&] { return tracing.watchedRows()[0][KitTracing::ColAddress] == QLatin1String("----"); });
    QCOMPARE(tracing.traceLines()[0].size(), 3);

    // The module falls silent: the kit whose request is given up says so.
    sim_.command(QStringLiteral("mute 0 1 all"));
    tickUntil([&] {
        for (const QStringList &row : tracing.kitRows())
            if (row[KitTracing::ColState] == QStringLiteral("нет ответа"))
                return true;
        return false;
    });
    // It answers again: every row is filled anew, kit 2 now dialling.
    sim_.command(QStringLiteral("mute 0 1 off"));
    sim_.command(QStringLiteral("kit 0 1 jq 2 dial"));
    tickUntil([&] {
        for (const QStringList &row : tracing.kitRows())
            if (row[KitTracing::ColState] == QStringLiteral("нет ответа"))
                return false;
        return tracing.kitRows()[2][KitTracing::ColState] == QStringLiteral("Набор номера");
    });
    station.close();
}

QTEST_GUILESS_MAIN(TracingSimTest)
#include "TracingSimTest.moc"
