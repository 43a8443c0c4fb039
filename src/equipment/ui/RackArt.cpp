/*
 * Loads the equipment pictures from the program's resources and draws block fronts from them.
 * picture and resource fetch a pixmap by index or by name, and paintFront lays a kind's front
 * picture under its boards' pictures, placed as BlockPictures decides. sheetOf walks a rack
 * description column by column to build an export sheet whose blocks carry captions, sizes and a
 * deferred paint call to paintFront. Both fetchers register the resource before each load, so they
 * work in any call order.
 */
#include "RackArt.h"

#include "equipment/BlockPictures.h"
#include "equipment/EquipmentStrings.h"
#include "equipment/RackFile.h"
#include "equipment/TStativ.h"

#include <QPainter>

// The pictures live in a static library: the program links its resource only when asked by name.
static void initEquipmentPictures() { Q_INIT_RESOURCE(equipment_pictures); }

namespace RackArt {

QPixmap picture(int index)
{
    // Indexes outside the picture table give a null pixmap instead of asking for a resource path
    // that does not exist.
    if (index < 0 || index >= BlockPictures::kCount)
        return {};
    initEquipmentPictures();
    // Names are zero-padded to two digits: index 7 loads block-07.png and index 12 loads
    // block-12.png.
    return QPixmap(QStringLiteral(":/equipment/block-%1.png").arg(index, 2, 10, QLatin1Char('0')));
}

QPixmap resource(const QString &name)
{
    initEquipmentPictures();
    return QPixmap(QStringLiteral(":/equipment/") + name);
}

void paintFront(QPainter &p, const TBlock &block, const std::function<QPixmap(int)> &pictures)
{
    const int front = BlockPictures::frontPicture(block.kind);
    if (front < 0)
        return;
    p.drawPixmap(0, 0, pictures(front));
    // Boards are drawn after the front so they lie over it; each placement gives the board's
    // horizontal position and picture.
    for (const BlockPictures::Placement &pl : BlockPictures::placements(block)) {
        const QPixmap board = pictures(pl.picture);
        // Top at y = 1, bottom at the board picture's height.
        p.drawPixmap(QRect(pl.x, 1, board.width(), board.height() - 1), board);
    }
}

FrontSheet sheetOf(const TStativ &stativ, const QString &title)
{
    // The module number from moduleNumberOf, then S when isSlaveHalf holds and M otherwise.
    auto half = [](qint32 numb) {
        return QStringLiteral("%1 %2").arg(RackFile::moduleNumberOf(numb)).arg(QChar(RackFile::isSlaveHalf(numb) ? u'S' : u'M'));
    };
    FrontSheet sheet;
    sheet.title = title;
    for (int col = 0; col < stativ.count; ++col) {
        FrontSheetRack rack;
        rack.caption = S(equipment::kSheetRack).arg(col);
        for (int row = 0; row < stativ.rowCount; ++row) {
            FrontSheetBlock b;
            const TBlock *block = stativ.FindBlock(row, col);
            // An empty position still adds a blank block, so each later block keeps its row from
            // the top.
            if (!block) {
                rack.blocks.push_back(std::move(b));
                continue;
            }
            QStringList caption{RackFile::blockKindName(block->kind)};
            // A negative number adds nothing to the caption; the parts that remain are joined with
            // two spaces.
            if (block->numbL >= 0)
                caption << half(block->numbL);
            if (block->numbR >= 0)
                caption << half(block->numbR);
            b.caption = caption.join(QStringLiteral("  "));
            // The block's size is that of its kind's front picture in the picture table.
            const BlockPictures::Size size = BlockPictures::size(BlockPictures::frontPicture(block->kind));
            b.size = QSize(size.width, size.height);
            // The sheet may be drawn after the description has changed: the block is copied.
            b.paint = [copy = *block](QPainter &p) { paintFront(p, copy); };
            rack.blocks.push_back(std::move(b));
        }
        sheet.racks.push_back(std::move(rack));
    }
    return sheet;
}

} // namespace RackArt
