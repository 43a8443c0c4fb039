#include "Mtx128Module.h"

#include "platform/Bytes.h"

namespace sim {

Mtx128Module::Mtx128Module(const ModuleDescription &description) : Mtx32Module(description, MtxTruth::Family::Mtx128) {}

QByteArray Mtx128Module::subscriberReply(QByteArrayView body, int n) const
{
    const MtxLine l = n < truth().lines() ? truth().line(n) : MtxLine();
    const bool extended = l.cls >= 8;
    quint16 state = l.state;
    if (extended)
        state = quint16(state | (l.cls - 8) << 3);
    QByteArray head = body.first(qMin<qsizetype>(6, body.size())).toByteArray();
    head.resize(6, '\0');
    // Record bytes from offset 7 of the reply buffer (whose byte 0 is the frame's length byte).
    ByteWriter w;
    w.bytes(head)
        .zeros(2)                                                  // 07h, 08h
        .le16(l.services)                                          // 09h: service word
        .zeros(2)                                                  // 0Bh
        .le16(l.key)                                               // 0Dh: key-password nibbles
        .zeros(2)                                                  // 0Fh
        .u8(quint8((l.tens & 0x7F) | (l.prefix & 1) << 7))         // 11h: tens and units, prefix bit 0
        .u8(quint8(l.prefix >> 1 & 0x3F))                          // 12h: prefix bits 1..6
        .le16(state)                                               // 13h: bans, extended class, count, SOVA, type
        .u8(quint8(l.cli << 4 | (l.equipped ? 0 : 1)))             // 15h: CLI category, not-equipped bit
        .u8(extended ? 0x80 : quint8(l.cls << 4))                  // 16h: extended flag or standard class
        .zeros(3)                                                  // 17h
        .u8(0x00)                                                  // 1Ah: nothing in this family
        .zeros(3)                                                  // 1Bh
        .u8(quint8(l.extra << 4))                                  // 1Eh
        .zeros(2);                                                 // 1Fh
    return w.take();
}

} // namespace sim
