/*
 * Keeps the grid's own copy of a module's black-list flags in rows_, in the order load receives
 * the entries. Beside it, visible_ lists the indexes into rows_ that the current filter lets
 * through, and every view row reaches rows_ through visible_. load, setFilter and setSiteFlagName
 * rebuild visible_ inside a model reset. Check-box edits and overlay change rows_ in place and
 * never move a row.
 */
#include "BlackListModel.h"

#include "app/TModulesCollectionItem.h"
#include "subscribers/SubscribersStrings.h"

#include <algorithm>

BlackListModel::BlackListModel(QObject *parent) : QAbstractTableModel(parent) {}

void BlackListModel::setSiteFlagName(const QString &name)
{
    beginResetModel();
    site_ = name;
    // Without a column for flag A, filter items 3 and 4 do not exist, so such a filter falls back
    // to showing every row.
    if (site_.isEmpty() && filter_ > FilterOpenLd)
        filter_ = FilterAll;
    applyFilter();
    endResetModel();
}

void BlackListModel::load(const std::vector<BlackListEntry> &entries)
{
    beginResetModel();
    rows_.clear();
    rows_.reserve(entries.size());
    for (const BlackListEntry &e : entries)
        rows_.push_back({e.number, e.flagA, e.flagB});
    applyFilter();
    endResetModel();
}

void BlackListModel::overlay(const QList<BlackListExchange::Change> &changes)
{
    for (const BlackListExchange::Change &c : changes) {
        // lower_bound needs rows_ to be in ascending number order. A change whose number has no
        // row is skipped. A matching row takes both of the change's flags.
        const auto it = std::lower_bound(rows_.begin(), rows_.end(), c.number,
                                         [](const BlackListExchange::Change &r, int n) { return r.number < n; });
        if (it != rows_.end() && it->number == c.number)
            *it = c;
    }
    // Only check states change, and visible_ is not rebuilt. So a row whose new flags the filter
    // would now hide stays shown until the filter is applied again.
    if (!rows_.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::CheckStateRole});
}

void BlackListModel::setFilter(int filter)
{
    beginResetModel();
    filter_ = filter;
    applyFilter();
    endResetModel();
}

void BlackListModel::applyFilter()
{
    visible_.clear();
    visible_.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        const BlackListExchange::Change &r = rows_[i];
        bool shown = true;
        // Items 1 and 2 test flag B, and items 3 and 4 test flag A. FilterAll, or any unknown
        // value, shows every row.
        switch (filter_) {
        case FilterClosedLd: shown = r.flagB; break;
        case FilterOpenLd: shown = !r.flagB; break;
        case FilterAllowedA: shown = r.flagA; break;
        case FilterNotAllowedA: shown = !r.flagA; break;
        default: break;
        }
        if (shown)
            visible_.push_back(int(i));
    }
}

QList<BlackListExchange::Change> BlackListModel::rows() const
{
    return QList<BlackListExchange::Change>(rows_.begin(), rows_.end());
}

int BlackListModel::numberAt(int row) const
{
    // A row outside the shown range gives -1 rather than touching rows_.
    return row >= 0 && size_t(row) < visible_.size() ? rows_[size_t(visible_[size_t(row)])].number : -1;
}

int BlackListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(visible_.size()); }

int BlackListModel::columnCount(const QModelIndex &parent) const
{
    // The third column, for flag A, exists only while the site has a name for that flag.
    return parent.isValid() ? 0 : site_.isEmpty() ? 2 : 3;
}

QVariant BlackListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= visible_.size())
        return {};
    const BlackListExchange::Change &r = rows_[size_t(visible_[size_t(index.row())])];
    switch (index.column()) {
    case ColNumber:
        if (role == Qt::DisplayRole)
            return QStringLiteral("%1").arg(r.number, 5, 10, QLatin1Char('0'));
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    case ColFlagB:
    case ColFlagA:
        if (role == Qt::CheckStateRole)
            return (index.column() == ColFlagB ? r.flagB : r.flagA) ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags BlackListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the flag columns are checkable. The number column can be selected but not edited.
    if (index.column() != ColNumber)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool BlackListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() == ColNumber
        || size_t(index.row()) >= visible_.size())
        return false;
    BlackListExchange::Change &r = rows_[size_t(visible_[size_t(index.row())])];
    bool &flag = index.column() == ColFlagB ? r.flagB : r.flagA;
    const bool on = value.value<Qt::CheckState>() == Qt::Checked;
    // Setting a box to the state it already has returns false without any signal. So flagChanged,
    // which marks the page modified, fires only for a real switch.
    if (flag == on)
        return false;
    flag = on;
    // The row stays where it is until the filter is applied again.
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT flagChanged();
    return true;
}

QVariant BlackListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColNumber: return S(subscribersText::kBlNumber);
    case ColFlagB: return S(subscribersText::kBlClosedLd);
    // Flag A's caption is the site's own name, not a registry text.
    case ColFlagA: return site_;
    default: return {};
    }
}
