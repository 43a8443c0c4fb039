/*
 * Implements the LBR8 byte encodings as stateless functions over their arguments. Request bodies
 * are built with ByteWriter, and reply buffers are checked by their length byte and byte sum.
 * Class-table entries and black-list bytes are translated to and from the fields of a class
 * record, and an image is split into 16-byte write blocks. Lbr8Protocol fills a module's request
 * queue from readPlan and writePlan, and calls the class and black-list codecs when it turns an
 * image into records and back. Nothing here changes module state.
 */
#include "Lbr8Codec.h"

#include "app/TModulesCollectionItem.h"
#include "platform/Bytes.h"

namespace lbr8 {

Layout Layout::of(const TModulesCollectionItem &m) { return Layout{m.BaseAddr, m.HndCount, m.NumValency}; }

int Layout::offsetOf(quint16 address) const
{
    // Example: base 1000h and address 1010h give 16; an address below base, or at base + 2049 or
    // beyond, gives -1.
    const int offset = int(address) - int(base);
    return offset >= 0 && offset < kImageSize ? offset : -1;
}

QByteArray readBody(quint16 address, quint8 count)
{
    // Four bytes: operation, address low byte, address high byte, count; the count is what
    // readData later checks against the reply's data length.
    return ByteWriter().u8(kOpRead).le16(address).u8(count).take();
}

QByteArray writeBody(quint16 address, QByteArrayView bytes)
{
    // The count travels in one byte and a block is at most 16 bytes; in release builds the assert
    // is gone, so callers must keep to kBlockSize, as writePlan does.
    Q_ASSERT(bytes.size() <= kBlockSize);
    return ByteWriter().u8(kOpWrite).le16(address).u8(quint8(bytes.size())).bytes(bytes).take();
}

QByteArray copyToRomBody() { return QByteArray(1, char(kOpCopyToRom)); }

QList<QByteArray> readPlan(const Layout &layout)
{
    QList<QByteArray> plan;
    // Example: 2 hundreds of valency 4 give 6 prefix digit bytes, imageLength 638 and blockCount
    // 638/16 + 1 = 40, so the plan holds 40 block reads, then 16 slot reads and 2 extra reads: 58
    // requests.
    for (int k = 0; k < layout.blockCount(); ++k)
        plan.append(readBody(layout.address(kBlockSize * k), kBlockSize));
    for (int s = 0; s < 16; ++s)
        plan.append(readBody(quint16(kSlotTypes + 64 * s), 1));
    plan.append(readBody(kExtraType1, 1));
    plan.append(readBody(kExtraType2, 1));
    return plan;
}

quint16 bodyAddress(const QByteArray &body) { return body.size() >= 3 ? getLe16(body, 1) : 0; }

bool checksumMatches(const QByteArray &r)
{
    // r[0] counts the frame's bytes from itself to the check byte, so the sum runs over
    // r[0]..r[length-1]; a length beyond the buffer fails even when the partial sum is zero.
    const int length = quint8(r[0]);
    quint8 sum = 0;
    for (int i = 0; i < length && i < r.size(); ++i)
        sum = quint8(sum + quint8(r[i]));
    return length <= r.size() && sum == 0;
}

int replyDataLength(const QByteArray &r)
{
    // Length byte, sequence, kind, sender, operation, address (2), data, check byte.
    return qMax(0, int(quint8(r[0])) - 8);
}

quint8 slotTypeCode(quint8 b)
{
    // The single values are tested before the group table; a byte matching neither, such as 2,
    // falls through to 37.
    if (b <= 1)
        return 1;
    if (b == 3)
        return 2;
    if (b == 105)
        return 17;
    if (b >= 252 && b <= 254)
        return 35;
    // Groups of four bytes share a type: the first byte of each group and its type.
    static constexpr std::pair<quint8, quint8> kGroups[] = {
        {8, 3},    {24, 4},   {28, 5},   {44, 6},   {48, 7},   {60, 8},   {64, 9},   {68, 10},
        {72, 11},  {76, 12},  {80, 13},  {84, 14},  {92, 15},  {96, 16},  {112, 18}, {120, 19},
        {124, 20}, {128, 21}, {144, 22}, {160, 23}, {168, 24}, {176, 25}, {200, 26}, {204, 27},
        {220, 28}, {224, 29}, {232, 30}, {236, 31}, {240, 32}, {244, 33}, {248, 34},
    };
    for (const auto &[first, type] : kGroups)
        if (b >= first && b < first + 4)
            return type;
    return 37;
}

void decodeClass(const std::array<quint8, 4> &entry, KoRecord &record)
{
    // Each record byte becomes 0 or 1, except byte 11, which holds the character code of b1's low
    // nibble as an uppercase hexadecimal digit: b1 = 8Ch gives byte 10 = 1 and byte 11 = 'C'.
    // Bytes 12..18 are left to the caller.
    const quint8 b0 = entry[0], b1 = entry[1], b2 = entry[2], b3 = entry[3];
    record[0] = b0 & 1;
    for (int i = 0; i < 4; ++i)
        record[size_t(1 + i)] = b2 >> i & 1;
    record[5] = b2 >> 7 & 1;
    for (int i = 0; i < 4; ++i)
        record[size_t(6 + i)] = b3 >> i & 1;
    if (b1 & 0x80) {
        record[10] = 1;
        record[11] = quint8(QByteArray::number(b1 & 0x0F, 16).toUpper()[0]);
    } else {
        record[10] = 0;
        record[11] = 0;
    }
}

std::array<quint8, 4> encodeClass(const KoRecord &record, const std::array<quint8, 4> &held)
{
    std::array<quint8, 4> e = held;
    // Any nonzero record byte sets its bit, and zero clears it; every other bit of the byte keeps
    // the value from held.
    auto put = [](quint8 &b, int bit, quint8 value) { b = quint8(value ? b | 1 << bit : b & ~(1 << bit)); };
    put(e[0], 0, record[0]);
    for (int i = 0; i < 4; ++i)
        put(e[2], i, record[size_t(1 + i)]);
    put(e[2], 7, record[5]);
    for (int i = 0; i < 4; ++i)
        put(e[3], i, record[size_t(6 + i)]);
    // The direction mask: bit 7 and the digit, or neither.
    bool ok = false;
    // Example: record[10] = 1 and record[11] = 'A' give digit 10 and b1 = (held & 70h) | 8Ah; a
    // record[11] that is no hexadecimal digit leaves ok false and clears bit 7 and the low nibble,
    // while bits 4..6 keep held's value.
    const int digit = record[10] >= 1 ? QString(QChar(record[11])).toInt(&ok, 16) : -1;
    e[1] = quint8((held[1] & 0x70) | (ok && digit >= 0 ? 0x80 | digit : 0));
    return e;
}

BlackList decodeBlackList(QByteArrayView bytes)
{
    BlackList out;
    // Example: bytes 01 0A 00 05 00 00 give "10,5": the first zero is followed by 05 and becomes a
    // comma, and the second zero is followed by a zero and stops the scan. A lone zero at the very
    // end leaves a comma that is chopped below.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes[i]);
        if (b == 255)
            break;
        if (b == 0) {
            if (i + 1 < bytes.size() && quint8(bytes[i + 1]) == 0)
                break;
            out.text += u',';
        } else if (b <= 9) {
            out.text += QChar(u'0' + b);
        } else if (b == 10) {
            out.text += u'0';
        } else {
            out.bad = true;
        }
    }
    if (out.text.endsWith(u','))
        out.text.chop(1);
    return out;
}

std::array<quint8, 8> encodeBlackList(const QString &text)
{
    // Value-initialised, so bytes 6 and 7, which the loop never reaches, stay 0.
    std::array<quint8, 8> out{};
    QString t = text;
    // Example: "12" becomes "12," and encodes as 01 02 00 FF FF FF 00 00; a six-character text
    // without a trailing comma gets its comma at position 6, past what is stored.
    if (!t.endsWith(u','))
        t += u',';
    for (int i = 0; i < kBlackListChars; ++i) {
        quint8 b = 255;
        if (i < t.size()) {
            const QChar c = t[i];
            if (c == u',')
                b = 0;
            else if (c == u'0')
                b = 10;
            else if (c >= u'1' && c <= u'9')
                b = quint8(c.unicode() - u'0');
        }
        out[size_t(i)] = b;
    }
    return out;
}

namespace {

QString recordText(const KoRecord &record, int at, int max)
{
    // The length byte is capped at max, and each following byte is taken as a Latin-1 code point.
    const int length = qMin<int>(record[size_t(at)], max);
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(record[size_t(at + 1 + i)]);
    return text;
}

void setRecordText(KoRecord &record, int at, int max, const QString &text)
{
    // The length is stored uncapped, so callers check the text's size against max first; positions
    // past the text are zero-filled.
    record[size_t(at)] = quint8(text.size());
    for (int i = 0; i < max; ++i)
        record[size_t(at + 1 + i)] = i < text.size() ? quint8(text[i].unicode()) : 0;
}

} // namespace

QString maskText(const KoRecord &record) { return recordText(record, 10, 1); }

QString blackListText(const KoRecord &record) { return recordText(record, 12, kBlackListChars); }

bool setMaskText(KoRecord &record, const QString &text)
{
    const QString t = text.toUpper();
    // An empty text is accepted, and stores length 0 with a zero character. encodeClass then sees
    // record[10] = 0 and clears the mask.
    if (t.size() > 1 || (t.size() == 1 && !QStringLiteral("0123456789ABCDEF").contains(t[0])))
        return false;
    setRecordText(record, 10, 1, t);
    return true;
}

bool setBlackListText(KoRecord &record, const QString &text)
{
    if (text.size() > kBlackListChars)
        return false;
    // Only ASCII digits and commas pass; an empty text is accepted as an empty list.
    for (const QChar c : text)
        if (c != u',' && !(c >= u'0' && c <= u'9'))
            return false;
    setRecordText(record, 12, kBlackListChars, text);
    return true;
}

QString prefixText(QByteArrayView digitBytes, int count)
{
    QString text;
    // Example: bytes 02 0A 00 with count 3 give "20", because the zero byte stops the scan.
    for (int i = 0; i < count && i < digitBytes.size(); ++i) {
        const quint8 b = quint8(digitBytes[i]);
        if (b >= 1 && b <= 9)
            text += QChar(u'0' + b);
        else if (b == 10)
            text += u'0';
        else
            break;
    }
    return text;
}

WritePlan writePlan(const Layout &layout, QByteArrayView image, QByteArrayView previous, const QString &currWord,
                    const QString &prevWord, const QString &differsMark)
{
    WritePlan plan;
    // The plan covers imageLength bytes, capped by both buffers. With imageLength 638 that is 39
    // full blocks and a last one of 14 bytes at offset 624.
    const int length = qMin<int>(layout.imageLength(), qMin(image.size(), previous.size()));
    auto dumpLine = [](const QString &word, quint16 address, QByteArrayView bytes) {
        QString line = word + QStringLiteral("%1: ").arg(address, 4, 16, QLatin1Char('0')).toUpper();
        for (const char b : bytes)
            line += QStringLiteral("%1 ").arg(quint8(b), 2, 16, QLatin1Char('0')).toUpper();
        return line;
    };
    for (int at = 0; at < length; at += kBlockSize) {
        const int n = qMin(kBlockSize, length - at);
        const QByteArrayView current = image.sliced(at, n);
        const QByteArrayView before = previous.sliced(at, n);
        const quint16 address = layout.address(at);
        const bool differs = current != before;
        // Both dump lines are added for every block, differing or not; only differing blocks get a
        // write body.
        plan.dump << dumpLine(currWord, address, current);
        plan.dump << dumpLine(prevWord, address, before) + (differs ? differsMark : QString());
        if (differs)
            plan.bodies << writeBody(address, current);
    }
    return plan;
}

} // namespace lbr8
