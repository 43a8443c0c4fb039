/*
 * Serves the stored lines to views: the text for DisplayRole, and the colour and icon for the two
 * custom roles, computed afresh from the text on each call.
 */
#include "TerminalLineModel.h"

#include "terminal/TerminalLine.h"

QVariant TerminalLineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= lines_.size())
        return {};
    const QString &line = lines_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return line;
    case ColourRole:
        return TerminalLine::colour(line);
    case IconRole:
        return TerminalLine::icon(line);
    default:
        return {};
    }
}

void TerminalLineModel::append(const QStringList &lines)
{
    // beginInsertRows needs last ≥ first, so an empty batch returns before it.
    if (lines.isEmpty())
        return;
    beginInsertRows({}, int(lines_.size()), int(lines_.size() + lines.size() - 1));
    lines_ += lines;
    endInsertRows();
}

void TerminalLineModel::replace(const QStringList &lines)
{
    beginResetModel();
    lines_ = lines;
    endResetModel();
}
