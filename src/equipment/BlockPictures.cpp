/*
 * Computes where the boards of a block front go and which picture shows each board, using a size
 * table indexed by the Picture enum. placements() combines the slot x positions from
 * slotPositions(), which come from a per-kind layout, with boardPicture() applied to each of the
 * block's charges in slot order. Block kinds without a layout get no slots and so no placements,
 * even when they have a front picture.
 */
#include "BlockPictures.h"

#include "TBlock.h"

namespace BlockPictures {

namespace {

// The entries are width then height and must stay in the order of the Picture enum, since the enum
// value is the index.
constexpr Size kSizes[kCount] = {
    {21, 253}, {21, 253}, {21, 253}, {21, 253}, {497, 254}, {494, 113}, {496, 125}, {496, 253},
    {412, 210}, {20, 252}, {20, 252}, {535, 125}, {512, 119}, {512, 120}, {20, 125}, {20, 125},
    {497, 254}, {21, 125}, {20, 125}, {20, 125}, {500, 254}, {19, 250}, {19, 250}};

// Slots of a composed front: first..last, the x of the first, the step after each slot, and the
// slot (if any) that starts at a fixed x instead.
struct Layout {
    // Slots run from 0 to last. jumpSlot is -1 when no slot jumps, and jumpX is then unused.
    int last;
    int x0;
    int step;
    int jumpSlot;
    int jumpX;
};

bool layoutOf(quint8 kind, Layout *l)
{
    // Every step derives from the JQ board's width, so changing that entry moves the slots of all
    // kinds.
    const int w = kSizes[JQ].width;
    switch (kind) {
    // PNV worked through: with a width of 21 the step is 20, so slots 0..7 sit at 64, 84 … 204;
    // slot 8 jumps to 230 and slot 9 lands at 250.
    case BlockKind::PNV: *l = {17, 64, w - 1, 8, 230}; return true;
    case BlockKind::HRT: *l = {15, 100, w, 8, 348}; return true;
    case BlockKind::SGN7: *l = {3, 216, w - 1, -1, 0}; return true;
    case BlockKind::DRQM_DRQC: *l = {6, 20, w, 4, 408}; return true;
    case BlockKind::PNV1: *l = {19, 42, w - 1, -1, 0}; return true;
    case BlockKind::GMV640: *l = {24, 0, w - 1, -1, 0}; return true;
    default: return false;
    }
}

} // namespace

Size size(int picture) { return picture >= 0 && picture < kCount ? kSizes[picture] : Size{0, 0}; }

bool isBoard(int picture)
{
    switch (picture) {
    case JQ: case JQFaulty: case LBR: case LBRFaulty: case KUV: case KUVFaulty: case HRTE: case HRTEFaulty:
    case WYD3: case ZOPT: case HRT4: case JQ11: case LBR9: return true;
    default: return false;
    }
}

int frontPicture(quint8 kind)
{
    switch (kind) {
    case BlockKind::MTX32: return MTXFront;
    case BlockKind::MTX128: return MTX128Front;
    case BlockKind::PNV: return PNVFront;
    case BlockKind::FWZ: return FWZFront;
    case BlockKind::DRQM: return DRQMFront;
    case BlockKind::HRT: return HRTFront;
    case BlockKind::SGN7: return SGN7Front;
    case BlockKind::DRQM_DRQC: return DRQXFront;
    case BlockKind::PNV1: return PNV1Front;
    case BlockKind::GMV640: return GMV640Front;
    default: return -1;
    }
}

std::vector<int> slotPositions(quint8 kind)
{
    std::vector<int> xs;
    Layout l;
    if (!layoutOf(kind, &l))
        return xs;
    int x = l.x0;
    for (int slot = 0; slot <= l.last; ++slot) {
        // The jump replaces x before the slot is recorded, and the following slots step on from
        // jumpX.
        if (slot == l.jumpSlot)
            x = l.jumpX;
        xs.push_back(x);
        x += l.step;
    }
    return xs;
}

int boardPicture(quint8 kind, quint8 chargeType, quint8 status)
{
    // Only status 2 counts as faulty; any other status gets the normal picture.
    const bool faulty = status == 2;
    switch (kind) {
    case BlockKind::PNV:
    case BlockKind::PNV1:
        switch (chargeType) {
        case ChargeType::JQ: return faulty ? JQFaulty : JQ;
        case ChargeType::LBR: return faulty ? LBRFaulty : LBR;
        case ChargeType::KUV: return faulty ? KUVFaulty : KUV;
        case ChargeType::LBR9:
        case ChargeType::JQ11:
            // A PNV1 block shows these boards with the JQ pictures.
            if (kind == BlockKind::PNV1)
                return faulty ? JQFaulty : JQ;
            return -1;
        default: return -1;
        }
    case BlockKind::HRT:
    case BlockKind::SGN7:
    case BlockKind::DRQM_DRQC:
        switch (chargeType) {
        case ChargeType::HRTE: return faulty ? HRTEFaulty : HRTE;
        // These boards have no faulty picture, so their status is ignored.
        case ChargeType::WYD3: return WYD3;
        case ChargeType::ZOPT: return ZOPT;
        case ChargeType::HRT4: return HRT4;
        default: return -1;
        }
    case BlockKind::GMV640:
        // No faulty pictures here; and code 8 (named LBR9 by the editor) shows the JQ11 picture,
        // code 9 (JQ11) the LBR9 picture.
        switch (chargeType) {
        case ChargeType::JQ: return JQ;
        case ChargeType::LBR: return LBR;
        case ChargeType::KUV: return KUV;
        case ChargeType::LBR9: return JQ11;
        case ChargeType::JQ11: return LBR9;
        default: return -1;
        }
    default: return -1;
    }
}

std::vector<Placement> placements(const TBlock &block)
{
    std::vector<Placement> out;
    const std::vector<int> xs = slotPositions(block.kind);
    // The loop stops at the shorter of slots and charges, so charges beyond the last slot are
    // dropped. A board with no picture is skipped, leaving that slot drawn empty, while slot keeps
    // its true index.
    for (size_t slot = 0; slot < xs.size() && slot < block.charges.size(); ++slot) {
        const TChargeEntry &c = block.charges[slot];
        const int picture = boardPicture(block.kind, c.type, c.status);
        if (picture >= 0)
            out.push_back({int(slot), picture, xs[slot]});
    }
    return out;
}

} // namespace BlockPictures
