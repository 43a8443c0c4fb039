/*
 * Keeps one ISDN configuration block per packet number and serves the blocks to the stations
 * through group 24h requests. configure builds the blocks from the description, and layImage
 * publishes the packet count and list in bank 3. answer streams a block out in 100-byte parts or
 * collects one written in portions, and control dumps a block as hex. Per-packet read cursors and
 * write buffers persist between requests, so one read or write spans several calls, and a read
 * drops any write in progress for its packet.
 */
#include "IsdnBank.h"

#include "SimModule.h"
#include "ExchangeDescription.h"
#include "SimPacket.h"

#include <QJsonArray>
#include <QJsonObject>

namespace sim {

namespace {

constexpr int kIsdnBankNumber = 3;
constexpr quint32 kIsdnCountWord = 0x94E0;
constexpr quint32 kIsdnListWord = 0x95E0;

// Sums the bytes after the eight-byte header, up to but not including the last two, with the
// 16-bit result wrapping. The places that store the sum (bytes 2..3 and the last two) lie outside
// that range, so writing the sum does not change it.
quint16 isdnBlockSum(const QByteArray &b)
{
    quint32 sum = 0;
    for (qsizetype i = 8; i < b.size() - 2; ++i)
        sum += quint8(b[i]);
    return quint16(sum);
}

// Echoes the request's first six bytes, zero-padded if it is shorter, then the status, a zero byte
// and the data part if there is one.
QByteArray isdnReplyBody(QByteArrayView request, int status, const QByteArray &part = {})
{
    QByteArray body = request.first(qMin<qsizetype>(6, request.size())).toByteArray();
    body.resize(6, '\0');
    body.append(char(status)).append('\0').append(part);
    return body;
}

} // namespace

QByteArray IsdnBank::basicRateBlock(int packet, int active, const QByteArray &thousands, char first, char second,
                                    int digits, const QByteArray &aon)
{
    // 1336 bytes is the length the header encodes: 8 + 8 * A6h = 8 + 1328.
    QByteArray b(1336, '\0');
    b[0] = 1;                       // basic rate
    b[1] = 1;                       // version
    b[4] = char(0xA6);              // length: 8 + 8 * A6h
    b[6] = char(0x80 | (packet & 0x7F));
    for (int i = 0; i < 200; ++i) {
        const bool on = i < active;
        // Eight subscribers to a line, sixteen lines to a board.
        const int line = i / 8;
        b[8 + 2 * i] = char(on ? 1 : 0);
        b[9 + 2 * i] = on ? char((line / 16) << 4 | (line % 16)) : char(0);
        b[408 + 4 * i] = char(on && i % 4 == 0 ? 0x07 : 0x00);    // call forwarding on every fourth
        b[410 + 4 * i] = char(on ? 0x10 : 0x00);                   // CLIP for the active ones
        b[411 + 4 * i] = 1;
    }
    // Only the first four characters of thousands and AON are used, and shorter strings are padded
    // with '0'.
    for (int k = 0; k < 4; ++k) {
        b[1224 + k] = k < thousands.size() ? thousands[k] : '0';
        b[1240 + k] = k < aon.size() ? aon[k] : '0';
    }
    b[1228] = first;
    b[1229] = second;
    b[1231] = char(digits);
    // The sum is taken after every field is laid, then stored little-endian both in the header and
    // in the last two bytes.
    const quint16 s = isdnBlockSum(b);
    b[2] = b[1334] = char(s & 0xFF);
    b[3] = b[1335] = char(s >> 8);
    return b;
}

bool IsdnBank::configure(const QJsonValue &isdn, QString *error)
{
    // A missing "isdn" key means a module without ISDN packets, not an error.
    if (isdn.isUndefined())
        return true;
    if (!isdn.isArray()) {
        *error = QStringLiteral("isdn: a list of packets");
        return false;
    }
    for (const QJsonValue &v : isdn.toArray()) {
        const QJsonObject o = v.toObject();
        const auto packet = jsonInteger(o.value(QStringLiteral("packet")));
        if (!packet || *packet < 0 || *packet > 0x7F || blocks_.contains(int(*packet))) {
            *error = QStringLiteral("isdn: each packet needs its own \"packet\" number 0..127");
            return false;
        }
        // Defaults: 16 active subscribers, thousands "2000", hundreds "01", 7 digits and AON
        // "0000".
        const auto active = jsonInteger(o.value(QStringLiteral("active")).isUndefined() ? QJsonValue(16) : o.value(QStringLiteral("active")));
        const QByteArray thousands = o.value(QStringLiteral("thousands")).toString(QStringLiteral("2000")).toLatin1();
        const QByteArray hundreds = o.value(QStringLiteral("hundreds")).toString(QStringLiteral("01")).toLatin1();
        const auto digits = jsonInteger(o.value(QStringLiteral("digits")).isUndefined() ? QJsonValue(7) : o.value(QStringLiteral("digits")));
        const QByteArray aon = o.value(QStringLiteral("aon")).toString(QStringLiteral("0000")).toLatin1();
        if (!active || *active < 0 || *active > 200 || !digits || *digits < 0 || *digits > 255 || hundreds.size() != 2) {
            *error = QStringLiteral("isdn: \"active\" is 0..200, \"digits\" a byte, \"hundreds\" two characters");
            return false;
        }
        // order_ keeps the description's order, which layImage publishes; blocks_ is keyed by
        // packet number.
        order_.append(int(*packet));
        blocks_.insert(int(*packet), basicRateBlock(int(*packet), int(*active), thousands, hundreds[0], hundreds[1],
                                                    int(*digits), aon));
    }
    // The limit is checked after the loop, so blocks_ and order_ already hold every entry when it
    // is refused.
    if (order_.size() > 40) {
        *error = QStringLiteral("isdn: at most 40 packets");
        return false;
    }
    return true;
}

void IsdnBank::layImage(SimModule &module) const
{
    if (order_.isEmpty())
        return;
    // The count byte is one less than the number of packets: three packets give 2.
    module.poke(kIsdnBankNumber, kIsdnCountWord, QByteArray(1, char(order_.size() - 1)));
    QByteArray list;
    for (int p : order_)
        list.append(char(p));
    module.poke(kIsdnBankNumber, kIsdnListWord, list);
}

std::optional<QByteArray> IsdnBank::answer(QByteArrayView body)
{
    if (body.size() < 6 || quint8(body[0]) != 0xB0 || quint8(body[1]) != 0x24)
        return std::nullopt;
    const quint8 op = quint8(body[2]);
    const int packet = quint8(body[4]);
    // A read drops any unfinished write to the same packet. The cursor starts at 0 and moves by
    // kPart. A 1336-byte block takes 14 reads: the first 13 get status 0, and the last, 36 bytes
    // from 1300, gets status 2, after which the cursor returns to 0.
    if (op == 0x02) {
        writing_.remove(packet);
        if (!blocks_.contains(packet))
            return isdnReplyBody(body, 1);
        const QByteArray &b = blocks_[packet];
        const int at = read_at_.value(packet);
        const bool last = at + kPart >= b.size();
        read_at_[packet] = last ? 0 : at + kPart;
        return isdnReplyBody(body, last ? 2 : 0, b.mid(at, kPart));
    }
    if (op != 0x82)
        return std::nullopt;
    // Written data starts after the request's first eight bytes; an empty portion abandons the
    // write with status 5.
    const QByteArray portion = body.size() > 8 ? body.sliced(8).toByteArray() : QByteArray();
    if (portion.isEmpty()) {
        writing_.remove(packet);
        return isdnReplyBody(body, 5);
    }
    QByteArray &w = writing_[packet];
    w += portion;
    // Once 8 bytes have arrived, the block's length comes from its own header: 8 + 8 * the
    // little-endian word at bytes 4..5, so A6 00 means 1336. Until then each portion gets status
    // 0.
    if (w.size() < 8 || w.size() < 8 + 8 * (quint8(w[5]) * 256 + quint8(w[4])))
        return isdnReplyBody(body, 0);
    // take removes the buffer whether the checksum passes or not, so a failed write starts over
    // from nothing.
    const QByteArray block = writing_.take(packet);
    const quint16 s = isdnBlockSum(block);
    if (quint8(block[2]) != (s & 0xFF) || quint8(block[3]) != (s >> 8))
        return isdnReplyBody(body, 5);
    // A packet not known yet is appended to order_, and a replaced block restarts its reads from
    // part 0.
    if (!blocks_.contains(packet))
        order_.append(packet);
    blocks_[packet] = block;
    read_at_.remove(packet);
    return isdnReplyBody(body, 4);
}

std::optional<QString> IsdnBank::control(const QString &verb, const QStringList &args) const
{
    if (verb != QLatin1String("isdn"))
        return std::nullopt;
    const auto packet = args.size() == 1 ? parseNumber(args[0]) : std::nullopt;
    if (!packet)
        return QStringLiteral("error usage: isdn S M PACKET");
    if (!blocks_.contains(int(*packet)))
        return QStringLiteral("error no block for packet ") + args[0];
    return QStringLiteral("ok ") + QString::fromLatin1(blocks_[int(*packet)].toHex());
}

} // namespace sim
