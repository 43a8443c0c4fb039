/*
 * Keeps a rack's blocks in the owning blocks list plus a position map for lookup, and updates LBR
 * board status from module reports. clone goes through addBlock, so the copy's map points into its
 * own blocks.
 */
#include "TStativ.h"

#include "RackFile.h"

// Sets owner because a copied block still points to its source rack.
TBlock &TStativ::addBlock(std::unique_ptr<TBlock> block)
{
    block->owner = this;
    blocks.push_back(std::move(block));
    TBlock *b = blocks.back().get();
    by_position_.emplace(positionKey(b->row, b->col), b);   // a later block at the same place stays hidden
    return *b;
}

std::unique_ptr<TStativ> TStativ::clone() const
{
    auto copy = std::make_unique<TStativ>();
    copy->serverIndex = serverIndex;
    copy->count = count;
    copy->rowCount = rowCount;
    copy->blocks.reserve(blocks.size());
    for (const auto &b : blocks)
        copy->addBlock(std::make_unique<TBlock>(*b));
    return copy;
}

TBlock *TStativ::FindBlock(int row, int col) const
{
    const auto it = by_position_.find(positionKey(row, col));
    return it == by_position_.end() ? nullptr : it->second;
}

// Scans the grid for blocks whose left module number maps to module and changes the first matching
// LBR entry. Returns true only when the status really changed; an equal status or no match gives
// false.
bool TStativ::SetChargeStatus(int module, int packet, quint8 status)
{
    // Only the LBR positions of the first 18 entries carry packet numbers.
    constexpr int kLbrEntries = 18;
    for (int col = 0; col < count; ++col) {
        for (int row = 0; row < rowCount; ++row) {
            TBlock *b = FindBlock(row, col);
            if (!b || b->numbL < 0 || RackFile::moduleNumberOf(b->numbL) != module)
                continue;
            for (int i = 0; i < kLbrEntries; ++i) {
                TChargeEntry &c = b->charges[size_t(i)];
                if (c.type != ChargeType::LBR || c.facility != packet)
                    continue;
                if (c.status == status)
                    return false;
                c.status = status;
                return true;
            }
        }
    }
    return false;
}
