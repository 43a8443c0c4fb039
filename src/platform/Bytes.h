/*
 * Reads and writes fixed binary layouts field by field. ByteReader walks a view from a position.
 * The first read that would pass the end records that position, and from then on every read
 * returns zero or an empty array and leaves the position alone, so a parser can read a whole
 * record and check ok() once. ByteWriter appends to its own buffer through chained calls.
 */
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// Byte-level helpers for every fixed layout (datagrams, saved records, password file). Fields go
// byte by byte: little-endian unless the name says otherwise. Shared with the exchange simulator,
// which takes nothing else from the program.

class ByteReader {
public:
    explicit ByteReader(QByteArrayView bytes, qsizetype pos = 0) : bytes_(bytes), pos_(pos) {}
    quint8 u8() { return need(1) ? quint8(bytes_[pos_++]) : 0; }
    qint8 s8() { return qint8(u8()); }
    quint16 le16()
    {
        if (!need(2))
            return 0;
        const quint16 lo = u8();
        return quint16(lo | u8() << 8);
    }
    qint16 sle16() { return qint16(le16()); }
    quint32 le32()
    {
        if (!need(4))
            return 0;
        // Two little-endian halves, low half first: bytes 78h 56h 34h 12h give 12345678h.
        const quint32 lo = le16();
        return lo | quint32(le16()) << 16;
    }
    qint32 sle32() { return qint32(le32()); }
    quint16 be16()
    {
        if (!need(2))
            return 0;
        // High byte first: bytes 12h 34h give 1234h.
        const quint16 hi = u8();
        return quint16(hi << 8 | u8());
    }
    QByteArray bytes(qsizetype n)
    {
        if (!need(n))
            return {};
        const QByteArray out = bytes_.sliced(pos_, n).toByteArray();
        pos_ += n;
        return out;
    }
    void skip(qsizetype n) { if (need(n)) pos_ += n; }
    void seek(qsizetype pos) { pos_ = pos; }
    qsizetype pos() const { return pos_; }
    qsizetype remaining() const { return bytes_.size() - pos_; }
    bool ok() const { return failed_at_ < 0; }
    qsizetype failedAt() const { return failed_at_; }

private:
    // Fails for a negative count or for one that reaches past the end; only the first failure sets
    // failed_at_, so failedAt() names where the record first ran short.
    bool need(qsizetype n)
    {
        if (ok() && n >= 0 && pos_ + n <= bytes_.size())
            return true;
        if (ok())
            failed_at_ = pos_;
        return false;
    }
    QByteArrayView bytes_;
    qsizetype pos_ = 0;
    qsizetype failed_at_ = -1;
};

class ByteWriter {
public:
    ByteWriter &u8(quint8 v) { out_.append(char(v)); return *this; }
    ByteWriter &le16(quint16 v) { return u8(quint8(v)).u8(quint8(v >> 8)); }
    ByteWriter &le32(quint32 v) { return le16(quint16(v)).le16(quint16(v >> 16)); }
    ByteWriter &be16(quint16 v) { return u8(quint8(v >> 8)).u8(quint8(v)); }
    ByteWriter &bytes(QByteArrayView b) { out_.append(b.data(), b.size()); return *this; }
    ByteWriter &zeros(qsizetype n) { out_.append(n, '\0'); return *this; }
    // A length byte and the text in a field of fieldSize bytes (length byte included); the bytes
    // after the text are zero.
    ByteWriter &shortString(QByteArrayView text, qsizetype fieldSize)
    {
        // Text "ABC" in a 6-byte field gives 03h 'A' 'B' 'C' 00h 00h; "ABCD" in a 3-byte field is
        // cut to 02h 'A' 'B'. The count never exceeds 255, the largest length byte.
        const qsizetype n = qMin(text.size(), qMin<qsizetype>(fieldSize - 1, 255));
        u8(quint8(n));
        bytes(text.first(n));
        return zeros(fieldSize - 1 - n);
    }
    qsizetype size() const { return out_.size(); }
    const QByteArray &data() const { return out_; }
    QByteArray take() { return std::move(out_); }

private:
    QByteArray out_;
};

// Both at and at + 1 must already lie inside b, because the array is not grown.
inline void putLe16(QByteArray &b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

inline quint16 getLe16(QByteArrayView b, qsizetype at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}
