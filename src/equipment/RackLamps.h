#pragma once

#include <QString>

class ModuleRegistry;
class TBlock;

// What a cell of the rack grid shows for a block: its two lamps, the module labels of MTX blocks
// and the block kind's name. Kept apart from the painting so that the decision can be checked
// without pixels.
namespace RackLamps {

enum class Lamp { None, Green, Yellow, Red };

struct CellPlan {
    Lamp left = Lamp::None;
    Lamp right = Lamp::None;
    QString leftLabel;   // MTX blocks: module number, a blank and "M" (main) or "S" (reserve)
    QString rightLabel;
    QString kindName;
};

// Sets the block's two half states from its LBR boards: statusL (reset to 0 first for PNV, PNV1
// and GMV640 blocks) from charge entries 0..8 (PNV) or 0..9 (other kinds), statusR (always reset)
// from the entries 9 further on; the last LBR board of each half decides.
void recomputeHalfStates(TBlock &block);

// The cell of a block of serverIndex's rack: recomputes the half states, then for PNV, PNV1 and
// GMV640 blocks a lamp per half whose state is not 0 (green for 1, red otherwise); for MTX32 and
// MTX128 blocks the lamps of the module machines named by numbL and numbR (a number of 1000 or
// more names the reserve machine): green for RUN, yellow for Monitor, red otherwise.
CellPlan plan(TBlock &block, const ModuleRegistry &registry, int serverIndex);

// Index of a lamp in the terminal status pictures (0 red, 1 yellow, 2 green); -1 for none.
int lampPicture(Lamp lamp);

} // namespace RackLamps
