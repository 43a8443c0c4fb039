/*
 * Stores directory rows and reads them back. appendRow writes each of a row's seven texts as a
 * length followed by its bytes, and returns the offset where the row starts. field, recordData and
 * storesUnchanged start at such an offset and step through the texts in Field order, decoding each
 * length with takeLength.
 */
#include "SubscriberDirectoryText.h"

#include "platform/CodePage.h"

namespace {

// A length before each text: seven bits a byte, the low bits first, the top bit set on every
// byte but the last (one byte for texts shorter than 128).
void putLength(QByteArray &out, quint32 n)
{
    // For example, 300 is written as 0xAC (the low seven bits, 44, with the top bit set) and then
    // 0x02.
    while (n >= 0x80) {
        out.append(char((n & 0x7F) | 0x80));
        n >>= 7;
    }
    out.append(char(n));
}

quint32 takeLength(const char *&p)
{
    quint32 n = 0;
    int shift = 0;
    for (;;) {
        const quint8 b = quint8(*p++);
        // Decoding 0xAC 0x02 gives 44 | (2 << 7) = 300.
        n |= quint32(b & 0x7F) << shift;
        if (!(b & 0x80))
            return n;
        shift += 7;
    }
}

} // namespace

quint32 SubscriberDirectoryText::appendRow(const QByteArrayView *fields)
{
    const quint32 offset = quint32(bytes_.size());
    for (int f = 0; f < FieldCount; ++f) {
        putLength(bytes_, quint32(fields[f].size()));
        bytes_.append(fields[f]);
    }
    return offset;
}

QByteArrayView SubscriberDirectoryText::field(quint32 offset, Field f) const
{
    const char *p = bytes_.constData() + offset;
    // To reach a later text, every earlier text's length is decoded and its bytes skipped; Address
    // skips three.
    for (int i = 0;; ++i) {
        const quint32 n = takeLength(p);
        if (i == f)
            return QByteArrayView(p, n);
        p += n;
    }
}

SubscriberDirectoryData SubscriberDirectoryText::recordData(quint32 offset, qint32 identNumber) const
{
    SubscriberDirectoryData d;
    const char *p = bytes_.constData() + offset;
    auto next = [&p](qsizetype cut) {
        const quint32 n = takeLength(p);
        const QByteArrayView text(p, n);
        p += n;
        // A cut of -1 keeps the whole text. Otherwise a 20-byte name with cut 16 keeps only its
        // first 16 bytes before conversion.
        return CodePage::fromCp1251(cut >= 0 ? text.first(qMin<qsizetype>(cut, n)) : text);
    };
    d.firstName = next(kNameLength);
    d.middleName = next(kNameLength);
    d.lastName = next(kNameLength);
    d.address = next(kAddressLength);
    d.comment = next(kAddressLength);
    d.areaNumber = next(-1);
    d.category = next(-1);
    d.identNumber = identNumber;
    return d;
}

bool SubscriberDirectoryText::storesUnchanged(quint32 offset) const
{
    static constexpr int kCut[FieldCount] = {kNameLength,    kNameLength,    kNameLength, kAddressLength,
                                             kAddressLength, kColumnLength, kColumnLength};
    const char *p = bytes_.constData() + offset;
    for (int f = 0; f < FieldCount; ++f) {
        const quint32 n = takeLength(p);
        // A 51-byte address exceeds its limit of 50, so it returns false.
        if (n > quint32(kCut[f]))
            return false;
        p += n;
    }
    return true;
}
