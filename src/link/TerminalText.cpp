#include "TerminalText.h"

#include "PacketCodec.h"
#include "platform/CodePage.h"

namespace TerminalText {

namespace {
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
} // namespace

QString prefix(int serverIndex, quint8 kind, quint8 address)
{
    switch (kind >> 4) {
    case 0x0: {
        // A module shown with the letter S has one of the two high bits of its address byte set.
        const QString s = (address & 0xC0) != 0 ? QStringLiteral("S") : QStringLiteral(" ");
        return u'[' + twoDigits(serverIndex) + u':' + twoDigits(address & 0x3F) + u']' + s;
    }
    case 0x1:
        return u'[' + twoDigits(serverIndex) + QLatin1String(":--] ");
    case 0x2:
        return u'[' + twoDigits(serverIndex) + QLatin1String(":**] ");
    default:
        return {};
    }
}

QString mark(quint8 kind)
{
    switch (kind & 0x0F) {
    case 0x1: return QStringLiteral("+");
    case 0x2:
    case 0x4: return QStringLiteral("!");
    case 0x7: return QStringLiteral(">");
    default: return QStringLiteral(":");
    }
}

QString secondMark(quint8 kind)
{
    switch (kind & 0x0F) {
    case 0x1: return QStringLiteral("++");
    case 0x2:
    case 0x4: return QStringLiteral("+");
    default: return {};
    }
}

QString line(int serverIndex, quint8 kind, quint8 address, const QString &text)
{
    return prefix(serverIndex, kind, address) + u' ' + mark(kind) + u' ' + secondMark(kind) + text;
}

// Converted to 1251 as the line is kept and logged: characters 1251 cannot hold become "?".
QString decodeText(QByteArrayView data) { return CodePage::fromCp1251(CodePage::cp866ToCp1251(lnk::textUpToZero(data))); }

} // namespace TerminalText
