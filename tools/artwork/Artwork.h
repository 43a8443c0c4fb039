#pragma once

#include <QImage>
#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <vector>

// The programs' pictures, drawn in code. The programs do not draw them: the workstation ships the
// pictures this makes as resources, the rack front editor as files of its station (`artwork SRC`
// writes them into the source tree SRC).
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
// A board's front of any size: its body colour, handles, lamp and name written upwards; faulty
// boards get a red frame.
QPixmap drawBoard(const QString &name, const QColor &body, QSize size, bool faulty);
// A part of a block front without boards of its own: the chassis with its label, lamps and
// connectors; narrow parts are a strip with the name written upwards.
QPixmap drawPanel(const QString &name, QSize size);

// The rack front editor's pictures, shipped as files of its station: the catalogue of boards in
// Front/tez and the parts of the block fronts that the block types place in Front.
struct EditorPicture {
    QString path; // relative to the station directory
    QPixmap picture;
};
std::vector<EditorPicture> editorPictures();
// The editor's icon, 128 x 128: a rack with its shelves of boards.
QPixmap editorIcon();

} // namespace Artwork
