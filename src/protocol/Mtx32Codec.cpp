/*
 * Builds the request bodies of the MTX32 protocol and decodes its replies and its memory image
 * into the module record and the subscriber records. The write builders invert the decoders: the
 * class-word tables here mirror the bit choices of decodeClassOfService. A full read follows
 * readPlan; each memory reply is copied into one image with storeMemory. The analysis functions
 * (prefixes, packet and group tables, black list, service nibbles, IK/VK bitmaps, last line) then
 * read that image through imageWord, where missing words read as 0. Subscriber replies are decoded
 * against the block, packet and group tables, so decodePacketTables must have run first.
 */
#include "Mtx32Codec.h"

#include "app/TModulesCollectionItem.h"
#include "app/TSubscrCollectionItem.h"
#include "platform/Bytes.h"

namespace mtx32 {

// Layout B0 22 03 bank addrLo addrHi count; for example memoryRead(0, 0x6280, 0x20) gives B0 22 03
// 00 80 62 20.
QByteArray memoryRead(quint8 bank, quint16 address, quint8 count)
{
    return ByteWriter().u8(kRequestMarker).u8(kGroupData).u8(0x03).u8(bank).le16(address).u8(count).take();
}

// The line is cut to 16 bits and sent low byte first after a zero operand byte.
QByteArray subscriberRead(int line)
{
    return ByteWriter().u8(kRequestMarker).u8(kGroupData).u8(0x01).u8(0x00).le16(quint16(line)).take();
}

QByteArray classRead(quint8 table, quint8 index)
{
    return ByteWriter().u8(kRequestMarker).u8(kGroupData).u8(0x04).u8(table).u8(index).u8(0x00).take();
}

// The entry is row * 16 + circuit, the numbering decodeIkVkBitmaps uses and decodeIkVkValue splits
// again.
QByteArray ikVkRead(quint8 table, int entry)
{
    return ByteWriter().u8(kRequestMarker).u8(kGroupData).u8(0x06).u8(table).le16(quint16(entry)).take();
}

QByteArray subscriberWrite(int line, quint8 opcode)
{
    return ByteWriter().u8(kRequestMarker).u8(kGroupData).u8(kOpSubscriberWrite).u8(opcode).le16(quint16(line)).take();
}

// Each line is cut to 16 bits, low byte first.
QByteArray lineSwap(int first, int second)
{
    return ByteWriter().u8(kRequestMarker).u8(kGroupData).u8(kOpLineSwap).u8(0x01).le16(quint16(first))
        .le16(quint16(second)).take();
}

namespace {

// Record byte -> word bit; the inverse of the class decoder's tables.
struct BitOf {
    int byte;
    int bit;
};
// Record bytes 5..8 go to bits 5, 7, 8, 9, leaving bits 4 and 6 clear, the reverse of the b(...)
// list of a standard class in decodeClassOfService.
constexpr BitOf kStandardBits[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 5}, {6, 7}, {7, 8}, {8, 9}};
constexpr BitOf kExtendedWord1[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {6, 7}, {7, 8}, {8, 9}};
// Byte 5 goes to bit 13 and bytes 16 and 17 to bits 9 and 8, matching c(13), c(9) and c(8) at
// those record positions in the extended decoder.
constexpr BitOf kExtendedWord2[] = {{9, 0},  {10, 1}, {11, 2}, {12, 3}, {13, 5},
                                    {15, 7}, {17, 8}, {16, 9}, {5, 13}, {14, 14}};

// Only the low bit of each named byte counts, so a record byte of 2 sets nothing.
template<size_t N>
quint16 bitsOf(const KoRecord &record, const BitOf (&table)[N])
{
    quint16 w = 0;
    for (const BitOf &b : table)
        if (record[size_t(b.byte)] & 1)
            w |= quint16(1u << b.bit);
    return w;
}

} // namespace

quint16 standardClassWord(const KoRecord &record)
{
    // The line type in the low nibble of byte 0 becomes bits 12..15; for example byte 0 = 3 with
    // bytes 1 and 5 set gives 3000h | 1 | 20h = 3021h.
    return quint16((record[0] & 0x0F) << 12) | bitsOf(record, kStandardBits);
}

std::pair<quint16, quint16> extendedClassWords(const KoRecord &record)
{
    return {bitsOf(record, kExtendedWord1), bitsOf(record, kExtendedWord2)};
}

QByteArray standardClassWrite(int index, const KoRecord &record)
{
    return ByteWriter().u8(kRequestMarker).u8(kGroupData).u8(kOpClassWrite).u8(kClassTableStandard).u8(quint8(index))
        .u8(0x00).le16(standardClassWord(record)).take();
}

QByteArray extendedClassWrite(int index, const KoRecord &record)
{
    const auto [w1, w2] = extendedClassWords(record);
    return ByteWriter().u8(kRequestMarker).u8(kGroupData).u8(kOpClassWrite).u8(kClassTableExtended).u8(quint8(index))
        .u8(0x00).le16(w1).le16(w2).take();
}

bool lineSwapDone(const QByteArray &r) { return byteAt(r, 9) == 1 && byteAt(r, 10) == 0; }

QList<QByteArray> readPlan(bool isdn)
{
    // Each request of a step fetches 16 words further on, so four requests at 5E40h cover 5E40h,
    // 5E50h, 5E60h and 5E70h, all 64 words of that table.
    struct Step {
        quint8 bank;
        quint16 address;
        int requests;   // each next request 16 words further
        quint8 count;
    };
    static constexpr Step kIsdnSteps[] = {
        {kBankIsdn, addr::kIsdnCount, 1, 0x01},
        {kBankIsdn, addr::kIsdnList1, 1, 0x14},
        {kBankIsdn, addr::kIsdnList2, 1, 0x14},
    };
    // The signature comes first so that a module of the other family is refused before anything
    // else is stored. The last-line read, whose reply starts the analysis, comes after every table
    // the analysis decodes.
    static constexpr Step kSteps[] = {
        {kBankMain, addr::kTypeSignature, 1, 0x02},
        {kBankMain, 0x6E08, 1, 0x20},
        {kBankMain, addr::kBlocks, 2, 0x20},
        {kBankMain, addr::kIncoming, 4, 0x20},
        {kBankMain, addr::kOutgoing, 4, 0x20},
        {kBankMain, addr::kGroups, 2, 0x20},
        {kBankMain, addr::kPrefixDigits, 10, 0x20},
        {kBankMain, addr::kIkBitmap, 4, 0x20},
        {kBankMain, addr::kVkBitmap, 4, 0x20},
        {kBankMain, addr::kIkVkHeaders, 4, 0x20},
        {kBankMain, addr::kBlackDigits, 1, 0x20},
        {kBankMain, addr::kBlackCode, 1, 0x20},
        {kBankMain, addr::kLastLine, 1, 0x20},
        {kBankMain, addr::kServiceNibbles, 1, 0x08},
    };
    QList<QByteArray> plan;
    auto add = [&plan](const Step &s) {
        for (int k = 0; k < s.requests; ++k)
            plan.append(memoryRead(s.bank, quint16(s.address + 16 * k), s.count));
    };
    if (isdn)
        for (const Step &s : kIsdnSteps)
            add(s);
    for (const Step &s : kSteps)
        add(s);
    // 8 standard and 16 extended class reads fill class records 0..23.
    for (quint8 i = 0; i < 8; ++i)
        plan.append(classRead(kClassTableStandard, i));
    for (quint8 i = 0; i < 16; ++i)
        plan.append(classRead(kClassTableExtended, i));
    return plan;
}

bool replyBuffer(QByteArrayView received, QByteArray *out)
{
    // The first byte is the reply's length byte; an empty reply or one claiming more bytes than
    // arrived is refused, and bytes past 256 are dropped.
    if (received.isEmpty() || quint8(received[0]) > received.size())
        return false;
    QByteArray r(kReplyBufferSize, '\0');
    const qsizetype n = qMin<qsizetype>(received.size(), kReplyBufferSize);
    std::copy_n(received.data(), n, r.data());
    *out = r;
    return true;
}

void storeMemory(QByteArray &image, quint16 address, QByteArrayView bytes)
{
    // Word address 6280h lands at byte offset C500h; the image grows with zero bytes to reach it.
    const qsizetype at = 2 * qsizetype(address);
    if (image.size() < at + bytes.size())
        image.append(QByteArray(at + bytes.size() - image.size(), '\0'));
    std::copy_n(bytes.data(), bytes.size(), image.data() + at);
}

quint16 imageWord(const QByteArray &image, int address)
{
    const qsizetype at = 2 * qsizetype(address);
    // A negative address or a word beyond the image reads as 0, so tables not yet read decode as
    // zeros.
    if (address < 0 || at + 2 > image.size())
        return 0;
    return getLe16(image, at);
}

QStringList prefixTable(const QByteArray &image, int directoryDigits)
{
    // The directory length is clamped to 3..7 before choosing the prefix digits.
    const int n = qBound(3, directoryDigits, 7);
    QStringList table;
    table.reserve(TModulesCollectionItem::kPrefixCount);
    for (int i = 0; i < TModulesCollectionItem::kPrefixCount; ++i) {
        QString digits;
        for (int d = 0; d < 5; ++d) {
            // Prefix i takes nibble i mod 4 of word i / 4 in each of the five planes, 32 words
            // apart; prefix 6 uses bits 8..11 of the second word of each plane.
            const quint16 w = imageWord(image, addr::kPrefixDigits + 32 * d + i / 4);
            digits += QString::number((w >> (4 * (i % 4))) & 0x0F);
        }
        // The prefix is what stands before the tens and units: characters 8 - n .. 5 of the five.
        table.append(digits.mid(7 - n, n - 2));
    }
    return table;
}

void decodePacketTables(const QByteArray &image, TModulesCollectionItem &m)
{
    // Shifting right by 4 turns each block word into an index of the packet table.
    for (int k = 0; k < 32; ++k)
        m.blockTable[size_t(k)] = quint16(imageWord(image, addr::kBlocks + k) >> 4);
    for (int p = 0; p < 64; ++p) {
        // The packet number sits in bits 10..14; a word of 1C00h gives packet 7.
        const quint8 in = quint8((imageWord(image, addr::kIncoming + p) >> 10) & 0x1F);
        const quint8 out = quint8((imageWord(image, addr::kOutgoing + p) >> 10) & 0x1F);
        m.packetCopyB[size_t(p)] = in;
        m.packetCopyA[size_t(p)] = out;
        m.packetTable[size_t(p)] = in == out ? in : 0xFF;
    }
    // Each word of the group area names the two packets of a group: the low byte the first, the
    // high byte the second; a packet takes the position of the first word that names it.
    for (int i = 0; i < 32; ++i) {
        // A packet no word names keeps position 0; zero words are skipped so that an empty group
        // word does not claim packet 0. A low-byte match in word 3 gives 8, a high-byte match 9.
        quint8 position = 0;
        for (int j = 0; j < 16; ++j) {
            const quint16 w = imageWord(image, addr::kGroups + j);
            if (w == 0)
                continue;
            if ((w & 0xFF) == i) {
                position = quint8(2 * j + 2);
                break;
            }
            if ((w >> 8) == i) {
                position = quint8(2 * j + 3);
                break;
            }
        }
        m.groupTable[size_t(i)] = position;
    }
}

QString blackListDigits(const QByteArray &image)
{
    QString digits;
    // Three words give up to 12 digits, low nibble first; every Fh nibble is skipped, not only
    // trailing ones.
    for (int k = 0; k < 3; ++k) {
        const quint16 w = imageWord(image, addr::kBlackDigits + k);
        for (int nibble = 0; nibble < 4; ++nibble) {
            const int v = (w >> (4 * nibble)) & 0x0F;
            if (v != 0x0F)
                digits += QString::number(v);
        }
    }
    return digits;
}

QString blackListCode(const QByteArray &image)
{
    // Only the low byte counts, high nibble first: 47h gives "47".
    const quint8 b = quint8(imageWord(image, addr::kBlackCode) & 0xFF);
    return QString::number(b >> 4) + QString::number(b & 0x0F);
}

void decodeServiceNibbles(const QByteArray &image, TModulesCollectionItem &m)
{
    // Byte k is the low byte of word k / 2 for even k and its high byte for odd k; k = 3 reads the
    // high byte of the second word and fills nibbles 6 and 7.
    for (int k = 0; k < 15; ++k) {
        const quint16 w = imageWord(image, addr::kServiceNibbles + k / 2);
        const quint8 b = quint8(k % 2 ? w >> 8 : w);
        m.serviceNibbles[size_t(2 * k)] = b & 0x0F;
        m.serviceNibbles[size_t(2 * k + 1)] = b >> 4;
    }
}

QList<QByteArray> decodeIkVkBitmaps(const QByteArray &image, TModulesCollectionItem &m, const IkVkLayout &layout)
{
    QList<QByteArray> reads;
    // Rows are bounded by the module's IK/VK table as well as by the layout, so a larger layout
    // cannot write past it.
    const int rows = qMin(layout.rows, int(m.ikVkTable.size()));
    auto direction = [&](quint16 bitmap, int presentAt, quint8 table) {
        for (int i = 0; i < rows; ++i) {
            const quint16 w = imageWord(image, bitmap + i);
            IkVkRecord &rec = m.ikVkTable[size_t(i)];
            for (int j = 0; j < 16; ++j) {
                const bool present = w >> j & 1;
                // Absent circuits are cleared too, so flags from an earlier read do not survive.
                rec[size_t(presentAt + j)] = present ? 1 : 0;
                if (present)
                    reads.append(ikVkRead(table, i * 16 + j));
            }
        }
    };
    direction(layout.ikBitmap, TModulesCollectionItem::IkVkIkPresent, kIkTable);
    direction(layout.vkBitmap, TModulesCollectionItem::IkVkVkPresent, kVkTable);
    // The header is the low byte of the row's word.
    for (int i = 0; i < rows; ++i)
        m.ikVkTable[size_t(i)][TModulesCollectionItem::IkVkHeader] = quint8(imageWord(image, layout.headers + i));
    return reads;
}

int lastLine(const QByteArray &image) { return qMin(kLastLineMax, imageWord(image, addr::kLastLine) & 0x7FF); }

int packetNumberOfLine(const TModulesCollectionItem &m, int line)
{
    const int block = line / 128;
    if (block < 0 || block >= int(m.blockTable.size()))
        return -1;
    // An index past the packet table gives -1; an entry of FFh (directions disagree) also gives -1
    // through the signed-byte cast.
    const int index = m.blockTable[size_t(block)];
    if (index >= int(m.packetTable.size()))
        return -1;
    return qint8(m.packetTable[size_t(index)]);
}

int groupPositionOfPacket(const TModulesCollectionItem &m, int packet)
{
    if (packet < 0 || packet >= int(m.groupTable.size()))
        return -1;
    return m.groupTable[size_t(packet)];
}

void decodeSubscriberCommon(const QByteArray &r, TSubscrCollectionItem &s, int monitoringClass)
{
    // Only the low 7 bits of r[11h] are tens and units; its high bit belongs to the prefix index
    // set in decodeSubscriber.
    s.lineNumber = qint16(word(r, 5));
    s.tensUnits = byteAt(r, 0x11) & 0x7F;
    s.fieldR1E = byteAt(r, 0x1E) >> 4;

    const quint16 w13 = word(r, 0x13);
    // Bits 7..9 of the word at r[13h] give the number count and bits 12..15 the line type.
    s.numberCount = quint8((w13 >> 7) & 0x07);
    s.banLongDistance = w13 & 1;
    s.banLocal = w13 >> 1 & 1;
    s.banDepartmental = w13 >> 2 & 1;
    s.bit9Flag = w13 >> 9 & 1;
    s.lineType = quint8(w13 >> 12);

    const quint16 w0d = word(r, 0x0D);
    QString key;
    // Nibbles are taken low first, so a word of 4321h gives "1234".
    for (int nibble = 0; nibble < 4; ++nibble)
        key += QString::number((w0d >> (4 * nibble)) & 0x0F);
    s.keyPassword = key.left(4);

    // Bit 7 of r[16h] marks an extended class: bits 3..6 of r[13h] plus 8, so 28h gives 5 + 8 =
    // 13. Otherwise bits 4..6 of r[16h] give class 0..7.
    if (byteAt(r, 0x16) & 0x80) {
        s.classOfService = qint16(((byteAt(r, 0x13) & 0x78) >> 3) + 8);
        const quint16 w9 = word(r, 9);
        // The k-th service flag is the bit kServiceBits[k] of the word at r[9].
        static constexpr int kServiceBits[10] = {0, 1, 2, 3, 5, 14, 7, 9, 8, 13};
        for (int k = 0; k < 10; ++k)
            s.serviceFlags[size_t(k)] = w9 >> kServiceBits[k] & 1;
    } else {
        s.classOfService = qint16((byteAt(r, 0x16) & 0x70) >> 4);
    }
    // Any class other than the monitoring class marks the subscriber as not monitored.
    s.notMonitored = s.classOfService != monitoringClass;
}

void keepAsPrevious(TSubscrCollectionItem &s)
{
    s.prevPrefixIndex = s.prefixIndex;
    s.prevTensUnits = s.tensUnits;
    s.prevCliCategory = s.cliCategory;
    s.prevClassOfService = s.classOfService;
    s.prevLineType = s.lineType;
    s.prevNumberCount = s.numberCount;
    s.prevBit9Flag = s.bit9Flag;
    s.prevBanDepartmental = s.banDepartmental;
    s.prevBanLocal = s.banLocal;
    s.prevBanLongDistance = s.banLongDistance;
    s.prevEquipped = s.equipped;
}

void decodeSubscriber(const QByteArray &r, const TModulesCollectionItem &m, TSubscrCollectionItem &s,
                      int monitoringClass)
{
    const int line = word(r, 5);
    // A line is unequipped only when r[15h] and r[16h] are both FFh.
    s.equipped = !(byteAt(r, 0x15) == 0xFF && byteAt(r, 0x16) == 0xFF);
    s.packetNumber = qint16(packetNumberOfLine(m, line));
    s.groupPosition = qint16(groupPositionOfPacket(m, s.packetNumber));
    // Prefix index = 2 * (low nibble of r[12h]) + top bit of r[11h], so r[12h] = 3 with that bit
    // set gives 7; unequipped lines get 255.
    s.prefixIndex = s.equipped ? qint16((byteAt(r, 0x12) & 0x0F) * 2 + (byteAt(r, 0x11) >> 7)) : 255;
    s.cliCategory = byteAt(r, 0x1A) >> 4;
    // keepAsPrevious must come last so that the previous values hold this reply's packet, prefix
    // and category as well as the common fields.
    decodeSubscriberCommon(r, s, monitoringClass);
    keepAsPrevious(s);
}

bool decodeClassOfService(const QByteArray &r, TModulesCollectionItem &m)
{
    // The table byte r[4] picks standard (03h, records 0..7) or extended (02h, records 8..23); any
    // other table or an index out of range is refused before any record changes.
    const int table = byteAt(r, 4);
    const int i = byteAt(r, 5);
    const quint16 w9 = word(r, 9);
    const quint16 w11 = word(r, 0x0B);
    auto b = [w9](int bit) { return quint8(w9 >> bit & 1); };
    auto c = [w11](int bit) { return quint8(w11 >> bit & 1); };
    int record = -1;
    if (table == kClassTableStandard && i < 8) {
        record = i;
        KoRecord &k = m.koRecords[size_t(record)];
        // The line type comes from the top nibble of the word at r[9]; an extended record leaves
        // byte 0 unchanged.
        k[0] = quint8(w9 >> 12);
        const quint8 bytes[8] = {b(0), b(1), b(2), b(3), b(5), b(7), b(8), b(9)};
        std::copy(std::begin(bytes), std::end(bytes), k.begin() + 1);
    } else if (table == kClassTableExtended && i < 16) {
        record = 8 + i;
        KoRecord &k = m.koRecords[size_t(record)];
        const quint8 bytes[17] = {b(0), b(1), b(2), b(3), c(13), b(7), b(8), b(9), c(0),
                                  c(1), c(2), c(3), c(5), c(14), c(7), c(9), c(8)};
        std::copy(std::begin(bytes), std::end(bytes), k.begin() + 1);
    } else {
        return false;
    }
    // The previous record is set only on success, so the writer's comparison starts from the
    // values just read.
    m.koPrevious[size_t(record)] = m.koRecords[size_t(record)];
    return true;
}

bool decodeIkVkValue(const QByteArray &r, TModulesCollectionItem &m, int rows)
{
    // The entry splits as row = k >> 4, circuit = k & 0Fh; 53h gives row 5, circuit 3, whose value
    // is r[7].
    const int k = word(r, 5);
    const int row = k >> 4;
    const int circuit = k & 0x0F;
    if (row >= qMin(rows, int(m.ikVkTable.size())))
        return false;
    int at = -1;
    if (byteAt(r, 4) == kIkTable)
        at = TModulesCollectionItem::IkVkIkValue;
    else if (byteAt(r, 4) == kVkTable)
        at = TModulesCollectionItem::IkVkVkValue;
    if (at < 0)
        return false;
    m.ikVkTable[size_t(row)][size_t(at + circuit)] = byteAt(r, 7);
    return true;
}

} // namespace mtx32
