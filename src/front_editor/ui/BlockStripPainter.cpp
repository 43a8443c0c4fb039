/*
 * Draws one rack block's front into a QPainter and turns a whole document into a FrontSheet for
 * export. size gives the pixel area that paint fills, from the slot count and the editor's picture
 * row height, so widgets and sheet cells are sized with it before painting. paint lays down the
 * numbered header, the empty shelf and grid lines, then each board's picture or a grey crossed
 * placeholder with its name, and last the drop and current-column marks on top. sheetOf walks
 * racks and blocks in order and gives each block a caption, its size and a closure that calls
 * paint.
 */
#include "BlockStripPainter.h"

#include "PictureCache.h"
#include "front_editor/BlockPresets.h"
#include "front_editor/EditorStrings.h"
#include "front_editor/RackEditor.h"

#include <QPainter>
#include <algorithm>

namespace BlockStripPainter {

namespace {

// The family is named and the size set in pixels, so the strip measures the same on screen and in
// the exported sheet.
QFont stripFont(int pixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    return f;
}

// A board whose picture the station lacks: a grey board with a cross.
void paintPlaceholder(QPainter &p, const QRect &r)
{
    p.fillRect(r, QColor(205, 205, 205));
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

} // namespace

QSize size(const RackBlock &block)
{
    // The extra pixel on each axis holds the closing grid line drawn at x = slots × 20; for
    // example 12 slots with a 250-pixel picture row give 241 × 326.
    return {block.slotCount() * kColumnWidth + 1, kHeaderHeight + RackEditor::pictureRowHeight(block) + kNameRowHeight + 1};
}

void paint(QPainter &p, const RackBlock &block, PictureCache &pictures, const Marks &marks)
{
    const int columns = block.slotCount();
    const int pictureRow = RackEditor::pictureRowHeight(block);
    const int namesTop = kHeaderHeight + pictureRow;
    const int width = columns * kColumnWidth;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);

    // Slot numbers; occupied columns in red.
    p.setFont(stripFont(9));
    for (int c = 0; c < columns; ++c) {
        // Header cells are 20 by 20 and numbered from 1, so column c shows c + 1.
        const QRect cell(c * kColumnWidth, 0, kColumnWidth, kHeaderHeight);
        const bool occupied = block.occupied(c);
        p.fillRect(cell, occupied ? QColor(255, 0, 0) : QColor(236, 236, 236));
        p.setPen(occupied ? Qt::white : Qt::black);
        p.drawText(cell, Qt::AlignCenter, QString::number(c + 1));
    }
    // The empty shelf, then the boards over it.
    p.fillRect(QRect(0, kHeaderHeight, width, pictureRow), QColor(88, 92, 98));
    p.fillRect(QRect(0, namesTop, width, kNameRowHeight), Qt::white);
    p.setPen(QPen(QColor(200, 200, 200), 1));
    // The loop runs to columns inclusive, so the right edge of the last column gets its line too.
    for (int c = 0; c <= columns; ++c)
        p.drawLine(c * kColumnWidth, 0, c * kColumnWidth, namesTop + kNameRowHeight);
    p.drawLine(0, kHeaderHeight, width, kHeaderHeight);
    p.drawLine(0, namesTop, width, namesTop);
    p.drawLine(0, namesTop + kNameRowHeight, width, namesTop + kNameRowHeight);

    p.setFont(stripFont(11));
    for (int slot = 0; slot < columns; ++slot) {
        const TEZ &t = block.slotRecords[size_t(slot)];
        // Slots whose record holds no board leave the dark shelf showing.
        if (!t.holdsBoard())
            continue;
        // A span that would run past the last slot is cut at the block's edge: a 4-slot board at
        // slot 10 of 12 is drawn 2 columns wide.
        const int span = std::min(t.span(), columns - slot);
        // A board of height 3 is drawn 125 pixels high and any other 250, and neither may exceed
        // the block's picture row.
        const int boardHeight = std::min(t.height == 3 ? 125 : 250, pictureRow);
        const QRect r(slot * kColumnWidth, kHeaderHeight, span * kColumnWidth, boardHeight);
        // The picture is scaled into r, so the board fills its columns whatever the file's own
        // size.
        const QPixmap picture = pictures.picture(t.picFullFileName);
        if (picture.isNull())
            paintPlaceholder(p, r);
        else
            p.drawPixmap(r, picture);
        // The name, followed by two spaces as the grid writes it, upwards from the bottom.
        p.save();
        // The origin moves to the bottom-left corner of the slot's name cell and the axes turn a
        // quarter left, so the rectangle's x runs up the cell and its y across the 20-pixel
        // column.
        p.translate(slot * kColumnWidth, namesTop + kNameRowHeight);
        p.rotate(-90);
        p.setPen(Qt::black);
        p.drawText(QRect(2, 0, kNameRowHeight - 4, kColumnWidth), Qt::AlignLeft | Qt::AlignVCenter, t.name + QStringLiteral("  "));
        p.restore();
    }

    // Marks outside the block's columns, the default -1 included, draw nothing.
    if (marks.targetColumn >= 0 && marks.targetColumn < columns) {
        const QRect r(marks.targetColumn * kColumnWidth, kHeaderHeight, kColumnWidth, pictureRow);
        // The drop target is a translucent green over the picture row only, so the boards beneath
        // stay visible.
        p.fillRect(r, QColor(40, 200, 80, 110));
    }
    if (marks.currentColumn >= 0 && marks.currentColumn < columns) {
        p.setPen(QPen(QColor(0, 70, 200), 2));
        p.setBrush(Qt::NoBrush);
        // The outline is inset by one pixel so its two-pixel pen stays inside the column while
        // covering header, picture and name rows.
        p.drawRect(QRect(marks.currentColumn * kColumnWidth + 1, 1, kColumnWidth - 2, namesTop + kNameRowHeight - 2));
    }
    p.restore();
}

FrontSheet sheetOf(const RackDocument &document, PictureCache &pictures, const QString &title)
{
    using namespace front_editor;
    FrontSheet sheet;
    sheet.title = title;
    for (size_t r = 0; r < document.racks.size(); ++r) {
        FrontSheetRack rack;
        // Racks and blocks are numbered from 0 in the captions, as in the editor's lists.
        rack.caption = S(kRackPrefix) + QString::number(r);
        const auto &blocks = document.racks[r].blocks;
        for (size_t b = 0; b < blocks.size(); ++b) {
            const RackBlock &block = blocks[b];
            FrontSheetBlock out;
            QStringList caption{S(kBlockPrefix) + QString::number(b)};
            const QString type = BlockPresets::typeName(block.type);
            // A block whose type has no name gets no type entry, leaving the block number and,
            // where shown, the module number.
            if (!type.isEmpty())
                caption << type;
            if (RackEditor::showsModuleNumber(block))
                caption << S(kModuleCaption).arg(block.moduleNumber);
            out.caption = caption.join(QStringLiteral(", "));
            out.size = size(block);
            // The block is copied into the closure, so the sheet keeps the block as it was at
            // export; the cache is held by pointer and must outlive every call of paint. Marks
            // stay at their defaults, so the export shows no selection.
            out.paint = [block, cache = &pictures](QPainter &p) { paint(p, block, *cache); };
            rack.blocks.push_back(std::move(out));
        }
        sheet.racks.push_back(std::move(rack));
    }
    return sheet;
}

} // namespace BlockStripPainter
