/*
 * Resolves every header, cell and alignment on demand: a shown row or column position is mapped
 * through rows_ or columns_ to the model's own index, and a position outside those lists gives an
 * empty text or left alignment without asking the model.
 */
#include "ShownTable.h"

#include "StringRegistry.h"

#include <QAbstractItemModel>

ShownTable::ShownTable(const QAbstractItemModel &model, QList<int> rows, QList<int> columns, QString title)
    : model_(model), rows_(std::move(rows)), columns_(std::move(columns)), title_(std::move(title))
{
}

QString ShownTable::header(int column) const
{
    const int c = columns_.value(column, -1);
    if (c < 0)
        return {};
    const QVariant exported = model_.headerData(c, Qt::Horizontal, ExportTextRole);
    QString text = exported.isValid() ? exported.toString() : model_.headerData(c, Qt::Horizontal).toString();
    // Line breaks of either kind become blanks and simplified() folds runs of white space, so
    // "Номер\r\nмодуля" comes out as "Номер модуля".
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\n', u' ');
    return text.simplified();
}

QStringList ShownTable::headerLines(int column) const
{
    const int c = columns_.value(column, -1);
    if (c < 0)
        return {};
    const QVariant exported = model_.headerData(c, Qt::Horizontal, ExportTextRole);
    // An export text is returned as a single line, even when it contains line breaks.
    if (exported.isValid())
        return {exported.toString()};
    QStringList lines = model_.headerData(c, Qt::Horizontal).toString().split(u'\n');
    for (QString &l : lines)
        l = l.trimmed();
    return lines;
}

QString ShownTable::text(int row, int column) const
{
    const int r = rows_.value(row, -1), c = columns_.value(column, -1);
    if (r < 0 || c < 0)
        return {};
    const QModelIndex index = model_.index(r, c);
    const QVariant exported = index.data(ExportTextRole);
    if (exported.isValid())
        return exported.toString();
    // Any check state other than Qt::Unchecked, partially checked included, reads as the yes word.
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid())
        return check.value<Qt::CheckState>() == Qt::Unchecked ? StringRegistry::instance().noWord()
                                                             : StringRegistry::instance().yesWord();
    return index.data(Qt::DisplayRole).toString();
}

Qt::Alignment ShownTable::alignment(int column) const
{
    const int c = columns_.value(column, -1);
    if (c < 0 || rows_.isEmpty())
        return Qt::AlignLeft;
    // Only the first shown row decides, so a column is centred when that cell carries a check
    // state.
    if (model_.index(rows_.first(), c).data(Qt::CheckStateRole).isValid())
        return Qt::AlignHCenter;
    const QVariant a = model_.index(rows_.first(), c).data(Qt::TextAlignmentRole);
    return a.isValid() ? Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
}
