/*
 * Builds the read plan for an MTX128 module and decodes the memory image it returns into the
 * module's board types, block, packet and group tables and service nibbles, then uses those tables
 * to place each subscriber line in its packet and group. The shared word and byte accessors come
 * from mtx32. decodeBoardTypes and decodePacketTables fill the TModulesCollectionItem fields that
 * boardTypeOfLine, rowOfLine and the row lookups read, so they must run before decodeSubscriber.
 */
#include "Mtx128Codec.h"

#include "app/TModulesCollectionItem.h"
#include "app/TSubscrCollectionItem.h"

namespace mtx128 {

using mtx32::byteAt;
using mtx32::imageWord;
using mtx32::word;

// Each step adds `requests` memory reads, each `stride` words after the last. For example, the
// board-type step gives eight reads at kBoardTypes, +32 … +224. The ISDN reads come first and only
// when isdn is set; 8 standard and 16 extended class reads always close the plan.
QList<QByteArray> readPlan(bool isdn)
{
    struct Step {
        quint8 bank;
        quint16 address;
        int requests;
        int stride;     // words from one request to the next
        quint8 count;
    };
    using namespace mtx32;
    static constexpr Step kIsdnSteps[] = {
        {kBankIsdn, mtx32::addr::kIsdnCount, 1, 16, 0x01},
        {kBankIsdn, mtx32::addr::kIsdnList1, 1, 16, 0x14},
        {kBankIsdn, mtx32::addr::kIsdnList2, 1, 16, 0x14},
    };
    static constexpr Step kSteps[] = {
        {kBankMain, mtx32::addr::kTypeSignature, 1, 16, 0x02},
        {kBankMain, addr::kBoardTypes, 8, 32, 0x20},
        {kBankMain, 0x6E08, 1, 16, 0x20},
        {kBankMain, addr::kBlocks, 16, 16, 0x20},
        {kBankMain, addr::kPackets, 16, 16, 0x20},
        {kBankMain, addr::kGroupsB, 16, 16, 0x20},
        {kBankMain, addr::kGroupsA, 16, 16, 0x20},
        {kBankMain, mtx32::addr::kPrefixDigits, 10, 16, 0x20},
        {kBankMain, addr::kIkBitmap, 16, 16, 0x20},
        {kBankMain, addr::kVkBitmap, 16, 16, 0x20},
        {kBankMain, addr::kIkVkHeaders, 16, 16, 0x20},
        {kBankMain, mtx32::addr::kBlackDigits, 1, 16, 0x20},
        {kBankMain, mtx32::addr::kBlackCode, 1, 16, 0x20},
        {kBankMain, mtx32::addr::kLastLine, 1, 16, 0x20},
        {kBankMain, addr::kServiceNibbles, 1, 16, 0x20},
        {kBankMain, addr::kServiceNibbles2, 1, 16, 0x20},
    };
    QList<QByteArray> plan;
    auto add = [&plan](const Step &s) {
        for (int k = 0; k < s.requests; ++k)
            plan.append(memoryRead(s.bank, quint16(s.address + s.stride * k), s.count));
    };
    if (isdn)
        for (const Step &s : kIsdnSteps)
            add(s);
    for (const Step &s : kSteps)
        add(s);
    for (quint8 i = 0; i < 8; ++i)
        plan.append(classRead(kClassTableStandard, i));
    for (quint8 i = 0; i < 16; ++i)
        plan.append(classRead(kClassTableExtended, i));
    return plan;
}

bool signatureMatches(const QByteArray &r) { return byteAt(r, 9) == 0x80 && byteAt(r, 10) == 0x5E; }

int boardTypeOfWord(quint16 w)
{
    // Only bits 0x100, 0x40 and 0x20 matter, and with 0x100 clear the type is always 0. For
    // example, 0x1E5 & 0x160 = 0x160 gives type 1, and 0x060 gives 0.
    switch (w & 0x160) {
    case 0x100: return 4;
    case 0x120: return 3;
    case 0x140: return 2;
    case 0x160: return 1;
    default: return 0;
    }
}

// For example, block 17 is read at kBoardTypes + 32 + 1.
quint16 boardTypeWordAddress(int block)
{
    // Each of the eight reads fetches 16 words, and the reads stand 32 words apart.
    return quint16(addr::kBoardTypes + 32 * (block / 16) + block % 16);
}

void decodeBoardTypes(const QByteArray &image, TModulesCollectionItem &m)
{
    for (int i = 0; i < kBoardBlocks; ++i)
        m.bytes128[size_t(i)] = quint8(boardTypeOfWord(imageWord(image, boardTypeWordAddress(i))));
}

void decodePacketTables(const QByteArray &image, TModulesCollectionItem &m)
{
    // The block table keeps bits 4..11 of the block word. A packet word such as 0x0505 holds the
    // same number in both bytes and yields packet 5, while 0x0506 disagrees and yields 0xFF. The
    // groups follow the same rule with the high bytes of the A and B words.
    for (int k = 0; k < kRows; ++k) {
        m.blockTable[size_t(k)] = quint16((imageWord(image, addr::kBlocks + k) >> 4) & 0xFF);
        const quint16 packets = imageWord(image, addr::kPackets + k);
        const quint8 in = quint8(packets >> 8);
        const quint8 out = quint8(packets);
        m.packetCopyB[size_t(k)] = in;
        m.packetCopyA[size_t(k)] = out;
        m.packetTable[size_t(k)] = in == out ? in : 0xFF;
        const quint8 groupA = quint8(imageWord(image, addr::kGroupsA + k) >> 8);
        const quint8 groupB = quint8(imageWord(image, addr::kGroupsB + k) >> 8);
        m.table128[size_t(k)] = groupB;
        m.groupTable[size_t(k)] = groupA == groupB ? groupA : 0xFF;
    }
}

void decodeServiceNibbles(const QByteArray &image, TModulesCollectionItem &m)
{
    // Each byte gives two nibbles, low one first, and even k takes a word's low byte. For example,
    // k = 3 reads the high byte of the word at +1 into nibbles 6 and 7.
    for (int k = 0; k < kServiceNibbleCount / 2; ++k) {
        const quint16 w = imageWord(image, addr::kServiceNibbles + k / 2);
        const quint8 b = quint8(k % 2 ? w >> 8 : w);
        m.serviceNibbles[size_t(2 * k)] = b & 0x0F;
        m.serviceNibbles[size_t(2 * k + 1)] = b >> 4;
    }
}

int lastLine(const QByteArray &image, int maxJqNr)
{
    // The stored last line is capped both by kLastLineMax and by the caller's maxJqNr.
    return qMin(qMin(int(imageWord(image, mtx32::addr::kLastLine)), kLastLineMax), maxJqNr);
}

int boardTypeOfLine(const TModulesCollectionItem &m, int line)
{
    const int block = line / 128;
    return block >= 0 && block < kBoardBlocks ? m.bytes128[size_t(block)] : 0;
}

int rowOfLine(const TModulesCollectionItem &m, int line, int boardType)
{
    const int block = line / 128;
    if (block < 0 || block >= int(m.blockTable.size()))
        return -1;
    const int b = m.blockTable[size_t(block)];
    // Lines 320..639 of a 640-line group are served by the row four further on.
    if ((boardType == 1 || boardType == 2) && line % 640 >= 320)
        return b + 4;
    return b;
}

int packetNumberOfRow(const TModulesCollectionItem &m, int row)
{
    if (row < 0 || row >= int(m.packetTable.size()))
        return -1;
    // The qint8 cast turns a disagreeing 0xFF entry into -1, the same value an out-of-range row
    // gets.
    return qint8(m.packetTable[size_t(row)]);
}

int groupPositionOfRow(const TModulesCollectionItem &m, int row)
{
    if (row < 0 || row >= int(m.groupTable.size()))
        return -1;
    return qint8(m.groupTable[size_t(row)]);
}

void decodeSubscriber(const QByteArray &r, const TModulesCollectionItem &m, TSubscrCollectionItem &s,
                      int monitoringClass)
{
    // The line number comes from word 5 of the reply and selects the board type, row, packet and
    // group. An unequipped line gets prefix 255. Otherwise the prefix is twice the low six bits of
    // r[12h] plus the top bit of r[11h], so 0x05 and 0x80 give 11.
    const int line = word(r, 5);
    // Bit 0 of r[15h] marks a line that is not equipped; its high nibble is the CLI category.
    s.equipped = !(byteAt(r, 0x15) & 1);
    s.prefixIndex = s.equipped ? qint16((byteAt(r, 0x12) & 0x3F) * 2 + (byteAt(r, 0x11) >> 7)) : 255;
    s.cliCategory = byteAt(r, 0x15) >> 4;
    s.lineBoardType = quint8(boardTypeOfLine(m, line));
    const int row = rowOfLine(m, line, s.lineBoardType);
    s.packetNumber = qint16(packetNumberOfRow(m, row));
    s.groupPosition = qint16(groupPositionOfRow(m, row));
    mtx32::decodeSubscriberCommon(r, s, monitoringClass);
    mtx32::keepAsPrevious(s);
}

} // namespace mtx128
