// Floods of a hostile or broken exchange, over real UDP on loopback: tens of thousands of alarm
// lines and of module status reports. The error list with its window and the event table keep
// their newest entries only (the rest is in the files), and the program's memory stays flat: a
// second flood as large as the first adds next to nothing.

#include "LinkFixture.h"
#include "ScriptedServer.h"

#include "events/ui/EventLogModel.h"
#include "link/ui/TfrmErrors.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTest>
#include <unistd.h>

using namespace lnk;

namespace {

constexpr int kWait = 60000;
constexpr int kFlood = 20000;
constexpr int kBatch = 200;   // datagrams sent before waiting for them: the loopback buffer holds them

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

} // namespace

class FloodTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void alarmFloodKeepsTheNewestLines();
    void statusReportFloodKeepsTheNewestEvents();

private:
    void connectScripted(ScriptedServer &srv);
    std::unique_ptr<LinkFixture> fx;
};

void FloodTest::init()
{
    fx = std::make_unique<LinkFixture>();
    fx->settings.sounds = 0;
    fx->settings.errorListMax = 300;
    fx->settings.eventTableMax = 500;
}

void FloodTest::cleanup() { fx.reset(); }

void FloodTest::connectScripted(ScriptedServer &srv)
{
    fx->writeServers(LinkFixture::section(QStringLiteral("A"), srv.sysPort()));
    fx->writeModules(QStringLiteral("[0:3]\r\nName=Узел\r\n"));
    ServerLink &link = fx->make();
    // As the station does: the capped list hands what leaves it to DATA/errors.log.
    link.errorList().setMaxLines(fx->settings.errorListMax);
    link.errorList().setSpill([this](const QStringList &lines) {
        QFile f(fx->programDir.root() + QLatin1String("DATA/errors.log"));
        QVERIFY(f.open(QIODevice::Append));
        f.write(CodePage::toCp1251(lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")));
    });
    fx->events->setMaxRows(fx->settings.eventTableMax);
    QCOMPARE(link.load(), ServerLink::LoadResult::Ok);
    link.ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(0).state), 6, kWait);
}

void FloodTest::alarmFloodKeepsTheNewestLines()
{
    ScriptedServer srv;
    connectScripted(srv);
    ErrorList &errors = fx->link->errorList();
    TfrmErrors window(errors);
    int received = 0;
    connect(&errors, &ErrorList::lineAdded, this, [&received] { ++received; });

    auto flood = [&](int first) {
        for (int n = first; n < first + kFlood; n += kBatch) {
            for (int k = n; k < n + kBatch; ++k)
                srv.sendCmd(Cmd::FromModule, 0, "ALARM " + QByteArray::number(k) + QByteArray(60, '!'), 0x01, 0x03);
            QTRY_COMPARE_WITH_TIMEOUT(received, n + kBatch, kWait);
        }
    };
    flood(0);
    const qint64 afterFirst = residentBytes();
    flood(kFlood);
    const qint64 afterSecond = residentBytes();
    qInfo("resident memory after %d alarm lines: %lld KB, after %d: %lld KB", kFlood, afterFirst / 1024, 2 * kFlood,
          afterSecond / 1024);

    // The newest lines only, in the list and in its window.
    QCOMPARE(errors.lines().size(), 300);
    QVERIFY(errors.lines().last().contains(QStringLiteral("ALARM %1").arg(2 * kFlood - 1)));
    QVERIFY(errors.lines().first().contains(QStringLiteral("ALARM %1").arg(2 * kFlood - 300)));
    QVERIFY(window.memErrors()->document()->blockCount() <= 300);
    QVERIFY(window.memErrors()->toPlainText().endsWith(errors.lines().last()));
    // Nothing is lost: the older lines went to the file in order, the rest comes with the close.
    QFile file(fx->programDir.root() + QLatin1String("DATA/errors.log"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> written = file.readAll().split('\n');
    const QStringList rest = errors.takeAll();
    QCOMPARE(written.size() - 1 + rest.size(), 2 * kFlood);
    QVERIFY(written.first().contains("ALARM 0!"));
    QVERIFY(rest.last().contains(QStringLiteral("ALARM %1").arg(2 * kFlood - 1)));
    // Flat: 20,000 more lines of some 90 characters held as before would take several megabytes.
    QVERIFY2(afterSecond - afterFirst < 3 * 1024 * 1024,
             qPrintable(QStringLiteral("grew by %1 KB").arg((afterSecond - afterFirst) / 1024)));
}

void FloodTest::statusReportFloodKeepsTheNewestEvents()
{
    ScriptedServer srv;
    srv.configReport = QByteArray::fromHex("03000808");   // module 3, both machines RUN
    connectScripted(srv);
    QTRY_COMPARE_WITH_TIMEOUT(fx->registry->count(), 1, kWait);
    EventLog &events = *fx->events;
    EventLogModel model(events);
    int reported = 0;
    connect(&events, &EventLog::eventAdded, this, [&reported](int level, int, int, int, const QString &text) {
        reported += level == 1 && text.startsWith(QStringLiteral("Нет связи с ГЛАВНОЙ"));
    });

    // Each pair of reports takes the main machine off and back: a level-1 event each time.
    auto flood = [&](int first) {
        for (int n = first; n < first + kFlood; n += kBatch) {
            for (int k = 0; k < kBatch / 2; ++k) {
                srv.sendCmd(Cmd::StatusReport, 0, QByteArray::fromHex("03008008"));
                srv.sendCmd(Cmd::StatusReport, 0, QByteArray::fromHex("03000808"));
            }
            QTRY_COMPARE_WITH_TIMEOUT(reported, (n + kBatch) / 2, kWait);
        }
    };
    flood(0);
    const qint64 afterFirst = residentBytes();
    flood(kFlood);
    const qint64 afterSecond = residentBytes();
    qInfo("resident memory after %d status reports: %lld KB, after %d: %lld KB", kFlood, afterFirst / 1024, 2 * kFlood,
          afterSecond / 1024);

    QCOMPARE(events.count(), 500);
    QCOMPARE(model.rowCount(), 500);
    QCOMPARE(events.at(499).message, QStringLiteral("Связь с модулем установлена первый раз"));
    // The day file keeps every one of them.
    QFile day(events.dayFilePath(QDate::currentDate()));
    QVERIFY(day.open(QIODevice::ReadOnly));
    QVERIFY(day.readAll().count(CodePage::toCp1251(QStringLiteral("Нет связи с ГЛАВНОЙ"))) >= kFlood);
    QVERIFY2(afterSecond - afterFirst < 3 * 1024 * 1024,
             qPrintable(QStringLiteral("grew by %1 KB").arg((afterSecond - afterFirst) / 1024)));
}

QTEST_MAIN(FloodTest)
#include "FloodTest.moc"
