#pragma once

#include "equipment/ui/FrontSheet.h"
#include "front_editor/RackDocument.h"

#include <QSize>

class PictureCache;
class QPainter;

// Draws a block's front as the editor shows it: a column of 20 pixels per slot; the slot numbers
// from 1 on top, occupied columns in red; the board pictures across their columns (125 or 250
// pixels high); the board names written upwards below them. The front grid of the window and the
// export of the fronts draw with it.
namespace BlockStripPainter {

inline constexpr int kColumnWidth = 20;
inline constexpr int kHeaderHeight = 20;
inline constexpr int kNameRowHeight = 55;

QSize size(const RackBlock &block);
// The column at x (may lie outside the block's slots).
inline int columnAt(int x) { return x < 0 ? -1 : x / kColumnWidth; }

struct Marks {
    int currentColumn = -1; // outlined
    int targetColumn = -1;  // a board being dragged over the front
};
void paint(QPainter &painter, const RackBlock &block, PictureCache &pictures, const Marks &marks = {});

// The document's racks as a sheet for export: a column per rack, its blocks from the top, each
// block with its name, type and module number.
FrontSheet sheetOf(const RackDocument &document, PictureCache &pictures, const QString &title);

} // namespace BlockStripPainter
