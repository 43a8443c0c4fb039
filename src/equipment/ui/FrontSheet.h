#pragma once

#include <QSize>
#include <QString>
#include <functional>
#include <vector>

class QPainter;

// A drawing of the fronts of a station's racks, side by side, each rack's blocks from the top down,
// as both programs export it for the station's documentation. Each program describes its racks and
// draws each block's front itself; FrontSheetPainter lays the sheet out and draws it on screen, in
// SVG and in PDF.
struct FrontSheetBlock {
    QString caption;
    // The size of the block's front; empty for a position that holds no block.
    QSize size;
    // Draws the front with its top-left corner at (0, 0), within size: every board on its own, so
    // that a vector export keeps each board apart.
    std::function<void(QPainter &)> paint;
};

struct FrontSheetRack {
    QString caption;
    std::vector<FrontSheetBlock> blocks; // top first
};

struct FrontSheet {
    QString title;
    std::vector<FrontSheetRack> racks;
};
