/*
 * Turns the server's packets and module frames into bytes and back. Both packet kinds share a
 * 20-byte header that starts with the 1Dh marker and carries the data after it. encode cuts the
 * data to what fits a maximum datagram, and decode cuts an oversized datagram the same way before
 * reading it. The MTX and LBR8 helpers build and check the frames that travel inside command
 * packets. The last two functions give the password check value and the dotted text of an IPv4
 * address.
 */
#include "SimPacket.h"

#include "platform/Bytes.h"
#include "platform/Crc32.h"

namespace sim {

QByteArray SystemPacket::encode() const
{
    ByteWriter w;
    w.u8(kMarker).u8(termId).le16(code).le16(status).be16(port).le32(check).le32(field12).le32(timeStamp);
    // The header is 1+1+2+2+2+4+4+4 = 20 bytes, so at most 84 − 20 = 64 data bytes follow; longer
    // data is cut, not refused.
    w.bytes(QByteArrayView(data).first(qMin<qsizetype>(data.size(), kMaxSystemDatagram - kHeaderSize)));
    return w.take();
}

std::optional<SystemPacket> SystemPacket::decode(QByteArrayView datagram)
{
    const QByteArrayView d = datagram.first(qMin<qsizetype>(datagram.size(), kMaxSystemDatagram));
    if (d.size() < kHeaderSize || quint8(d[0]) != kMarker)
        return std::nullopt;
    ByteReader r(d);
    SystemPacket p;
    // Skips the marker, which was checked above.
    r.u8();
    p.termId = r.u8();
    p.code = r.le16();
    p.status = r.le16();
    p.port = r.be16();
    p.check = r.le32();
    p.field12 = r.le32();
    p.timeStamp = r.le32();
    // Everything after the header becomes the data; a datagram of exactly 20 bytes gives empty
    // data.
    p.data = r.bytes(r.remaining());
    return p;
}

QByteArray CommandPacket::encode() const
{
    ByteWriter w;
    // This is the same 20-byte layout as the system header, with 8 zero bytes before the kind and
    // address bytes; data is cut to 142 bytes.
    w.u8(kMarker).u8(termId).le16(code).le16(status).le16(param).le16(sequence).zeros(8).u8(kind).u8(address);
    w.bytes(QByteArrayView(data).first(qMin<qsizetype>(data.size(), kMaxCommandData)));
    return w.take();
}

std::optional<CommandPacket> CommandPacket::decode(QByteArrayView datagram)
{
    const QByteArrayView d = datagram.first(qMin<qsizetype>(datagram.size(), kMaxCommandDatagram));
    if (d.size() < kHeaderSize || quint8(d[0]) != kMarker)
        return std::nullopt;
    ByteReader r(d);
    CommandPacket p;
    r.u8();
    p.termId = r.u8();
    p.code = r.le16();
    p.status = r.le16();
    p.param = r.le16();
    p.sequence = r.le16();
    r.skip(8);
    p.kind = r.u8();
    p.address = r.u8();
    p.data = r.bytes(r.remaining());
    return p;
}

QByteArray mtxFrame(QByteArrayView body)
{
    ByteWriter w;
    // The length byte is the body size minus 2, so a 6-byte body gets 04h and the frame is 8 bytes
    // long.
    w.u8(0xDD).u8(quint8(body.size() - 2)).bytes(body);
    return w.take();
}

std::optional<QByteArray> mtxBody(QByteArrayView frame)
{
    if (frame.size() < 4 || quint8(frame[0]) != 0xDD)
        return std::nullopt;
    const qsizetype length = quint8(frame[1]) + 2;
    // The frame must be exactly the length byte + 4 bytes long, so a length byte of 04h needs an
    // 8-byte frame.
    if (frame.size() - 2 != length)
        return std::nullopt;
    return frame.sliced(2).toByteArray();
}

QByteArray lbr8ModuleFrame(quint8 sequence, quint8 kind, quint8 sender, QByteArrayView body)
{
    ByteWriter w;
    w.u8(kMarker).u8(quint8(body.size() + 5)).u8(sequence).u8(kind).u8(sender).bytes(body);
    quint8 sum = 0;
    // Sums every byte written so far except the marker. A sum of 37h gives the check byte C9h, and
    // a sum of 0 gives 0 after the cast.
    for (qsizetype i = 1; i < w.size(); ++i)
        sum = quint8(sum + quint8(w.data()[i]));
    w.u8(quint8(0x100 - sum));
    return w.take();
}

std::optional<Lbr8Request> parseLbr8Request(QByteArrayView frame)
{
    if (frame.size() < 6 || quint8(frame[0]) != kMarker)
        return std::nullopt;
    const int length = quint8(frame[1]);
    // The length byte counts itself, the sequence, kind and sender bytes, the body and the check
    // byte, so the frame is one byte longer than it. A value of 5 means an empty body.
    if (length < 5 || frame.size() != length + 1)
        return std::nullopt;
    // The sender byte at index 4 is left out of the sum, and FFh is counted in its place.
    quint8 sum = quint8(frame[1]) + quint8(frame[2]) + quint8(frame[3]) + 0xFF;
    for (qsizetype i = 5; i < frame.size(); ++i) // body and check byte
        sum = quint8(sum + quint8(frame[i]));
    if (sum != 0)
        return std::nullopt;
    Lbr8Request r;
    r.sequence = quint8(frame[2]);
    r.kind = quint8(frame[3]);
    r.sender = quint8(frame[4]);
    // The body lies between the sender byte and the trailing check byte.
    r.body = frame.sliced(5, length - 5).toByteArray();
    return r;
}

quint32 passwordCheck(const QByteArray &password, const QByteArray &salt)
{
    QByteArray bytes = password + salt;
    // The zero byte is checked as well, after the salt.
    bytes.append('\0');
    return crc32NoFinalXor(bytes);
}

QString ipv4Text(quint32 a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a >> 24 & 0xFF).arg(a >> 16 & 0xFF).arg(a >> 8 & 0xFF).arg(a & 0xFF);
}

} // namespace sim
