#pragma once

#include <QFont>
#include <QList>
#include <QString>

class QPrinter;
class ShownTable;

// Prints a shown table page by page straight onto a printer (paper, preview or PDF): on every page
// the title and the date of printing, the column headers, as many rows as the page holds, and
// "Стр. N из M" at the foot. Column widths follow the texts (measured over the header and a sample
// of rows) and shrink to the page when they are wider, texts that do not fit are cut with an
// ellipsis. Painting needs no copy of the table, so large tables print as fast as the printer takes
// them.
class TablePrinter {
public:
    explicit TablePrinter(const ShownTable &table, const QFont &font = QFont());

    // Landscape suits the table better when its natural width exceeds a portrait A4 page.
    bool prefersLandscape() const;
    // Pages the table takes on the printer's page as it is set up.
    int pageCount(QPrinter *printer) const;
    // Paints every page; false when the printer cannot be painted on.
    bool print(QPrinter *printer) const;

private:
    struct Layout;
    Layout layout(QPrinter *printer) const;
    QList<int> naturalWidths(const QFont &font) const;

    const ShownTable &table_;
    QFont font_;
};
