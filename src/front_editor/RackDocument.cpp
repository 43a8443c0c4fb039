#include "RackDocument.h"

#include <algorithm>

TEZ TEZ::fresh()
{
    TEZ t;
    t.facil = 0xFF;
    return t;
}

RackBlock RackBlock::fresh(int slotCount)
{
    RackBlock b;
    b.slotRecords.assign(size_t(slotCount), TEZ::fresh());
    return b;
}

int RackBlock::boardAt(int column) const
{
    if (column < 0 || column >= slotCount())
        return -1;
    // A board covers the columns from its slot on. Files written by hand may overlap boards: the
    // nearest board to the left that reaches the column covers it.
    for (int slot = column; slot >= 0; --slot) {
        const TEZ &t = slotRecords[size_t(slot)];
        if (t.holdsBoard() && slot + t.span() > column)
            return slot;
    }
    return -1;
}

int RackBlock::lastBoard() const
{
    for (int slot = slotCount() - 1; slot >= 0; --slot)
        if (slotRecords[size_t(slot)].holdsBoard())
            return slot;
    return -1;
}

RackDocument RackDocument::single(int slotCount)
{
    RackDocument d;
    d.racks.resize(1);
    d.racks[0].blocks.push_back(RackBlock::fresh(slotCount));
    return d;
}

int RackDocument::rowCount() const
{
    size_t rows = 0;
    for (const Rack &r : racks)
        rows = std::max(rows, r.blocks.size());
    return int(rows);
}
