#include "events/EventLog.h"
#include "events/ui/EventLogModel.h"
#include "events/ui/EventLogPage.h"
#include "platform/Clock.h"

#include <QDir>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

class EventLogPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cursorFollowsOnlyFromTheLastRow();
    void dateTimeGapIsWidened();
};

void EventLogPageTest::cursorFollowsOnlyFromTheLastRow()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("LOG"));
    EventLog log{ProgramDir(dir.path())};
    EventLogPage page(log);
    page.resize(900, 300);
    page.show();
    for (int i = 0; i < 3; ++i)
        log.AddEvent(1, 1, -1, -1, QStringLiteral("e%1").arg(i));
    QTableView *grid = page.findChild<QTableView *>(QStringLiteral("dbgEventLog"));
    QVERIFY(grid);
    QCOMPARE(grid->currentIndex().row(), 2);
    log.AddEvent(1, 1, -1, -1, QStringLiteral("e3"));
    QCOMPARE(grid->currentIndex().row(), 3);
    // On an older row the selection stays where the operator put it.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    log.AddEvent(1, 1, -1, -1, QStringLiteral("e4"));
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(grid->model()->data(grid->currentIndex().siblingAtColumn(EventLogModel::Message)).toString(), QStringLiteral("e1"));
    QVERIFY(grid->isColumnHidden(EventLogModel::Index));
    QVERIFY(grid->isColumnHidden(EventLogModel::Level));
}

void EventLogPageTest::dateTimeGapIsWidened()
{
    QCOMPARE(EventLogModel::widenedDateTime(QStringLiteral("05.12.2026 9:04:07")), QStringLiteral("05.12.2026      9:04:07"));
    QCOMPARE(EventLogModel::widenedDateTime(QStringLiteral("nogap")), QStringLiteral("nogap"));
}

QTEST_MAIN(EventLogPageTest)
#include "EventLogPageTest.moc"
