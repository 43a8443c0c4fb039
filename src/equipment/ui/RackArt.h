#pragma once

#include <QPixmap>
#include <QString>

// The pictures of the equipment tab, shipped as program resources (drawn by the artwork tool).
namespace RackArt {

// The 23 pictures of the block picture window at the sizes of the picture table (BlockPictures):
// the fronts of the ten block kinds with their empty slots, and the fronts of the boards.
QPixmap picture(int index);

// Another picture of the equipment resources by file name ("lamp-2.png"); null when absent.
QPixmap resource(const QString &name);

} // namespace RackArt
