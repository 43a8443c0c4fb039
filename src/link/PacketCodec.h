#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

// Byte layouts of the two kinds of datagram exchanged with a control server, and the fields that
// are computed for them. Every datagram is a 20-byte header and its data; header words are
// little-endian except the port of system packets, which travels high byte first.
namespace lnk {

inline constexpr quint8 kMarker = 0x1D;
inline constexpr int kHeaderSize = 20;
inline constexpr int kCmdPacketMax = 162;       // command socket: a received datagram is cut here
inline constexpr int kCmdDataMax = kCmdPacketMax - kHeaderSize;
inline constexpr int kSysPacketMax = 84;        // system socket
inline constexpr int kSysDataMax = kSysPacketMax - kHeaderSize;

// Command codes (offset 2 of a command packet). Several numbers mean one thing towards the server
// and another from it.
namespace Cmd {
inline constexpr quint16 EchoRequest = 0;
inline constexpr quint16 EchoReply = 1;
inline constexpr quint16 ServerDown = 3;        // from the server; also sent on to relayed stations
inline constexpr quint16 EndOfConnection = 4;
inline constexpr quint16 ToModule = 16;         // module frame or terminal text for a module
inline constexpr quint16 FromModule = 17;       // module answer frame or terminal text
inline constexpr quint16 Configuration = 18;    // request (to the server) and status report (from it)
inline constexpr quint16 Log = 19;              // log on/off request and its confirmation
inline constexpr quint16 StatusReport = 20;
inline constexpr quint16 TerminalMode = 21;
inline constexpr quint16 TakenOver = 22;
} // namespace Cmd

// System codes (offset 2 of a system packet) and the status words of the answers (offset 4).
namespace Sys {
inline constexpr quint16 EchoRequest = 0;
inline constexpr quint16 EchoReply = 1;
inline constexpr quint16 EndOfConnection = 4;
inline constexpr quint16 Open = 16;
inline constexpr quint16 OpenForced = 17;
inline constexpr quint16 StatusAccepted = 0;
inline constexpr quint16 StatusAcceptedRelay = 0x8000;
inline constexpr quint16 StatusBadTime = 18;
inline constexpr quint16 StatusBusy = 19;
} // namespace Sys

inline constexpr quint8 kKindModuleFrame = 0x0F;   // kind byte of a command packet carrying a module frame
inline constexpr quint8 kAddressNone = 0x80;       // address byte of packets that concern no module
inline constexpr quint8 kAddressMtx = 0xC0;        // + module number: an MTX frame
inline constexpr quint8 kAddressLbr8 = 0x80;       // + module number: an LBR8 frame

struct CommandPacket {
    quint8 termId = 0xFF;
    quint16 code = 0;
    quint16 status = 0;     // offset 4: a status in received packets, a caller's value or 0 in sent ones
    quint16 param = 0;      // offset 6
    quint16 seq = 0;        // offset 8
    quint8 kind = 0;        // offset 18
    quint8 address = 0;     // offset 19
    QByteArray data;
};

struct SystemPacket {
    quint8 termId = 0xFF;
    quint16 code = 0;
    quint16 status = 0;
    quint16 port = 0;       // offset 6, network byte order on the wire
    quint32 check = 0;      // offset 8: password check value
    quint32 address = 0;    // offset 12: sent as 0; in a busy answer the holder's IPv4 address
    quint32 timeStamp = 0;  // offset 16: seconds since 1970 (UTC)
    QByteArray data;
};

enum class DecodeError { None, TooShort, BadMarker };

struct DecodeResult {
    DecodeError error = DecodeError::None;
    qsizetype stoppedAt = 0;    // offset where the decoder stopped on an error
    bool ok() const { return error == DecodeError::None; }
};

// Encoders give exactly header + data. Data longer than the packet allows is not encoded: the
// result is empty (a frame cut short would mislead the module).
QByteArray encodeCommandPacket(const CommandPacket &p);
QByteArray encodeSystemPacket(const SystemPacket &p);

// Decoders take a received datagram, cut it to the packet's maximum, and need a whole header
// starting with the marker.
DecodeResult decodeCommandPacket(QByteArrayView datagram, CommandPacket *out);
DecodeResult decodeSystemPacket(QByteArrayView datagram, SystemPacket *out);

// One entry of a module status report (codes 18 and 20): raw bytes, mapped by the registry.
struct StatusEntry {
    quint8 module = 0;
    quint8 kind = 0;
    quint8 main = 0;
    quint8 reserve = 0;
    friend bool operator==(const StatusEntry &, const StatusEntry &) = default;
};
inline constexpr int kMaxReportedModule = 31;   // entries above it are skipped
// The data length divided by 4, rounded up; bytes beyond the data read as zero.
QList<StatusEntry> decodeStatusReport(QByteArrayView data);

// The text carried by an echo or a terminal line: the data up to its first zero byte, at most
// kCmdDataMax bytes.
QByteArray textUpToZero(QByteArrayView data);

// Echo texts; XX is the server index as two upper-case hexadecimal digits.
QByteArray commandEchoText(int serverIndex);      // first echo on a new command socket
QByteArray routineEchoText(int serverIndex);      // periodic echo on an established command socket
QByteArray systemEchoText(int serverIndex);       // echo on a new system socket

// The password check value: reflected CRC-32 without final inversion over the password, the
// salt and one zero byte, all in Windows-1251.
quint32 passwordCheckValue(const QString &password, const QString &salt);

// The time stamp by the March-to-February year count of the exchange: the ordinary count of
// seconds since 1970 from March 1979 to February 2079; later dates are counted in the last year
// of its table, earlier ones in the first.
quint32 tableTimeStamp(const QDateTime &utc);
// The time stamp put into sent packets: the clock's seconds since 1970 (equal to the table count
// within its range, and still right beyond it).
quint32 currentTimeStamp();

// "%d.%d.%d.%d" of v shifted right by 24, 16, 8 and 0 bits: the first number of the dotted form
// is the most significant byte.
QString addressText(quint32 v);
quint32 addressValue(const QString &dotted);   // the inverse; 0 for a text that is no IPv4 address

} // namespace lnk
