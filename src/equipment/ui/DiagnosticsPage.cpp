/*
 * Builds the diagnostics tab. The upper half of a splitter holds the queue grid over
 * DiagQueueModel. The lower half holds the results grid, which reads DiagResultsModel through
 * DiagResultsFilter, under the module, day and outcome controls. The queue grid's menu runs, stops
 * or deletes the selected items through the manager by list and index; a double click on a result
 * opens its window, and Load reads a results file into the manager. The module box is refilled
 * whenever the results model resets or grows, and every filter control goes through applyFilter.
 */
#include "DiagnosticsPage.h"

#include "DiagQueueModel.h"
#include "DiagResultsFilter.h"
#include "DiagResultsModel.h"
#include "TfrmDiagResult.h"
#include "equipment/DiagnosticsStrings.h"
#include "equipment/TDiagManager.h"
#include "platform/Clock.h"
#include "platform/ui/Named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Sets up both grids the same way: whole-row selection, no editing, and rows a fixed font height
// plus 4 pixels. Each column gets its fixed width or its caption width plus 20, whichever is
// larger; a 150-pixel caption in column 1 makes it 170 instead of 135.
void diagSetUpGrid(QTableView *grid, const QFontMetrics &fm)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(fm.height() + 4);
    grid->horizontalHeader()->setStretchLastSection(true);
    const int widths[DiagQueueModel::ColumnCount] = {40, 135, 120, 150, 190, 70, 80, 80, 110, 80};
    const QStringList captions = DiagQueueModel::captions();
    for (int c = 0; c < DiagQueueModel::ColumnCount; ++c)
        grid->setColumnWidth(c, qMax(widths[c], fm.horizontalAdvance(captions.value(c)) + 20));
}
} // namespace

DiagnosticsPage::DiagnosticsPage(TDiagManager &manager, const DiagResultCodes &codes, const QString &diagDirectory, QWidget *parent)
    : QWidget(parent), manager_(manager), codes_(codes), diag_directory_(diagDirectory)
{
    setObjectName(QStringLiteral("DiagnosticsPage"));
    // The models keep a reference to the manager, which must therefore outlive the page.
    queue_model_ = new DiagQueueModel(manager_, this);
    results_model_ = new DiagResultsModel(manager_, this);
    results_filter_ = new DiagResultsFilter(this);
    results_filter_->setSourceModel(results_model_);

    auto *upper = new QWidget(this);
    auto *lblQueue = named(new QLabel(QStringLiteral("Очередь диагностики"), upper), "lblDiagQueue");
    diag4AdvSG1_ = named(new QTableView(upper), "diag4AdvSG1");
    // Set before the selectionChanged connection further down: setModel replaces the view's
    // selection model, and that connection is made to the one it creates.
    diag4AdvSG1_->setModel(queue_model_);
    diagSetUpGrid(diag4AdvSG1_, fontMetrics());
    diag4AdvSG1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    diag4AdvSG1_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(4, 4, 4, 0);
    upperLayout->addWidget(lblQueue);
    upperLayout->addWidget(diag4AdvSG1_, 1);

    ppmDiag41_ = named(new QMenu(this), "ppmDiag41");
    N_DiagRun_ = named(ppmDiag41_->addAction(QStringLiteral("Выполнить")), "N_DiagRun");
    N_DiagStop_ = named(ppmDiag41_->addAction(QStringLiteral("Остановить")), "N_DiagStop");
    N_DiagDelete_ = named(ppmDiag41_->addAction(QStringLiteral("Удалить")), "N_DiagDelete");
    connect(N_DiagRun_, &QAction::triggered, this, &DiagnosticsPage::N_DiagRunClick);
    connect(N_DiagStop_, &QAction::triggered, this, &DiagnosticsPage::N_DiagStopClick);
    connect(N_DiagDelete_, &QAction::triggered, this, &DiagnosticsPage::N_DiagDeleteClick);
    connect(diag4AdvSG1_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The actions are enabled again just before the menu opens, so they match the selection at
        // that moment.
        updateWidgets();
        ppmDiag41_->popup(diag4AdvSG1_->viewport()->mapToGlobal(at));
    });

    auto *lower = new QWidget(this);
    auto *lblResults = named(new QLabel(QStringLiteral("Результаты диагностики"), lower), "lblDiagResults");
    QFont bold = lblResults->font();
    bold.setBold(true);
    lblResults->setFont(bold);
    lblQueue->setFont(bold);
    auto *lblModule = named(new QLabel(QStringLiteral("Модуль:"), lower), "lblDiagModule");
    cbxDiagModule_ = named(new QComboBox(lower), "cbxDiagModule");
    cbxDiagModule_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    chkDiagDay_ = named(new QCheckBox(QStringLiteral("День:"), lower), "chkDiagDay");
    dtpDiagDay_ = named(new QDateEdit(Clock::now().date(), lower), "dtpDiagDay");
    dtpDiagDay_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dtpDiagDay_->setCalendarPopup(true);
    auto *lblOutcome = named(new QLabel(QStringLiteral("Результат:"), lower), "lblDiagOutcome");
    cbxDiagOutcome_ = named(new QComboBox(lower), "cbxDiagOutcome");
    cbxDiagOutcome_->addItems({S(diagnostics::kAllOutcomes), S(diagnostics::kOutcomeOk), S(diagnostics::kOutcomeError)});
    btnDiagLoad_ = named(new QPushButton(QStringLiteral("Загрузить…"), lower), "btnDiagLoad");
    auto *bar = new QHBoxLayout;
    bar->addWidget(lblResults);
    bar->addSpacing(16);
    bar->addWidget(lblModule);
    bar->addWidget(cbxDiagModule_);
    bar->addWidget(chkDiagDay_);
    bar->addWidget(dtpDiagDay_);
    bar->addWidget(lblOutcome);
    bar->addWidget(cbxDiagOutcome_);
    bar->addStretch(1);
    bar->addWidget(btnDiagLoad_);
    diag4AdvSG2_ = named(new QTableView(lower), "diag4AdvSG2");
    diag4AdvSG2_->setModel(results_filter_);
    diagSetUpGrid(diag4AdvSG2_, fontMetrics());
    diag4AdvSG2_->setColumnWidth(DiagResultsModel::ColState, fontMetrics().horizontalAdvance(S(diagnostics::kOutcomeNoEntry)) + 16);
    diag4AdvSG2_->setSortingEnabled(true);
    // Sorted by number at the start, which SortRole turns into the arrival order of the results.
    diag4AdvSG2_->sortByColumn(DiagResultsModel::ColNr, Qt::AscendingOrder);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(4, 0, 4, 4);
    lowerLayout->addLayout(bar);
    lowerLayout->addWidget(diag4AdvSG2_, 1);

    auto *splitter = named(new QSplitter(Qt::Vertical, this), "splDiag");
    splitter->addWidget(upper);
    splitter->addWidget(lower);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(cbxDiagModule_, &QComboBox::currentIndexChanged, this, &DiagnosticsPage::applyFilter);
    connect(cbxDiagOutcome_, &QComboBox::currentIndexChanged, this, &DiagnosticsPage::applyFilter);
    connect(chkDiagDay_, &QCheckBox::toggled, this, &DiagnosticsPage::applyFilter);
    connect(dtpDiagDay_, &QDateEdit::dateChanged, this, &DiagnosticsPage::applyFilter);
    connect(btnDiagLoad_, &QPushButton::clicked, this, &DiagnosticsPage::btnDiagLoadClick);
    // The view's row is a row of the filter. mapToSource turns it into the results model row,
    // which is also the manager's result index.
    connect(diag4AdvSG2_, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            openResult(results_filter_->mapToSource(index).row());
    });
    // Modules are collected from the results, so the box follows a reset and each batch of
    // appended rows.
    connect(results_model_, &QAbstractItemModel::modelReset, this, &DiagnosticsPage::refillModules);
    connect(results_model_, &QAbstractItemModel::rowsInserted, this, &DiagnosticsPage::refillModules);
    connect(diag4AdvSG1_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &DiagnosticsPage::updateWidgets);
    connect(queue_model_, &QAbstractItemModel::modelReset, this, &DiagnosticsPage::updateWidgets);
    // The signals above fire only on later changes, so the starting state is set up here by hand.
    refillModules();
    applyFilter();
    updateWidgets();
}

void DiagnosticsPage::refillModules()
{
    QStringList modules;
    for (int i = 0; i < manager_.resultCount(); ++i)
        modules << manager_.result(i).order.ModuleName;
    // Example: results for modules B, A, B give the all-modules item, then A and B.
    modules.removeDuplicates();
    std::sort(modules.begin(), modules.end());
    // The chosen module is kept by its text. Index 0 is the all-modules item and keeps nothing.
    const QString current = cbxDiagModule_->currentIndex() > 0 ? cbxDiagModule_->currentText() : QString();
    // Signals are blocked while the items are replaced, so clearing and refilling the box does not
    // run applyFilter at each step.
    const QSignalBlocker block(cbxDiagModule_);
    cbxDiagModule_->clear();
    cbxDiagModule_->addItem(S(diagnostics::kAllModules));
    cbxDiagModule_->addItems(modules);
    // A module no longer among the results gives findText -1, and the box falls back to the
    // all-modules item.
    cbxDiagModule_->setCurrentIndex(qMax(0, cbxDiagModule_->findText(current)));
}

void DiagnosticsPage::applyFilter()
{
    results_filter_->setModule(cbxDiagModule_->currentIndex() > 0 ? cbxDiagModule_->currentText() : QString());
    // An invalid date tells the filter to keep every day, and the date edit can be used only while
    // the day box is ticked.
    results_filter_->setDay(chkDiagDay_->isChecked() ? dtpDiagDay_->date() : QDate());
    dtpDiagDay_->setEnabled(chkDiagDay_->isChecked());
    const int outcome = cbxDiagOutcome_->currentIndex();
    // The indexes follow the order of the items added in the constructor: 0 is all, 1 is OK, 2 is
    // error.
    results_filter_->setOutcome(outcome == 1   ? DiagResultsFilter::Outcome::Ok
                                : outcome == 2 ? DiagResultsFilter::Outcome::Error
                                               : DiagResultsFilter::Outcome::All);
}

// Returns the selected queue rows, highest row first, as pairs of whether the row is in the
// diagnosis queue and its index in its list. Example: with two queued items and rows 1, 3 and 4
// selected, it gives (false, 2), (false, 1), (true, 1).
QList<QPair<bool, int>> DiagnosticsPage::selectedItems() const
{
    QList<int> rows;
    // Selected rows beyond the model's current row count are left out.
    for (const QModelIndex &i : diag4AdvSG1_->selectionModel()->selectedRows())
        if (i.row() < queue_model_->rowCount())
            rows << i.row();
    // Descending order lets callers delete items one by one without shifting the indexes of those
    // not yet deleted.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    QList<QPair<bool, int>> items;
    for (int r : rows)
        items.append({queue_model_->isQueued(r), queue_model_->listIndex(r)});
    return items;
}

void DiagnosticsPage::updateWidgets()
{
    const bool any = diag4AdvSG1_->selectionModel() && !diag4AdvSG1_->selectionModel()->selectedRows().isEmpty();
    N_DiagRun_->setEnabled(any);
    N_DiagStop_->setEnabled(any);
    N_DiagDelete_->setEnabled(any);
}

void DiagnosticsPage::N_DiagRunClick()
{
    for (const auto &[queued, index] : selectedItems()) {
        if (queued)
            manager_.executeDiag(index);
        else
            manager_.executeOrder(index);
    }
}

void DiagnosticsPage::N_DiagStopClick()
{
    for (const auto &[queued, index] : selectedItems()) {
        if (queued)
            manager_.stopDiag(index);
        else
            manager_.stopOrder(index);
    }
}

void DiagnosticsPage::N_DiagDeleteClick()
{
    const QList<QPair<bool, int>> items = selectedItems();
    // Orders first (they stand below the queue), each list from its last item on, so that the
    // indexes taken from the selection stay valid; the running head is deleted only when stopped.
    for (const auto &[queued, index] : items)
        if (!queued)
            manager_.DeleteOrder(index);
    for (const auto &[queued, index] : items) {
        // An index no longer within the queue is passed over.
        if (!queued || index >= manager_.diagCount())
            continue;
        // Example: if the head is selected but its state is not Stopped, only the other selected
        // queue items are deleted.
        if (index > 0 || manager_.diag(0).state == TDiagItem::Stopped)
            manager_.DeleteDiag(index);
    }
    diag4AdvSG1_->clearSelection();
}

// True only when the manager reports Loaded. Otherwise, if error is given, it gets the not-loaded
// text built from the path and the manager's reason.
bool DiagnosticsPage::loadResults(const QString &path, QString *error)
{
    QString why;
    if (manager_.LoadResults(path, &why, true) == TDiagManager::LoadResult::Loaded)
        return true;
    if (error)
        *error = S(diagnostics::kResultsNotLoaded).arg(path, why);
    return false;
}

void DiagnosticsPage::btnDiagLoadClick()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Результаты диагностики"), diag_directory_,
                                                      QStringLiteral("XML files (*.xml *.XML);;All files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!loadResults(path, &error))
        QMessageBox::warning(this, QStringLiteral("Результаты диагностики"), error);
}

TfrmDiagResult *DiagnosticsPage::openResult(int row)
{
    if (row < 0 || row >= manager_.resultCount())
        return nullptr;
    // Parented to the page and flagged as a window, so it shows as its own top-level window and is
    // deleted with the page.
    auto *w = new TfrmDiagResult(manager_.result(row), &codes_, this);
    w->setWindowFlag(Qt::Window);
    w->show();
    return w;
}
