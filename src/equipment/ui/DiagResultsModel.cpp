/*
 * Shows the manager's finished diagnoses, row n being result n, and answers each role with text,
 * sort value, outcome, colours or alignment. As in the queue model, listsChanged only restarts a
 * zero-interval single-shot timer and refresh does the work. When the count grows, refresh inserts
 * just the new rows at the end, so the sorted and filtered view keeps its state; it resets only
 * when the count drops. A row's outcome is worked out from its entries on every data call.
 */
#include "DiagResultsModel.h"

#include "DiagQueueModel.h"
#include "equipment/DiagCodec.h"
#include "equipment/TDiagManager.h"
#include "platform/Clock.h"

#include <QBrush>
#include <QColor>

DiagResultsModel::DiagResultsModel(TDiagManager &manager, QObject *parent) : QAbstractTableModel(parent), manager_(manager)
{
    refresh_timer_.setSingleShot(true);
    refresh_timer_.setInterval(0);
    connect(&refresh_timer_, &QTimer::timeout, this, &DiagResultsModel::refresh);
    connect(&manager_, &TDiagManager::listsChanged, &refresh_timer_, qOverload<>(&QTimer::start));
    rows_ = manager_.resultCount();
}

void DiagResultsModel::refresh()
{
    // Results only ever grow and never change; a change of the queue alone leaves them as they are.
    const int rows = manager_.resultCount();
    if (rows == rows_)
        return;
    if (rows > rows_) {
        // Example: with 5 rows known and 7 results, rows 5 and 6 are inserted. rows_ is updated
        // between begin and end, so rowCount already matches when the views are told.
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
        return;
    }
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

int DiagResultsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int DiagResultsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

const TDiagItem &DiagResultsModel::item(int row) const { return manager_.result(row); }

QVariant DiagResultsModel::data(const QModelIndex &index, int role) const
{
    // Checked against rows_, so only rows the views have been told of are answered.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TDiagItem &it = item(index.row());
    const DiagCodec::Outcome outcome = DiagCodec::outcome(it.entries);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        // Numbered from 1 in arrival order; sorting by this column uses the zero-based row.
        case ColNr: return index.row() + 1;
        case ColExecTime: case ColServer: case ColModule: case ColType: case ColPacket: case ColLine: case ColSna:
            return DiagQueueModel::orderCell(it.order, index.column());
        case ColState: return DiagCodec::outcomeText(outcome);
        case ColMessages: return int(it.entries.size());
        default: return {};
        }
    case SortRole:
        switch (index.column()) {
        case ColNr: return index.row();
        case ColExecTime: return it.order.ExecTime;
        case ColPacket: return it.order.PacketNr;
        case ColLine: return it.order.LNAinCas;
        case ColState: return int(outcome);
        case ColMessages: return int(it.entries.size());
        // Columns with no typed value, such as server, module, type and SNA, sort by their
        // displayed text.
        default: return data(index, Qt::DisplayRole);
        }
    case OutcomeRole:
        return int(outcome);
    case Qt::ToolTipRole:
        return index.column() == ColState ? DiagCodec::outcomeText(outcome) : QVariant();
    case Qt::TextAlignmentRole:
        switch (index.column()) {
        case ColPacket: case ColLine: case ColSna: case ColMessages: return int(Qt::AlignCenter);
        default: return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    case Qt::ForegroundRole:
        if (index.column() == ColState && outcome == DiagCodec::Outcome::Ok)
            return QBrush(QColor(0x00, 0x80, 0x40));
        if (index.column() == ColState && outcome == DiagCodec::Outcome::Error)
            return QBrush(QColor(0xFF, 0x00, 0x00));
        return {};
    case Qt::BackgroundRole:
        // A state cell with no entry gets a pale green background, and its text gets no foreground
        // colour.
        if (index.column() == ColState && outcome == DiagCodec::Outcome::NoEntry)
            return QBrush(QColor(0x00, 0x80, 0x40).lighter(220));
        // A failed diagnosis stands out in the whole row.
        if (outcome == DiagCodec::Outcome::Error)
            return QBrush(QColor(0xFF, 0xE4, 0xE4));
        return {};
    case Qt::FontRole:
        return {};
    default:
        return {};
    }
}

QVariant DiagResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return DiagQueueModel::captions().value(section);
    return {};
}
