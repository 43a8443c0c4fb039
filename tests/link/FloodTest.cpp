// Floods of a hostile or broken exchange, over real UDP on loopback: tens of thousands of alarm
// lines and of module status reports. The error list with its window and the event table with its
// model never hold more than their caps, and what they hold is the newest entries, in order; the
// rest is in the files.

#include "LinkFixture.h"
#include "ScriptedServer.h"

#include "events/ui/EventLogModel.h"
#include "link/ui/TfrmErrors.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTest>

using namespace lnk;

namespace {

constexpr int kWait = 60000;
constexpr int kFlood = 20000;
constexpr int kBatch = 200;   // datagrams sent before waiting for them: the loopback buffer holds them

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

    // After every batch the list and its window are at most at the cap.
    for (int n = 0; n < kFlood; n += kBatch) {
        for (int k = n; k < n + kBatch; ++k)
            srv.sendCmd(Cmd::FromModule, 0, "ALARM " + QByteArray::number(k) + QByteArray(60, '!'), 0x01, 0x03);
        QTRY_COMPARE_WITH_TIMEOUT(received, n + kBatch, kWait);
        QVERIFY2(errors.lines().size() <= 300, qPrintable(QStringLiteral("%1 lines").arg(errors.lines().size())));
        QVERIFY(window.memErrors()->document()->blockCount() <= 300);
    }

    // The newest lines only, in order, in the list and in its window.
    QCOMPARE(errors.lines().size(), 300);
    for (int i = 0; i < 300; ++i)
        QVERIFY2(errors.lines()[i].contains(QStringLiteral("ALARM %1!").arg(kFlood - 300 + i)), qPrintable(errors.lines()[i]));
    QVERIFY(window.memErrors()->toPlainText().endsWith(errors.lines().last()));
    QVERIFY(window.memErrors()->toPlainText().contains(QStringLiteral("ALARM %1!").arg(kFlood - 300)));
    QVERIFY(!window.memErrors()->toPlainText().contains(QStringLiteral("ALARM %1!").arg(kFlood - 301)));
    // Nothing is lost: the older lines went to the file in order, the rest comes with the close.
    QFile file(fx->programDir.root() + QLatin1String("DATA/errors.log"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> written = file.readAll().split('\n');
    const QStringList rest = errors.takeAll();
    QCOMPARE(written.size() - 1 + rest.size(), kFlood);
    for (int k = 0; k < kFlood; ++k) {
        const QString line = k < written.size() - 1 ? CodePage::fromCp1251(written[k]) : rest[k - written.size() + 1];
        QVERIFY2(line.contains(QStringLiteral("ALARM %1!").arg(k)), qPrintable(line));
    }
}

void FloodTest::statusReportFloodKeepsTheNewestEvents()
{
    ScriptedServer srv;
    srv.configReport = QByteArray::fromHex("03000808");   // module 3, both machines RUN
    connectScripted(srv);
    QTRY_COMPARE_WITH_TIMEOUT(fx->registry->count(), 1, kWait);
    EventLog &events = *fx->events;
    EventLogModel model(events);
    // The rows a view of the table holds, as the model tells it.
    int viewRows = model.rowCount();
    connect(&model, &QAbstractItemModel::rowsInserted, this, [&viewRows](const QModelIndex &, int first, int last) { viewRows += last - first + 1; });
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [&viewRows](const QModelIndex &, int first, int last) { viewRows -= last - first + 1; });
    connect(&model, &QAbstractItemModel::modelReset, this, [&] { viewRows = model.rowCount(); });
    int reported = 0;
    connect(&events, &EventLog::eventAdded, this, [&reported](int level, int, int, int, const QString &text) {
        reported += level == 1 && text.startsWith(QStringLiteral("Нет связи с ГЛАВНОЙ"));
    });
    int appended = 0;
    int newestIndex = 0;
    QString newestMessage;
    connect(&events, &EventLog::rowAppended, this, [&](int row) {
        ++appended;
        newestIndex = events.at(row).index;
        newestMessage = events.at(row).message;
    });

    // Each pair of reports takes the main machine off and back: a level-1 event each time. After
    // every batch the table and its view are at most at the cap.
    for (int n = 0; n < kFlood; n += kBatch) {
        for (int k = 0; k < kBatch / 2; ++k) {
            srv.sendCmd(Cmd::StatusReport, 0, QByteArray::fromHex("03008008"));
            srv.sendCmd(Cmd::StatusReport, 0, QByteArray::fromHex("03000808"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(reported, (n + kBatch) / 2, kWait);
        QVERIFY2(events.count() <= 500, qPrintable(QStringLiteral("%1 rows").arg(events.count())));
        QCOMPARE(viewRows, events.count());
    }
    QVERIFY(appended >= kFlood / 2);

    // At the cap, and the rows are the newest ones, in order, with none missing between them.
    QCOMPARE(events.count(), 500);
    QCOMPARE(model.rowCount(), 500);
    QCOMPARE(viewRows, 500);
    QCOMPARE(events.at(499).index, newestIndex);
    QCOMPARE(events.at(499).message, newestMessage);
    for (int row = 0; row < 500; ++row)
        QCOMPARE(events.at(row).index, newestIndex - 499 + row);
    QCOMPARE(model.data(model.index(499, EventLogModel::Message), Qt::DisplayRole).toString(), newestMessage);
    // The day file keeps every one of them.
    QFile day(events.dayFilePath(QDate::currentDate()));
    QVERIFY(day.open(QIODevice::ReadOnly));
    QVERIFY(day.readAll().count(CodePage::toCp1251(QStringLiteral("Нет связи с ГЛАВНОЙ"))) >= kFlood / 2);
}

QTEST_MAIN(FloodTest)
#include "FloodTest.moc"
