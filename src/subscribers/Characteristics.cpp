/*
 * Builds the read and write requests for a line's characteristics block and takes the line and the
 * block out of replies. It also converts between the block's bytes and the
 * SubscriberCharacteristics and CharacteristicsEdit values. decode() reads a block into fields,
 * CharacteristicsEdit::problem() checks the operator's input, and apply() writes it into a copy of
 * an earlier block, so bytes the edit does not cover keep their old values. Words are
 * little-endian, and digits are packed two per byte, low nibble first.
 */
#include "Characteristics.h"

#include "CardStrings.h"

namespace {

constexpr int kCharRecordsAt = 16;

bool charDigitsOnly(const QString &s)
{
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

QByteArray SubscriberCharacteristics::readRequest(int line)
{
    QByteArray b = QByteArray::fromHex("b0240100");
    b.append(char(line & 0xFF));
    b.append(char((line >> 8) & 0xFF));
    b.append(2, '\0');
    return b;
}

QByteArray SubscriberCharacteristics::writeRequest(int line, const QByteArray &block)
{
    QByteArray b = QByteArray::fromHex("b0248100");
    b.append(char(line & 0xFF));
    b.append(char((line >> 8) & 0xFF));
    b.append(2, '\0');
    // At most kWriteBytes of the block follow, and a shorter block is sent whole.
    b.append(block.left(kWriteBytes));
    return b;
}

// A reply of nine bytes or fewer gives an empty block.
QByteArray SubscriberCharacteristics::blockOfReply(const QByteArray &r) { return r.size() > 9 ? r.mid(9) : QByteArray(); }

int SubscriberCharacteristics::lineOfReply(const QByteArray &r)
{
    // Bytes 5 and 6 hold the line, low byte first; a reply too short for them gives -1.
    return r.size() > 6 ? quint8(r[5]) + 256 * quint8(r[6]) : -1;
}

QString SubscriberCharacteristics::numberRecord(const QByteArray &block, int record)
{
    const int at = kCharRecordsAt + record * kRecordBytes;
    if (record < 0 || record >= kRecords || block.size() < at + kRecordBytes)
        return {};
    // The upper five bits of the record's byte 9 hold the digit count, capped at kMaxDigits, so
    // 0x20 gives 4.
    const int count = qMin(quint8(block[at + 9]) >> 3, kMaxDigits);
    QString digits;
    for (int i = 0; i < count; ++i) {
        // Digit i sits in byte i/2, even digits in the low nibble: bytes 21 43 with count 4 give
        // "1234".
        const quint8 b = quint8(block[at + i / 2]);
        digits += QString::number(i % 2 == 0 ? b & 0x0F : b >> 4);
    }
    return digits;
}

void SubscriberCharacteristics::putNumberRecord(QByteArray &block, int record, const QString &text)
{
    const int at = kCharRecordsAt + record * kRecordBytes;
    if (record < 0 || record >= kRecords || block.size() < at + kRecordBytes)
        return;
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    digits.truncate(kMaxDigits);
    // Non-digits are dropped before packing. The count byte becomes count × 8 with its low three
    // bits zero, and bytes past the last packed digit keep their old values. An odd count puts 0
    // in the last high nibble.
    block[at + 9] = char(digits.size() * 8);
    for (int i = 0; i < digits.size(); i += 2) {
        const int low = digits[i].unicode() - u'0';
        const int high = i + 1 < digits.size() ? digits[i + 1].unicode() - u'0' : 0;
        block[at + i / 2] = char(low | high << 4);
    }
}

std::optional<SubscriberCharacteristics> SubscriberCharacteristics::decode(const QByteArray &block)
{
    if (block.size() < kMinBlock)
        return std::nullopt;
    // Reads a little-endian 16-bit word at a byte offset.
    auto word = [&block](int at) { return quint16(quint8(block[at]) | quint8(block[at + 1]) << 8); };
    SubscriberCharacteristics c;
    c.serviceWord = word(0);
    const quint16 target = word(2);
    // The top two bits of word 2 give the forward kind and the low fourteen the forward line.
    c.forwardKind = target >> 14;
    c.forwardLine = target & 0x3FFF;
    const quint16 key = word(4);
    // The password's four digits are the word's nibbles, lowest first.
    for (int n = 0; n < 4; ++n)
        c.keyPassword += QString::number((key >> (4 * n)) & 0x0F);
    // Bits 7–9 of word 10 hold the count, so 0x0180 gives 3.
    c.numberCount = (word(10) >> 7) & 0x07;
    for (int r = 0; r < kRecords; ++r)
        c.numbers[size_t(r)] = numberRecord(block, r);
    return c;
}

QString CharacteristicsEdit::problem() const
{
    // Checks run in this order and the first failure is returned. Empty texts pass, and an empty
    // result means the edit can be applied.
    if (keyPassword.size() > 4 || !charDigitsOnly(keyPassword))
        return S(cardText::kCharBadKeyPassword);
    for (const QString *n : {&busyNumber, &unconditionalNumber, &noAnswerNumber, &directNumber})
        if (n->size() > SubscriberCharacteristics::kForwardDigits || !charDigitsOnly(*n))
            return S(cardText::kCharBadNumber).arg(*n);
    for (const QString &n : abbreviated)
        if (n.size() > SubscriberCharacteristics::kMaxDigits || !charDigitsOnly(n))
            return S(cardText::kCharBadNumber).arg(n);
    if (numberCount < 0 || numberCount > 7)
        return S(cardText::kCharBadCount);
    return {};
}

std::optional<QByteArray> CharacteristicsEdit::apply(const QByteArray &block,
                                                     const std::function<int(const QString &)> &lineOfNumber) const
{
    using C = SubscriberCharacteristics;
    // A short block or a failing check gives no block, so apply never writes input that problem()
    // rejects.
    if (block.size() < C::kMinBlock || !problem().isEmpty())
        return std::nullopt;
    QByteArray d = block;
    // Short passwords are padded on the left: "12" becomes "0012", giving byte 4 = 00 and byte 5 =
    // 21, which decode reads back as "0012".
    const QString key = keyPassword.rightJustified(4, u'0');
    auto digit = [&key](int i) { return key[i].unicode() - u'0'; };
    d[4] = char(digit(0) + 16 * digit(1));
    d[5] = char(digit(2) + 16 * digit(3));

    // The service word is built from the eight flags alone, so any other bit of it becomes zero.
    quint16 service = 0;
    service |= tempBanIncoming ? C::TempBanIncoming : 0;
    service |= registerIncoming ? C::RegisterIncoming : 0;
    service |= forwardBusy ? C::ForwardBusy : 0;
    service |= forwardUnconditional ? C::ForwardUnconditional : 0;
    service |= keyPasswordService ? C::KeyPassword : 0;
    service |= banOutgoing ? C::BanOutgoing : 0;
    service |= notifyIncoming ? C::NotifyIncoming : 0;
    service |= forwardNoAnswer ? C::ForwardNoAnswer : 0;
    d[0] = char(service & 0xFF);
    d[1] = char(service >> 8);

    // Only bits 7–9 of word 10 change; its other bits are kept.
    quint16 lineWord = quint16(quint8(d[10]) | quint8(d[11]) << 8);
    lineWord = quint16((lineWord & ~(0x07 << 7)) | (numberCount & 0x07) << 7);
    d[10] = char(lineWord & 0xFF);
    d[11] = char(lineWord >> 8);

    C::putNumberRecord(d, C::BusyNumber, busyNumber);
    C::putNumberRecord(d, C::UnconditionalNumber, unconditionalNumber);
    C::putNumberRecord(d, C::NoAnswerNumber, noAnswerNumber);

    // The first enabled forward kind, in this order, picks the number whose line goes into word 2.
    const QString *target = forwardBusy ? &busyNumber
        : forwardUnconditional          ? &unconditionalNumber
        : forwardNoAnswer               ? &noAnswerNumber
                                        : nullptr;
    if (target && !target->isEmpty()) {
        const int line = lineOfNumber ? lineOfNumber(*target) : -1;
        if (line > 0) {
            d[2] = char(line & 0xFF);
            d[3] = char((line >> 8) & 0x3F);
        } else if (line < 0) {
            d[3] = char(0x40);
        }
    }

    C::putNumberRecord(d, C::DirectLine, directNumber);
    // Abbreviated records 1..numberCount get the entered numbers, and the rest up to 7 are written
    // empty, with count 0.
    for (int k = 1; k <= 7; ++k)
        C::putNumberRecord(d, k, k <= numberCount ? abbreviated[size_t(k - 1)] : QString());
    return d;
}
