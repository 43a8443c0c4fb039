#pragma once

#include "RackDocument.h"

#include <QString>
#include <array>

class ProgramDir;

// The block types of the editor and the boards each type brings along (its preset). Preset boards
// carry the picture name "pic" and the full path of their picture under the station's Front
// folder; they are recreated from the type whenever a file is read, so only those with a charge
// type are written to the file.
namespace BlockPresets {

// The type list in its order: FWZ, DRQM, DRQM/DRQC, MTX32, MTX128, HRT, SGN7, PNV1, GMV640.
inline constexpr std::array<quint8, 9> kTypeList = {3, 4, 7, 1, 5, 6, 8, 9, 10};
inline constexpr quint8 kPNV = 2;
inline constexpr quint8 kPNV1 = 9;
inline constexpr quint8 kGMV640 = 10;

// Codes 1 and 3 to 10 have a preset (and are stored when chosen or read).
bool hasPreset(quint8 code);
// Codes the rack file knows: 0 to 10.
bool isKnown(quint8 code);
// 25 slots for GMV640 blocks, 24 for the others.
int slotCountFor(quint8 code);
// The type's name as the type list shows it ("PNV" for code 2; empty for 0 and unknown codes).
QString typeName(quint8 code);

// Places the preset boards of code into the block's slots (boards beyond the block's slots are
// left out) and stores the code; codes without a preset change nothing. Facility bytes stay as
// they were.
void apply(RackBlock &block, quint8 code, const ProgramDir &dir);
// The same for a block read from a file: a code without a preset is kept as the file gives it,
// so that saving writes it back unchanged.
void applyRead(RackBlock &block, quint8 code, const ProgramDir &dir);
// Whether the board in slot of the block is one that the block's type places (a preset board).
bool isPresetBoard(const RackBlock &block, int slot, const ProgramDir &dir);

} // namespace BlockPresets
