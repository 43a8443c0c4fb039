#pragma once

#include <QtGlobal>
#include <vector>

class TBlock;

// How the block picture window composes a block's front: the picture table (10 block fronts and 13
// board fronts, by index), the front of each block kind, where the boards of a block go and which
// picture shows a board. The drawing itself is the window's.
namespace BlockPictures {

inline constexpr int kCount = 23;
// Picture indexes.
enum Picture {
    JQ = 0, JQFaulty = 1, LBR = 2, LBRFaulty = 3, PNVFront = 4, FWZFront = 5, DRQMFront = 6, MTXFront = 7,
    MTX128Front = 8, KUV = 9, KUVFaulty = 10, HRTFront = 11, SGN7Front = 12, DRQXFront = 13, HRTE = 14,
    HRTEFaulty = 15, PNV1Front = 16, WYD3 = 17, ZOPT = 18, HRT4 = 19, GMV640Front = 20, JQ11 = 21, LBR9 = 22
};

struct Size {
    int width;
    int height;
};
// Width and height of a picture; {0, 0} outside the table.
Size size(int picture);
bool isBoard(int picture);

// The front picture of a block kind, or -1 for kinds without one.
int frontPicture(quint8 kind);

// One board placed on a front: the picture, at x with its top at y = 1.
struct Placement {
    int slot;
    int picture;
    int x;
};
// The boards of a block in slot order, for the kinds whose boards are composed onto the front
// (PNV, HRT, SGN7, DRQM/DRQC, PNV1, GMV640); empty for the others. The slot step is the JQ
// picture's width (or one less), added after every slot; some kinds jump to a fixed x at one slot.
std::vector<Placement> placements(const TBlock &block);
// The x of every slot of a kind's front, board or not (also used to draw the empty slots).
std::vector<int> slotPositions(quint8 kind);

// The picture of a board of this charge type and status on a block of this kind; -1 for none.
int boardPicture(quint8 kind, quint8 chargeType, quint8 status);

} // namespace BlockPictures
