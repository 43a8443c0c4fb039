/*
 * Decodes Intel HEX text into one flat byte image. read splits the text into lines, turns each
 * record's digits into bytes with isdnHexRecordBytes, and checks the length and checksum. It then
 * places each data record at the current base plus its offset. Segment and linear address records
 * change that base, and an end-of-file record returns the image built so far. Every failure goes
 * through fail, which clears the data and keeps the 1-based line number and message.
 */
#include "IntelHexReader.h"

#include "IsdnStrings.h"

#include <QList>
#include <optional>

namespace {

// Value of one hex digit in either case, or -1 for any other character.
int isdnHexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The bytes of a record's hexadecimal text (after the start code), or the reason it is no record.
std::optional<QByteArray> isdnHexRecordBytes(QByteArrayView digits, QString *error)
{
    // An odd count would leave the last byte without its low digit.
    if (digits.size() % 2 != 0) {
        *error = S(isdnText::kOddDigits).arg(digits.size());
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(digits.size() / 2);
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int hi = isdnHexDigitValue(digits[i]);
        const int lo = isdnHexDigitValue(digits[i + 1]);
        if (hi < 0 || lo < 0) {
            // Position counted in the line, the start code being 1.
            *error = S(isdnText::kNotHex).arg(QString::fromLatin1(digits.sliced(i, 2))).arg(i + 2);
            return std::nullopt;
        }
        bytes.append(char(hi << 4 | lo));
    }
    return bytes;
}

// Two uppercase hex digits with a leading zero, so 10 gives "0A".
QString isdnHexByteText(int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

} // namespace

IntelHexReader::Result IntelHexReader::read(const QByteArray &text, int maxBytes)
{
    Result result;
    QByteArray data;
    qint64 base = 0;
    const QList<QByteArray> lines = text.split('\n');
    // Every early return goes through this lambda, so a failed read never carries partial data.
    const auto fail = [&result](int line, const QString &why) {
        result.errorLine = line;
        result.error = why;
        result.data.clear();
        return result;
    };
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const int lineNo = int(n) + 1;
        const QByteArray line = lines[n].trimmed();
        // Blank lines are skipped, and so is the empty piece after a final newline; trimming also
        // drops a carriage return.
        if (line.isEmpty())
            continue;
        if (line[0] != ':')
            return fail(lineNo, S(isdnText::kNoStartCode));
        QString error;
        const std::optional<QByteArray> bytes = isdnHexRecordBytes(QByteArrayView(line).sliced(1), &error);
        if (!bytes)
            return fail(lineNo, error);
        const QByteArray &b = *bytes;
        const auto u = [&b](int i) { return int(quint8(b[i])); };
        // Byte count, two address bytes, record type and checksum at the least.
        if (b.size() < 5 || u(0) != b.size() - 5)
            return fail(lineNo, S(isdnText::kRecordLength).arg(b.isEmpty() ? 0 : u(0)).arg(qMax<qsizetype>(0, b.size() - 5)));
        int sum = 0;
        for (qsizetype i = 0; i + 1 < b.size(); ++i)
            sum += u(int(i));
        // Two's complement of the low byte of the sum: bytes 02 00 00 04 00 01 sum to 0x07, so the
        // checksum must be 0xF9.
        const int expected = (0x100 - (sum & 0xFF)) & 0xFF;
        const int given = u(int(b.size()) - 1);
        if (given != expected)
            return fail(lineNo, S(isdnText::kChecksum).arg(isdnHexByteText(given), isdnHexByteText(expected)));
        const int count = u(0);
        const int offset = u(1) << 8 | u(2);
        const int type = u(3);
        switch (type) {
        case 0x00: {
            const qint64 start = base + offset;
            // The end address is exclusive: start 0x1FF0 with 16 bytes reaches 8192, which passes
            // when maxBytes is 8192.
            if (start + count > maxBytes)
                return fail(lineNo, S(isdnText::kAddressOutside)
                                        .arg(QStringLiteral("%1").arg(start, 4, 16, QLatin1Char('0')).toUpper())
                                        .arg(maxBytes));
            // Zero-fills any gap, so a record may skip ahead or land below bytes already written.
            if (data.size() < start + count)
                data.append(QByteArray(start + count - data.size(), '\0'));
            for (int i = 0; i < count; ++i)
                data[start + i] = b[4 + i];
            break;
        }
        case 0x01:
            result.data = data;
            return result;
        case 0x02:
        case 0x04:
            if (count != 2)
                return fail(lineNo, S(isdnText::kRecordLength).arg(count).arg(2));
            // A segment base is the value times 16 and a linear base is the value times 65536, so
            // a 02 record holding 1000 gives base 0x10000.
            base = qint64(u(4) << 8 | u(5)) << (type == 0x02 ? 4 : 16);
            break;
        default:
            return fail(lineNo, S(isdnText::kRecordType).arg(isdnHexByteText(type)));
        }
    }
    // Without an end-of-file record, the bytes read so far are still returned as a success.
    result.data = data;
    return result;
}
