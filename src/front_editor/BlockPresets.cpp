/*
 * Holds the preset boards of each block type code and the functions that place them. boardsOf
 * gives a type's table, and presetSlot turns one entry into a slot record with the picture name
 * "pic" and a path under the station root, keeping the facility byte it is given. apply and
 * applyRead write presets into a block. isPresetBoard rebuilds the expected record and compares it
 * field by field, so it stays true only while a placed preset is unchanged.
 */
#include "BlockPresets.h"

#include "EditorStrings.h"
#include "platform/ProgramDir.h"

namespace BlockPresets {

namespace {

// One table row: the first slot the board occupies, its name, size, picture path relative to the
// station root, picture size and charge type. Only the LBR rows carry a nonzero charge type.
struct PresetBoard {
    int slot;
    const char *name;
    qint32 height;
    qint32 width;
    const char *picture; // under the station directory
    qint32 picHeight;
    qint32 picWidth;
    quint8 chargeType;
};

// The boards of each type, slot by slot.
std::vector<PresetBoard> boardsOf(quint8 code)
{
    switch (code) {
    case 1: return {{0, "MTX32", 6, 24, "Front/mtx32.jpg", 250, 500, 0}};
    case 3: return {{0, "FWZ", 3, 24, "Front/fwz.jpg", 125, 500, 0}};
    case 4: return {{0, "DRQM", 3, 24, "Front/drqm.jpg", 125, 500, 0}};
    case 5: return {{0, "MTX128", 6, 24, "Front/mtx128.jpg", 250, 500, 0}};
    case 6: return {{0, "HRT", 3, 4, "Front/hrt1.jpg", 125, 60, 0}, {12, "HRT", 3, 4, "Front/hrt1.jpg", 125, 60, 0}};
    case 7:
        return {{4, "DRQM/DRQC", 3, 16, "Front/drqm1.jpg", 125, 320, 0},
                {23, "DRQM/DRQC", 3, 1, "Front/drqm2.jpg", 125, 20, 0}};
    case 8: return {{0, "SGN7", 3, 10, "Front/sgn71.jpg", 125, 200, 0}, {14, "SGN7", 3, 10, "Front/sgn72.jpg", 125, 200, 0}};
    case 9:
        return {{0, "PNV1", 6, 2, "Front/b1.jpg", 250, 40, 0},
                {22, "PNV1", 6, 2, "Front/b3.jpg", 250, 40, 0},
                {11, "LBR", 6, 1, "Front/tez/lbr.jpg", 250, 20, 2},
                {12, "LBR", 6, 1, "Front/tez/lbr.jpg", 250, 20, 2}};
    case 10:
        // The GMV640 board at slot 24 fits only in a 25-slot block, which slotCountFor gives this
        // type.
        return {{0, "GMV640", 6, 1, "Front/tqa.jpg", 250, 20, 0},
                {24, "GMV640", 6, 1, "Front/tqa.jpg", 250, 20, 0},
                {11, "LBR9", 6, 1, "Front/tez/lbr9.jpg", 250, 20, 8},
                {12, "LBR9", 6, 1, "Front/tez/lbr9.jpg", 250, 20, 8}};
    default: return {};
    }
}

TEZ presetSlot(const PresetBoard &p, quint8 facil, const ProgramDir &dir)
{
    TEZ t;
    t.name = QLatin1String(p.name);
    t.height = p.height;
    t.width = p.width;
    t.picFileName = QStringLiteral("pic");
    // The root and the relative path are joined as they stand, with no separator added.
    t.picFullFileName = dir.root() + QLatin1String(p.picture);
    t.picHeight = p.picHeight;
    t.picWidth = p.picWidth;
    t.chargeType = p.chargeType;
    t.facil = facil;
    return t;
}

} // namespace

// Code 2 is known but has no preset, so apply ignores it.
bool hasPreset(quint8 code) { return code == 1 || (code >= 3 && code <= 10); }

bool isKnown(quint8 code) { return code <= 10; }

// Example: code 10 gives 25 slots; every other code, including unknown ones, gives 24.
int slotCountFor(quint8 code) { return code == kGMV640 ? 25 : RackBlock::kSlotCount; }

QString typeName(quint8 code)
{
    using namespace front_editor;
    switch (code) {
    case 1: return S(kTypeMTX32);
    case 2: return QStringLiteral("PNV");
    case 3: return S(kTypeFWZ);
    case 4: return S(kTypeDRQM);
    case 5: return S(kTypeMTX128);
    case 6: return S(kTypeHRT);
    case 7: return S(kTypeDRQMC);
    case 8: return S(kTypeSGN7);
    case 9: return S(kTypePNV1);
    case 10: return S(kTypeGMV640);
    default: return {};
    }
}

void apply(RackBlock &block, quint8 code, const ProgramDir &dir)
{
    if (!hasPreset(code))
        return;
    for (const PresetBoard &p : boardsOf(code)) {
        // Rows beyond the block's slots are skipped. Example: a GMV640 preset applied to a 24-slot
        // block drops its slot-24 board.
        if (p.slot >= block.slotCount())
            continue;
        TEZ &slot = block.slotRecords[size_t(p.slot)];
        // The slot's previous facility byte is passed on, so packet numbers survive a change of
        // type.
        slot = presetSlot(p, slot.facil, dir);
    }
    block.type = code;
}

void applyRead(RackBlock &block, quint8 code, const ProgramDir &dir)
{
    if (hasPreset(code))
        apply(block, code, dir);
    else
        block.type = code;
}

bool isPresetBoard(const RackBlock &block, int slot, const ProgramDir &dir)
{
    // Out-of-range slots and slots without a row in the type's table are never preset boards.
    if (slot < 0 || slot >= block.slotCount())
        return false;
    const TEZ &t = block.slotRecords[size_t(slot)];
    for (const PresetBoard &p : boardsOf(block.type))
        if (p.slot == slot)
            return t == presetSlot(p, t.facil, dir);
    return false;
}

} // namespace BlockPresets
