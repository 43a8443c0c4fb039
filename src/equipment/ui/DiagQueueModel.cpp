/*
 * Presents the manager's two lists as one table: rows 0 to diagCount()-1 are the queue and the
 * rows after them are the orders, and item, isQueued and listIndex map a row back to its list. The
 * row count the views see is kept in rows_, which only refresh changes, inside a model reset.
 * listsChanged only restarts a zero-interval single-shot timer, so a burst of changes costs one
 * reset. orderCell, hexByte and captions are shared with the results grid.
 */
#include "DiagQueueModel.h"

#include "equipment/DiagCodec.h"
#include "equipment/DiagnosticsStrings.h"
#include "equipment/TDiagManager.h"
#include "platform/Clock.h"

#include <QColor>

DiagQueueModel::DiagQueueModel(TDiagManager &manager, QObject *parent) : QAbstractTableModel(parent), manager_(manager)
{
    refresh_timer_.setSingleShot(true);
    refresh_timer_.setInterval(0);
    connect(&refresh_timer_, &QTimer::timeout, this, &DiagQueueModel::refresh);
    // Restarting the timer on every change gathers all changes made before control returns to the
    // event loop into one timeout.
    connect(&manager_, &TDiagManager::listsChanged, &refresh_timer_, qOverload<>(&QTimer::start));
    rows_ = manager_.diagCount() + manager_.orderCount();
}

QStringList DiagQueueModel::captions()
{
    return {QStringLiteral("№"), S(diagnostics::kColExecTime), S(diagnostics::kColServerName), S(diagnostics::kColModuleName),
            S(diagnostics::kColDiagType), S(diagnostics::kColPacketNr), S(diagnostics::kColLine), S(diagnostics::kColSna),
            S(diagnostics::kColState), S(diagnostics::kColMessages)};
}

// The value is padded to at least two digits: 10 gives "0A" and 255 gives "FF". A larger value
// keeps all its digits, so 0x1A3 gives "1A3".
QString DiagQueueModel::hexByte(int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); }

QVariant DiagQueueModel::orderCell(const TDiagOrder &order, int column)
{
    switch (column) {
    case ColExecTime: return Clock::shortDateLongTime(order.ExecTime);
    case ColServer: return order.ServerName;
    case ColModule: return order.ModuleName;
    case ColType: return DiagCodec::typeName(order.DiagType);
    case ColPacket: return hexByte(order.PacketNr);
    case ColLine: return hexByte(quint16(order.LNAinCas));
    case ColSna: return order.SNA;
    default: return {};
    }
}

void DiagQueueModel::refresh()
{
    beginResetModel();
    rows_ = manager_.diagCount() + manager_.orderCount();
    endResetModel();
}

int DiagQueueModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int DiagQueueModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

bool DiagQueueModel::isQueued(int row) const { return row < manager_.diagCount(); }

// Example: with 2 queued items, row 3 is order 1.
int DiagQueueModel::listIndex(int row) const { return isQueued(row) ? row : row - manager_.diagCount(); }

const TDiagItem &DiagQueueModel::item(int row) const
{
    return isQueued(row) ? manager_.diag(row) : manager_.order(row - manager_.diagCount());
}

QVariant DiagQueueModel::data(const QModelIndex &index, int role) const
{
    // Between a change of the lists and the refresh that follows it, rows may have gone.
    if (!index.isValid() || index.row() >= rowCount() || index.row() >= manager_.diagCount() + manager_.orderCount())
        return {};
    const TDiagItem &it = item(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        // The number shown is the index within the item's own list, so numbering starts again at 0
        // with the first order.
        case ColNr: return listIndex(index.row());
        case ColExecTime: case ColServer: case ColModule: case ColType: case ColPacket: case ColLine: case ColSna:
            return orderCell(it.order, index.column());
        // States above 3 show the text of state 3, so kOrderStates needs four entries.
        case ColState: return S(diagnostics::kOrderStates[qMin<int>(it.state, 3)]);
        case ColMessages: return int(it.entries.size());
        default: break;
        }
    }
    if (role == Qt::ForegroundRole && index.column() == ColState && it.state == 3)
        return QColor(0xFF, 0, 0);
    return {};
}

QVariant DiagQueueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return captions().value(section);
    return {};
}
