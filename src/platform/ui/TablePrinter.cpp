/*
 * Lays out and paints a ShownTable onto a QPrinter. layout() derives everything from the printer's
 * resolution and page: the fonts at printer resolution, column widths from naturalWidths plus
 * padding, shrunk first by font size and then proportionally, and the row, header, title and foot
 * heights that fix rowsPerPage and pages. pageCount and print both call it, so they agree as long
 * as the printer's page is unchanged between them. prefersLandscape measures the same natural
 * widths at the base font's own resolution. table_ is a reference, so the ShownTable must outlive
 * the printer object.
 */
#include "TablePrinter.h"

#include "platform/Clock.h"
#include "platform/ShownTable.h"
#include "platform/TableExportStrings.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <numeric>

namespace {

// Rows measured for the column widths: the first and the last ones of a long table.
constexpr int kSampleRows = 400;
// Space left and right of each cell's text, and below the title and above the foot.
constexpr double kCellPaddingMm = 1.2;
constexpr double kPortraitA4WidthMm = 190;
constexpr double kMinPointSize = 6;

// Millimetres to device pixels: 1.2 mm at 1200 dpi is about 56.7 px.
double mm(double millimetres, int dpi) { return millimetres * dpi / 25.4; }

} // namespace

struct TablePrinter::Layout {
    QRectF page;            // the printable rectangle in device pixels
    QFont font, bold;
    double rowHeight = 0, headerHeight = 0, titleHeight = 0, footHeight = 0, padding = 0;
    QList<double> widths;   // per column, device pixels
    int rowsPerPage = 1;
    int pages = 1;
};

TablePrinter::TablePrinter(const ShownTable &table, const QFont &font) : table_(table), font_(font)
{
    // A font given in pixels reports no point size and falls to 9 pt, as does anything larger;
    // smaller sizes stay.
    if (font_.pointSizeF() <= 0 || font_.pointSizeF() > 9)
        font_.setPointSizeF(9);
}

QList<int> TablePrinter::naturalWidths(const QFont &font) const
{
    // In pixels of the font's device.
    const QFontMetricsF fm(font);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF fmBold(bold);
    QList<int> widths;
    const int rows = table_.rowCount();
    for (int c = 0; c < table_.columnCount(); ++c) {
        double w = 0;
        for (const QString &line : table_.headerLines(c))
            w = qMax(w, fmBold.horizontalAdvance(line));
        auto measure = [&](int r) { w = qMax(w, fm.horizontalAdvance(table_.text(r, c))); };
        // With 1000 rows, rows 0..399 and 600..999 are measured; with 800 rows or fewer, every row
        // is.
        if (rows <= 2 * kSampleRows) {
            for (int r = 0; r < rows; ++r)
                measure(r);
        } else {
            for (int r = 0; r < kSampleRows; ++r) {
                measure(r);
                measure(rows - 1 - r);
            }
        }
        // Rounded up to whole device pixels.
        widths.append(int(std::ceil(w)));
    }
    return widths;
}

bool TablePrinter::prefersLandscape() const
{
    // In points: the texts as measured on the screen, and the paddings of both sides of a column.
    const QFontMetricsF fm(font_);
    double points = 0;
    for (const int w : naturalWidths(font_))
        points += w * 72.0 / fm.fontDpi() + 2 * kCellPaddingMm * 72 / 25.4;
    // The limit is about 538.6 pt.
    return points > kPortraitA4WidthMm * 72 / 25.4;
}

TablePrinter::Layout TablePrinter::layout(QPrinter *printer) const
{
    Layout l;
    const int dpi = printer->resolution();
    // Moved to the origin because the painter's coordinates on the printer start at the corner of
    // the printable area.
    l.page = printer->pageLayout().paintRectPixels(dpi);
    l.page.moveTo(0, 0);
    l.padding = mm(kCellPaddingMm, dpi);
    // The font re-resolved for the printer, so measuring works in printer pixels.
    l.font = QFont(font_, printer);
    auto measure = [&] {
        l.widths.clear();
        double total = 0;
        for (const int w : naturalWidths(l.font)) {
            l.widths.append(w + 2 * l.padding);
            total += l.widths.last();
        }
        return total;
    };
    double total = measure();
    // Too wide for the page: a smaller font first (not below kMinPointSize), then every column
    // gives up the same share.
    const double paddings = 2 * l.padding * table_.columnCount();
    // Tried only when too wide, when the texts have some width beyond their paddings, and while
    // the font is above the minimum.
    if (total > l.page.width() && total > paddings && l.font.pointSizeF() > kMinPointSize) {
        // The texts shrink with the font, the paddings do not; a little room for rounding.
        const double factor = (l.page.width() - paddings) / (total - paddings) * 0.97;
        l.font.setPointSizeF(qMax(kMinPointSize, l.font.pointSizeF() * factor));
        total = measure();
    }
    // Total 10000 on a 9000 px page scales every width by 0.9, paddings included.
    if (total > l.page.width() && total > 0)
        for (double &w : l.widths)
            w *= l.page.width() / total;
    l.bold = l.font;
    l.bold.setBold(true);
    const QFontMetricsF fm(l.font);
    l.rowHeight = fm.height() + 2 * l.padding;
    int headerLines = 1;
    for (int c = 0; c < table_.columnCount(); ++c)
        headerLines = qMax(headerLines, int(table_.headerLines(c).size()));
    l.headerHeight = headerLines * fm.height() + 2 * l.padding;
    // The title band holds two text lines.
    l.titleHeight = 2 * fm.height() + l.padding;
    l.footHeight = fm.height() + l.padding;

    const double body = l.page.height() - l.titleHeight - l.footHeight - l.headerHeight;
    // Body 10000 px with 100 px rows gives 100 rows; never below one, even when the bands fill the
    // page.
    l.rowsPerPage = qMax(1, int(body / l.rowHeight));
    // Rounded up; an empty table still prints one page with its header.
    l.pages = qMax(1, (table_.rowCount() + l.rowsPerPage - 1) / l.rowsPerPage);
    return l;
}

int TablePrinter::pageCount(QPrinter *printer) const { return layout(printer).pages; }

bool TablePrinter::print(QPrinter *printer) const
{
    const Layout l = layout(printer);
    QPainter p;
    if (!p.begin(printer))
        return false;
    // One timestamp for all pages.
    const QString printed = Clock::shortDateLongTime(Clock::now());
    const QPen grid(Qt::gray, 0);
    const int columns = table_.columnCount();

    auto cell = [&](double x, double y, double w, const QString &text, Qt::Alignment align) {
        const QRectF r(x + l.padding, y, w - 2 * l.padding, l.rowHeight);
        const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, int(r.width()));
        p.drawText(r, int(align | Qt::AlignVCenter), shown);
    };

    for (int page = 0; page < l.pages; ++page) {
        // If the printer refuses a new page, the remaining pages are not painted.
        if (page > 0 && !printer->newPage())
            break;
        // Title and date.
        p.setFont(l.bold);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 0, l.page.width(), l.titleHeight), Qt::AlignLeft | Qt::AlignTop, table_.title());
        p.setFont(l.font);
        p.drawText(QRectF(0, 0, l.page.width(), l.titleHeight), Qt::AlignRight | Qt::AlignTop, printed);

        // Header row, its lines one under the other.
        const double top = l.titleHeight;
        // Right edge of the last column; the header fill and grid span the columns, not
        // necessarily the whole page.
        const double right = std::accumulate(l.widths.begin(), l.widths.end(), 0.0);
        double x = 0;
        p.setFont(l.bold);
        p.fillRect(QRectF(0, top, right, l.headerHeight), QColor(235, 235, 235));
        for (int c = 0; c < columns; ++c) {
            const QRectF r(x + l.padding, top, l.widths[c] - 2 * l.padding, l.headerHeight);
            QStringList lines;
            for (const QString &line : table_.headerLines(c))
                lines << p.fontMetrics().elidedText(line, Qt::ElideRight, int(r.width()));
            p.drawText(r, int(Qt::AlignHCenter | Qt::AlignVCenter), lines.join(u'\n'));
            x += l.widths[c];
        }
        // Rows.
        p.setFont(l.font);
        const int first = page * l.rowsPerPage;
        const int last = qMin(table_.rowCount(), first + l.rowsPerPage);
        // Starts one row above the first row, since the loop advances before painting.
        double y = top + l.headerHeight - l.rowHeight;
        for (int r = first; r < last; ++r) {
            y += l.rowHeight;
            x = 0;
            for (int c = 0; c < columns; ++c) {
                cell(x, y, l.widths[c], table_.text(r, c), table_.alignment(c));
                x += l.widths[c];
            }
        }
        // Grid lines around what this page shows.
        p.setPen(grid);
        // The last painted row's bottom, or the header's bottom on a page without rows.
        const double bottom = y + l.rowHeight;
        p.drawLine(QPointF(0, top), QPointF(right, top));
        // The half-pixel tolerance keeps the bottom line despite rounding from repeated additions.
        for (double ly = top + l.headerHeight; ly <= bottom + 0.5; ly += l.rowHeight)
            p.drawLine(QPointF(0, ly), QPointF(right, ly));
        x = 0;
        p.drawLine(QPointF(0, top), QPointF(0, bottom));
        for (const double w : l.widths) {
            x += w;
            p.drawLine(QPointF(x, top), QPointF(x, bottom));
        }
        // Foot.
        p.setPen(Qt::black);
        // The foot sits at the page bottom however few rows the page holds.
        p.drawText(QRectF(0, l.page.height() - l.footHeight, l.page.width(), l.footHeight), Qt::AlignHCenter | Qt::AlignBottom,
                   S(tableExport::kPageOf).arg(page + 1).arg(l.pages));
    }
    p.end();
    return true;
}
