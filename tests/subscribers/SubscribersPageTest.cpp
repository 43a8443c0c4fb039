/*
 * Exercises the main window's subscriber page offscreen against a fixture station holding two
 * modules and six lines. Before every test, init builds a fresh fixture and TMainForm, and fill
 * seeds the same modules and lines, so each test starts from the module sort with nothing edited.
 * cleanup tears both down and resets the clock. Modal dialogs are answered by ModalDriver steps
 * queued before the command that opens them. The tests then check the subscriber records, module
 * data states, the cross journal, the operator log and the queued requests, always finding rows
 * through rowOf because sorting and filtering move them.
 */
#include "SubscriberFixture.h"

#include "access/AccessRights.h"
#include "access/ModalDriver.h"
#include "app/ui/TMainForm.h"
#include "platform/Clock.h"
#include "platform/LanguageFile.h"
#include "platform/StringRegistry.h"
#include "protocol/Mtx32Reader.h"
#include "subscribers/CrossJournal.h"
#include "subscribers/ui/SortHeaderView.h"
#include "subscribers/ui/SubscriberTableModel.h"
#include "subscribers/ui/SubscribersPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

// The subscriber tab on the main window, driven offscreen: sorting by the header, the filter and
// the status panels, the service grid, the number-change dialog with the re-crossing question,
// and the re-read commands.
class SubscribersPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void headerSortsAndMarks();
    void filterAndStatusPanels();
    void readsRefreshTheTable();
    void fontsAndHiddenIndex();
    void serviceAndNameGrids();
    void usedNumberAskedNoChangesNothing();
    void usedNumberAskedYesReCrosses();
    void cancelChangesNothing();
    void dialogFollowsRightsAndClass();
    void nextEditsTheFollowingRow();
    void refreshCommands();
    void englishTexts();
    void screenshot();

private:
    void fill();
    SubscribersPage *page() { return form_->subscribersPage(); }
    // Maps a subscriber position to its current table row. Rows change with every sort or filter,
    // so tests never hard-code a row for a known line.
    int rowOf(int pos) { return page()->table().rowOf(pos); }

    // The fixture holds the station, the module registry and the files. It is recreated in init
    // and released after the form in cleanup.
    std::unique_ptr<SubscriberFixture> f_;
    std::unique_ptr<TMainForm> form_;
    // Module indices returned by addModule in fill: center carries prefixes 231 and 232, and north
    // carries 45.
    int center_ = -1, north_ = -1;
    int self_ = -1, other_ = -1;
};

namespace {

// A step on the number-change dialog: checks and changes its controls by name, then presses a button.
ModalDriver::Step onNumChange(std::function<void(QWidget *)> body, const char *button)
{
    // Builds a step for ModalDriver. It first checks that the modal window handed to it is the
    // number-change dialog, so a dialog opened out of order fails here instead of being driven
    // blindly.
    return [body, button](QWidget *w) {
        QCOMPARE(w->objectName(), QStringLiteral("spfNumChange"));
        body(w);
        // The body runs before the button is clicked, because the click ends or advances the
        // dialog. A missing button fails the step before anything is pressed.
        auto *b = w->findChild<QAbstractButton *>(QLatin1String(button));
        QVERIFY(b);
        b->click();
    };
}

QComboBox *combo(QWidget *w, const char *name)
{
    // QVERIFY cannot be used in a function that must return a pointer, so a missing combo box
    // aborts the run with qFatal instead of handing back null.
    auto *c = w->findChild<QComboBox *>(QLatin1String(name));
    if (!c)
        qFatal("no combo box %s", name);
    return c;
}

void chooseNumber(QWidget *dialog, const QString &text)
{
    QComboBox *number = combo(dialog, "cmbNumber");
    // Picks the item by its exact displayed text, such as "07*" or "44". If that text is absent
    // from the list, it goes into the failure message.
    const int i = number->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    number->setCurrentIndex(i);
}

} // namespace

void SubscribersPageTest::init()
{
    // The fixture gets an AON settings text with two categories; the dialog later shows the second
    // one as "1 - Гостиница".
    f_ = std::make_unique<SubscriberFixture>(QStringLiteral("[AON]\r\ncat0=Обычный\r\ncat1=Гостиница\r\n"));
    // All rights go to ADMIN, so the page and dialog controls are enabled unless a test narrows
    // the rights.
    f_->station->rights().setUser(QStringLiteral("ADMIN"), AccessRights::kAllRights);
    form_ = std::make_unique<TMainForm>(*f_->station);
    QVERIFY(page());
    // fill runs after the form exists because it ends with refreshSubscrTbl on the form's page.
    fill();
    form_->resize(1100, 700);
    form_->show();
    // The subscriber page lives on TabSheet1. Selecting it and waiting for exposure makes header
    // clicks, cell clicks and column widths act on a laid-out, visible view.
    form_->pageControl()->setCurrentWidget(form_->tabSheet(QStringLiteral("TabSheet1")));
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void SubscribersPageTest::cleanup()
{
    // The form is destroyed before the fixture whose station it was built on. The clock is reset
    // so a fixed time set by one test does not leak into the next.
    form_.reset();
    f_.reset();
    Clock::reset();
}

void SubscribersPageTest::fill()
{
    // Center gets prefix indices 0 and 1 ("231", "232"); north gets index 0 ("45").
    center_ = f_->addModule(1, 1, {QStringLiteral("231"), QStringLiteral("232")});
    north_ = f_->addModule(1, 2, {QStringLiteral("45")});
    // A line's number is its prefix text followed by two digits of the value. Prefix 0 with 5
    // gives "23105", prefix 1 with 3 gives "23203", and north's 99 and 10 give "4599" and "4510".
    self_ = f_->addLine(center_, 0x10, 0, 5);
    other_ = f_->addLine(center_, 0x11, 0, 7);
    f_->addLine(center_, 0x12, 1, 3);
    // An unequipped line with prefix 255 has no number and shows as "-------".
    SubscriberFixture::Line none;
    none.prefix = 255;
    none.equipped = false;
    f_->addLine(center_, 0x13, none);
    f_->addLine(north_, 0x01, 0, 99);
    f_->addLine(north_, 0x02, 0, 10);
    // The module filter and the table are refreshed only after all lines exist, so both see the
    // complete registry.
    f_->modules().updateModuleCbx();
    page()->refreshSubscrTbl();
}

void SubscribersPageTest::headerSortsAndMarks()
{
    SortHeaderView *h = page()->header();
    // Clicks 5 pixels into a header section, so the hit lands inside the section whatever its
    // width.
    auto click = [h](int column) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 5, 5));
    };
    // Collects column 0 in row order; this is how the sort order is observed.
    auto numbers = [this] {
        QStringList out;
        for (int r = 0; r < page()->model()->rowCount(); ++r)
            out << page()->model()->index(r, 0).data().toString();
        return out;
    };
    // At start: by module, marked on both the module and the line column.
    QCOMPARE(page()->table().sortKey(), 1);
    QCOMPARE(h->arrowSections(), (QList<int>{1, 2}));
    // The module sort keeps each module's lines in the order they were added, the unequipped line
    // included, with center before north.
    QCOMPARE(numbers(), (QStringList{"23105", "23107", "23203", "-------", "4599", "4510"}));

    click(0);
    QCOMPARE(page()->table().sortKey(), 0);
    QCOMPARE(h->arrowSections(), QList<int>{0});
    // The number sort puts 4510 before 4599 and moves the unequipped line to the end, with the
    // arrow only on the number column.
    QCOMPARE(numbers(), (QStringList{"23105", "23107", "23203", "4510", "4599", "-------"}));
    click(2);
    QCOMPARE(page()->table().sortKey(), 2);
    // Sorting by column 2 marks it first and the module column second, the reverse of the starting
    // marks.
    QCOMPARE(h->arrowSections(), (QList<int>{2, 1}));
    click(6);   // not a sort column
    QCOMPARE(page()->table().sortKey(), 2);
    QCOMPARE(h->arrowSections(), (QList<int>{2, 1}));
    // The hidden column takes the width left over, and nothing when there is none.
    const QTableView *grid = page()->sgdSubscrTbl();
    // Sums all nine columns, the hidden column 8 included.
    auto used = [grid] {
        int sum = 0;
        for (int c = 0; c < 9; ++c)
            sum += grid->columnWidth(c);
        return sum;
    };
    form_->resize(1400, 700);
    // The layout settles after the resize event, so the sum is polled until it equals the viewport
    // width. The spare room goes to column 8.
    QTRY_COMPARE(used(), grid->viewport()->width());
    QVERIFY(grid->columnWidth(8) > 0);
    // Widening a visible column takes the room from column 8, keeping the sum equal to the
    // viewport.
    page()->sgdSubscrTbl()->setColumnWidth(1, 200);
    QCOMPARE(used(), grid->viewport()->width());
    page()->sgdSubscrTbl()->setColumnWidth(1, 2000);
    // When the visible columns already exceed the viewport, column 8 drops to zero.
    QCOMPARE(grid->columnWidth(8), 0);
}

void SubscribersPageTest::filterAndStatusPanels()
{
    // Panel 0 counts every line of the station; panel 1 counts only the rows that pass the filter.
    QCOMPARE(form_->statusPanel(0), QStringLiteral("Всего абонентов: 6"));
    QCOMPARE(form_->statusPanel(1), QStringLiteral("Показано абонентов: 6"));
    QComboBox *filter = page()->cbxAXModule();
    QCOMPARE(filter->itemText(0), QStringLiteral("-все-"));
    filter->setCurrentIndex(2);   // "2 - Север"
    // Only north's two lines remain, and column 1 names the module as the filter lists it.
    QCOMPARE(page()->model()->rowCount(), 2);
    QCOMPARE(form_->statusPanel(1), QStringLiteral("Показано абонентов: 2"));
    QCOMPARE(page()->model()->index(0, 1).data().toString(), QStringLiteral("2 - Север"));
    // The filtered module loses its data: nothing is shown.
    f_->modules().module(north_).dataState = 0;
    page()->refreshSubscrTbl();
    QCOMPARE(page()->model()->rowCount(), 0);
    QCOMPARE(form_->statusPanel(0), QStringLiteral("Всего абонентов: 6"));
    QCOMPARE(form_->statusPanel(1), QStringLiteral("Показано абонентов: 0"));
    // With no rows there is no selection, so position -1 is reported and the service grid is
    // emptied.
    QCOMPARE(page()->selectedPosition(), -1);
    QCOMPARE(page()->sgdSubscrServiceData()->rowCount(), 0);
    filter->setCurrentIndex(0);
    // Back to all modules, only center's four lines remain because north still has no data.
    QCOMPARE(page()->model()->rowCount(), 4);
}

void SubscribersPageTest::readsRefreshTheTable()
{
    // A read (or re-read lines) answered, or saved data restored: the new lines are shown at once.
    f_->addLine(north_, 0x03, 0, 11);
    // The reader's signal alone reloads the page and the totals; the test does not call
    // refreshSubscrTbl here.
    Q_EMIT f_->station->mtx32().subscribersChanged(north_);
    QCOMPARE(form_->statusPanel(0), QStringLiteral("Всего абонентов: 7"));
    QCOMPARE(page()->model()->rowCount(), 7);
    f_->addLine(north_, 0x04, 0, 12);
    // Restoring saved module data raises a separate signal, which also rebuilds the table.
    Q_EMIT f_->modules().moduleDataRestored(north_);
    QCOMPARE(page()->model()->rowCount(), 8);
}

void SubscribersPageTest::fontsAndHiddenIndex()
{
    const QAbstractItemModel *m = page()->model();
    const QModelIndex equipped = m->index(rowOf(self_), 0);
    // An equipped line's number is bold. Column 3 carries no font at all, so the view's default
    // applies there.
    QVERIFY(m->data(equipped, Qt::FontRole).value<QFont>().bold());
    QVERIFY(!m->data(equipped.siblingAtColumn(3), Qt::FontRole).isValid());
    // Row 3 holds the unequipped line in the starting module sort.
    const int unequippedRow = 3;
    QCOMPARE(m->index(unequippedRow, 0).data().toString(), QStringLiteral("-------"));
    // Every visible column of the unequipped row is italic and never bold.
    for (int c = 0; c < 8; ++c) {
        const QFont font = m->data(m->index(unequippedRow, c), Qt::FontRole).value<QFont>();
        QVERIFY(font.italic());
        QVERIFY(!font.bold());
    }
    // Column 8 is empty on screen but carries the subscriber position under PositionRole, which is
    // how a row is mapped back to its line.
    QCOMPARE(m->index(rowOf(other_), 8).data(SubscriberTableModel::PositionRole).toInt(), other_);
    QVERIFY(m->index(rowOf(other_), 8).data().toString().isEmpty());
    QCOMPARE(m->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Класс обсл."));
}

void SubscribersPageTest::serviceAndNameGrids()
{
    // The module's KoMask and its first koRecords entry decide what the service grid shows for
    // center's lines.
    TModulesCollectionItem &m = f_->modules().module(center_);
    m.KoMask = 0xF;
    m.koRecords[0] = {0x3, 1, 0, 1};
    // Directory text is kept as given: the markup in the last name comes back literally in the
    // name grid.
    SubscriberDirectoryData &d = f_->sub(other_).editDirectory();
    d.lastName = QStringLiteral("<b>Иванов</b>");
    d.address = QStringLiteral("ул. Мира, 1");
    // Selecting the row fills both side grids from that line's records.
    page()->selectRow(rowOf(other_));

    QTableWidget *service = page()->sgdSubscrServiceData();
    QCOMPARE(service->columnCount(), 3);
    QCOMPARE(service->rowCount(), 20);
    QCOMPARE(service->horizontalHeaderItem(0)->text(), QStringLiteral("Услуги"));
    QVERIFY(service->horizontalHeaderItem(0)->font().bold());
    QCOMPARE(service->horizontalHeaderItem(2)->text(), QStringLiteral("Активн."));
    // All twenty service rows exist, but with this mask only the first four stay visible.
    for (int r = 0; r < 20; ++r)
        QCOMPARE(service->isRowHidden(r), r >= 4);
    // Yes and no cells read "Да" in bold and "Нет" in normal weight.
    QCOMPARE(service->item(0, 1)->text(), QStringLiteral("3"));
    QCOMPARE(service->item(1, 1)->text(), QStringLiteral("Да"));
    QVERIFY(service->item(1, 1)->font().bold());
    QCOMPARE(service->item(2, 1)->text(), QStringLiteral("Нет"));
    QVERIFY(!service->item(2, 1)->font().bold());
    // Four rows fit: the caption column takes the scroll bar's room too.
    QVERIFY(service->columnWidth(0) > 192);

    QTableWidget *names = page()->sgdSubscrName();
    QCOMPARE(names->horizontalHeaderItem(1)->text(), QStringLiteral("Данные по абоненту"));
    QCOMPARE(names->item(0, 0)->text(), QStringLiteral("Фамилия"));
    QCOMPARE(names->item(0, 1)->text(), QStringLiteral("<b>Иванов</b>"));
    QCOMPARE(names->item(3, 1)->text(), QStringLiteral("ул. Мира, 1"));
    // The caption column of the name grid is kept at least 80 wide.
    QVERIFY(names->columnWidth(0) >= 80);

    // Another row: its own record, and the monitoring tick follows its flag.
    f_->sub(self_).notMonitored = 1;
    page()->selectRow(rowOf(self_));
    QVERIFY(names->item(0, 1)->text().isEmpty());
    QVERIFY(!page()->findChild<QAction *>(QStringLiteral("N_Shadow"))->isChecked());
}

void SubscribersPageTest::usedNumberAskedNoChangesNothing()
{
    // The spy counts moduleDataEdited emissions; this test expects none because nothing is
    // changed.
    QSignalSpy edited(page(), &SubscribersPage::moduleDataEdited);
    page()->selectRow(rowOf(self_));
    // "07*" is the number already held by other_. The second step answers the re-crossing question
    // with cancel.
    ModalDriver driver({onNumChange([](QWidget *w) { chooseNumber(w, QStringLiteral("07*")); }, "btnOk"),
                        ModalDriver::cancel()});
    // btnEditAx opens the same number-change dialog as a double-click on the table.
    page()->findChild<QPushButton *>(QStringLiteral("btnEditAx"))->click();
    // seen lists the dialog by its object name and the question by its text.
    QCOMPARE(driver.seen, (QStringList{"spfNumChange", "Выбран используемый СНН. Произвести перекроссировку?"}));
    // Declining leaves both lines' values, the cross journal, the module's data state and the
    // operator log as they were.
    QCOMPARE(f_->sub(self_).tensUnits, qint16(5));
    QCOMPARE(f_->sub(other_).tensUnits, qint16(7));
    QVERIFY(f_->station->crossJournal().pending().empty());
    QCOMPARE(f_->modules().module(center_).dataState, quint8(1));
    QCOMPARE(edited.count(), 0);
    QVERIFY(!QFile::exists(f_->station->opLogPath()));
}

void SubscribersPageTest::usedNumberAskedYesReCrosses()
{
    // The clock is fixed so the timestamp at the head of the operator log line is known.
    Clock::setFixed(QDateTime(QDate(2025, 3, 7), QTime(9, 30, 0)));
    QSignalSpy edited(page(), &SubscribersPage::moduleDataEdited);
    // The operator log names the server by its section in the servers file (server 1 is the second).
    f_->writeFile(QStringLiteral("servers.ini"),
                  QStringLiteral("[АТС-0]\r\nhost=127.0.0.1\r\nConnectOnStartup=0\r\nRunAutoConn=0\r\n"
                                 "[АТС-1]\r\nhost=127.0.0.1\r\nConnectOnStartup=0\r\nRunAutoConn=0\r\n"));
    // The link must be created so the log can name the server section.
    QVERIFY(f_->station->createLink() == Station::LinkResult::Ok);
    page()->selectRow(rowOf(self_));
    // The steps pick "07*", answer yes, then replace the default "Комментарий" text in CrossDlg
    // and confirm.
    ModalDriver driver({onNumChange([](QWidget *w) { chooseNumber(w, QStringLiteral("07*")); }, "btnOk"),
                        ModalDriver::ok(), [](QWidget *w) {
                            QCOMPARE(w->objectName(), QStringLiteral("CrossDlg"));
                            auto *e = w->findChild<QLineEdit *>(QStringLiteral("edtCrossComment"));
                            QCOMPARE(e->text(), QStringLiteral("Комментарий"));
                            e->setText(QStringLiteral("перенос на новый кабель"));
                            w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
                        }});
    QWidget *cells = page()->sgdSubscrTbl()->viewport();
    const QPoint at = page()->sgdSubscrTbl()->visualRect(page()->model()->index(rowOf(self_), 1)).center();
    // A single click selects the cell, and the double-click then opens the dialog, the path an
    // operator takes.
    QTest::mouseClick(cells, Qt::LeftButton, {}, at);
    QTest::mouseDClick(cells, Qt::LeftButton, {}, at);
    // All three steps ran: the dialog, the question and the comment dialog.
    QCOMPARE(driver.seen.size(), 3);
    QCOMPARE(driver.stepsLeft(), 0);

    // Re-crossing swaps the two values, so self_ gets 7 and other_ gets 5. The module's data state
    // becomes 3, and one moduleDataEdited names center.
    QCOMPARE(f_->sub(self_).tensUnits, qint16(7));
    QCOMPARE(f_->sub(other_).tensUnits, qint16(5));
    QCOMPARE(f_->modules().module(center_).dataState, quint8(3));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.first().first().toInt(), center_);
    const auto &pending = f_->station->crossJournal().pending();
    // One journal entry pairs each line address with its number after the swap: 0x11 now shows
    // 23105 and 0x10 shows 23107.
    QCOMPARE(pending.size(), size_t(1));
    QCOMPARE(pending[0].comment, QStringLiteral("перенос на новый кабель"));
    QCOMPARE(pending[0].LNA1, quint16(0x11));
    QCOMPARE(pending[0].SNN1, QStringLiteral("23105"));
    QCOMPARE(pending[0].LNA2, quint16(0x10));
    QCOMPARE(pending[0].SNN2, QStringLiteral("23107"));
    // The log is written in CP1251 as one line per event, ending in CRLF.
    QFile log(f_->station->opLogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(CodePage::fromCp1251(log.readAll()),
             QStringLiteral("9:30:00/07.03.2025/Перекроссировка на Сервере[АТС-1]Модуль:[1 - Центр] "
                            "ЛНА1:0x11=СНН1:23105;ЛНА2:0x10=СНН2:23107\r\n"));
    // The edited subscriber stays selected after the rebuild.
    QCOMPARE(page()->selectedPosition(), self_);
}

void SubscribersPageTest::cancelChangesNothing()
{
    page()->selectRow(rowOf(self_));
    // A new number and a class index are chosen, then discarded by btnCancel.
    ModalDriver driver({onNumChange(
        [](QWidget *w) {
            chooseNumber(w, QStringLiteral("44"));
            combo(w, "edtRang")->setCurrentIndex(12);
        },
        "btnCancel")});
    // The double-click handler is called directly, without a mouse event.
    page()->sgdSubscrTblvvvDblClick();
    QCOMPARE(driver.seen, QStringList{"spfNumChange"});
    QCOMPARE(f_->sub(self_).tensUnits, qint16(5));
    // The class stays 0 and the module's data state stays 1 after cancelling.
    QCOMPARE(f_->sub(self_).classOfService, qint16(0));
    QCOMPARE(f_->modules().module(center_).dataState, quint8(1));

    // An empty table: the command does nothing.
    page()->cbxAXModule()->setCurrentIndex(2);
    f_->modules().module(north_).dataState = 0;
    page()->refreshSubscrTbl();
    // This driver has no steps; its empty seen list shows that the command opened no modal window.
    ModalDriver none;
    page()->sgdSubscrTblvvvDblClick();
    QVERIFY(none.seen.isEmpty());
}

void SubscribersPageTest::dialogFollowsRightsAndClass()
{
    // Re-crossing and category rights only; JQblock off.
    f_->station->rights().setUser(QStringLiteral("OPER"), 1u << int(AccessRights::Right::ReCross)
                                                              | 1u << int(AccessRights::Right::AonCategory));
    TSubscrCollectionItem &s = f_->sub(self_);
    // Category 1, class 9, line type B and three numbers, which the dialog must show as the
    // selected items.
    s.cliCategory = 1;
    s.classOfService = 9;
    s.lineType = 0xB;
    s.numberCount = 3;
    page()->selectRow(rowOf(self_));
    QStringList states;
    ModalDriver driver({onNumChange(
        [&states](QWidget *w) {
            auto enabled = [w](const char *name) {
                return w->findChild<QWidget *>(QLatin1String(name))->isEnabled() ? QStringLiteral("+")
                                                                                 : QStringLiteral("-");
            };
            auto line = [&] {
                QString out;
                for (const char *n : {"cmbPrefix", "cmbNumber", "cmbCat", "edtRang", "CbxOgrMg", "cmbTAL", "cmbSNN",
                                      "cbxSOVA", "cbxEnabled"})
                    out += enabled(n);
                // The last letter records whether the name field is read-only (r) or writable (w).
                out += w->findChild<QLineEdit *>(QStringLiteral("edtLastName"))->isReadOnly() ? u'r' : u'w';
                return out;
            };
            QCOMPARE(combo(w, "cmbCat")->currentText(), QStringLiteral("1 - Гостиница"));
            QCOMPARE(combo(w, "edtRang")->currentText(), QStringLiteral("PКО 1"));
            QCOMPARE(combo(w, "cmbTAL")->currentText(), QStringLiteral("B"));
            QCOMPARE(combo(w, "cmbSNN")->currentText(), QStringLiteral("3"));
            QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblLna"))->text(), QStringLiteral("10"));
            QCOMPARE(combo(w, "cmbPrefix")->toolTip(), QStringLiteral("Префикс списочного номера"));
            auto *enabledBox = w->findChild<QCheckBox *>(QStringLiteral("cbxEnabled"));
            QCOMPARE(enabledBox->text(), QStringLiteral("Абонентский комплект активен"));
            // Unchecking the equipped box changes its caption to the blocked warning at once.
            enabledBox->setChecked(false);
            QCOMPARE(enabledBox->text(), QStringLiteral("Абонентский комплект БЛОКИРОВАН!!!"));
            states << line();
            // "-------": no number, category or class.
            combo(w, "cmbPrefix")->setCurrentIndex(combo(w, "cmbPrefix")->count() - 1);
            QCOMPARE(combo(w, "cmbNumber")->count(), 0);
            states << line();
        },
        "btnCancel")});
    // With these rights, the class and equipped controls stay disabled and the names stay
    // read-only. The empty prefix also disables number and category, as the second state shows.
    page()->sgdSubscrTblvvvDblClick();
    QCOMPARE(driver.stepsLeft(), 0);
    // prefix, number, category, class, ban, TAL, SNN, SOVA, equipped; names
    QCOMPARE(states, (QStringList{"+++-++++-r", "+---++++-r"}));
}

void SubscribersPageTest::nextEditsTheFollowingRow()
{
    // Sorted by module: self (10h) is followed by 11h; "Next" after the last row goes to the first.
    page()->selectRow(rowOf(self_));
    QStringList lines;
    // The line-address label shows hex without the 0x prefix, so 0x10 reads "10".
    auto readLine = [&lines](QWidget *w) { lines << w->findChild<QLabel *>(QStringLiteral("lblLna"))->text(); };
    // Next moves the dialog on to the following row, and Cancel then closes the second dialog.
    ModalDriver driver({onNumChange(readLine, "btnNext"), onNumChange(readLine, "btnCancel")});
    page()->sgdSubscrTblvvvDblClick();
    QCOMPARE(lines, (QStringList{"10", "11"}));
    // Next on an unchanged line still marks the module as changed, as OK does.
    QCOMPARE(f_->modules().module(center_).dataState, quint8(3));

    page()->selectRow(page()->model()->rowCount() - 1);
    lines.clear();
    ModalDriver wrap({onNumChange(readLine, "btnNext"), onNumChange(readLine, "btnCancel")});
    page()->sgdSubscrTblvvvDblClick();
    QCOMPARE(lines, (QStringList{"2", "10"}));
}

void SubscribersPageTest::refreshCommands()
{
    // The reader's requests are caught where the request exchange would send them.
    QList<int> sent;
    // The sender records only the module index of each request, so the test sees what would go out
    // without a real exchange.
    f_->station->mtx32().setRequestSender([&sent](int module, const QByteArray &) { sent << module; });
    page()->selectRow(rowOf(other_));
    auto *refresh = page()->findChild<QAction *>(QStringLiteral("N_Refresh"));
    auto *range = page()->findChild<QAction *>(QStringLiteral("N_RefreshRange"));
    TModulesCollectionItem &m = f_->modules().module(center_);

    // Refresh queues one request for the selected line, sets the module's operation state to 2 and
    // sends once.
    refresh->trigger();
    QCOMPARE(m.dataQueue, QList<QByteArray>{QByteArray::fromHex("b02201001100")});
    QCOMPARE(m.operationState, quint8(2));
    QCOMPARE(sent, QList<int>{center_});

    // Busy: a message, nothing queued.
    ModalDriver busy({ModalDriver::ok()});
    refresh->trigger();
    QCOMPARE(busy.seen.size(), 1);
    QVERIFY(busy.seen[0].startsWith(QStringLiteral("Модуль 1 - Центр занят")));
    QCOMPARE(m.dataQueue.size(), 1);
    QCOMPARE(sent.size(), 1);

    // The exchange is over; a range: the module's numbers in list order, the selected line in both.
    m.dataQueue.clear();
    m.operationState = 1;
    QStringList items;
    ModalDriver driver({[&items](QWidget *w) {
        QCOMPARE(w->objectName(), QStringLiteral("spfRereadSubscr"));
        QComboBox *from = combo(w, "cbxRereadFrom");
        QComboBox *to = combo(w, "cbxRereadTo");
        for (int i = 0; i < from->count(); ++i)
            items << from->itemText(i);
        // Both combos start at index 1, other_'s place in the module's list. The end is moved to
        // index 3, the unequipped line.
        QCOMPARE(from->currentIndex(), 1);
        QCOMPARE(to->currentIndex(), 1);
        to->setCurrentIndex(3);
        w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    }});
    range->trigger();
    QCOMPARE(items, (QStringList{"23105", "23107", "23203", "-------"}));
    // Indices 1 to 3 queue three requests, one per line, and the progress step is 100 divided by
    // those three.
    QCOMPARE(m.dataQueue, (QList<QByteArray>{QByteArray::fromHex("b02201001100"), QByteArray::fromHex("b02201001200"),
                                             QByteArray::fromHex("b02201001300")}));
    QCOMPARE(m.progressStep, float(100.0 / 3));

    // First = last reads one line; last before first reads none.
    m.dataQueue.clear();
    m.operationState = 1;
    // Accepting the defaults keeps first and last equal, so only other_'s line is queued.
    ModalDriver one({ModalDriver::ok()});
    range->trigger();
    QCOMPARE(m.dataQueue, QList<QByteArray>{QByteArray::fromHex("b02201001100")});
    m.dataQueue.clear();
    m.operationState = 1;
    // With the end moved before the start, nothing is queued, the state stays 1 and nothing is
    // sent.
    ModalDriver backwards({[](QWidget *w) {
        combo(w, "cbxRereadTo")->setCurrentIndex(0);
        w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    }});
    const int sends = int(sent.size());
    range->trigger();
    QVERIFY(m.dataQueue.isEmpty());
    QCOMPARE(m.operationState, quint8(1));
    QCOMPARE(int(sent.size()), sends);
    // The selection and the filter stay.
    QCOMPARE(page()->selectedPosition(), other_);

    // An LBR8 module's lines are read again with the whole region that holds them: "Обновить" reads
    // the module by its own protocol, no range is offered.
    const int lbr8 = f_->addModule(1, 4, {}, 4);
    const int kit = f_->addLine(lbr8, 3, 255, 0);
    f_->modules().updateModuleCbx();
    page()->refreshSubscrTbl();
    page()->selectRow(rowOf(kit));
    // For this line, Refresh stays available while the range command is disabled.
    QVERIFY(refresh->isEnabled());
    QVERIFY(!range->isEnabled());

    // Commands whose windows do not exist yet stay disabled; a window that answers one brings it
    // alive.
    QAction *diag = page()->findChild<QAction *>(QStringLiteral("N_Diag"));
    QAction *shadow = page()->findChild<QAction *>(QStringLiteral("N_Shadow"));
    for (QObject *command : std::initializer_list<QObject *>{diag, shadow})
        QVERIFY2(!command->property("enabled").toBool(), qPrintable(command->objectName()));
    QObject window;
    // Connecting any receiver to diagnosticsRequested enables N_Diag. N_Shadow has no receiver and
    // stays disabled.
    connect(page(), &SubscribersPage::diagnosticsRequested, &window, [] {});
    QVERIFY(diag->isEnabled());
    QVERIFY(!shadow->isEnabled());

    // An LBR8 line is re-read with the region that holds it, not by the MTX exchange.
    TModulesCollectionItem &l = f_->modules().module(lbr8);
    // These fields decide the queued region, and the states at 1 match the idle state the commands
    // above accepted.
    l.BaseAddr = 0x1000;
    l.HndCount = 2;
    l.NumValency = 5;
    l.mainState = 1;
    l.operationState = 1;
    refresh->trigger();
    QCOMPARE(l.operationState, quint8(2));
    // The region is queued as 41 + 18 requests on this module itself and the state goes to 2,
    // while the MTX sender's count is unchanged.
    QCOMPARE(l.dataQueue.size(), 41 + 18);
    QCOMPARE(l.dataQueue.first(), QByteArray::fromHex("01001010"));
    QCOMPARE(int(sent.size()), sends);                     // nothing went by the MTX exchange
}

void SubscribersPageTest::englishTexts()
{
    // The language file replaces the texts; the tables of names and the page follow at once.
    const LanguageFile english =
        LanguageFile::load(qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/lang/English.lng"));
    QVERIFY(english.exists());
    english.applyToRegistry();
    // Texts are captured while English is active, and the translation is cleared before any
    // comparison. A failing QCOMPARE returns at once and would otherwise leave English in the
    // registry for later tests.
    const QString total = form_->statusPanel(0);
    const QString header = page()->model()->headerData(0, Qt::Horizontal).toString();
    const QString caption = page()->sgdSubscrServiceData()->item(0, 0)->text();
    StringRegistry::instance().clearTranslation();
    QCOMPARE(total, QStringLiteral("Subscribers in all: 6"));
    QCOMPARE(header, QStringLiteral("DN"));
    QCOMPARE(caption, QStringLiteral(" Line type"));
    // After clearing, the same widgets show the Russian texts again without another refresh call.
    QCOMPARE(form_->statusPanel(0), QStringLiteral("Всего абонентов: 6"));
    QCOMPARE(page()->sgdSubscrServiceData()->item(0, 0)->text(), QStringLiteral(" Тип абонентской линии"));
}

void SubscribersPageTest::screenshot()
{
    // A station with a few hundred lines over three modules, some with directory data.
    ModuleRegistry &r = f_->modules();
    // Three hundred lines go to a third module with prefixes 233 to 235; the prefix, value,
    // category and class vary with the line index.
    const int south = f_->addModule(1, 3, {QStringLiteral("233"), QStringLiteral("234"), QStringLiteral("235")});
    const QStringList last{"Иванов", "Петрова", "Сидоров", "Кузнецова", "Смирнов", "Волков"};
    const QStringList first{"Пётр", "Анна", "Сергей", "Мария", "Иван", "Олег"};
    int shown = -1;
    for (int line = 0; line < 300; ++line) {
        SubscriberFixture::Line l;
        l.prefix = line % 3;
        l.tens = line / 3;
        l.category = line % 10 == 0 ? 1 : 0;
        l.cls = line % 7 == 0 ? 8 + line % 16 : line % 8;
        l.equipped = line % 23 != 0;
        if (!l.equipped)
            l.prefix = 255;
        const int pos = f_->addLine(south, 0x40 + line, l);
        TSubscrCollectionItem &s = r.subscriber(pos);
        s.lineBoardType = quint8(1 + line % 4);
        s.packetNumber = qint16(line / 64);
        s.groupPosition = qint16(2 + line / 128);
        // Every fourth line gets a directory record, so the name grid has data for some rows.
        if (line % 4 == 0) {
            SubscriberDirectoryData &d = s.editDirectory();
            d.lastName = last[line % last.size()];
            d.firstName = first[line % first.size()];
            d.address = QStringLiteral("ул. Садовая, д. %1").arg(line / 4 + 1);
        }
        if (line == 28) {   // an extended class with services, and a name
            shown = pos;
            s.keyPassword = QStringLiteral("4711");
            s.numberCount = 3;
            s.lineType = 2;
            s.serviceFlags = {0, 1, 0, 1, 1, 0, 0, 1, 0, 0};
        }
    }
    r.module(south).koRecords[20] = {0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0};
    r.updateModuleCbx();
    form_->resize(1280, 760);
    // The header click handler sorts by number directly. processEvents lets the layout and
    // selection settle before the grab.
    page()->sgdSubscrTblHeaderClick(0);
    page()->selectRow(rowOf(shown));
    QCoreApplication::processEvents();
    const QImage shot = form_->grab().toImage();
    QVERIFY(!shot.isNull());
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/subscribers-page.png");
    // The image is saved next to the test binary.
    QVERIFY(shot.save(path));

    // The number-change dialog as the operator sees it.
    QImage dialogShot;
    ModalDriver driver({onNumChange([&dialogShot](QWidget *w) { dialogShot = w->grab().toImage(); }, "btnCancel")});
    page()->sgdSubscrTblvvvDblClick();
    QVERIFY(!dialogShot.isNull());
    QVERIFY(dialogShot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/subscribers-numchange.png")));
    // 306 is the fixture's six lines plus the 300 added here.
    QCOMPARE(form_->statusPanel(0), QStringLiteral("Всего абонентов: 306"));
}

QTEST_MAIN(SubscribersPageTest)
#include "SubscribersPageTest.moc"
