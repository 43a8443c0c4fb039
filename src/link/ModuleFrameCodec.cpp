/*
 * Builds the frames that carry a module request: MTX frames, relayed bodies and LBR8 frames with
 * their check byte. It also takes the reply buffer out of a received module frame after the
 * command header.
 */
#include "ModuleFrameCodec.h"

#include "PacketCodec.h"
#include "platform/Bytes.h"

namespace lnk {

QByteArray mtxFrame(QByteArrayView body)
{
    // The length byte keeps only the low 8 bits of the body size minus 2, so a 6-byte body gives
    // DD 04 followed by the body.
    return ByteWriter().u8(kMtxFrameStart).u8(quint8(body.size() - 2)).bytes(body).take();
}

QByteArray relayedBody(QByteArrayView body, quint8 napr)
{
    return ByteWriter().u8(0xB0).u8(0x21).u8(0x07).u8(0x01).u8(quint8(body.size() + 1)).u8(napr).bytes(body).take();
}

quint8 lbr8CheckByte(quint8 lengthByte, quint8 seq, quint8 kind, QByteArrayView body)
{
    quint8 sum = quint8(lengthByte + seq + kind + 0xFF);
    for (const char b : body)
        sum = quint8(sum + quint8(b));
    // Example: length 6, seq 1, kind 2 and body 10h give a sum of 280, which is 24 mod 256, and a
    // check byte of 232 (E8h); 24 + 232 = 256.
    return quint8(-sum);
}

QByteArray lbr8Frame(QByteArrayView body, quint8 seq, quint8 kind, quint8 sender)
{
    const quint8 length = quint8(body.size() + 5);
    return ByteWriter()
        .u8(kLbr8FrameStart)
        .u8(length)
        .u8(seq)
        .u8(kind)
        .u8(sender)
        .bytes(body)
        .u8(lbr8CheckByte(length, seq, kind, body))
        .take();
}

bool replyBuffer(QByteArrayView datagram, QByteArray *out)
{
    datagram = datagram.first(qMin<qsizetype>(datagram.size(), kCmdPacketMax));
    constexpr qsizetype kFrameBody = kHeaderSize + 1;
    if (datagram.size() < kFrameBody + 1)
        return false;
    const QByteArrayView buffer = datagram.sliced(kFrameBody);
    // The length byte counts itself among the received bytes: a value of 5 needs at least 5 bytes
    // from offset 21 on.
    if (quint8(buffer[0]) > buffer.size())
        return false;
    *out = buffer.toByteArray();
    return true;
}

} // namespace lnk
