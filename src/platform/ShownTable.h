#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

class QAbstractItemModel;

// A table as its view shows it, for export and printing: the model rows and columns shown, in the
// order shown, and the texts the operator sees in them. The texts are taken from the model when
// asked, so that a table of a few hundred thousand rows is never copied. A cell's text is its
// ExportTextRole when the model gives one, else its check mark as the yes or no word, else its
// display text; a header's likewise, with line breaks made blanks. Used by every table that
// offers "Экспорт в CSV…" and "Печать…".
class ShownTable {
public:
    // The text a model gives for export where it differs from what the view draws.
    static constexpr int ExportTextRole = Qt::UserRole + 1000;

    ShownTable(const QAbstractItemModel &model, QList<int> rows, QList<int> columns, QString title);

    const QString &title() const { return title_; }
    int rowCount() const { return int(rows_.size()); }
    int columnCount() const { return int(columns_.size()); }
    // The header as one line, and as the lines the view shows (a printed header keeps them).
    QString header(int column) const;
    QStringList headerLines(int column) const;
    QString text(int row, int column) const;
    // The horizontal alignment of a column, from the model's first shown row.
    Qt::Alignment alignment(int column) const;

private:
    const QAbstractItemModel &model_;
    QList<int> rows_;
    QList<int> columns_;
    QString title_;
};
