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

std::optional<QByteArray> Mtx128Module::answerRequest(QByteArrayView body)
{
    // Detailed characteristics: group 24h, operations 01h (read) and 81h (write); the ISDN blocks
    // share the group with other operations.
    if (body.size() >= 6 && quint8(body[0]) == 0xB0 && quint8(body[1]) == 0x24
        && (quint8(body[2]) == 0x01 || quint8(body[2]) == 0x81)) {
        const int n = getLe16(body, 4);
        QByteArray head = body.first(6).toByteArray();
        if (n >= truth().lines())
            return ByteWriter().bytes(head).u8(1).zeros(1).take();
        if (quint8(body[2]) == 0x01)
            return ByteWriter().bytes(head).zeros(2).bytes(characteristicsBlock(n)).take();
        const QByteArrayView block = body.size() > 8 ? body.sliced(8) : QByteArrayView();
        if (block.size() < 126)
            return ByteWriter().bytes(head).u8(1).zeros(1).take();
        takeCharacteristics(n, block);
        return ByteWriter().bytes(head).u8(2).zeros(1).take();
    }
    return Mtx32Module::answerRequest(body);
}

QByteArray Mtx128Module::characteristicsBlock(int n) const
{
    QByteArray block = characteristics_.value(n, QByteArray(kCharacteristicsBytes, '\0'));
    block.resize(kCharacteristicsBytes, '\0');
    // The subscriber record's own places, from the truth: reply bytes 09h..16h.
    const QByteArray record = subscriberReply(QByteArray::fromHex("b0220100") + QByteArray(1, char(n & 0xFF)) + QByteArray(1, char(n >> 8)), n);
    const QByteArray forward = block.mid(2, 2);
    block.replace(0, 14, record.mid(8, 14));
    block.replace(2, 2, forward);
    return block;
}

void Mtx128Module::takeCharacteristics(int n, QByteArrayView block)
{
    const quint16 services = getLe16(block, 0);
    const quint16 key = getLe16(block, 4);
    const int count = getLe16(block, 10) >> 7 & 7;
    QString flags;
    for (int bit : kServiceBits)
        flags += services >> bit & 1 ? u'1' : u'0';
    QString keyText;
    for (int i = 0; i < 4; ++i)
        keyText += QString::number(qMin(9, key >> (4 * i) & 0x0F));
    QString error;
    truthForWrite().setLine(n, {QStringLiteral("services=") + flags, QStringLiteral("key=") + keyText,
                                QStringLiteral("count=") + QString::number(count)},
                            &error);
    QByteArray kept(kCharacteristicsBytes, '\0');
    kept.replace(0, qMin<qsizetype>(block.size(), kCharacteristicsBytes), block.first(qMin<qsizetype>(block.size(), kCharacteristicsBytes)).toByteArray());
    characteristics_.insert(n, kept);
}

} // namespace sim
