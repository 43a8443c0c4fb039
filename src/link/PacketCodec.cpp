/*
 * Encodes and decodes the command and system packets exchanged with a server: a header that starts
 * with a marker byte, followed by data. Encoders return an empty array when the data exceeds its
 * maximum. Decoders first cut the datagram to the packet maximum, then reject a short or unmarked
 * one before reading any field. Integer fields are little-endian, except the system packet's port,
 * which is big-endian. The file also builds the echo texts, the password check value and the time
 * stamps, and converts addresses between numbers and dotted text.
 */
#include "PacketCodec.h"

#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Crc32.h"

#include <array>

namespace lnk {

namespace {

// The counting year of the time stamp runs from March to February, so that a leap day is the last
// day of its year. Entry k: days from 1 January 1970 to 1 March of year 1979 + k, less one.
constexpr int kFirstTableYear = 1979;
constexpr int kTableYears = 100;

constexpr bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr std::array<qint32, kTableYears> makeYearTable()
{
    std::array<qint32, kTableYears> t{};
    qint32 days = 0;   // days from 1 January 1970 to 1 January of year y
    int y = 1970;
    // y is carried from one entry to the next, so each year from 1970 on is added to days exactly
    // once.
    for (int k = 0; k < kTableYears; ++k) {
        for (; y < kFirstTableYear + k; ++y)
            days += isLeap(y) ? 366 : 365;
        t[size_t(k)] = days + 31 + (isLeap(y) ? 29 : 28) - 1;   // to 1 March, less one
    }
    return t;
}
constexpr auto kYearTable = makeYearTable();
// 3345 is the 9 years from 1970 to 1978, 3287 days with two leap days, plus 31 + 28 - 1.
static_assert(kYearTable[0] == 3345 && kYearTable[1] == 3711 && kYearTable[99] == 39505);

// Days from 1 March to the first of month m, for m = 3..14 (January and February count as 13, 14).
constexpr std::array<qint32, 12> kMonthDays{0, 31, 61, 92, 122, 153, 184, 214, 245, 275, 306, 337};

void writeHeaderStart(ByteWriter &w, quint8 termId, quint16 code, quint16 status)
{
    w.u8(kMarker).u8(termId).le16(code).le16(status);
}

QByteArray hexIndex(int serverIndex)
{
    // Only the low byte is used, in upper-case hex padded to two digits: 10 gives "0A" and 300
    // gives "2C".
    return QByteArray::number(serverIndex & 0xFF, 16).toUpper().rightJustified(2, '0');
}

DecodeResult checkHeader(QByteArrayView datagram)
{
    // A too-short datagram reports its size with the error; the marker is checked only once the
    // size is enough.
    if (datagram.size() < kHeaderSize)
        return {DecodeError::TooShort, datagram.size()};
    if (quint8(datagram[0]) != kMarker)
        return {DecodeError::BadMarker, 0};
    return {};
}

} // namespace

QByteArray encodeCommandPacket(const CommandPacket &p)
{
    if (p.data.size() > kCmdDataMax)
        return {};
    ByteWriter w;
    writeHeaderStart(w, p.termId, p.code, p.status);
    // The fields written before the data fill 20 bytes: 1 + 1 + 2 + 2 + 2 + 2 + 8 + 1 + 1.
    w.le16(p.param).le16(p.seq).zeros(8).u8(p.kind).u8(p.address).bytes(p.data);
    return w.take();
}

QByteArray encodeSystemPacket(const SystemPacket &p)
{
    if (p.data.size() > kSysDataMax)
        return {};
    ByteWriter w;
    writeHeaderStart(w, p.termId, p.code, p.status);
    // The port is written big-endian, unlike every other field. The fields together again fill 20
    // bytes before the data.
    w.be16(p.port).le32(p.check).le32(p.address).le32(p.timeStamp).bytes(p.data);
    return w.take();
}

DecodeResult decodeCommandPacket(QByteArrayView datagram, CommandPacket *out)
{
    // Bytes beyond the packet maximum are dropped before decoding, so the data never holds them.
    datagram = datagram.first(qMin<qsizetype>(datagram.size(), kCmdPacketMax));
    const DecodeResult r = checkHeader(datagram);
    if (!r.ok())
        return r;
    ByteReader in(datagram, 1);
    out->termId = in.u8();
    out->code = in.le16();
    out->status = in.le16();
    out->param = in.le16();
    out->seq = in.le16();
    in.skip(8);
    out->kind = in.u8();
    out->address = in.u8();
    out->data = datagram.sliced(kHeaderSize).toByteArray();
    return r;
}

DecodeResult decodeSystemPacket(QByteArrayView datagram, SystemPacket *out)
{
    datagram = datagram.first(qMin<qsizetype>(datagram.size(), kSysPacketMax));
    const DecodeResult r = checkHeader(datagram);
    if (!r.ok())
        return r;
    ByteReader in(datagram, 1);
    out->termId = in.u8();
    out->code = in.le16();
    out->status = in.le16();
    out->port = in.be16();
    out->check = in.le32();
    out->address = in.le32();
    out->timeStamp = in.le32();
    out->data = datagram.sliced(kHeaderSize).toByteArray();
    return r;
}

QList<StatusEntry> decodeStatusReport(QByteArrayView data)
{
    QList<StatusEntry> entries;
    // The count rounds up, and missing bytes read as zero: 10 bytes give 3 entries, the last
    // padded with two zeros.
    const qsizetype count = (data.size() + 3) / 4;
    auto at = [&](qsizetype i) { return i < data.size() ? quint8(data[i]) : quint8(0); };
    for (qsizetype e = 0; e < count; ++e)
        entries.append({at(4 * e), at(4 * e + 1), at(4 * e + 2), at(4 * e + 3)});
    return entries;
}

QByteArray textUpToZero(QByteArrayView data)
{
    // The text ends at the first zero byte, or at the end of the capped data if there is none.
    data = data.first(qMin<qsizetype>(data.size(), kCmdDataMax));
    const qsizetype zero = data.indexOf('\0');
    return (zero < 0 ? data : data.first(zero)).toByteArray();
}

QByteArray commandEchoText(int serverIndex) { return "ZELVARconnect echo request from " + hexIndex(serverIndex); }
QByteArray routineEchoText(int serverIndex) { return "Routine echo request from " + hexIndex(serverIndex); }
QByteArray systemEchoText(int serverIndex) { return "ZELVARconnect SYSSOCK echo request from " + hexIndex(serverIndex); }

quint32 passwordCheckValue(const QString &password, const QString &salt)
{
    QByteArray bytes = CodePage::toCp1251(password) + CodePage::toCp1251(salt);
    // The trailing zero byte is part of the checksum input.
    bytes.append('\0');
    return crc32NoFinalXor(bytes);
}

quint32 tableTimeStamp(const QDateTime &utc)
{
    const QDateTime t = utc.toUTC();
    const QDate d = t.date();
    const QTime tm = t.time();
    // Example for 15 January 2000: y = 21 and m = 1, so the date moves to counting year y = 20
    // with month 13. That gives kYearTable[20] + 306 + 15 days.
    int y = d.year() - kFirstTableYear;
    int m = d.month();
    if (m < 3) {
        y -= 1;
        m += 12;
    }
    // qBound clamps years outside the table to its first or last entry. Within the table the day
    // count equals the days since 1 January 1970, so the result matches Unix seconds.
    const qint64 days = qint64(kYearTable[size_t(qBound(0, y, kTableYears - 1))]) + kMonthDays[size_t(m - 3)] + d.day();
    return quint32(days * 86400 + tm.hour() * 3600 + tm.minute() * 60 + tm.second());
}

quint32 currentTimeStamp() { return quint32(Clock::nowUtc().toSecsSinceEpoch()); }

QString addressText(quint32 v)
{
    return QStringLiteral("%1.%2.%3.%4").arg(v >> 24 & 0xFF).arg(v >> 16 & 0xFF).arg(v >> 8 & 0xFF).arg(v & 0xFF);
}

quint32 addressValue(const QString &dotted)
{
    const QStringList parts = dotted.split(u'.');
    if (parts.size() != 4)
        return 0;
    quint32 v = 0;
    for (const QString &p : parts) {
        bool ok = false;
        const uint n = p.toUInt(&ok);
        if (!ok || n > 255)
            return 0;
        v = v << 8 | n;
    }
    return v;
}

} // namespace lnk
