/*
 * Lays a FrontSheet out in pixels and draws it; size() and paint() use the same per-rack width and
 * height rules, so the drawing fills exactly the reported size. The exports paint into an
 * in-memory buffer through the SVG or PDF paint device and only then pass the bytes to
 * SafeFile::write, so a failed paint writes nothing to the path.
 */
#include "FrontSheetPainter.h"

#include "platform/SafeFile.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>

namespace FrontSheetPainter {

namespace {

constexpr int kMargin = 24;
constexpr int kTitleHeight = 30;
constexpr int kRackCaptionHeight = 24;
constexpr int kBlockCaptionHeight = 18;
constexpr int kBlockGap = 12;
constexpr int kRackGap = 28;
// A block whose size is empty is laid out as a 120 by 36 box.
constexpr QSize kEmptyPosition{120, 36};

QFont sheetFont(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QSize frontSize(const FrontSheetBlock &b) { return b.size.isEmpty() ? kEmptyPosition : b.size; }

int rackWidth(const FrontSheetRack &rack)
{
    // A rack is as wide as its widest element: the bold 14-pixel caption, any block front or any
    // 11-pixel block caption, and never narrower than 120.
    int w = std::max(kEmptyPosition.width(), QFontMetrics(sheetFont(14, true)).horizontalAdvance(rack.caption));
    const QFontMetrics caption(sheetFont(11, false));
    for (const FrontSheetBlock &b : rack.blocks)
        w = std::max({w, frontSize(b).width(), caption.horizontalAdvance(b.caption)});
    return w;
}

int rackHeight(const FrontSheetRack &rack)
{
    int h = kRackCaptionHeight;
    // Each block adds its caption row, its front and a gap: a rack with one 200 by 100 block and
    // one empty position is 24 + 130 + 66 = 220 pixels tall.
    for (const FrontSheetBlock &b : rack.blocks)
        h += kBlockCaptionHeight + frontSize(b).height() + kBlockGap;
    return h;
}

} // namespace

QSize size(const FrontSheet &sheet)
{
    int w = QFontMetrics(sheetFont(18, true)).horizontalAdvance(sheet.title);
    int racksWidth = 0, h = 0;
    for (size_t i = 0; i < sheet.racks.size(); ++i) {
        // Racks sit side by side with a 28-pixel gap between neighbours and none before the first;
        // the tallest rack sets the height.
        racksWidth += rackWidth(sheet.racks[i]) + (i > 0 ? kRackGap : 0);
        h = std::max(h, rackHeight(sheet.racks[i]));
    }
    w = std::max(w, racksWidth);
    // A sheet with no racks is the title's width plus 48 wide and 30 + 48 = 78 pixels tall.
    return {w + 2 * kMargin, h + kTitleHeight + 2 * kMargin};
}

void paint(QPainter &p, const FrontSheet &sheet)
{
    const QSize total = size(sheet);
    p.save();
    p.fillRect(QRect(QPoint(0, 0), total), Qt::white);
    p.setPen(Qt::black);
    p.setFont(sheetFont(18, true));
    p.drawText(QRect(kMargin, kMargin, total.width() - 2 * kMargin, kTitleHeight), Qt::AlignLeft | Qt::AlignTop, sheet.title);

    int x = kMargin;
    for (const FrontSheetRack &rack : sheet.racks) {
        const int width = rackWidth(rack);
        int y = kMargin + kTitleHeight;
        p.setPen(Qt::black);
        p.setFont(sheetFont(14, true));
        p.drawText(QRect(x, y, width, kRackCaptionHeight), Qt::AlignLeft | Qt::AlignTop, rack.caption);
        y += kRackCaptionHeight;
        for (const FrontSheetBlock &block : rack.blocks) {
            p.setPen(QColor(40, 40, 40));
            p.setFont(sheetFont(11, false));
            p.drawText(QRect(x, y, width, kBlockCaptionHeight), Qt::AlignLeft | Qt::AlignVCenter, block.caption);
            y += kBlockCaptionHeight;
            const QSize front = frontSize(block);
            // A block without a size or without a paint function gets a dashed placeholder frame
            // at its laid-out size.
            if (block.size.isEmpty() || !block.paint) {
                p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRect(QPoint(x, y), front).adjusted(0, 0, -1, -1));
            } else {
                p.save();
                // The block paints in its own coordinates, clipped to its front, between save and
                // restore so its pen, brush and transform do not carry over; the frame is drawn
                // afterwards, shrunk by one pixel to stay inside the front.
                p.translate(x, y);
                p.setClipRect(QRect(QPoint(0, 0), front));
                block.paint(p);
                p.restore();
                p.setPen(QPen(QColor(60, 60, 60), 1));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRect(QPoint(x, y), front).adjusted(0, 0, -1, -1));
            }
            y += front.height() + kBlockGap;
        }
        // x advances by this rack's width plus the gap, matching the sum in size().
        x += width + kRackGap;
    }
    p.restore();
}

bool exportSvg(const FrontSheet &sheet, const QString &path, QString *error)
{
    const QSize total = size(sheet);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(total);
    svg.setViewBox(QRect(QPoint(0, 0), total));
    svg.setTitle(sheet.title);
    QPainter p;
    // When the painter cannot start, the error reads "SVG" and no file is written.
    if (!p.begin(&svg)) {
        if (error)
            *error = QStringLiteral("SVG");
        return false;
    }
    paint(p, sheet);
    p.end();
    return SafeFile::write(path, buffer.data(), error);
}

bool exportPdf(const FrontSheet &sheet, const QString &path, QString *error)
{
    const QSize total = size(sheet);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter and the writer before the buffer's bytes are taken.
        QPdfWriter pdf(&buffer);
        // One page the size of the sheet, a pixel being 1/96 inch.
        pdf.setResolution(96);
        // Points are pixels times 72/96: a 960 by 480 pixel sheet becomes a 720 by 360 point page;
        // ExactMatch keeps that size instead of a nearby standard page.
        pdf.setPageSize(QPageSize(QSizeF(total) * 72.0 / 96.0, QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(sheet.title);
        QPainter p;
        if (!p.begin(&pdf)) {
            if (error)
                *error = QStringLiteral("PDF");
            return false;
        }
        paint(p, sheet);
        p.end();
    }
    return SafeFile::write(path, buffer.data(), error);
}

} // namespace FrontSheetPainter
