#include "TStativ.h"

#include "RackFile.h"

TBlock &TStativ::addBlock(std::unique_ptr<TBlock> block)
{
    block->owner = this;
    blocks.push_back(std::move(block));
    return *blocks.back();
}

TBlock *TStativ::FindBlock(int row, int col) const
{
    for (const auto &b : blocks)
        if (quint8(b->row) == quint8(row) && quint8(b->col) == quint8(col))
            return b.get();
    return nullptr;
}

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
