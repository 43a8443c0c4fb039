/*
 * Adapts the subscriber table to a Qt view. Each view row maps through positionAt to a record
 * position in the module registry, and cells are formatted from that record on every data call.
 * rebuild wraps the table's refresh in a model reset, so views drop every cached index.
 */
#include "SubscriberTableModel.h"

#include "app/ModuleRegistry.h"
#include "subscribers/SubscriberTable.h"
#include "subscribers/SubscribersStrings.h"

SubscriberTableModel::SubscriberTableModel(SubscriberTable &table, QObject *parent)
    : QAbstractTableModel(parent), table_(table)
{
    // Bold and italic fonts exist from the start, before the view's own font is passed in.
    setBaseFont(QFont());
}

void SubscriberTableModel::rebuild()
{
    beginResetModel();
    table_.refresh();
    endResetModel();
}

void SubscriberTableModel::setBaseFont(const QFont &font)
{
    bold_ = font;
    bold_.setBold(true);
    italic_ = font;
    italic_.setItalic(true);
}

// Only the captions change, so a header-data signal over all columns is enough without a model
// reset.
void SubscriberTableModel::retranslate() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, SubscriberTable::ColumnCount - 1); }

int SubscriberTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : table_.rowCount(); }

int SubscriberTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : SubscriberTable::ColumnCount;
}

QVariant SubscriberTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // A row whose position is negative has no record and returns no data for any role.
    const int pos = table_.positionAt(index.row());
    if (pos < 0)
        return {};
    const ModuleRegistry &registry = table_.registry();
    const TSubscrCollectionItem &s = registry.subscriber(pos);
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == SubscriberTable::ColIndex)
            return {};
        return SubscriberTable::cellText(registry, s, pos, index.column());
    case Qt::FontRole:
        // The not-equipped case is tested first, so the number column of such a line is italic,
        // not bold.
        if (!s.equipped)
            return italic_;
        if (index.column() == SubscriberTable::ColNumber)
            return bold_;
        return {};
    case PositionRole:
        return pos;
    default:
        return {};
    }
}

QVariant SubscriberTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static constexpr const StringKey *kCaptions[] = {
        &subscribersText::kColNumber, &subscribersText::kColModule, &subscribersText::kColLine,
        &subscribersText::kColCategory, &subscribersText::kColClass, &subscribersText::kColGroup,
        &subscribersText::kColPacket, &subscribersText::kColBoard};
    // There are eight captions for nine columns. Section 8, the index column, and any other
    // section outside the list get an empty string.
    if (section >= 0 && section < int(std::size(kCaptions)))
        return S(*kCaptions[section]);
    return QString();
}
