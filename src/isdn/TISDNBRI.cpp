/*
 * Parses and rebuilds a basic-rate block held in the base's byte buffer. AddData gathers reply
 * payloads until the length fixed by the first reply is reached. analyse then reads the digits,
 * the 200 two-byte entries and their four-byte service records into the fields, throwing at the
 * first bad value. BuildData writes the fields back over the same offsets, in place. Numbers come
 * from numberFor, which joins the thousands, the hundred chosen by index and a two-digit
 * remainder, so any change to those digits needs renumber to reach the subscribers.
 */
#include "TISDNBRI.h"

#include "EISDNException.h"
#include "IsdnStrings.h"

#include <algorithm>

namespace {

// The digit character of a byte's low nibble, as the module's digits are read (a nibble above 9
// gives the character after '9').
QChar isdnNibbleChar(quint8 b) { return QChar(char16_t(0x30 + (b & 0x0F))); }

} // namespace

// Bytes 13 and 14 of a reply are the block's bytes 4 and 5, since the block starts at r[9]. Only
// the first part (part counter 0) reads them.
void TISDNBRI::AddData(const QByteArray &r)
{
    const int n = r.isEmpty() ? 0 : quint8(r[0]);
    if (n <= 15)
        return;
    if (part_counter_ == 0) {
        const int lo = r.size() > 13 ? quint8(r[13]) : 0;
        const int hi = r.size() > 14 ? quint8(r[14]) : 0;
        // The length field, low byte first, counts eight-byte units after the eight-byte header.
        // For example, lo A6h and hi 0 give 8 + 8 × 166 = 1336, the basic-rate block size.
        expected_length_ = quint16(8 + 8 * (hi * 256 + lo));
    }
    const int available = qMax(0, int(r.size()) - 9);
    // A reply gives n − 6 bytes, cut to what it holds after r[9] and to the room left before the
    // expected length. Once the block is full, later replies add nothing.
    const int take = std::min({n - 6, available, int(expected_length_) - int(data_.size())});
    if (take > 0)
        data_.append(r.constData() + 9, take);
}

// Indices 0–99 use the first hundred and 100–199 the second, and a hundred held as the FFh
// character shows as x. For example, thousands "1234", first hundred '5' and i = 7 give "1234507".
QString TISDNBRI::numberFor(int i) const
{
    const QChar hundred = i < 100 ? firstHundred : secondHundred;
    const QChar shown = hundred == QChar(0xFF) ? QChar(u'x') : hundred;
    return (thousands + shown + QStringLiteral("%1").arg(i % 100, 2, 10, QLatin1Char('0'))).left(20);
}

// Adds the next slot and throws once all 200 are used. An active entry's position is the count of
// active entries already added on the same board and line, so a ninth active one there throws.
// Inactive entries get position 0. The number comes from the slot index, so the digits must be set
// first.
void TISDNBRI::addSubscriber(int type, int defaultFlag, int board, int line)
{
    if (subscriber_count_ >= kSubscribers)
        throw EISDNException(S(isdnText::kTooManySubscribers));
    int position = 0;
    if (type != 0) {
        int k = 0;
        for (int j = 0; j < subscriber_count_; ++j) {
            const TISDNSubscr &s = subscribers_[size_t(j)];
            if (s.board == board && s.line == line && s.type != 0)
                ++k;
        }
        if (k >= 8)
            throw EISDNException(S(isdnText::kLineFull));
        position = k;
    }
    TISDNSubscr &s = subscribers_[size_t(subscriber_count_)];
    // The slot is reset so that service flags from an earlier analysis do not carry over; analyse
    // sets them afterwards.
    s = TISDNSubscr{};
    s.type = type;
    s.defaultFlag = defaultFlag;
    s.board = board;
    s.line = line;
    s.position = position;
    s.number = numberFor(subscriber_count_);
    ++subscriber_count_;
}

// Every byte is read through GetRAWElement, so a block too short for an offset throws too. Because
// the count restarts at 0, a repeat analysis refills the slots from the start.
void TISDNBRI::analyse()
{
    const auto at = [this](int i) { return GetRAWElement(i); };
    thousands.clear();
    for (int i = kThousands; i < kThousands + 4; ++i)
        thousands += isdnNibbleChar(at(i));
    // A low nibble above 9, such as the one in the FFh written for no digit, reads as x. Thousands
    // and АОН digits get no such check.
    const auto hundred = [](quint8 b) { return (b & 0x0F) > 9 ? QChar(u'x') : isdnNibbleChar(b); };
    firstHundred = hundred(at(kFirstHundred));
    secondHundred = hundred(at(kSecondHundred));

    subscriber_count_ = 0;
    for (int i = 0; i < kSubscribers; ++i) {
        // Byte a holds the type in its low nibble and the default flag in its high nibble. Byte b
        // holds the board in its high nibble and the line in its low nibble.
        const quint8 a = at(kEntries + 2 * i);
        const quint8 b = at(kEntries + 2 * i + 1);
        const int type = a & 0x0F;
        if (type != 0 && type != 1)
            throw EISDNException(S(isdnText::kBadType) + QString::number(type) + QStringLiteral("/i=")
                                 + QString::number(kEntries + 2 * i));
        const int def = a >> 4;
        if (def != 0 && def != 8)
            throw EISDNException(S(isdnText::kBadDefault));
        addSubscriber(type, def, b >> 4, b & 0x0F);
    }

    for (int j = 0; j < subscriber_count_; ++j) {
        const int s = kServices + 4 * j;
        // A block that ends before the services of its subscribers.
        if (s + 2 >= length())
            throw EISDNException(S(isdnText::kBadServices));
        TISDNSubscr &sub = subscribers_[size_t(j)];
        const quint8 f = at(s);
        const quint8 g = at(s + 2);
        // Only bytes 0 and 2 of each four-byte record are read. For example, g = 96h gives CLIR 2,
        // COLR 1, CLIP and OVERR set, and COLP clear.
        sub.CF1 = f & 0x01;
        sub.CF2 = f & 0x02;
        sub.CF3 = f & 0x04;
        sub.HOLD = f & 0x08;
        sub.ETC = f & 0x10;
        sub.CD = f & 0x20;
        sub.CLIR = g & 0x03;
        sub.COLR = (g >> 2) & 0x03;
        sub.CLIP = g & 0x10;
        sub.COLP = g & 0x20;
        sub.OVERR = g & 0x80;
    }

    // The count must be 3 to 7. Once it passes this check, the АОН digits are read.
    digitCount = at(kDigitCount);
    if (digitCount < 3 || digitCount > 7)
        throw EISDNException(S(isdnText::kBadDigitCount));
    AON.clear();
    for (int i = kAon; i < kAon + 4; ++i)
        AON += isdnNibbleChar(at(i));
}

// This covers all 200 slots, including ones past the analysed count.
void TISDNBRI::renumber()
{
    for (int i = 0; i < kSubscribers; ++i)
        subscribers_[size_t(i)].number = numberFor(i);
}

// Every field goes over its offset in the existing bytes, so the block's other bytes stay as they
// were. The checksum is not touched here.
void TISDNBRI::BuildData()
{
    // Only bytes the block holds are written: it never grows here.
    const auto put = [this](int i, int v) {
        if (i < data_.size())
            data_[i] = char(v & 0xFF);
    };
    // A missing digit writes 0. A present digit writes its low byte; for example, '5' gives 35h,
    // which isdnNibbleChar reads back as '5'.
    const auto digitByte = [](const QString &s, int k) { return k < s.size() ? int(s[k].unicode() & 0xFF) : 0; };
    for (int k = 0; k < 4; ++k)
        put(kThousands + k, digitByte(thousands, k));
    // A hundred without a digit is written as FFh, which reads back as none; its character code
    // would read back as a digit.
    const auto hundredByte = [](QChar c) { return hundredIsNone(c) ? 0xFF : int(c.unicode() & 0xFF); };
    put(kFirstHundred, hundredByte(firstHundred));
    put(kSecondHundred, hundredByte(secondHundred));
    put(kDigitCount, digitCount);
    for (int k = 0; k < 4; ++k)
        put(kAon + k, digitByte(AON, k));
    for (int i = 0; i < kSubscribers; ++i) {
        const TISDNSubscr &s = subscribers_[size_t(i)];
        // Only bit 3 of the default flag is kept, so 8 goes back as 80h and anything else as 0.
        put(kEntries + 2 * i, ((s.defaultFlag & 8) << 4) | (s.type & 0x0F));
        put(kEntries + 2 * i + 1, (s.board << 4) | (s.line & 0x0F));
        const int o = kServices + 4 * i;
        put(o, int(s.CF1) | int(s.CF2) << 1 | int(s.CF3) << 2 | int(s.HOLD) << 3 | int(s.ETC) << 4 | int(s.CD) << 5);
        put(o + 1, 0);
        // COLR is masked after the shift, so only its two bits land in bits 2–3. Bytes o+1 and o+3
        // get the fixed values 0 and 1.
        put(o + 2, ((s.COLR << 2) & 0x0F) | (s.CLIR & 3) | int(s.CLIP) << 4 | int(s.COLP) << 5 | int(s.OVERR) << 7);
        put(o + 3, 1);
    }
}
