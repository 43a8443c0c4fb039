/*
 * Runs the modal trace log dialog: a toolbar for load, save and export, a left selector with one
 * button per trace line plus "From File", and a record grid. On each showing, showEvent rebuilds
 * the selector from tracing_.traceLines() and redraws shown_line_. selectLine fills the grid with
 * one line's records and marks its number with "*". Loading a file replaces the grid and sets
 * showing_file_, which stops live recordAdded updates until a line is chosen again. Save and
 * export both write gridCells(), so they write whatever the grid holds, a live line or a loaded
 * file, and done() empties the grids but keeps shown_line_ and load_name_.
 */
#include "TTraceLogForm.h"

#include "equipment/KitTracing.h"
#include "equipment/TracingStrings.h"
#include "events/TraceLogFile.h"
#include "platform/Clock.h"
#include "platform/ui/Named.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// One height for the rows of both grids and for the selector buttons, so each button exactly fills
// its selector row.
constexpr int kTraceRowHeight = 21;

// Returns the first chosen path, or an empty string on cancel or when nothing is chosen; every
// caller treats empty as "do nothing". In save mode a typed name with no suffix gets the given
// one, e.g. "trace" becomes "trace.rep".
QString traceAskFile(QWidget *parent, const QString &filter, bool save, const QString &suffix)
{
    QFileDialog d(parent, QString(), QString(), filter);
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save)
        d.setDefaultSuffix(suffix);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
}

QToolButton *traceToolButton(QWidget *parent, const char *name, const QString &hint, QStyle::StandardPixmap icon)
{
    auto *b = named(new QToolButton(parent), name);
    b->setAutoRaise(true);
    b->setFixedSize(33, 33);
    b->setIconSize(QSize(24, 24));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(hint);
    return b;
}
} // namespace

TTraceLogForm::TTraceLogForm(const KitTracing &tracing, QWidget *parent) : QDialog(parent), tracing_(tracing)
{
    setObjectName(QStringLiteral("TTraceLogForm"));
    setWindowTitle(QStringLiteral("TraceLogForm"));
    // A record of the line shown arrives while the window is open: the grid follows it.
    connect(&tracing, &KitTracing::recordAdded, this, [this](int line) {
        // The showing_file_ check keeps a loaded file on screen; selectLine clears that flag, so a
        // live update would otherwise replace the file view.
        if (isVisible() && !showing_file_ && line == shown_line_)
            selectLine(line);
    });
    setModal(true);

    auto *toolbar = new QWidget(this);
    btnLoad_ = traceToolButton(toolbar, "btnTraceLoad", S(tracing::kLoadHint), QStyle::SP_DialogOpenButton);
    btnSave_ = traceToolButton(toolbar, "btnTraceSave", S(tracing::kSaveHint), QStyle::SP_DialogSaveButton);
    btnExport_ = traceToolButton(toolbar, "btnTraceExport", S(tracing::kExportHint), QStyle::SP_FileDialogDetailedView);
    auto *toolbarLayout = new QHBoxLayout(toolbar);
    toolbarLayout->setContentsMargins(2, 2, 2, 2);
    toolbarLayout->setSpacing(2);
    toolbarLayout->addWidget(btnLoad_);
    toolbarLayout->addWidget(btnSave_);
    toolbarLayout->addWidget(btnExport_);
    toolbarLayout->addStretch();

    auto *left = new QWidget(this);
    // 71 pixels, or what the captions need in the font at hand.
    const QFontMetrics fm = fontMetrics();
    // The "8*" sample is a one-digit number with its selection mark; e.g. a caption 50 px wide
    // gives 50+28 = 78, which beats 71.
    left->setFixedWidth(std::max({71, fm.horizontalAdvance(S(tracing::kLine).arg(QStringLiteral("8*"))) + 28,
                              fm.horizontalAdvance(S(tracing::kFromFile)) + 20,
                              fm.horizontalAdvance(S(tracing::kFromFileMark) + u'*') + 20}));
    // Starts with one row; showEvent sets one row per trace line and done() returns it to one.
    AButtonSG_ = named(new QTableWidget(1, 1, left), "AButtonSG");
    AButtonSG_->horizontalHeader()->hide();
    AButtonSG_->verticalHeader()->hide();
    AButtonSG_->verticalHeader()->setDefaultSectionSize(kTraceRowHeight);
    AButtonSG_->horizontalHeader()->setStretchLastSection(true);
    AButtonSG_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The chosen line is shown by the "*" mark, not by a selection.
    AButtonSG_->setSelectionMode(QAbstractItemView::NoSelection);
    btnFromFile_ = named(new QPushButton(S(tracing::kFromFile), left), "btnFromFile");
    // Enabled only once a file name is known, by btnLoadClick or by showEvent.
    btnFromFile_->setEnabled(false);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    leftLayout->addWidget(AButtonSG_, 1);
    leftLayout->addWidget(btnFromFile_);

    // Two columns to start; setRecordRows widens it when a loaded file has more header names.
    AdvStringGrid1_ = named(new QTableWidget(0, 2, this), "AdvStringGrid1");
    AdvStringGrid1_->verticalHeader()->hide();
    AdvStringGrid1_->verticalHeader()->setDefaultSectionSize(kTraceRowHeight);
    AdvStringGrid1_->horizontalHeader()->setStretchLastSection(true);
    AdvStringGrid1_->setColumnWidth(0, 70);
    AdvStringGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AdvStringGrid1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    AdvStringGrid1_->setWordWrap(false);
    setRecordRows({S(tracing::kTimeColumn), S(tracing::kMessageColumn)}, {});

    auto *body = new QHBoxLayout;
    body->setSpacing(2);
    body->addWidget(left);
    body->addWidget(AdvStringGrid1_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(toolbar);
    layout->addLayout(body, 1);
    resize(552, 342);

    connect(btnLoad_, &QToolButton::clicked, this, &TTraceLogForm::btnLoadClick);
    connect(btnSave_, &QToolButton::clicked, this, &TTraceLogForm::btnSaveClick);
    connect(btnExport_, &QToolButton::clicked, this, &TTraceLogForm::btnExportClick);
    connect(btnFromFile_, &QPushButton::clicked, this, &TTraceLogForm::btnFromFileClick);

    // Public hooks with these defaults opening real dialogs; replacing them changes how names are
    // asked and how failures are told.
    askLoadName = [this] { return traceAskFile(this, S(tracing::kReportFilter), false, QString()); };
    askSaveName = [this] { return traceAskFile(this, S(tracing::kReportFilter), true, QStringLiteral("rep")); };
    askHtmlName = [this] { return traceAskFile(this, S(tracing::kHtmlFilter), true, QStringLiteral("html")); };
    showError = [this](const QString &text) { QMessageBox::warning(this, windowTitle(), text); };
}

void TTraceLogForm::showEvent(QShowEvent *e)
{
    const int n = int(tracing_.traceLines().size());
    AButtonSG_->clearContents();
    // One row per trace line; button i calls selectLine(i) with the 1-based number captured by
    // value.
    AButtonSG_->setRowCount(n);
    for (int i = 1; i <= n; ++i) {
        auto *button = new QPushButton(S(tracing::kLine).arg(i));
        button->setObjectName(QStringLiteral("btnLine%1").arg(i));
        button->setFixedHeight(kTraceRowHeight);
        connect(button, &QPushButton::clicked, this, [this, i] { selectLine(i); });
        AButtonSG_->setCellWidget(i - 1, 0, button);
    }
    btnFromFile_->setEnabled(!load_name_.isEmpty());
    // Centred on the window that opens it.
    if (QWidget *p = parentWidget())
        move(p->window()->frameGeometry().center() - rect().center());
    // Reopening always starts on a live line: selectLine drops any loaded-file view and redraws
    // the grid from shown_line_.
    selectLine(shown_line_);
    QDialog::showEvent(e);
}

void TTraceLogForm::setRecordRows(const QStringList &header, const QList<QStringList> &rows)
{
    // clear() drops headers and items alike. The grid has at least two columns, e.g. one header
    // name still gives 2 columns. Cells that a short row does not supply get no item, and
    // gridCells reads them as empty strings.
    AdvStringGrid1_->clear();
    AdvStringGrid1_->setColumnCount(qMax<int>(2, int(header.size())));
    AdvStringGrid1_->setHorizontalHeaderLabels(header);
    AdvStringGrid1_->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            AdvStringGrid1_->setItem(r, c, new QTableWidgetItem(rows[r][c]));
}

// Writes r+1, with "*" on the selected row, into each cell and its button; e.g. selected 2 of 3
// gives "1", "2*", "3". Passing 0, as the file view does, marks none.
void TTraceLogForm::markSelector(int selected)
{
    for (int r = 0; r < AButtonSG_->rowCount(); ++r) {
        const QString mark = QString::number(r + 1) + (r + 1 == selected ? QStringLiteral("*") : QString());
        QTableWidgetItem *item = AButtonSG_->item(r, 0);
        if (!item) {
            item = new QTableWidgetItem;
            AButtonSG_->setItem(r, 0, item);
        }
        item->setText(mark);
        // The cell lies under its button: the button shows the mark.
        if (auto *button = qobject_cast<QPushButton *>(AButtonSG_->cellWidget(r, 0)))
            button->setText(S(tracing::kLine).arg(mark));
    }
}

void TTraceLogForm::selectLine(int k)
{
    // shown_line_ is kept even when k is out of range; then the grid shows the headers with no
    // rows.
    shown_line_ = k;
    showing_file_ = false;
    QList<QStringList> rows;
    const QList<TraceLine> &lines = tracing_.traceLines();
    if (k >= 1 && k <= lines.size()) {
        const TraceLine &line = lines[k - 1];
        // Starts at index 1, so entry 0 of a trace line is never listed as a record.
        for (int j = 1; j < line.size(); ++j)
            rows.append({Clock::longTime(line[j].time.time()), line[j].text});
    }
    setRecordRows({S(tracing::kTimeColumn), S(tracing::kMessageColumn)}, rows);
    markSelector(k);
}

QList<QStringList> TTraceLogForm::gridCells() const
{
    // The width of every row is the current column count.
    QList<QStringList> cells;
    QStringList header;
    for (int c = 0; c < AdvStringGrid1_->columnCount(); ++c) {
        const QTableWidgetItem *h = AdvStringGrid1_->horizontalHeaderItem(c);
        header << (h ? h->text() : QString());
    }
    cells.append(header);
    for (int r = 0; r < AdvStringGrid1_->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < AdvStringGrid1_->columnCount(); ++c) {
            const QTableWidgetItem *item = AdvStringGrid1_->item(r, c);
            row << (item ? item->text() : QString());
        }
        cells.append(row);
    }
    return cells;
}

void TTraceLogForm::btnLoadClick()
{
    // A missing hook counts as a cancel.
    const QString name = askLoadName ? askLoadName() : QString();
    if (name.isEmpty())
        return;
    // The name is kept before loading, so "From File" stays enabled even if this load fails.
    load_name_ = name;
    btnFromFile_->setEnabled(true);
    btnFromFileClick();
}

void TTraceLogForm::btnFromFileClick()
{
    if (load_name_.isEmpty())
        return;
    // The selector mark and the caption change before loading, so they change even when loading
    // fails.
    markSelector(0);
    btnFromFile_->setText(S(tracing::kFromFileMark) + u'*');
    loadFile(load_name_);
}

bool TTraceLogForm::loadFile(const QString &path)
{
    const TraceLogFile::ReadResult r = TraceLogFile::loadRep(path);
    if (!r.ok) {
        if (showError)
            showError(S(tracing::kNotReportFile).arg(path, r.reason));
        return false;
    }
    // The first row of the file becomes the header. showing_file_ is set only on success.
    setRecordRows(r.cells.first(), r.cells.mid(1));
    showing_file_ = true;
    return true;
}

void TTraceLogForm::btnSaveClick()
{
    const QString name = askSaveName ? askSaveName() : QString();
    if (!name.isEmpty())
        saveFile(name);
}

bool TTraceLogForm::saveFile(const QString &path)
{
    QString error;
    // Writes the grid as shown, whether it holds a line or a loaded file.
    if (TraceLogFile::saveRep(path, gridCells(), &error))
        return true;
    if (showError)
        showError(S(tracing::kFileNotWritten).arg(path, error));
    return false;
}

void TTraceLogForm::btnExportClick()
{
    const QString name = askHtmlName ? askHtmlName() : QString();
    if (!name.isEmpty())
        exportFile(name);
}

bool TTraceLogForm::exportFile(const QString &path)
{
    QString error;
    // The title carries the day of the export, not the day of the records.
    if (TraceLogFile::exportHtml(path, gridCells(), Clock::now().date(), &error))
        return true;
    if (showError)
        showError(S(tracing::kFileNotWritten).arg(path, error));
    return false;
}

void TTraceLogForm::done(int result)
{
    // accept and reject both end here. shown_line_ and load_name_ survive, so the next showEvent
    // restores the line and the "From File" button.
    setRecordRows({S(tracing::kTimeColumn), S(tracing::kMessageColumn)}, {});
    AButtonSG_->clearContents();
    AButtonSG_->setRowCount(1);
    QDialog::done(result);
}
