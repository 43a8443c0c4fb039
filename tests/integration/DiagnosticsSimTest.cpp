// Diagnoses against the simulated exchange: the commands reach the module, its result frames come
// back through the module data analysis into the manager one diagnosis at a time, a passing and a
// failing line land in the results with their explanation from result.csv, a line that is never
// answered ends as "no answer", and a restart finds the orders and results again.

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "equipment/DiagCodec.h"
#include "equipment/DiagResultCodes.h"
#include "equipment/TDiagManager.h"
#include "events/EventLog.h"
#include "link/ServerLink.h"
#include "link/TSrvRecord.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "support/SimProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWait = 30000;   // generous: the machine is shared

// Module 1 (diagnostics type 0) passes line 5 of packet 1, fails line 6 at step 3 with a measured
// value, a little later, and never answers for line 7. Its machines are in monitor state, so that
// no data read runs beside the diagnoses.
const char *kExchange = R"({
  "servers": [
    { "name": "Сервер диагностики", "password": "diag-pass", "termId": 4,
      "modules": [
        { "number": 1, "kind": "mtx", "main": "monitor", "reserve": "monitor", "name": "МТХ один",
          "ini": { "DiagType": 0, "Timeout": 60000 },
          "diagnostics": [
            { "packet": 1, "line": 6, "answer": "fail 3 0x35 0x25", "delayMs": 200 },
            { "packet": 1, "line": 7, "answer": "none" } ] }
      ] }
  ]
})";

} // namespace

class DiagnosticsSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void passingFailingAndSilentLines();
    void damagedDailyFilesKeptAside();
    void runPastMidnightKeepsEachDay();

private:
    void startStation(bool connect = true);
    TDiagManager &diag() { return station_->diagnostics(); }

    SimProcess sim_{QJsonDocument::fromJson(kExchange).object()};
    QTemporaryDir dir_;
    std::unique_ptr<Station> station_;
};

void DiagnosticsSimTest::initTestCase()
{
    QVERIFY2(sim_.start(), qPrintable(sim_.errorString()));
    QVERIFY2(sim_.writeStation(dir_.path()), qPrintable(sim_.errorString()));
    QFile codes(dir_.filePath(QStringLiteral("result.csv")));
    QVERIFY(codes.open(QIODevice::WriteOnly));
    codes.write(CodePage::toCp1251(QStringLiteral("\"VER\";\"N1\";\"N2\";\"FOR_PEOPLE\";\"SHOWVALUE\"\r\n"
                                                  "1;4;3;\"Утечка на землю провода А\";\"TRUE\"\r\n")));
}

void DiagnosticsSimTest::startStation(bool connect)
{
    station_ = std::make_unique<Station>(ProgramDir(dir_.path()));
    station_->createDataModule();
    QVERIFY(station_->initialize() == Station::StartResult::Ok);
    QVERIFY(station_->createLink() == Station::LinkResult::Ok);
    QCOMPARE(station_->diagResultCodes().size(), 1);
    if (!connect)
        return;
    station_->link().ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(station_->link().server(0).state), int(SrvState::Connected), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(station_->modules().findModule(0, 1) >= 0, kWait);
}

void DiagnosticsSimTest::passingFailingAndSilentLines()
{
    startStation();
    for (int line : {5, 6, 7}) {
        TDiagOrder o;
        o.ServerName = sim_.serverName(0);
        o.ServerNr = 0;
        o.ModuleName = QStringLiteral("1 - МТХ один");
        o.ModuleNr = 1;
        o.PacketNr = 1;
        o.LNAinCas = qint16(line);
        o.SNA = QStringLiteral("2100%1").arg(line);
        o.DiagType = 2;
        o.ModuleDiagType = 0;
        o.ExecTime = Clock::now();
        diag().AddOrder(o);
    }
    // One at a time: the two answered lines finish, the third is sent and waits (on a machine slow
    // enough, its own time-out may already have ended it by the time this test looks).
    QTRY_VERIFY_WITH_TIMEOUT(diag().resultCount() >= 2, kWait);
    const bool silentLineWaits = diag().resultCount() == 2;
    if (silentLineWaits) {
        QCOMPARE(diag().diagCount(), 1);
        QCOMPARE(diag().diag(0).state, quint8(TDiagItem::Running));
    }
    // DDh, length - 2, B0 23 01, view 1, task 04h (line test), packet 1, line 7.
    QTRY_COMPARE_WITH_TIMEOUT(sim_.command(QStringLiteral("last-frame 0 1")), QStringLiteral("ok DD06B023010104010700"), kWait);
    QCOMPARE(sim_.counter(0, QStringLiteral("mod-1-rx")), 3);

    const TDiagItem &passed = diag().result(0);
    QCOMPARE(passed.order.LNAinCas, qint16(5));
    QCOMPARE(passed.entries.size(), 1);
    QCOMPARE(passed.entries[0].ErrorCode, quint8(DiagCodec::kFinished));
    QCOMPARE(DiagCodec::outcome(passed.entries), DiagCodec::Outcome::Ok);

    const TDiagItem &failed = diag().result(1);
    QCOMPARE(failed.order.LNAinCas, qint16(6));
    QCOMPARE(failed.order.TaskCode, quint8(0x04));
    QCOMPARE(failed.entries.size(), 2);
    QCOMPARE(failed.entries[0].ErrorCode, quint8(DiagCodec::kErrorDetected));
    QCOMPARE(failed.entries[1].ErrorCode, quint8(DiagCodec::kFailed));
    QCOMPARE(DiagCodec::outcome(failed.entries), DiagCodec::Outcome::Error);
    const auto finding = DiagCodec::describe(failed.entries[0], &station_->diagResultCodes());
    QCOMPARE(finding.text, QStringLiteral("Утечка на землю провода А"));
    QVERIFY(finding.showValue);
    QCOMPARE(DiagCodec::valueText(failed.entries[0], 0), QStringLiteral("25kOm"));
    QCOMPARE(DiagCodec::limitsText(failed.entries[0]), QStringLiteral("0-99 kOm"));

    // The silent line ends by its time-out (the test runs the timer's handler unless it ran).
    if (silentLineWaits) {
        QVERIFY(diag().timeoutRunning());
        QCOMPARE(diag().timeoutInterval(), 20000);
        diag().timeoutTimerFired();
    }
    QCOMPARE(diag().resultCount(), 3);
    QCOMPARE(diag().result(2).entries.value(0).ErrorCode, quint8(DiagCodec::kNoAnswer));

    // An order for later, then a restart: orders and results come back from the daily files.
    TDiagOrder later = diag().result(0).order;
    later.ExecTime = Clock::now().addSecs(3600);
    diag().AddOrder(later);
    station_->close();
    station_.reset();
    QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("DIAG/Diag") + Clock::dailyStamp() + QStringLiteral(".xml"))));
    startStation();
    QCOMPARE(diag().orderCount(), 1);
    QCOMPARE(diag().order(0).state, quint8(TDiagItem::Waiting));
    QCOMPARE(diag().resultCount(), 3);
    QCOMPARE(diag().result(1).entries.size(), 2);
    QCOMPARE(diag().result(1).entries[0].Range, quint8(0x35));
    QCOMPARE(diag().result(1).entries[0].Value, quint8(0x25));
    QCOMPARE(diag().result(2).entries.value(0).ErrorCode, quint8(DiagCodec::kNoAnswer));
    station_->close();
}

void DiagnosticsSimTest::damagedDailyFilesKeptAside()
{
    // Today's files cut short: told as events, kept aside under another name, and a fresh pair
    // is written at close.
    const QString stamp = Clock::dailyStamp();
    const QString orders = dir_.filePath(QStringLiteral("DIAG/Diag") + stamp + QStringLiteral(".xml"));
    const QString results = dir_.filePath(QStringLiteral("DIAG/DiagRes") + stamp + QStringLiteral(".xml"));
    for (const QString &path : {orders, results}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<Results ResultCount=\"2\">\r\n    <Res0 ServerName=\"x\"");
    }
    QStringList events;
    station_ = std::make_unique<Station>(ProgramDir(dir_.path()));
    station_->createDataModule();
    connect(&station_->events(), &EventLog::eventAdded, this,
            [&events](int, int, int, int, const QString &text) { events << text; });
    QVERIFY(station_->initialize() == Station::StartResult::Ok);
    QVERIFY(station_->createLink() == Station::LinkResult::Ok);
    QCOMPARE(station_->diagnostics().resultCount(), 0);
    QCOMPARE(station_->diagnostics().orderCount(), 0);
    const QStringList kept = QDir(dir_.filePath(QStringLiteral("DIAG"))).entryList({QStringLiteral("*.bad")});
    QCOMPARE(kept.size(), 2);
    int told = 0;
    for (const QString &e : events)
        told += e.startsWith(QStringLiteral("Файл диагностики")) && e.contains(QStringLiteral(".bad"));
    QCOMPARE(told, 2);
    station_->close();
    station_.reset();
    for (const QString &path : {orders, results})
        QVERIFY(QFile::exists(path));
    for (const QString &bad : kept)
        QVERIFY(QFile::remove(dir_.filePath(QStringLiteral("DIAG/")) + bad));
}

void DiagnosticsSimTest::runPastMidnightKeepsEachDay()
{
    // A run that starts before midnight: the results of each day go to that day's file, the
    // orders to the file of the day of the close.
    const QDateTime start(QDate::currentDate().addDays(-10), QTime(23, 59, 0));
    Clock::setFixed(start);
    startStation(false);
    TDiagOrder o;
    o.ServerName = sim_.serverName(0);
    o.ModuleName = QStringLiteral("1 - МТХ один");
    o.ModuleNr = 1;
    o.PacketNr = 1;
    o.LNAinCas = 5;
    o.DiagType = 2;
    o.ExecTime = start;
    diag().AddOrder(o);
    diag().orderTimerFired(0);
    diag().timeoutTimerFired();
    Clock::advance(120 * 1000);
    o.ExecTime = Clock::now();
    diag().AddOrder(o);
    diag().orderTimerFired(0);
    diag().timeoutTimerFired();
    o.ExecTime = Clock::now().addSecs(3600);
    diag().AddOrder(o);
    station_->close();
    station_.reset();
    const auto resultsOf = [this](const QDate &day) {
        return dir_.filePath(QStringLiteral("DIAG/DiagRes") + Clock::dailyStamp(day) + QStringLiteral(".xml"));
    };
    for (const QDate &day : {start.date(), start.date().addDays(1)}) {
        QFile f(resultsOf(day));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        QVERIFY(QString::fromLatin1(f.readAll()).contains(QStringLiteral("ResultCount=\"1\"")));
    }
    QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("DIAG/Diag") + Clock::dailyStamp(start.date().addDays(1)) + QStringLiteral(".xml"))));
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("DIAG/Diag") + Clock::dailyStamp(start.date()) + QStringLiteral(".xml"))));
    Clock::reset();
}

QTEST_GUILESS_MAIN(DiagnosticsSimTest)
#include "DiagnosticsSimTest.moc"
