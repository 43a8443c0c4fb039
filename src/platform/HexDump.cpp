/*
 * Renders bytes as hex-dump lines of 16: hex pairs, padding, then the bytes as Windows-1251
 * characters.
 */
#include "HexDump.h"

#include "CodePage.h"

QString hexDump(QByteArrayView bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    for (qsizetype start = 0; start < bytes.size(); start += 16) {
        if (start > 0)
            out += QLatin1String("\r\n");
        const qsizetype n = qMin<qsizetype>(16, bytes.size() - start);
        for (qsizetype i = 0; i < n; ++i) {
            const quint8 b = quint8(bytes[start + i]);
            out += u' ';
            out += QLatin1Char(digits[b >> 4]);
            out += QLatin1Char(digits[b & 15]);
        }
        // Pads short lines: n=5 gives 3*11+3=36 spaces, so 15+36=51 characters precede the
        // characters, as 48+3 do on a full line.
        out += QString(int(3 * (16 - n) + 3), u' ');
        for (qsizetype i = 0; i < n; ++i) {
            const char b = bytes[start + i];
            out += quint8(b) < 0x20 ? QChar(u'.') : CodePage::fromCp1251Char(b);
        }
    }
    return out;
}
