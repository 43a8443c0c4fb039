/*
 * Drives the diagnostics tab against a DiagFixture manager with the clock fixed at 07.03.2026
 * 10:00 for each test. Orders are added and moved on by calling orderTimerFired directly, results
 * come through the fixture's report and FinishDiag, and the page's models, proxy filter, combo
 * boxes and actions are then checked. The result code table from codes has a single row, which the
 * result window uses for its description, limits and value. The result window test writes a CSV
 * and a PDF into the program directory and reads both back, and the order dialog is checked on its
 * own.
 */
#include "DiagFixture.h"

#include "equipment/DiagCodec.h"
#include "equipment/DiagResultCodes.h"
#include "equipment/ui/DiagQueueModel.h"
#include "equipment/ui/DiagResultsFilter.h"
#include "equipment/ui/DiagResultsModel.h"
#include "equipment/ui/DiagnosticsPage.h"
#include "equipment/ui/TfrmDiagOrder.h"
#include "equipment/ui/TfrmDiagResult.h"
#include "support/PdfText.h"

#include <QAction>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>

// The diagnostics tab with its two grids and popup, the result window with its printing and CSV,
// and the order dialog.
class DiagnosticsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fixing the clock before each test makes Clock::now() predictable; Clock::advance then moves
    // it forward.
    void init() { Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(10, 0, 0))); }
    void cleanup() { Clock::reset(); }

    void queueGridAndPopup();
    void resultsMarkedFilteredAndSorted();
    void resultWindowPrintsAndSaves();
    void orderDialog();

private:
    static DiagResultCodes codes()
    {
        DiagResultCodes c;
        c.parse(CodePage::toCp1251(QStringLiteral("\"N1\";\"N2\";\"FOR_PEOPLE\";\"SHOWVALUE\"\r\n4;3;\"Утечка на землю провода А\";\"TRUE\"\r\n")));
        return c;
    }
    static QString cell(const QAbstractItemModel &m, int row, int column, int role = Qt::DisplayRole)
    {
        // Reads any role of a cell as a string; an invalid value gives an empty string.
        return m.index(row, column).data(role).toString();
    }
    // Three results: line 5 passes (module 1), line 6 fails with a finding (module 2, an hour
    // later), line 7 has no entry at all (module 1, the next day).
    static void makeResults(DiagFixture &f)
    {
        f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 5, Clock::now()));
        f.manager->orderTimerFired(0);
        f.report(DiagCodec::kFinished);
        // 3600 * 1000 ms is one hour, so the second order runs at 11:00.
        Clock::advance(3600 * 1000);
        f.manager->AddOrder(DiagFixture::order(0, 2, 2, 1, 6, Clock::now()));
        f.manager->orderTimerFired(0);
        // A finding and then the failure give this result two entries, which the messages column
        // later shows as "2".
        f.report(DiagCodec::kErrorDetected, 3, 0x35, 0x25);
        f.report(DiagCodec::kFailed, 3);
        // A further 24 hours: the third order runs at 08.03.2026 11:00, the only result on that
        // day.
        Clock::advance(24 * 3600 * 1000);
        f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 7, Clock::now()));
        f.manager->orderTimerFired(0);
        f.manager->FinishDiag();
    }
};

void DiagnosticsPageTest::queueGridAndPopup()
{
    DiagFixture f;
    const DiagResultCodes c = codes();
    DiagnosticsPage page(*f.manager, c, f.programDir.root() + QStringLiteral("DIAG"));
    page.resize(1100, 600);
    page.show();
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 5, Clock::now()));
    f.manager->AddOrder(DiagFixture::order(0, 1, 1, 1, 6, Clock::now()));
    // The third order is set 600 seconds ahead and is never fired here, so it stays in the order
    // list.
    f.manager->AddOrder(DiagFixture::order(0, 2, 4, 0x0E, 0, Clock::now().addSecs(600)));
    f.manager->orderTimerFired(0);
    // Two timer calls: the first order runs and the second waits in the queue.
    f.manager->orderTimerFired(0);
    DiagQueueModel &m = *page.queueModel();
    // Polled, since the model may only catch up once events have been processed.
    QTRY_COMPARE(m.rowCount(), 3);
    // The queue first (the head running), then the order, each numbered in its own list.
    QCOMPARE(cell(m, 0, DiagQueueModel::ColNr), QStringLiteral("0"));
    QCOMPARE(cell(m, 0, DiagQueueModel::ColState), QStringLiteral("Выполняется"));
    QCOMPARE(cell(m, 1, DiagQueueModel::ColState), QStringLiteral("В очереди"));
    QCOMPARE(cell(m, 1, DiagQueueModel::ColType), QStringLiteral("Абонентский комплект"));
    QCOMPARE(cell(m, 2, DiagQueueModel::ColNr), QStringLiteral("0"));
    QCOMPARE(cell(m, 2, DiagQueueModel::ColState), QStringLiteral("Ожидает"));
    QCOMPARE(cell(m, 2, DiagQueueModel::ColType), QStringLiteral("ТЭЗ KUV"));
    QCOMPARE(cell(m, 2, DiagQueueModel::ColPacket), QStringLiteral("0E"));
    QCOMPARE(cell(m, 2, DiagQueueModel::ColLine), QStringLiteral("00"));
    QCOMPARE(cell(m, 0, DiagQueueModel::ColExecTime), QStringLiteral("07.03.2026 10:00:00"));
    QCOMPARE(m.headerData(DiagQueueModel::ColLine, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("№LBR/ЛНА"));

    // "Остановить" on the order and the queued item; the running head stays.
    QTableView *grid = page.queueGrid();
    grid->selectAll();
    // Refreshes which actions are enabled for the new selection.
    page.updateWidgets();
    QVERIFY(page.stopAction()->isEnabled());
    page.stopAction()->trigger();
    QTRY_COMPARE(cell(m, 2, DiagQueueModel::ColState), QStringLiteral("Остановлена"));
    QCOMPARE(cell(m, 1, DiagQueueModel::ColState), QStringLiteral("Остановлена"));
    QCOMPARE(cell(m, 0, DiagQueueModel::ColState), QStringLiteral("Выполняется"));
    // "Выполнить" on the order: it joins the queue 100 ms later.
    grid->clearSelection();
    grid->selectRow(2);
    page.executeAction()->trigger();
    // The stopped order is set to fire again after 100 ms and is marked as queued.
    QCOMPARE(f.manager->orderTimerInterval(0), 100);
    QCOMPARE(f.manager->order(0).state, quint8(TDiagItem::Queued));
    // "Удалить" on everything: the order and the queued item go; the running head stays.
    grid->selectAll();
    page.deleteAction()->trigger();
    QCOMPARE(f.manager->orderCount(), 0);
    // Only the running head remains in the diagnostics list.
    QCOMPARE(f.manager->diagCount(), 1);
    QTRY_COMPARE(m.rowCount(), 1);
    // With just the running head left there is nothing the delete action may act on.
    QVERIFY(!page.deleteAction()->isEnabled());
}

void DiagnosticsPageTest::resultsMarkedFilteredAndSorted()
{
    DiagFixture f;
    const DiagResultCodes c = codes();
    DiagnosticsPage page(*f.manager, c, f.programDir.root() + QStringLiteral("DIAG"));
    page.show();
    makeResults(f);
    DiagResultsModel &m = *page.resultsModel();
    QTRY_COMPARE(m.rowCount(), 3);
    QCOMPARE(cell(m, 0, DiagResultsModel::ColNr), QStringLiteral("1"));
    QCOMPARE(cell(m, 0, DiagResultsModel::ColState), QStringLiteral("OK"));
    // OK is drawn in green (0x008040); a plain OK row has no background.
    QCOMPARE(m.index(0, DiagResultsModel::ColState).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0x00, 0x80, 0x40));
    QVERIFY(!m.index(0, DiagResultsModel::ColModule).data(Qt::BackgroundRole).isValid());
    QCOMPARE(cell(m, 1, DiagResultsModel::ColState), QStringLiteral("Ошибка"));
    // A failure is drawn in red.
    QCOMPARE(m.index(1, DiagResultsModel::ColState).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0xFF, 0x00, 0x00));
    // A failed result is marked along its whole row.
    QVERIFY(m.index(1, DiagResultsModel::ColModule).data(Qt::BackgroundRole).isValid());
    QCOMPARE(cell(m, 1, DiagResultsModel::ColMessages), QStringLiteral("2"));
    // The SNA column is centred.
    QCOMPARE(m.index(1, DiagResultsModel::ColSna).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(cell(m, 2, DiagResultsModel::ColState), QStringLiteral("не получено подтверждение передачи"));
    QVERIFY(m.index(2, DiagResultsModel::ColState).data(Qt::BackgroundRole).isValid());

    DiagResultsFilter &shown = *page.resultsFilter();
    QCOMPARE(shown.rowCount(), 3);
    // By module: the combo box lists the modules of the results.
    QTRY_COMPARE(page.moduleFilter()->count(), 3);
    page.moduleFilter()->setCurrentIndex(page.moduleFilter()->findText(QStringLiteral("1 - модуль")));
    QCOMPARE(shown.rowCount(), 2);
    page.moduleFilter()->setCurrentIndex(0);
    // By outcome: "Ошибка" keeps every result that is not OK.
    page.outcomeFilter()->setCurrentIndex(2);
    QCOMPARE(shown.rowCount(), 2);
    page.outcomeFilter()->setCurrentIndex(1);
    QCOMPARE(shown.rowCount(), 1);
    QCOMPARE(shown.index(0, DiagResultsModel::ColLine).data().toString(), QStringLiteral("05"));
    page.outcomeFilter()->setCurrentIndex(0);
    // By day.
    page.dayFilterOn()->setChecked(true);
    page.dayFilter()->setDate(QDate(2026, 3, 8));
    QCOMPARE(shown.rowCount(), 1);
    QCOMPARE(shown.index(0, DiagResultsModel::ColLine).data().toString(), QStringLiteral("07"));
    page.dayFilterOn()->setChecked(false);
    QCOMPARE(shown.rowCount(), 3);
    // Sorted by time, latest first.
    page.resultsGrid()->sortByColumn(DiagResultsModel::ColExecTime, Qt::DescendingOrder);
    QCOMPARE(shown.index(0, DiagResultsModel::ColLine).data().toString(), QStringLiteral("07"));
    QCOMPARE(shown.index(2, DiagResultsModel::ColLine).data().toString(), QStringLiteral("05"));
}

void DiagnosticsPageTest::resultWindowPrintsAndSaves()
{
    DiagFixture f;
    const DiagResultCodes c = codes();
    DiagnosticsPage page(*f.manager, c, f.programDir.root() + QStringLiteral("DIAG"));
    makeResults(f);
    TfrmDiagResult *w = page.openResult(1);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Результаты диагностики"));
    const QList<QStringList> cells = w->cells();
    // Seven header rows, then one row per entry.
    QCOMPARE(cells.size(), 7 + 2);
    QCOMPARE(cells[0], (QStringList{"", "Сервер", "АТС-1", "", ""}));
    QCOMPARE(cells[1][2], QStringLiteral("2 - модуль"));
    QCOMPARE(cells[2][2], QStringLiteral("Абонентская линия"));
    QCOMPARE(cells[3][2], QStringLiteral("01"));
    QCOMPARE(cells[4][2], QStringLiteral("06"));
    QCOMPARE(cells[5][2], QStringLiteral("21006"));
    QCOMPARE(cells[6], (QStringList{"№/2", "Время", "Описание", "Допустимые пределы", "Значение"}));
    // The finding explained by the result-code table, with its limits and value; the end without.
    QCOMPARE(cells[7], (QStringList{"1", "07.03.2026 11:00:00", "Утечка на землю провода А", "0-99 kOm", "25kOm"}));
    // The entry of the failure has no limits or value.
    QCOMPARE(cells[8], (QStringList{"2", "07.03.2026 11:00:00", "не доступно дополнителное диагностическое оборудование", "", ""}));
    QVERIFY(w->grid()->item(0, 1)->font().bold());
    // The description column is at least 8 pixels per character of the longest description.
    QVERIFY(w->grid()->columnWidth(2) >= 8 * int(cells[8][2].size()));

    const QString csv = f.programDir.root() + QStringLiteral("result.csv");
    QVERIFY(w->saveCsv(csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The CSV starts with the UTF-8 byte order mark.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes);
    // Cells are separated by semicolons and rows end with CRLF; an empty first cell still takes
    // its separator.
    QVERIFY(text.contains(QStringLiteral(";Сервер;АТС-1;;\r\n")));
    QVERIFY(text.contains(QStringLiteral("1;07.03.2026 11:00:00;Утечка на землю провода А;0-99 kOm;25kOm\r\n")));

    const QString pdf = f.programDir.root() + QStringLiteral("result.pdf");
    QVERIFY(w->printToPdf(pdf));
    QFile printed(pdf);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    // (The reader gives the words of a line separated by tabs.)
    const QString pages = PdfText::extract(printed.readAll()).replace(u'\t', u' ');
    for (const char *expected : {"Результаты диагностики", "Утечка на землю провода А", "25kOm", "21006", "Стр. 1"})
        QVERIFY2(pages.contains(QString::fromUtf8(expected)), expected);
    w->close();
}

void DiagnosticsPageTest::orderDialog()
{
    // false: run now, date disabled, execution time equal to the fixed clock, kind button 1
    // hidden.
    TfrmDiagOrder now(false);
    QVERIFY(now.nowButton()->isChecked());
    QVERIFY(!now.dateEdit()->isEnabled());
    QCOMPARE(now.execTime(), Clock::now());
    QVERIFY(!now.kindButton(1)->isVisibleTo(&now));

    TfrmDiagOrder later(true);
    // true shows the kind buttons, and the checked one sets diagType.
    QVERIFY(later.kindButton(2)->isVisibleTo(&later));
    later.kindButton(3)->setChecked(true);
    QCOMPARE(later.diagType(), 3);
    later.atTimeButton()->setChecked(true);
    QVERIFY(later.dateEdit()->isEnabled());
    later.dateEdit()->setDate(QDate(2026, 3, 8));
    later.timeEdit()->setTime(QTime(0, 15));
    // The date and time edits combine into the execution time once "at time" is chosen.
    QCOMPARE(later.execTime(), QDateTime(QDate(2026, 3, 8), QTime(0, 15)));
}

QTEST_MAIN(DiagnosticsPageTest)
#include "DiagnosticsPageTest.moc"
