/*
 * Shows the task list in a modal dialog with two read-only grids, one for the tasks and one for
 * file lines that did not become tasks, plus a label about the task file's readings. The
 * constructor builds the widgets once, and all content comes from refresh(). refresh() runs each
 * time the dialog is shown, and again whenever the task list emits tasksChanged while the dialog
 * is visible. The dialog holds references to the task list and the module registry, so both must
 * outlive it.
 */
#include "TfrmTasks.h"

#include "app/ModuleRegistry.h"
#include "app/TaskList.h"
#include "app/TaskStrings.h"
#include "platform/Clock.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Grids start with zero rows, and refresh sets the row counts. The fixed row height (font height
// plus 6 px) is also what refresh uses to size the rejected-lines grid.
QTableWidget *makeGrid(QWidget *parent, const char *name, const QStringList &captions)
{
    auto *grid = new QTableWidget(0, int(captions.size()), parent);
    grid->setObjectName(QLatin1String(name));
    grid->setHorizontalHeaderLabels(captions);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setFocusPolicy(Qt::NoFocus);
    return grid;
}

// Cells do not wrap, so the tooltip repeating the text lets a clipped command or line be read in
// full.
QTableWidgetItem *cell(const QString &text)
{
    // Commands and lines come from the file: plain text.
    auto *item = new QTableWidgetItem(text);
    item->setToolTip(text);
    return item;
}

} // namespace

TfrmTasks::TfrmTasks(TaskList &tasks, const ModuleRegistry &registry, ServerName serverName, QWidget *parent)
    : QDialog(parent), tasks_(tasks), registry_(registry), server_name_(std::move(serverName))
{
    setObjectName(QStringLiteral("TfrmTasks"));
    setWindowTitle(QStringLiteral("Задания"));
    setModal(true);
    resize(1100, 460);

    lblTaskFile_ = new QLabel(this);
    lblTaskFile_->setObjectName(QStringLiteral("lblTaskFile"));
    lblTaskFile_->setTextFormat(Qt::PlainText);
    lblTaskFile_->setWordWrap(true);
    QStringList columns;
    for (const StringKey &k : tasks::kColumns)
        columns << S(k);
    sgdTasks_ = makeGrid(this, "sgdTasks", columns);
    // The widths go to the columns in order from the first; the last column also stretches with
    // the dialog.
    const int widths[] = {90, 60, 180, 170, 120, 140, 140};
    for (int c = 0; c < int(std::size(widths)); ++c)
        sgdTasks_->setColumnWidth(c, widths[c]);
    lblRejected_ = new QLabel(QStringLiteral("Строки файла, которые не стали заданиями"), this);
    lblRejected_->setObjectName(QStringLiteral("lblRejected"));
    sgdRejected_ = makeGrid(this, "sgdRejected", {S(tasks::kRejectedColumns[0]), S(tasks::kRejectedColumns[1])});
    sgdRejected_->setColumnWidth(0, 420);
    auto *btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTaskFile_);
    layout->addWidget(sgdTasks_, 1);
    layout->addWidget(lblRejected_);
    layout->addWidget(sgdRejected_);
    layout->addLayout(buttons);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Changes that arrive while the dialog is hidden are skipped here, because showEvent refreshes
    // on the next opening anyway.
    connect(&tasks_, &TaskList::tasksChanged, this, [this] {
        if (isVisible())
            refresh();
    });
}

void TfrmTasks::showEvent(QShowEvent *e)
{
    // Refreshing before the base showEvent means the first frame already shows the current list.
    refresh();
    QDialog::showEvent(e);
}

void TfrmTasks::refresh()
{
    // The time is taken once so every row's next run is computed against the same instant.
    const QDateTime now = Clock::now();
    const QString file = tasks_.taskFilePath();
    const QString next = Clock::shortDateLongTime(tasks_.nextReading());
    // There are three label cases: never read (only the path and next reading), read but the file
    // was missing, and read and found; the last two also give the time of the last reading.
    if (!tasks_.lastReading().isValid())
        lblTaskFile_->setText(S(tasks::kFileNotYetRead).arg(file, next));
    else if (!tasks_.fileFound())
        lblTaskFile_->setText(S(tasks::kFileMissing).arg(file, Clock::shortDateLongTime(tasks_.lastReading()), next));
    else
        lblTaskFile_->setText(S(tasks::kFileRead).arg(file, Clock::shortDateLongTime(tasks_.lastReading()), next));

    const QList<TaskList::Task> &list = tasks_.tasks();
    // setRowCount trims or extends the grid, and setItem replaces each cell, so rows left over
    // from a longer list disappear.
    sgdTasks_->setRowCount(int(list.size()));
    for (int r = 0; r < int(list.size()); ++r) {
        const TaskList::Task &t = list[r];
        const TaskList::TaskState state = tasks_.state(r);
        // A negative result means the registry does not know the module; column 3 then shows the
        // module number in upper-case hex, for example 26 becomes "1A".
        const int module = registry_.findModule(t.serverIndex, t.moduleNr);
        // Without a name callback, or with an empty name, the server column shows only the index
        // ("2"); otherwise it shows "2 - name".
        const QString server = server_name_ ? server_name_(t.serverIndex) : QString();
        const QString moduleNr = QString::number(t.moduleNr, 16).toUpper();
        const QDateTime nextRun = TaskList::nextRun(t, now);
        // An invalid date stands for a task that runs every day.
        sgdTasks_->setItem(r, 0, cell(t.date.isValid() ? Clock::shortDate(t.date) : S(tasks::kEveryDay)));
        sgdTasks_->setItem(r, 1, cell(t.time.toString(QStringLiteral("HH:mm"))));
        sgdTasks_->setItem(r, 2, cell(QString::number(t.serverIndex) + (server.isEmpty() ? QString() : QStringLiteral(" - ") + server)));
        sgdTasks_->setItem(r, 3, cell(module >= 0 ? registry_.moduleName(module) : moduleNr));
        sgdTasks_->setItem(r, 4, cell(t.command));
        sgdTasks_->setItem(r, 5, cell(nextRun.isValid() ? Clock::shortDateLongTime(nextRun) : S(tasks::kNoNextRun)));
        sgdTasks_->setItem(r, 6, cell(state.lastRun.isValid() ? Clock::shortDateLongTime(state.lastRun) : QString()));
        sgdTasks_->setItem(r, 7, cell(TaskList::outcomeText(state.outcome)));
    }

    const auto &rejected = tasks_.rejectedLines();
    sgdRejected_->setRowCount(int(rejected.size()));
    for (int r = 0; r < int(rejected.size()); ++r) {
        sgdRejected_->setItem(r, 0, cell(rejected[r].first));
        sgdRejected_->setItem(r, 1, cell(rejected[r].second));
    }
    // The rejected section is hidden entirely when every line became a task.
    lblRejected_->setVisible(!rejected.isEmpty());
    sgdRejected_->setVisible(!rejected.isEmpty());
    // As high as its lines, up to five of them.
    const int rows = qMin(5, int(rejected.size()));
    // Height is the header plus the row count times the row height plus both frame edges; with 8
    // rejected lines it is 5 rows tall and the grid scrolls.
    sgdRejected_->setFixedHeight(sgdRejected_->horizontalHeader()->sizeHint().height()
                                 + rows * sgdRejected_->verticalHeader()->defaultSectionSize() + 2 * sgdRejected_->frameWidth());
}
