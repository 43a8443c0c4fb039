// The tab "Трассировка" over kit tracing: the boxes drive the range, a row dragged onto the watched
// grid is watched (the ninth is refused with the text), "log" opens the trace log window on its
// line, "Очистить" ends the watches, samples repaint the grids once a frame rather than once each,
// and a hidden tab polls only the watched kits.

#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "app/StationFixture.h"
#include "equipment/KitTracing.h"
#include "equipment/TalkCodeTable.h"
#include "equipment/ui/TracingPage.h"
#include "events/ui/TTraceLogForm.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

class TracingPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void boxesMakeTheRange();
    void dragWatchesAKit();
    void samplesRepaintOnceAFrame();
    void hiddenTabPollsWatchedKitsOnly();
    void refilledSelectorKeepsTheTracedModule();

private:
    QString cell(QTableWidget *grid, int row, int column) const
    {
        const QTableWidgetItem *item = grid->item(row, column);
        return item ? item->text() : QString();
    }

    std::unique_ptr<StationFixture> f_;
    Settings settings_;
    TalkCodeTable codes_;
    std::unique_ptr<KitTracing> tracing_;
    std::unique_ptr<TracingPage> page_;
    QStringList messages_;
    int module_ = -1;
};

void TracingPageTest::init()
{
    // The fixture is built from the ini text given here, and the registry it owns is the one that
    // tracing_, the page and the request sender below all use.
    f_ = std::make_unique<StationFixture>(QString(), QStringLiteral("[0:1]\r\nTimeout=0\r\nName=Центр\r\n"));
    settings_.stativ = 1;
    tracing_ = std::make_unique<KitTracing>(f_->modules(), settings_, codes_, nullptr);
    // No request leaves the test: the sender only marks the addressed module as awaiting a reply.
    tracing_->setRequestSender([this](int index, const QByteArray &) { f_->modules().module(index).awaitingReply = true; });
    module_ = f_->modules().AddModule(0, 1, 2);
    f_->modules().module(module_).dataState = 1;
    page_ = std::make_unique<TracingPage>(*tracing_, f_->modules());
    messages_.clear();
    // Texts the page would show to the operator are collected here, so the watch limit can be
    // checked by its exact words.
    page_->showMessage = [this](const QString &text) { messages_ << text; };
    page_->moduleBox()->addItems(f_->modules().moduleSelectorNames());
    // The box is filled first and the page is told afterwards, so boxesMakeTheRange can expect the
    // tracing's chosen module to already be module_.
    page_->selectorsRefilled();
    page_->resize(900, 500);
    // The page starts visible, which is why hiddenTabPollsWatchedKitsOnly expects the range to be
    // polled before it hides the page.
    page_->show();
}

void TracingPageTest::cleanup()
{
    // The objects are torn down in reverse order of use: the page refers to tracing_, and both
    // refer to the fixture's modules.
    page_.reset();
    tracing_.reset();
    f_.reset();
}

void TracingPageTest::boxesMakeTheRange()
{
    QCOMPARE(tracing_->chosenModule(), module_);
    QCOMPARE(page_->kindBox()->currentText(), QStringLiteral("Абонентские"));
    // With the subscriber kind and no start chosen, there is nothing to list, so the kit grid
    // stays hidden.
    QVERIFY(page_->kitGrid()->isHidden());
    page_->kindBox()->setCurrentIndex(KitTracing::KindOutgoing);
    // The first of the 1025 entries is "None". The rest are hexadecimal kit numbers, of which 3FF
    // is the highest shown below.
    QCOMPARE(page_->startBox()->count(), 1025);
    QCOMPARE(page_->startBox()->currentText(), QStringLiteral("None"));
    page_->startBox()->setCurrentIndex(page_->startBox()->findText(QStringLiteral("3F0")));
    QVERIFY(page_->kitGrid()->isVisible());
    QCOMPARE(page_->kitGrid()->rowCount(), 1);
    page_->countBox()->setValue(16);
    QCOMPARE(page_->kitGrid()->rowCount(), 16);
    page_->startBox()->setCurrentIndex(page_->startBox()->findText(QStringLiteral("3FD")));
    // A new start resets the count to 1 instead of keeping 16.
    QCOMPARE(page_->countBox()->value(), 1);
    page_->countBox()->setValue(10);
    // Only three kits are left after 3FDh.
    QCOMPARE(page_->countBox()->value(), 3);
    QCOMPARE(page_->kitGrid()->rowCount(), 3);
    // 3FDh + 2 = 3FFh is the last row. Column 1 holds "Ик" for the outgoing kind.
    QCOMPARE(cell(page_->kitGrid(), 2, 0), QStringLiteral("3FF"));
    QCOMPARE(cell(page_->kitGrid(), 2, 1), QStringLiteral("Ик"));
    QCOMPARE(page_->kitGrid()->horizontalHeaderItem(3)->text(), QStringLiteral("Сост. соединения"));
    QVERIFY(page_->kitGrid()->columnWidth(5) >= 110);
    QCOMPARE(page_->kitGrid()->columnWidth(0), 40);
}

void TracingPageTest::dragWatchesAKit()
{
    // Incoming kits from 10h with a count of 9 fill rows 0 to 8, which are kits 10h to 18h.
    page_->kindBox()->setCurrentIndex(KitTracing::KindIncoming);
    page_->startBox()->setCurrentIndex(page_->startBox()->findText(QStringLiteral("10")));
    page_->countBox()->setValue(9);
    // Before anything is dropped, the watched grid holds one empty row.
    QCOMPARE(page_->watchedGrid()->rowCount(), 1);
    // A drag that began outside the data rows drops nothing.
    page_->beginDrag(-1);
    page_->dropOnWatched();
    QVERIFY(cell(page_->watchedGrid(), 0, 0).isEmpty());
    // Each pass watches row n and then drops row 0 again. The repeat adds nothing, so the grid
    // holds n + 1 rows.
    for (int row = 0; row < 8; ++row) {
        page_->beginDrag(row);
        page_->dropOnWatched();
        if (row < 7) {
            page_->beginDrag(0);
            page_->dropOnWatched();   // already watched
        }
        QCOMPARE(page_->watchedGrid()->rowCount(), row + 1);
    }
    QVERIFY(messages_.isEmpty());
    // Row 8 would be the ninth distinct kit. It is refused with the message, and the grid keeps 8
    // rows.
    page_->beginDrag(8);
    page_->dropOnWatched();
    QCOMPARE(messages_, QStringList{QStringLiteral("Наблюдение трассировки не более чем для 8-ми обьектов")});
    QCOMPARE(page_->watchedGrid()->rowCount(), 8);
    // Row 7 is kit 10h + 7 = 17h, shown with "Вк" for the incoming kind.
    QCOMPARE(cell(page_->watchedGrid(), 7, 0), QStringLiteral("17"));
    QCOMPARE(cell(page_->watchedGrid(), 7, 1), QStringLiteral("Вк"));

    // "log" of row 3 opens the trace log window on line 3.
    auto *log = page_->watchedGrid()->findChild<QPushButton *>(QStringLiteral("btnTraceLog3"));
    QVERIFY(log);
    QCOMPARE(log->text(), QStringLiteral("log"));
    int opened = -1;
    // The window itself is not shown: the hook only records which line the form opened on.
    page_->openTraceLog = [&opened](TTraceLogForm *form) { opened = form->shownLine(); };
    QTest::mouseClick(log, Qt::LeftButton);
    QCOMPARE(opened, 3);

    // "Очистить" ends every watch; eight can be watched again.
    QAction *clear = page_->watchedMenu()->findChild<QAction *>(QStringLiteral("N_PaintClear"));
    QVERIFY(clear);
    QCOMPARE(clear->text(), QStringLiteral("Очистить"));
    clear->trigger();
    // After clearing, the grid holds one empty row, no widget in column ColumnCount, and no trace
    // lines. The kit grid is back to a single row.
    QCOMPARE(page_->watchedGrid()->rowCount(), 1);
    QVERIFY(cell(page_->watchedGrid(), 0, 0).isEmpty());
    QVERIFY(!page_->watchedGrid()->cellWidget(0, KitTracing::ColumnCount));
    QVERIFY(tracing_->traceLines().isEmpty());
    QCOMPARE(page_->kitGrid()->rowCount(), 1);   // the range is set up again, as for a new start
}

void TracingPageTest::samplesRepaintOnceAFrame()
{
    // Outgoing kits from 20h with a count of 16 fill rows 0 to 15 (20h to 2Fh). Row 2 (kit 22h) is
    // watched.
    page_->kindBox()->setCurrentIndex(KitTracing::KindOutgoing);
    page_->startBox()->setCurrentIndex(page_->startBox()->findText(QStringLiteral("20")));
    page_->countBox()->setValue(16);
    page_->beginDrag(2);
    page_->dropOnWatched();
    // A burst of samples changes the grids only when the frame is painted.
    for (int i = 0; i < 200; ++i)
        tracing_->ShowPaint(0x20 + i % 16, 0x100 + i, 1, 0, 0, 0, 6);
    // No frame has been painted yet, so the cell is still empty. QTRY_COMPARE runs the event loop
    // until it is painted.
    QVERIFY(cell(page_->kitGrid(), 0, 2).isEmpty());
    QTRY_COMPARE(cell(page_->kitGrid(), 0, 2), QStringLiteral("01C0"));
    // Row 7 last gets i = 199, giving 1C7h. Row 15 gets i = 191, giving 1BFh. The watched kit 22h
    // gets i = 194, giving 1C2h.
    QCOMPARE(cell(page_->kitGrid(), 7, 2), QStringLiteral("01C7"));
    QCOMPARE(cell(page_->kitGrid(), 15, 2), QStringLiteral("01BF"));
    QCOMPARE(cell(page_->kitGrid(), 0, 3), QStringLiteral("???"));
    QCOMPARE(cell(page_->watchedGrid(), 0, 2), QStringLiteral("01C2"));
}

void TracingPageTest::hiddenTabPollsWatchedKitsOnly()
{
    QVERIFY(tracing_->rangePolled());
    page_->hide();
    // While hidden, the range is not polled; showing the page again turns range polling back on.
    QVERIFY(!tracing_->rangePolled());
    page_->show();
    QVERIFY(tracing_->rangePolled());
}

void TracingPageTest::refilledSelectorKeepsTheTracedModule()
{
    const int second = f_->modules().AddModule(0, 2, 2);
    f_->modules().module(second).dataState = 1;
    // The refill blocks the box's signals, clears it, refills it and moves to index 0, so the page
    // learns of the change only through selectorsRefilled.
    auto refill = [this] {
        const QSignalBlocker block(page_->moduleBox());
        page_->moduleBox()->clear();
        page_->moduleBox()->addItems(f_->modules().moduleSelectorNames());
        page_->moduleBox()->setCurrentIndex(0);   // as the selectors do
        page_->selectorsRefilled();
    };
    refill();
    page_->moduleBox()->setCurrentIndex(1);
    QCOMPARE(tracing_->chosenModule(), second);
    QCOMPARE(tracing_->watch(5, QStringLiteral("Jq")), KitTracing::WatchResult::Added);
    // Another module's read refills the selectors: the watch goes on.
    refill();
    // After the refill, the page puts the box back on the traced module's entry, and the watch
    // survives.
    QCOMPARE(page_->moduleBox()->currentIndex(), 1);
    QCOMPARE(tracing_->chosenModule(), second);
    QCOMPARE(tracing_->watchedRows().size(), 1);
}

QTEST_MAIN(TracingPageTest)
#include "TracingPageTest.moc"
