/*
 * Builds the tracing tab: four boxes that pass their changes straight to KitTracing's setters, and
 * two grids whose contents come only from KitTracing. A layoutChanged signal triggers a full
 * rebuild of the boxes, the row counts and the log buttons. A cellsChanged signal only starts a 16
 * ms single-shot timer whose timeout rewrites the cell texts, so a burst of samples becomes one
 * repaint. Dragging runs through event filters on both grid viewports. A press followed by a long
 * enough move on the kit grid calls beginDrag and starts a drag, and a drop from that grid onto
 * the watched grid calls dropOnWatched. Showing and hiding the page switch KitTracing's range
 * polling on and off.
 */
#include "TracingPage.h"

#include "app/ModuleRegistry.h"
#include "app/ui/ModuleSelectors.h"
#include "equipment/KitTracing.h"
#include "equipment/TracingStrings.h"
#include "events/ui/TTraceLogForm.h"
#include "platform/ui/Named.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int kTracingRowHeight = 21;
// One width per column. setUpGrid indexes this array by caption, so kColumns plus the watched
// grid's log column must not exceed these eight entries.
constexpr int kTracingColumnWidths[] = {40, 60, 80, 200, 60, 110, 110, 75};
// MIME format that marks drags from the kit grid. The payload is only the row's kind; the kit
// number stays in drag_kit_.
const char kTracingKitMime[] = "application/x-zelvar-traced-kit";
} // namespace

TracingPage::TracingPage(KitTracing &tracing, ModuleRegistry &registry, QWidget *parent)
    : QWidget(parent), tracing_(tracing), registry_(registry)
{
    setObjectName(QStringLiteral("TracingPage"));
    cbxPaintModule_ = named(new QComboBox(this), "cbxPaintModule");
    cbxPaintModule_->setMinimumWidth(180);
    cbxPaintCompl_ = named(new QComboBox(this), "cbxPaintCompl");
    for (const StringKey &k : tracing::kKindBoxTexts)
        cbxPaintCompl_->addItem(S(k));
    cbxPaintFrom_ = named(new QComboBox(this), "cbxPaintFrom");
    cbxPaintFrom_->setMinimumWidth(80);
    cbxPaintFrom_->setMaxVisibleItems(20);
    spePaintCount_ = named(new QSpinBox(this), "spePaintCount");
    // The count may go from 1 up to KitTracing::kMaxCount.
    spePaintCount_->setRange(1, KitTracing::kMaxCount);
    spePaintCount_->setValue(1);

    auto *boxes = new QHBoxLayout;
    boxes->addWidget(named(new QLabel(QStringLiteral("Модуль"), this), "lblPaintModule"));
    boxes->addWidget(cbxPaintModule_);
    boxes->addSpacing(12);
    boxes->addWidget(named(new QLabel(QStringLiteral("Комплекты"), this), "lblPaintCompl"));
    boxes->addWidget(cbxPaintCompl_);
    boxes->addSpacing(12);
    boxes->addWidget(named(new QLabel(QStringLiteral("Начать с"), this), "lblPaintFrom"));
    boxes->addWidget(cbxPaintFrom_);
    boxes->addSpacing(12);
    boxes->addWidget(named(new QLabel(QStringLiteral("Количество"), this), "lblPaintCount"));
    boxes->addWidget(spePaintCount_);
    boxes->addStretch();

    auto *splitter = named(new QSplitter(Qt::Vertical, this), "splPaint");
    acgPaintStat_ = named(new QTableWidget(splitter), "acgPaintStat");
    // Only the watched grid gets the extra, captionless column for the "log" buttons.
    setUpGrid(acgPaintStat_, true);
    acgPaintStat_->setAcceptDrops(true);
    acgPaintStat_->viewport()->setAcceptDrops(true);
    // The filter sits on the viewport because that widget, not the table, receives the mouse and
    // drop events.
    acgPaintStat_->viewport()->installEventFilter(this);
    acgPaintStat_->setContextMenuPolicy(Qt::CustomContextMenu);
    watched_menu_ = new QMenu(this);
    QAction *clear = watched_menu_->addAction(S(tracing::kClear));
    clear->setObjectName(QStringLiteral("N_PaintClear"));
    connect(clear, &QAction::triggered, this, &TracingPage::clearWatched);
    // The requested point is in viewport coordinates, so it is mapped from the viewport to place
    // the popup.
    connect(acgPaintStat_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { watched_menu_->popup(acgPaintStat_->viewport()->mapToGlobal(at)); });
    acgPaint_ = named(new QTableWidget(splitter), "acgPaint");
    setUpGrid(acgPaint_, false);
    acgPaint_->viewport()->installEventFilter(this);
    // Stays hidden until rebuild shows it, which depends on kitGridShown().
    acgPaint_->hide();
    splitter->addWidget(acgPaintStat_);
    splitter->addWidget(acgPaint_);
    splitter->setSizes({201, 400});
    splitter->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(splitter, 1);

    // A single-shot 16 ms timer bounds repaints to about one per frame.
    frame_.setSingleShot(true);
    frame_.setInterval(16);
    connect(&frame_, &QTimer::timeout, this, &TracingPage::repaintCells);
    connect(&tracing_, &KitTracing::layoutChanged, this, &TracingPage::rebuild);
    // The timer is started only when idle. Restarting it on every sample would keep pushing the
    // repaint back while samples keep arriving.
    connect(&tracing_, &KitTracing::cellsChanged, this, [this] {
        if (!frame_.isActive())
            frame_.start();
    });
    // The module box goes through moduleChosen to turn an item into a module index. The other
    // three boxes pass their index or value unchanged.
    connect(cbxPaintModule_, &QComboBox::currentIndexChanged, this, &TracingPage::moduleChosen);
    connect(cbxPaintCompl_, &QComboBox::currentIndexChanged, &tracing_, &KitTracing::setKind);
    connect(cbxPaintFrom_, &QComboBox::currentIndexChanged, &tracing_, &KitTracing::setStart);
    connect(spePaintCount_, &QSpinBox::valueChanged, &tracing_, &KitTracing::setCount);

    // By default a refusal is shown as a warning titled with the window's caption. Tests can
    // replace this.
    showMessage = [this](const QString &text) { QMessageBox::warning(this, window()->windowTitle(), text); };
    openTraceLog = [](TTraceLogForm *form) { form->exec(); };
    // Brings the boxes and grids in line with KitTracing's current state.
    rebuild();
    // The page comes hidden: its range is polled once it is shown.
    tracing_.setRangePolled(false);
}

void TracingPage::setUpGrid(QTableWidget *grid, bool withLog)
{
    QStringList captions;
    for (const StringKey &k : tracing::kColumns)
        captions << S(k);
    if (withLog)
        captions << QString();
    // The column count comes from the captions, so the log column exists only when withLog is set.
    grid->setColumnCount(int(captions.size()));
    grid->setHorizontalHeaderLabels(captions);
    // The captions stay legible whatever the font.
    for (int c = 0; c < captions.size(); ++c)
        grid->setColumnWidth(c, qMax(kTracingColumnWidths[c], grid->fontMetrics().horizontalAdvance(captions[c]) + 16));
    grid->verticalHeader()->hide();
    // A fixed mode keeps every row at kTracingRowHeight whatever the contents.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(kTracingRowHeight);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setWordWrap(false);
}

void TracingPage::fillRow(QTableWidget *grid, int row, const QStringList &cells)
{
    // Only the data columns are written, so the log button column is never touched. A missing cell
    // becomes an empty string, and only texts that changed are set.
    for (int c = 0; c < KitTracing::ColumnCount; ++c) {
        const QString text = cells.value(c);
        QTableWidgetItem *item = grid->item(row, c);
        if (!item) {
            item = new QTableWidgetItem(text);
            grid->setItem(row, c, item);
        } else if (item->text() != text) {
            item->setText(text);
        }
    }
}

void TracingPage::selectorsRefilled()
{
    // A refill selects the first module; the module being traced stays chosen while it is listed,
    // so that another module's read never ends the operator's watches.
    const int traced = tracing_.chosenModule();
    // Passes only when the traced module is a valid registry index.
    if (registry_.isValidIndex(traced)) {
        const int item = cbxPaintModule_->findText(registry_.module(traced).name);
        // The item found by name counts only if it maps back to the traced module.
        if (item >= 0 && ModuleSelectors::moduleOfItem(registry_, item, cbxPaintModule_->itemText(item)) == traced) {
            // Blocks the box's signal so that restoring the choice does not call moduleChosen and
            // restart tracing.
            const QSignalBlocker block(cbxPaintModule_);
            cbxPaintModule_->setCurrentIndex(item);
            return;
        }
    }
    // Otherwise the module named by the box's current item is traced.
    moduleChosen();
}

void TracingPage::moduleChosen()
{
    const int module = ModuleSelectors::moduleOfItem(registry_, cbxPaintModule_->currentIndex(), cbxPaintModule_->currentText());
    // Choosing the module already traced leaves the tracing as it is.
    if (module != tracing_.chosenModule())
        tracing_.setModule(module);
}

void TracingPage::rebuild()
{
    {
        // Each box is set with its signals blocked, so writing KitTracing's values into it does
        // not feed them back into its setters.
        const QSignalBlocker blockKind(cbxPaintCompl_);
        cbxPaintCompl_->setCurrentIndex(tracing_.kind());
    }
    {
        const QSignalBlocker blockStart(cbxPaintFrom_);
        QStringList shown;
        shown.reserve(cbxPaintFrom_->count());
        for (int i = 0; i < cbxPaintFrom_->count(); ++i)
            shown << cbxPaintFrom_->itemText(i);
        // The start items are replaced only when they differ, and the index is set in either case.
        if (shown != tracing_.startItems()) {
            cbxPaintFrom_->clear();
            cbxPaintFrom_->addItems(tracing_.startItems());
        }
        cbxPaintFrom_->setCurrentIndex(tracing_.startIndex());
    }
    {
        const QSignalBlocker blockCount(spePaintCount_);
        spePaintCount_->setValue(tracing_.count());
    }
    const QList<QStringList> &rows = tracing_.kitRows();
    acgPaint_->setVisible(tracing_.kitGridShown());
    // clearContents deletes every item, so fillRow creates them afresh.
    acgPaint_->clearContents();
    acgPaint_->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        fillRow(acgPaint_, r, rows[r]);

    // The watched grid keeps one empty row while nothing is watched.
    const QList<QStringList> &watched = tracing_.watchedRows();
    acgPaintStat_->clearContents();
    // Example: no watches give 1 empty row, and 3 watches give 3 rows.
    acgPaintStat_->setRowCount(qMax(1, int(watched.size())));
    if (watched.isEmpty())
        acgPaintStat_->removeCellWidget(0, KitTracing::ColumnCount);
    for (int r = 0; r < watched.size(); ++r) {
        fillRow(acgPaintStat_, r, watched[r]);
        // A new button is made on every rebuild. setCellWidget deletes the widget it replaces.
        auto *log = new QPushButton(QStringLiteral("log"));
        log->setObjectName(QStringLiteral("btnTraceLog%1").arg(r + 1));
        log->setFixedSize(acgPaintStat_->columnWidth(KitTracing::ColumnCount), 20);
        connect(log, &QPushButton::clicked, this, [this, r] { showTraceLog(r + 1); });
        acgPaintStat_->setCellWidget(r, KitTracing::ColumnCount, log);
    }
}

void TracingPage::repaintCells()
{
    const QList<QStringList> &rows = tracing_.kitRows();
    // Bounded by the grid's own row count, so a repaint never writes rows that rebuild has not
    // made. New rows wait for the next rebuild.
    for (int r = 0; r < rows.size() && r < acgPaint_->rowCount(); ++r)
        fillRow(acgPaint_, r, rows[r]);
    const QList<QStringList> &watched = tracing_.watchedRows();
    for (int r = 0; r < watched.size() && r < acgPaintStat_->rowCount(); ++r)
        fillRow(acgPaintStat_, r, watched[r]);
}

void TracingPage::beginDrag(int row)
{
    const QList<QStringList> &rows = tracing_.kitRows();
    if (row >= 0 && row < rows.size()) {
        // The kit column is read as hexadecimal, so "1A" gives 26. Text that does not parse gives
        // 0.
        drag_kit_ = rows[row][KitTracing::ColKit].toInt(nullptr, 16);
        drag_kind_ = rows[row][KitTracing::ColKind];
    } else {
        // An empty kind marks a press outside the data rows. drag_kit_ keeps its previous value.
        drag_kind_.clear();
    }
}

void TracingPage::dropOnWatched()
{
    // Only a Full answer is reported, and only when showMessage is set. Every other result is
    // silent.
    if (tracing_.watch(drag_kit_, drag_kind_) == KitTracing::WatchResult::Full && showMessage)
        showMessage(S(tracing::kWatchLimit));
}

void TracingPage::clearWatched()
{
    tracing_.clearWatched();
}

void TracingPage::showTraceLog(int row)
{
    // Made at the first opening, parented to the page and reused afterwards.
    if (!trace_log_)
        trace_log_ = new TTraceLogForm(tracing_, this);
    // The line is set before the window opens, so it opens on the clicked watch.
    trace_log_->setShownLine(row);
    if (openTraceLog)
        openTraceLog(trace_log_);
}

bool TracingPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == acgPaint_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The press point is kept in viewport coordinates, which are the ones rowAt expects.
            press_ = static_cast<QMouseEvent *>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseMove) {
            auto *e = static_cast<QMouseEvent *>(event);
            if ((e->buttons() & Qt::LeftButton)
                && (e->position().toPoint() - press_).manhattanLength() >= QApplication::startDragDistance()) {
                beginDrag(acgPaint_->rowAt(press_.y()));
                auto *drag = new QDrag(acgPaint_);
                auto *mime = new QMimeData;
                mime->setData(QLatin1String(kTracingKitMime), drag_kind_.toUtf8());
                drag->setMimeData(mime);
                // exec blocks until the drag ends. Returning true keeps the grid from also
                // handling the move, for example by extending its selection.
                drag->exec(Qt::CopyAction);
                return true;
            }
        }
    } else if (watched == acgPaintStat_->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *e = static_cast<QDragMoveEvent *>(event);
            // Only a row of the kit grid is taken.
            if (e->source() == acgPaint_ && e->mimeData()->hasFormat(QLatin1String(kTracingKitMime))) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *e = static_cast<QDropEvent *>(event);
            // Only a drop that comes from the kit grid adds a watch, using what beginDrag stored.
            if (e->source() == acgPaint_) {
                e->acceptProposedAction();
                dropOnWatched();
                return true;
            }
        }
    }
    // Every other event takes the usual path.
    return QWidget::eventFilter(watched, event);
}

void TracingPage::showEvent(QShowEvent *e)
{
    // While shown, the kit range is polled as well as the watched kits.
    tracing_.setRangePolled(true);
    QWidget::showEvent(e);
}

void TracingPage::hideEvent(QHideEvent *e)
{
    tracing_.setRangePolled(false);
    QWidget::hideEvent(e);
}
