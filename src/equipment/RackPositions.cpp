/*
 * Lists a rack's occupied positions for the module registry, walking each column's rows from top
 * to bottom through FindBlock and copying numbL as the block number, the kind and as many charge
 * entries as RackBlock holds.
 */
#include "RackPositions.h"

#include "TStativ.h"

std::vector<ModuleRegistry::RackBlock> rackPositionBlocks(const TStativ *stativ)
{
    std::vector<ModuleRegistry::RackBlock> out;
    if (!stativ)
        return out;
    for (int col = 0; col < stativ->count; ++col) {
        for (int row = 0; row < stativ->rowCount; ++row) {
            const TBlock *b = stativ->FindBlock(row, col);
            if (!b)
                continue;
            ModuleRegistry::RackBlock block;
            block.blockNumber = b->numbL;
            block.blockType = b->kind;
            for (size_t k = 0; k < block.entries.size(); ++k)
                block.entries[k] = {b->charges[k].type, b->charges[k].facility};
            out.push_back(block);
        }
    }
    return out;
}
