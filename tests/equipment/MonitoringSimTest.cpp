// Subscriber monitoring against the simulated exchange: a subscriber gets the monitoring class in
// the module, its own class is remembered in DATA/shadow.dat, the calls the module reports appear
// in the monitoring window and leave it when they end, a restart finds the own class again, and
// ending monitoring from the watch list gives the module the own class back.

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "equipment/MonitoringStrings.h"
#include "equipment/SubscriberMonitoring.h"
#include "app/ui/TMainForm.h"
#include "subscribers/ui/SubscribersPage.h"
#include "equipment/ui/MonitoringUi.h"
#include "equipment/ui/TfrmShadow.h"
#include "events/EventLog.h"
#include "link/ServerLink.h"
#include "protocol/Mtx32Reader.h"
#include "subscribers/DirectoryNumber.h"
#include "support/SimProcess.h"

#include <QAction>
#include <QFile>
#include <QJsonDocument>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWait = 120000;   // generous: the machine is shared

// Lines 0..15 numbered 2345600.., classes 0, 3, 9, 14 in turn; the monitoring class is 23 (the
// last extended class, which the module keeps and reads back as itself).
const char *kExchange = R"({
  "servers": [
    { "name": "Узел", "password": "node-pass",
      "modules": [
        { "number": 1, "model": "mtx32", "name": "МТХ-32 Центр", "monitoringClass": 23,
          "prefixes": ["23456"],
          "lines": [ { "from": 0, "to": 15, "number": "2345600", "class": [0, 3, 9, 14] } ],
          "ini": { "RetryCnt": 3, "Timeout": 1000 } }
      ] }
  ]
})";

} // namespace

class MonitoringSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void commandBytesAndReports_data();
    void commandBytesAndReports();
    void monitorACallAndEnd();

private:
    QString simLine(int line) { return sim_.command(QStringLiteral("line 0 1 %1").arg(line)); }
    QStringList events() const
    {
        QStringList out;
        for (int i = 0; i < station_->events().count(); ++i)
            out.append(station_->events().at(i).message);
        return out;
    }
    QByteArray shadowFile() const
    {
        QFile f(dir_.filePath(QStringLiteral("DATA/shadow.dat")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    SimProcess sim_{QJsonDocument::fromJson(kExchange).object()};
    QTemporaryDir dir_;
    std::unique_ptr<Station> station_;
};

void MonitoringSimTest::initTestCase()
{
    QVERIFY2(sim_.start(), qPrintable(sim_.errorString()));
    SimProcess::StationOptions options;
    options.options.insert(QStringLiteral("EnableShadow"), QStringLiteral("1"));
    options.options.insert(QStringLiteral("shadow"), QStringLiteral("23"));
    QVERIFY2(sim_.writeStation(dir_.path(), options), qPrintable(sim_.errorString()));
}

void MonitoringSimTest::commandBytesAndReports_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("a");
    QTest::addColumn<int>("event");
    QTest::addColumn<QString>("b");
    // Reply buffer: length, B0, 25h, then bytes 3.. of the report.
    QTest::newRow("five of eight digits") << QByteArray::fromHex("0cb025235167450303214300") << QStringLiteral("34567") << 3
                                          << QStringLiteral("123");
    QTest::newRow("seven digits") << QByteArray::fromHex("0cb025347201560302216500") << QStringLiteral("2345601") << 3
                                  << QStringLiteral("12");
    QTest::newRow("end of call") << QByteArray::fromHex("0ab025347201560000") << QStringLiteral("2345601") << 0 << QString();
    QTest::newRow("B shorter than said") << QByteArray::fromHex("0ab0253472015603072143") << QStringLiteral("2345601") << 3
                                         << QStringLiteral("1234");
}

void MonitoringSimTest::commandBytesAndReports()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, a);
    QFETCH(int, event);
    QFETCH(QString, b);
    const SubscriberMonitoring::Report r = SubscriberMonitoring::decodeReport(frame);
    QVERIFY(r.valid);
    QCOMPARE(r.numberA, a);
    QCOMPARE(r.event, event);
    QCOMPARE(r.numberB, b);
    QCOMPARE(SubscriberMonitoring::setClassCommand(30, 0x0105), QByteArray::fromHex("b0228136" "0501"));
    QCOMPARE(SubscriberMonitoring::setClassCommand(3, 0x0105).at(3), char(0x33));
    QCOMPARE(SubscriberMonitoring::classCode(23), quint8(0x2F));
    QCOMPARE(SubscriberMonitoring::rereadCommand(0x0203), QByteArray::fromHex("b02201000302"));
    QVERIFY(!SubscriberMonitoring::decodeReport(QByteArray::fromHex("03b025")).valid);
}

void MonitoringSimTest::monitorACallAndEnd()
{
    station_ = std::make_unique<Station>(ProgramDir(dir_.path()));
    station_->createDataModule();
    QVERIFY(station_->initialize() == Station::StartResult::Ok);
    QVERIFY(station_->createLink() == Station::LinkResult::Ok);
    station_->link().ConnectToServer(0);
    QTRY_VERIFY_WITH_TIMEOUT(station_->modules().findModule(0, 1) >= 0, kWait);
    const int module = station_->modules().findModule(0, 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(station_->modules().module(module).dataState), 1, kWait);
    ModuleRegistry &reg = station_->modules();
    SubscriberMonitoring &mon = station_->monitoring();
    const int pos1 = reg.findSubscriber(module, 1);
    QVERIFY(pos1 >= 0);
    QCOMPARE(int(reg.subscriber(pos1).classOfService), 3);
    QVERIFY(!mon.isMonitored(pos1));

    // With EnableShadow=1 both commands are there, and the monitoring window exists from the start.
    TMainForm form(*station_);
    auto *ui = new MonitoringUi(form, *station_);
    QVERIFY(ui->menuAction()->isVisible());
    QVERIFY(ui->window());
    QAction *popupItem = form.subscribersPage()->findChild<QAction *>(QStringLiteral("N_Shadow"));
    QVERIFY(popupItem && popupItem->isVisible());
    QVERIFY(form.findChild<QAction *>(QStringLiteral("MailSettings1"))->isEnabled());

    // Start: the module gets class 23 (code 2Fh) for line 1; the own class 3 is on disk at once.
    QTRY_VERIFY_WITH_TIMEOUT(station_->mtx32().isIdle(module), kWait);
    QCOMPARE(mon.toggleMonitoring(pos1), SubscriberMonitoring::Result::Started);
    // While that command is out, the module takes no other.
    QCOMPARE(mon.toggleMonitoring(reg.findSubscriber(module, 2)), SubscriberMonitoring::Result::Busy);
    QVERIFY(shadowFile().contains("0 1 1 3\n"));
    QTRY_VERIFY_WITH_TIMEOUT(mon.isMonitored(pos1), kWait);
    QCOMPARE(int(reg.subscriber(pos1).classOfService), 23);
    QVERIFY(simLine(1).contains(QLatin1String(" class=23 ")));
    QTRY_COMPARE_WITH_TIMEOUT(int(reg.module(module).operationState), 1, kWait);
    QCOMPARE(mon.savedClass(pos1), 3);

    TfrmShadow window(mon);
    QCOMPARE(window.grid()->rowCount(), 1);   // the empty row for the next call

    // A call from the monitored line 1 to line 2 is reported and listed once.
    QCOMPARE(sim_.command(QStringLiteral("call 0 1 1 2")), QStringLiteral("ok 2345601 -> 2345602"));
    QTRY_COMPARE_WITH_TIMEOUT(mon.calls().size(), 1, kWait);
    // Tracing sees the same call on both lines' subscriber kits (state code 2: talking).
    QVERIFY(sim_.command(QStringLiteral("kit 0 1 jq 1")).contains(QLatin1String(" code=2 trunk=0 partner=2 ")));
    QVERIFY(sim_.command(QStringLiteral("kit 0 1 jq 2")).contains(QLatin1String(" code=2 trunk=0 partner=1 ")));
    QCOMPARE(sim_.command(QStringLiteral("call 0 1 1 2")), QStringLiteral("ok 2345601 -> 2345602"));
    QCOMPARE(window.grid()->rowCount(), 2);
    QCOMPARE(window.grid()->item(0, 1)->text(), QStringLiteral("2345601"));
    QCOMPARE(window.grid()->item(0, 2)->text(), QStringLiteral("01"));
    QCOMPARE(window.grid()->item(0, 3)->text(), QStringLiteral("2345602"));
    QCOMPARE(window.grid()->item(0, 4)->text(), QStringLiteral("02"));
    QVERIFY(!window.grid()->item(0, 0)->text().isEmpty());
    QCOMPARE(window.grid()->item(1, 1)->text(), QString());
    if (const QString out = qEnvironmentVariable("ZELVAR_SHOT_DIR"); !out.isEmpty())
        window.grab().save(out + QStringLiteral("/TfrmShadow.png"));
    // A line without the monitoring class is not reported by the module; one forced through, and a
    // number of no line, are still listed, with "***" and an event.
    QCOMPARE(sim_.command(QStringLiteral("call 0 1 2 3")), QStringLiteral("ok not reported: line A is not monitored"));
    QVERIFY(sim_.command(QStringLiteral("call 0 1 2 n=999 force")).startsWith(QLatin1String("ok")));
    QTRY_COMPARE_WITH_TIMEOUT(mon.calls().size(), 2, kWait);
    QCOMPARE(mon.calls().at(1).numberA, QStringLiteral("2345602"));
    QCOMPARE(mon.calls().at(1).lineB, QStringLiteral("***"));
    QVERIFY(events().contains(S(monitoring::kNotMonitored).arg(QStringLiteral("2345602"))));
    // The ends: every row of A leaves the list; an end for a number not listed changes nothing.
    QVERIFY(sim_.command(QStringLiteral("hangup 0 1 2 force")).startsWith(QLatin1String("ok")));
    QVERIFY(sim_.command(QStringLiteral("hangup 0 1 n=1111 force")).startsWith(QLatin1String("ok")));
    QCOMPARE(sim_.command(QStringLiteral("hangup 0 1 1")), QStringLiteral("ok 2345601"));
    QVERIFY(sim_.command(QStringLiteral("kit 0 1 jq 1")).contains(QLatin1String(" code=3 ")));   // released
    QTRY_VERIFY_WITH_TIMEOUT(mon.calls().isEmpty(), kWait);
    QCOMPARE(window.grid()->rowCount(), 1);

    // A restart finds the own class in DATA/shadow.dat.
    {
        SubscriberMonitoring again(reg, station_->mtx32(), station_->events(), 23, dir_.filePath(QStringLiteral("DATA/shadow.dat")));
        again.load();
        QCOMPARE(again.savedClass(pos1), 3);
    }

    // A subscriber monitored with no remembered class: never switched to a guessed class.
    QVERIFY(sim_.command(QStringLiteral("set-line 0 1 5 class=23")).startsWith(QLatin1String("ok")));
    QTRY_VERIFY_WITH_TIMEOUT(station_->mtx32().isIdle(module), kWait);
    QCOMPARE(station_->mtx32().queueSubscriberReads(module, {5}), Mtx32Reader::QueueResult::Started);
    const int pos5 = reg.findSubscriber(module, 5);
    QTRY_VERIFY_WITH_TIMEOUT(mon.isMonitored(pos5), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(int(reg.module(module).operationState), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(station_->mtx32().isIdle(module), kWait);
    QCOMPARE(mon.toggleMonitoring(pos5), SubscriberMonitoring::Result::OwnClassUnknown);

    // The watch list shows both; "Удалить всё" and "ОК" end line 1's monitoring and skip line 5's.
    TfrmShadowList *list = window.watchList();
    list->fill();
    QCOMPARE(list->listBox()->count(), 2);
    list->btnDeleteAllClick();
    QCOMPARE(list->pending(), (QStringList{QStringLiteral("2345601"), QStringLiteral("2345605")}));
    QCOMPARE(mon.RemoveShadows(list->pending()), QStringList{QStringLiteral("2345605")});
    QTRY_VERIFY_WITH_TIMEOUT(!mon.isMonitored(pos1), kWait);
    QCOMPARE(int(reg.subscriber(pos1).classOfService), 3);
    QVERIFY(simLine(1).contains(QLatin1String(" class=3 ")));
    QTRY_VERIFY_WITH_TIMEOUT(!shadowFile().contains("0 1 1 "), kWait);
    QVERIFY(simLine(5).contains(QLatin1String(" class=23 ")));
    list->btnCancelClick();
    QVERIFY(list->pending().isEmpty());
    QCOMPARE(list->listBox()->count(), 1);

    // The operator names the class: line 5 gets class 9 back.
    QTRY_VERIFY_WITH_TIMEOUT(station_->mtx32().isIdle(module), kWait);
    QCOMPARE(mon.endMonitoring(pos5, 9), SubscriberMonitoring::Result::Ended);
    QTRY_VERIFY_WITH_TIMEOUT(simLine(5).contains(QLatin1String(" class=9 ")), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!mon.isMonitored(pos5), kWait);
}

QTEST_MAIN(MonitoringSimTest)
#include "MonitoringSimTest.moc"
