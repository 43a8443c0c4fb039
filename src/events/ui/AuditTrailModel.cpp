/*
 * Holds the audit rows as a flat list of string lists and serves them to views. setRows replaces
 * the whole list inside a model reset, while appendRow adds one row at the end with insert
 * notifications.
 */
#include "AuditTrailModel.h"

#include "events/AuditTrail.h"

AuditTrailModel::AuditTrailModel(QObject *parent) : QAbstractTableModel(parent) {}

void AuditTrailModel::setRows(QList<QStringList> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void AuditTrailModel::appendRow(const QStringList &cells)
{
    // The new row's index is the current size, announced before the append as the insert protocol
    // requires.
    beginInsertRows({}, int(rows_.size()), int(rows_.size()));
    rows_.append(cells);
    endInsertRows();
}

int AuditTrailModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int AuditTrailModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : AuditTrail::kColumnCount; }

QVariant AuditTrailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // The values come from the modules and the files: plain text.
    return rows_[index.row()].value(index.column());
}

QVariant AuditTrailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Titles come from AuditTrail::header; a section past its end gets an empty string.
    return AuditTrail::header().value(section);
}
