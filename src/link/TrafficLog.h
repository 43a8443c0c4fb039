#pragma once

#include <QByteArrayView>
#include <QString>

// Lines of the link window's traffic log: a direction and socket tag, the server index, then the
// hex dump of the whole datagram. The password check value of system packets (bytes 8 to 11) is
// replayable, so those bytes are shown as "**".
namespace TrafficLog {

QString sentCommand(int serverIndex, QByteArrayView datagram);
QString receivedCommand(int serverIndex, QByteArrayView datagram);
QString sentSystem(int serverIndex, QByteArrayView datagram);
QString receivedSystem(int serverIndex, QByteArrayView datagram);
// A command packet from a station connected through this one, tagged with its client index.
QString receivedFromClient(int clientIndex, QByteArrayView datagram);
// A module request given up after its retries: "No reply: " and the dump of the request body.
QString noReply(QByteArrayView body);

// The hex dump of a system packet with the check value hidden.
QString maskedSystemDump(QByteArrayView datagram);

} // namespace TrafficLog
