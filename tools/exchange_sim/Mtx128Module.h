#pragma once

#include "Mtx32Module.h"

#include <QHash>

namespace sim {

// An MTX128 module with data: an MTX32 module with data in every request it answers, with the
// tables of the 128-line family in its memory image (MtxTruth of family Mtx128: 10,240 lines,
// 256 packet rows, board types, the group of each row kept twice) and its own subscriber record:
// seven prefix bits, the CLI category in the high nibble of r[15h] beside the bit that marks a line
// not equipped (bit 0), the class in r[16h] for every line.
class Mtx128Module : public Mtx32Module {
public:
    explicit Mtx128Module(const ModuleDescription &description);

    std::optional<QByteArray> answerRequest(QByteArrayView body) override;

    // The characteristics block of a line as the module answers it (B0 24 01): the service word,
    // key-password and state word of the line's truth in the subscriber record's places, and the
    // forwarding target and the eleven number records the line keeps.
    static constexpr int kCharacteristicsBytes = 128;
    QByteArray characteristicsBlock(int n) const;

protected:
    QByteArray subscriberReply(QByteArrayView head, int n) const override;

private:
    // Takes a written block (B0 24 81): the services, key-password and number count into the
    // line's truth, the forwarding target and the number records into what the line keeps.
    void takeCharacteristics(int n, QByteArrayView block);

    // Per line: the block bytes beyond the subscriber record's (forwarding target at 2..3 and
    // everything from 14 on); the other places come from the truth.
    QHash<int, QByteArray> characteristics_;
};

} // namespace sim
