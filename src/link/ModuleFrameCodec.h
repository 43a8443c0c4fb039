#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// The frames that carry a module request inside a command packet (kind byte 0Fh), and the reply
// buffer taken from a received module frame.
namespace lnk {

inline constexpr quint8 kMtxFrameStart = 0xDD;
inline constexpr quint8 kLbr8FrameStart = 0x1D;

// MTX frame: DDh, the body length minus 2, the body.
QByteArray mtxFrame(QByteArrayView body);

// A request relayed through another module: B0h 21h 07h 01h, the body length plus 1, the
// direction byte (Napr), the body. The result is framed like any body and sent to the relaying
// module.
QByteArray relayedBody(QByteArrayView body, quint8 napr);

// LBR8 frame: 1Dh, body length plus 5, sequence number, kind byte, sender byte, body, check byte.
QByteArray lbr8Frame(QByteArrayView body, quint8 seq, quint8 kind, quint8 sender);
// The check byte makes byte 1 + byte 2 + byte 3 + FFh + every body byte + check = 0 (mod 256);
// FFh stands in the sum for the sender byte.
quint8 lbr8CheckByte(quint8 lengthByte, quint8 seq, quint8 kind, QByteArrayView body);

// The reply buffer of a received code-17 module frame: the datagram from offset 21 on (the frame
// without its first byte), whose byte 0 is the frame's length byte. A datagram shorter than 22
// bytes, or one whose length byte claims more than was received, gives no buffer.
bool replyBuffer(QByteArrayView datagram, QByteArray *out);

} // namespace lnk
