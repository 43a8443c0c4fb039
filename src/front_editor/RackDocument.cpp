#include "RackDocument.h"

TEZ TEZ::fresh()
{
    TEZ t;
    t.facil = 0xFF;
    return t;
}

RackBlock RackBlock::fresh()
{
    RackBlock b;
    b.slotRecords.assign(size_t(kSlotCount), TEZ::fresh());
    return b;
}
