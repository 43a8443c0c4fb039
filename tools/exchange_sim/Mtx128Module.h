#pragma once

#include "Mtx32Module.h"

namespace sim {

// An MTX128 module with data: an MTX32 module with data in every request it answers, with the
// tables of the 128-line family in its memory image (MtxTruth of family Mtx128: 10,240 lines,
// 256 packet rows, board types, the group of each row kept twice) and its own subscriber record:
// seven prefix bits, the CLI category in the high nibble of r[15h] beside the bit that marks a line
// not equipped (bit 0), the class in r[16h] for every line.
class Mtx128Module : public Mtx32Module {
public:
    explicit Mtx128Module(const ModuleDescription &description);

protected:
    QByteArray subscriberReply(QByteArrayView head, int n) const override;
};

} // namespace sim
