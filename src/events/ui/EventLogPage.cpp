/*
 * Builds the event log page: a read-only, single-row-selection table over EventLogModel, with a
 * context menu holding Clear. Column widths start from fixed values and grow to fit the current
 * fonts, and the message column is stretched to the free width whenever the page or another column
 * is resized. The current row follows new events only when it was on the last row, or there was
 * none, before the insert. A reset, or a log that already holds rows at construction, moves it to
 * the newest row.
 */
#include "EventLogPage.h"

#include "EventLogModel.h"
#include "events/EventLog.h"
#include "events/EventsStrings.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

EventLogPage::EventLogPage(EventLog &log, QWidget *parent)
    : QWidget(parent), log_(log), model_(new EventLogModel(log, this)), dbgEventLog_(new QTableView(this)),
      ppmEventLog_(new QMenu(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dbgEventLog_);

    dbgEventLog_->setObjectName(QStringLiteral("dbgEventLog"));
    dbgEventLog_->setModel(model_);
    dbgEventLog_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgEventLog_->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgEventLog_->setShowGrid(false);
    dbgEventLog_->setWordWrap(false);
    dbgEventLog_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgEventLog_->verticalHeader()->hide();
    // Fixed 18-pixel rows, room for the 16-pixel type icons.
    dbgEventLog_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dbgEventLog_->verticalHeader()->setDefaultSectionSize(18);
    dbgEventLog_->setIconSize(QSize(16, 16));
    // The initial widths, widened where this font needs more room for the header or a full date
    // and time.
    const int widths[] = {33, 134, 54, 51, 486, 66, 66};
    const QFontMetrics fm(dbgEventLog_->font());
    const QFontMetrics hfm(dbgEventLog_->horizontalHeader()->font());
    for (int c = 0; c < EventLogModel::ColumnCount; ++c) {
        int w = widths[c];
        // Each width is at least the header text plus 16 pixels; a header 70 pixels wide turns 66
        // into 86.
        w = qMax(w, hfm.horizontalAdvance(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) + 16);
        if (c == EventLogModel::DateTime)
            w = qMax(w, fm.horizontalAdvance(EventLogModel::widenedDateTime(QStringLiteral("30.12.2026 23:59:59"))) + 12);
        dbgEventLog_->setColumnWidth(c, w);
    }
    dbgEventLog_->setColumnHidden(EventLogModel::Index, true);
    dbgEventLog_->setColumnHidden(EventLogModel::Level, true);
    // A resize of the message column itself is skipped, because fitMessageColumn sets that width
    // and would otherwise retrigger itself.
    connect(dbgEventLog_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical) {
        if (logical != EventLogModel::Message)
            fitMessageColumn();
    });

    ppmEventLog_->setObjectName(QStringLiteral("ppmEventLog"));
    QAction *clear = ppmEventLog_->addAction(S(events::kClear));
    clear->setObjectName(QStringLiteral("N_Clear"));
    connect(clear, &QAction::triggered, this, &EventLogPage::N_ClearClick);
    dbgEventLog_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgEventLog_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { ppmEventLog_->popup(dbgEventLog_->viewport()->mapToGlobal(p)); });

    // The grid follows the newest event only when the cursor was on the last row (or none).
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        const int current = dbgEventLog_->currentIndex().isValid() ? dbgEventLog_->currentIndex().row() : -1;
        // Decided before the insert, while rowCount still excludes the new row, so the last row
        // means the one that was last.
        follow_ = model_->rowCount() == 0 || current < 0 || current == model_->rowCount() - 1;
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int, int last) {
        if (follow_) {
            // The cursor moves to the inserted row and the view scrolls to the end.
            dbgEventLog_->setCurrentIndex(model_->index(last, EventLogModel::DateTime));
            dbgEventLog_->scrollToBottom();
        }
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (model_->rowCount() > 0)
            dbgEventLog_->setCurrentIndex(model_->index(model_->rowCount() - 1, EventLogModel::DateTime));
        dbgEventLog_->scrollToBottom();
    });
    if (model_->rowCount() > 0) {
        dbgEventLog_->setCurrentIndex(model_->index(model_->rowCount() - 1, EventLogModel::DateTime));
        dbgEventLog_->scrollToBottom();
    }
}

void EventLogPage::retranslate()
{
    // value(0) is Clear, the menu's only action; headerDataChanged makes the view fetch the titles
    // again in the new language.
    ppmEventLog_->actions().value(0)->setText(S(events::kClear));
    Q_EMIT model_->headerDataChanged(Qt::Horizontal, 0, EventLogModel::ColumnCount - 1);
}

void EventLogPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    fitMessageColumn();
}

// The message column takes what the first four columns leave, once that exceeds 480 pixels.
void EventLogPage::fitMessageColumn()
{
    // The widths of Type through ModuleNr, plus one pixel each for the line after them.
    int sum = 0;
    for (int c = EventLogModel::Type; c <= EventLogModel::ModuleNr; ++c)
        sum += dbgEventLog_->columnWidth(c) + 1;
    const int rest = dbgEventLog_->width() - sum;
    // At 480 pixels or less the message column keeps its width; above that it fills the rest minus
    // the scroll bar. For example, a width of 1000 with the starting sum of 276 gives 724 minus
    // the scroll bar width.
    if (rest > 480) {
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        dbgEventLog_->setColumnWidth(EventLogModel::Message, rest - scrollBar);
    }
}

// Clearing goes through the log; the model's reset then leaves the empty view scrolled to the
// bottom.
void EventLogPage::N_ClearClick() { log_.clear(); }
