/*
 * Presents a ClassOfServiceGrid to a QTableView, with view row r reading grid row r + 1 and view
 * column c reading grid column c. Column 0 holds the service captions and the later columns hold
 * the class cells. Editable flag cells are offered as check boxes whose changes go through toggle
 * into the grid and then out as cellToggled. Read-only flags become Y or N text. With no grid set,
 * both counts are zero and data, flags and headerData return empty values.
 */
#include "ClassOfServiceModel.h"

#include "platform/ShownTable.h"
#include "subscribers/ClassOfServiceGrid.h"
#include "subscribers/SubscribersStrings.h"

ClassOfServiceModel::ClassOfServiceModel(QObject *parent) : QAbstractTableModel(parent) {}

void ClassOfServiceModel::setGrid(ClassOfServiceGrid *grid)
{
    // The reset makes attached views drop their cached sizes and cells, which matters because the
    // row and column counts change with the table.
    beginResetModel();
    grid_ = grid;
    endResetModel();
}

void ClassOfServiceModel::retranslate()
{
    if (!grid_)
        return;
    // Only the headers and the caption column carry registry strings, so only they are announced
    // and the class cells are left alone.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DisplayRole});
}

int ClassOfServiceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !grid_ ? 0 : grid_->rowCount();
}

int ClassOfServiceModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !grid_ ? 0 : grid_->classCount() + 1;
}

QVariant ClassOfServiceModel::data(const QModelIndex &index, int role) const
{
    if (!grid_ || !index.isValid())
        return {};
    // Grid rows count from 1, so view row 0 is grid row 1.
    const int row = index.row() + 1;
    if (index.column() == 0) {
        if (role == Qt::DisplayRole)
            return grid_->rowCaption(row);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }
    const ClassOfServiceGrid::Cell &c = grid_->cell(row, index.column());
    switch (c.kind) {
    case ClassOfServiceGrid::CellKind::Flag:
        // A flag of an editable row carries a check box; any other is the plain "Y" or "N".
        if (grid_->isEditable(row, index.column())) {
            if (role == Qt::CheckStateRole)
                return c.on ? Qt::Checked : Qt::Unchecked;
        } else if (role == Qt::DisplayRole) {
            return c.on ? QStringLiteral("Y") : QStringLiteral("N");
        }
        break;
    case ClassOfServiceGrid::CellKind::Text:
        if (role == Qt::DisplayRole)
            return c.text;
        break;
    case ClassOfServiceGrid::CellKind::Empty:
        break;
    }
    // Class cells of every kind fall through to here, so all of them are centred, including empty
    // ones.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags ClassOfServiceModel::flags(const QModelIndex &index) const
{
    if (!grid_ || !index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    // Only an editable flag cell is checkable, and ItemIsEditable is never set, so text cells
    // cannot be typed into.
    if (index.column() > 0 && grid_->isEditable(index.row() + 1, index.column())
        && grid_->cell(index.row() + 1, index.column()).kind == ClassOfServiceGrid::CellKind::Flag)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ClassOfServiceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !grid_ || !index.isValid())
        return false;
    const bool on = value.value<Qt::CheckState>() == Qt::Checked;
    // Setting the state a cell already has changes nothing, returns false and emits no signal.
    if (grid_->cell(index.row() + 1, index.column()).on == on)
        return false;
    return toggle(index);
}

bool ClassOfServiceModel::toggle(const QModelIndex &index)
{
    // The grid's own toggle has the last word; when it refuses a cell, nothing is emitted.
    if (!grid_ || !index.isValid() || index.column() == 0 || !grid_->toggle(index.row() + 1, index.column()))
        return false;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    // ClassOfServicePage connects this to its button update, so every switched cell re-enables or
    // disables save and cancel.
    Q_EMIT cellToggled();
    return true;
}

QVariant ClassOfServiceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !grid_)
        return {};
    if (section == 0) {
        // Two paragraphs: the classes across (bold, right), the services down (left).
        const QString classes = S(subscribersText::kKoCorner) + QLatin1String("  ");
        const QString services = S(subscribersText::kServices);
        if (role == Qt::DisplayRole)
            return classes + u'\n' + services;
        if (role == CornerRole)
            return QStringList{classes, services};
        // Export takes only the service line, which is the caption of the column below it.
        if (role == ShownTable::ExportTextRole)
            return services;
        return {};
    }
    if (role == Qt::DisplayRole)
        return grid_->classHeader(section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}
