/*
 * Builds the text lines of the traffic log. Each line carries a direction and socket tag and an
 * index, followed by a hex dump. Command packets are dumped whole, while system packets go through
 * maskedSystemDump first, so their check value never reaches the log.
 */
#include "TrafficLog.h"

#include "platform/HexDump.h"

namespace TrafficLog {

namespace {

// The dump begins on its own line, for example ">>> SND_CMD: 2 : " followed by CR LF and then the
// dump.
QString line(const char *tag, int serverIndex, const QString &dump)
{
    return QLatin1String(tag) + QString::number(serverIndex) + QLatin1String(" : \r\n") + dump;
}

constexpr qsizetype kCheckFirst = 8;
constexpr qsizetype kCheckLast = 11;
constexpr qsizetype kCharColumn = 51;   // 0-based start of the character part of a dump line

} // namespace

QString maskedSystemDump(QByteArrayView datagram)
{
    QString dump = hexDump(datagram);
    // The first line holds bytes 0..15: byte i is " XX" at 3i, its character at column 51 + i.
    const qsizetype onFirstLine = qMin<qsizetype>(datagram.size(), 16);
    const qsizetype charColumn = 3 * onFirstLine + 3 * (16 - onFirstLine) + 3;
    Q_ASSERT(onFirstLine < 16 || charColumn == kCharColumn);
    // Masks only the bytes 8..11 the datagram really has, on both the hex and the character side.
    // For a 10-byte datagram, bytes 8 and 9 have their hex digits at 25–26 and 28–29 masked, and
    // their characters at columns 59 and 60. A datagram of 8 bytes or fewer is left untouched.
    for (qsizetype i = kCheckFirst; i <= kCheckLast && i < onFirstLine; ++i) {
        dump[3 * i + 1] = u'*';
        dump[3 * i + 2] = u'*';
        dump[charColumn + i] = u'*';
    }
    return dump;
}

QString sentCommand(int serverIndex, QByteArrayView datagram) { return line(">>> SND_CMD: ", serverIndex, hexDump(datagram)); }
QString receivedCommand(int serverIndex, QByteArrayView datagram) { return line("<<< RCV_CMD: ", serverIndex, hexDump(datagram)); }
QString sentSystem(int serverIndex, QByteArrayView datagram) { return line(">>> SND_SYS: ", serverIndex, maskedSystemDump(datagram)); }
QString receivedSystem(int serverIndex, QByteArrayView datagram) { return line("<<< RCV_SYS: ", serverIndex, maskedSystemDump(datagram)); }
QString receivedFromClient(int clientIndex, QByteArrayView datagram)
{
    // Unlike the server lines, the index here is a client index, followed by the word "Client".
    return QLatin1String("<<< RCV_CMD: ") + QString::number(clientIndex) + QLatin1String("Client : \r\n") + hexDump(datagram);
}
QString noReply(QByteArrayView body) { return QLatin1String("No reply: ") + hexDump(body); }

} // namespace TrafficLog
