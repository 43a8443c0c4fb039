#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The datagrams of the server side, written and read byte by byte: the 20-byte header of system
// and command packets, and the module frames carried inside command packets.
namespace sim {

constexpr quint8 kMarker = 0x1D;
constexpr int kHeaderSize = 20;
constexpr int kMaxSystemDatagram = 84;
constexpr int kMaxCommandDatagram = 162;
constexpr int kMaxCommandData = kMaxCommandDatagram - kHeaderSize;

// System socket packet. The port field travels high byte first; every other field low byte first.
struct SystemPacket {
    quint8 termId = 0xFF;
    quint16 code = 0;
    quint16 status = 0;
    quint16 port = 0;
    quint32 check = 0;     // password check value
    quint32 field12 = 0;   // in a status-19 answer: IPv4 address of the holder, first number in the top byte
    quint32 timeStamp = 0; // seconds since 1970 UTC
    QByteArray data;

    QByteArray encode() const;
    // Reads a received datagram, cut to 84 bytes; nothing when it is shorter than the header or
    // does not start with the marker.
    static std::optional<SystemPacket> decode(QByteArrayView datagram);
};

// Command socket packet.
struct CommandPacket {
    quint8 termId = 0xFF;
    quint16 code = 0;
    quint16 status = 0;
    quint16 param = 0;
    quint16 sequence = 0;
    quint8 kind = 0;
    quint8 address = 0;
    QByteArray data;

    QByteArray encode() const;
    // Reads a received datagram, cut to 162 bytes; nothing when too short or without the marker.
    static std::optional<CommandPacket> decode(QByteArrayView datagram);
};

// MTX frame: DDh, body length - 2, body.
QByteArray mtxFrame(QByteArrayView body);
// The body of an MTX frame; nothing when the marker is wrong or the length byte disagrees with
// the bytes received.
std::optional<QByteArray> mtxBody(QByteArrayView frame);

// An LBR8 frame as a module sends it: 1Dh, body length + 5, sequence or acknowledgement byte,
// kind, sender, body, and a check byte that makes every byte after the marker sum to 0 mod 256.
QByteArray lbr8ModuleFrame(quint8 sequence, quint8 kind, quint8 sender, QByteArrayView body);

// An LBR8 frame as a station sends it, taken apart. The station's check byte sums FFh in place
// of the sender byte.
struct Lbr8Request {
    quint8 sequence = 0;
    quint8 kind = 0;
    quint8 sender = 0;
    QByteArray body;
};
std::optional<Lbr8Request> parseLbr8Request(QByteArrayView frame);

// The password check value: reflected CRC-32 without final inversion over password, salt and one
// zero byte.
quint32 passwordCheck(const QByteArray &password, const QByteArray &salt);

// "a.b.c.d" from a 32-bit value whose top byte is the first number, and back.
QString ipv4Text(quint32 address);

} // namespace sim
