#pragma once

#include "FrontSheet.h"

#include <QPixmap>
#include <QString>
#include <functional>

class QPainter;
class TBlock;
class TStativ;

// The pictures of the equipment tab, shipped as program resources (drawn by the artwork tool), and
// the block fronts composed from them.
namespace RackArt {

// The 23 pictures of the block picture window at the sizes of the picture table (BlockPictures):
// the fronts of the ten block kinds with their empty slots, and the fronts of the boards.
QPixmap picture(int index);

// Another picture of the equipment resources by file name ("lamp-2.png"); null when absent.
QPixmap resource(const QString &name);

// Draws a block's front at (0, 0): its kind's front picture, then the picture of every board in
// its slot (a faulty board with its faulty picture). Nothing for kinds without a front picture.
// pictures gives the picture of an index (RackArt::picture, or a window's loaded copies).
void paintFront(QPainter &painter, const TBlock &block, const std::function<QPixmap(int)> &pictures = picture);

// The racks of a rack description as a sheet for export: a rack per column of the description,
// each position of it from the top (FindBlock), a block with its kind, module numbers and front.
FrontSheet sheetOf(const TStativ &stativ, const QString &title);

} // namespace RackArt
