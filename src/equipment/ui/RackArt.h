#pragma once

#include <QPixmap>

// The 23 pictures of the block picture window, drawn in code at the sizes of the picture table
// (BlockPictures): the fronts of the ten block kinds with their empty slots, and the fronts of the
// boards, with a red fault lamp on the faulty variants.
namespace RackArt {

QPixmap picture(int index);

} // namespace RackArt
