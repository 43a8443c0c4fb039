/*
 * Checks the event log page over an EventLog kept in a temporary directory that has a LOG
 * subdirectory: how the grid's cursor follows new events, how the date-time text is widened, the
 * column captions, the type pictures, and the clear action. Each test adds events through AddEvent
 * and reads the results back through the grid's model.
 */
#include "events/EventLog.h"
#include "events/ui/EventLogModel.h"
#include "events/ui/EventLogPage.h"
#include "platform/Clock.h"
#include "platform/ui/ImageList.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

class EventLogPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cursorFollowsOnlyFromTheLastRow();
    void dateTimeGapIsWidened();
    void captionsIconsAndClear();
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
    // With the cursor on the last row, each new event moves it to the new last row: after e2 it is
    // on row 2, after e3 on row 3.
    QCOMPARE(grid->currentIndex().row(), 2);
    log.AddEvent(1, 1, -1, -1, QStringLiteral("e3"));
    QCOMPARE(grid->currentIndex().row(), 3);
    // On an older row the selection stays where the operator put it.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    log.AddEvent(1, 1, -1, -1, QStringLiteral("e4"));
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(grid->model()->data(grid->currentIndex().siblingAtColumn(EventLogModel::Message)).toString(), QStringLiteral("e1"));
    // The Index and Level columns are in the model but hidden in the grid.
    QVERIFY(grid->isColumnHidden(EventLogModel::Index));
    QVERIFY(grid->isColumnHidden(EventLogModel::Level));
}

void EventLogPageTest::dateTimeGapIsWidened()
{
    // The single blank between date and time becomes six; text without a blank is returned
    // unchanged.
    QCOMPARE(EventLogModel::widenedDateTime(QStringLiteral("05.12.2026 9:04:07")), QStringLiteral("05.12.2026      9:04:07"));
    QCOMPARE(EventLogModel::widenedDateTime(QStringLiteral("nogap")), QStringLiteral("nogap"));
}

void EventLogPageTest::captionsIconsAndClear()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("LOG"));
    EventLog log{ProgramDir(dir.path())};
    EventLogPage page(log);
    QTableView *grid = page.findChild<QTableView *>(QStringLiteral("dbgEventLog"));
    QAbstractItemModel *model = grid->model();
    const QStringList captions{QStringLiteral("Тип"), QStringLiteral("Дата, время"), QStringLiteral("Сервер"),
                               QStringLiteral("Модуль"), QStringLiteral("Описание")};
    for (int c = 0; c < captions.size(); ++c)
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), captions[c]);

    // One picture per event type, entries 5 to 8 of the image list; other types show as errors.
    for (int type = 0; type < 5; ++type)
        log.AddEvent(1, type, 1, 2, QStringLiteral("тип %1").arg(type));
    // Hashing the pixel bits counts distinct pictures: types 0 to 3 use pictures 5 to 8, and type
    // 4 reuses picture 8, so four are seen.
    QSet<qint64> seen;
    for (int row = 0; row < 5; ++row) {
        const QImage img = model->index(row, EventLogModel::Type).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
        QCOMPARE(img.size(), QSize(16, 16));
        QCOMPARE(img, ImageList::picture(5 + qMin(row, 3)).toImage());
        seen.insert(qHashBits(img.constBits(), size_t(img.sizeInBytes())));
    }
    QCOMPARE(seen.size(), 4);

    // "Очистить" empties the grid; the day file keeps its lines.
    QAction *clear = page.findChild<QAction *>(QStringLiteral("N_Clear"));
    QVERIFY(clear);
    QCOMPARE(clear->text(), QStringLiteral("Очистить"));
    clear->trigger();
    // Clearing empties only the model; the day file for the clock's current date is reopened below
    // to show it kept all its lines.
    QCOMPARE(model->rowCount(), 0);
    QFile day(log.dayFilePath(Clock::now().date()));
    QVERIFY(day.open(QIODevice::ReadOnly));
    QCOMPARE(day.readAll().count("\r\n"), 6);   // the header and five events
}

QTEST_MAIN(EventLogPageTest)
#include "EventLogPageTest.moc"
