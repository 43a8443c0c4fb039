#pragma once

#include <QImage>
#include <QPixmap>

// The program's pictures, drawn in code. The workstation does not draw them: it ships the pictures
// this makes as resources (`artwork SRC` writes them into the source tree SRC).
namespace Artwork {

// The 23 pictures of the block picture window at the sizes of the picture table (BlockPictures):
// the fronts of the ten block kinds with their empty slots, and the fronts of the boards, with a
// red fault lamp on the faulty variants.
QPixmap blockPicture(int index);

// The entries of the main window's tree image list, 16 x 16, that the equipment tree uses: 1 green
// check mark, 10 red no-entry sign, 11 green board, 12 black board, 13 grey circle, 16 grey
// striped rectangle.
QPixmap treePicture(int index);
inline constexpr int kTreePictures[] = {1, 10, 11, 12, 13, 16};

// The event type pictures, entries 5 to 8 of the same list: 0 a grey key (notice), 1 information,
// 2 warning, 3 error.
QPixmap eventPicture(int type);

// The three lamps of the rack grid, 16 x 16: 0 red, 1 yellow, 2 green.
QPixmap lamp(int index);

// The programs' icons for the desktop (the package's hicolor icons): the workstation a rack front
// with a handset, the rack front editor a front being composed on a drafting grid with a pencil.
enum class Program { Zelvar, Panoral };
inline constexpr int kIconSizes[] = {32, 48, 64, 128, 256};
QImage programIcon(Program program, int size);

} // namespace Artwork
