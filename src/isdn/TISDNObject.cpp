/*
 * Gives the base block its kind name and a bounds-checked byte read. It also computes the
 * checksum, which sums the bytes from the header's end to just before the two trailing bytes and
 * stores the result in two places.
 */
#include "TISDNObject.h"

#include "EISDNException.h"
#include "IsdnStrings.h"

QString TISDNObject::kindName() const
{
    switch (kind()) {
    case Kind::Bri: return QStringLiteral("BRI");
    case Kind::Pri: return QStringLiteral("PRI");
    case Kind::Unknown: break;
    }
    return QStringLiteral("Unknown");
}

quint8 TISDNObject::GetRAWElement(int i) const
{
    if (i < 0 || i >= data_.size())
        throw EISDNException(S(isdnText::kIndexOutOfRange));
    return quint8(data_[i]);
}

quint16 TISDNObject::checksumOf(const QByteArray &block)
{
    quint32 sum = 0;
    // A block of 10 bytes or fewer sums nothing and gives 0.
    for (qsizetype i = kHeaderSize; i < block.size() - 2; ++i)
        sum += quint8(block[i]);
    return quint16(sum & 0xFFFF);
}

bool TISDNObject::updateChecksum()
{
    if (data_.size() < kHeaderSize)
        return false;
    const quint16 s = checksumOf(data_);
    data_[2] = char(s & 0xFF);
    data_[3] = char(s >> 8);
    const qsizetype n = data_.size();
    data_[n - 2] = char(s & 0xFF);
    data_[n - 1] = char(s >> 8);
    return true;
}
