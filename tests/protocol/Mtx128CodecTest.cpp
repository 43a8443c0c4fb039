// The layouts of the MTX128 family from literal bytes: the read plan, the type signature, the
// analysis of the memory image (board types, the 256-entry tables, the group table from its two
// copies, the service nibbles, the last line with its limits) and the subscriber record with its
// seven prefix bits, the CLI category beside the equipped bit and the packet of the second half of
// a 640-line group.

#include "app/TModulesCollectionItem.h"
#include "app/TSubscrCollectionItem.h"
#include "platform/Bytes.h"
#include "protocol/Mtx128Codec.h"

#include <QTest>

using namespace mtx128;

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// A reply buffer as the reader sees it: the bytes given, zero-filled to 256.
QByteArray reply(const char *text)
{
    QByteArray r = hex(text);
    r.resize(256, '\0');
    return r;
}

void setWord(QByteArray &image, int address, quint16 value)
{
    if (image.size() < 2 * address + 2)
        image.resize(2 * address + 2, '\0');
    putLe16(image, 2 * address, value);
}

} // namespace

class Mtx128CodecTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readPlanInItsOrder();
    void signature_data();
    void signature();
    void boardTypes_data();
    void boardTypes();
    void boardTypeWordsAreTheOnesRead();
    void tables();
    void serviceNibbles();
    void lastLine_data();
    void lastLine();
    void subscriber_data();
    void subscriber();
    void rowOfLine_data();
    void rowOfLine();
};

void Mtx128CodecTest::readPlanInItsOrder()
{
    const QList<QByteArray> plan = readPlan(false);
    // 1 signature, 8 board-type reads, 1 at 6E08h, 4 x 16 table reads, 10 prefix planes, 3 x 16
    // IK/VK reads, the black list (2), 5F92h, 6A10h, 6A30h and 24 class reads.
    QCOMPARE(plan.size(), 1 + 8 + 1 + 64 + 10 + 48 + 2 + 1 + 2 + 24);
    QCOMPARE(plan[0], hex("b0 22 03 00 6d57 02"));      // type signature, count 2
    QCOMPARE(plan[1], hex("b0 22 03 00 906a 20"));      // board types 6A90h
    QCOMPARE(plan[2], hex("b0 22 03 00 b06a 20"));      // 32 words further
    QCOMPARE(plan[8], hex("b0 22 03 00 706b 20"));      // the eighth: 6B70h
    QCOMPARE(plan[9], hex("b0 22 03 00 086e 20"));
    QCOMPARE(plan[10], hex("b0 22 03 00 f0d6 20"));     // block table, 16 words a read
    QCOMPARE(plan[11], hex("b0 22 03 00 00d7 20"));
    QCOMPARE(plan[26], hex("b0 22 03 00 00de 20"));     // packets
    QCOMPARE(plan[42], hex("b0 22 03 00 00df 20"));     // groups, second copy
    QCOMPARE(plan[58], hex("b0 22 03 00 00d1 20"));     // groups, first copy
    QCOMPARE(plan[74], hex("b0 22 03 00 106e 20"));     // prefix planes
    QCOMPARE(plan[84], hex("b0 22 03 00 00db 20"));     // IK
    QCOMPARE(plan[100], hex("b0 22 03 00 00dc 20"));    // VK
    QCOMPARE(plan[116], hex("b0 22 03 00 00da 20"));    // headers
    QCOMPARE(plan[132], hex("b0 22 03 00 307f 20"));
    QCOMPARE(plan[133], hex("b0 22 03 00 207f 20"));
    QCOMPARE(plan[134], hex("b0 22 03 00 925f 20"));    // the analysis trigger
    QCOMPARE(plan[135], hex("b0 22 03 00 106a 20"));
    QCOMPARE(plan[136], hex("b0 22 03 00 306a 20"));
    QCOMPARE(plan[137], hex("b0 22 04 03 00 00"));      // standard class 0
    QCOMPARE(plan.last(), hex("b0 22 04 02 0f 00"));    // extended class 15
    // The ISDN option puts its three reads first.
    const QList<QByteArray> isdn = readPlan(true);
    QCOMPARE(isdn.size(), plan.size() + 3);
    QCOMPARE(isdn[0], hex("b0 22 03 03 e094 01"));
    QCOMPARE(isdn[2], hex("b0 22 03 03 f495 14"));
    QCOMPARE(isdn[3], plan[0]);
}

void Mtx128CodecTest::signature_data()
{
    QTest::addColumn<QByteArray>("r");
    QTest::addColumn<bool>("matches");
    // r[9], r[10]: the two bytes at 576Dh.
    QTest::newRow("80h 5Eh: MTX128") << reply("24 b0 22 03 00 6d57 02 00 80 5e") << true;
    QTest::newRow("00h 6Dh: an MTX32 module") << reply("24 b0 22 03 00 6d57 02 00 00 6d") << false;
    QTest::newRow("bytes swapped") << reply("24 b0 22 03 00 6d57 02 00 5e 80") << false;
    QTest::newRow("short reply: zeros") << reply("07 b0 22 03 00 6d57 02") << false;
}

void Mtx128CodecTest::signature()
{
    QFETCH(QByteArray, r);
    QFETCH(bool, matches);
    QCOMPARE(signatureMatches(r), matches);
}

void Mtx128CodecTest::boardTypes_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("type");
    QTest::newRow("100h: 4") << 0x100 << 4;
    QTest::newRow("120h: 3") << 0x120 << 3;
    QTest::newRow("140h: 2") << 0x140 << 2;
    QTest::newRow("160h: 1") << 0x160 << 1;
    QTest::newRow("0: none") << 0x000 << 0;
    QTest::newRow("60h without 100h: none") << 0x060 << 0;
    QTest::newRow("other bits do not count") << 0xFE9F << 0;   // FE9Fh & 160h = 0
    QTest::newRow("FFFFh: 160h") << 0xFFFF << 1;
    QTest::newRow("1E0h & 160h = 160h") << 0x1E0 << 1;
}

void Mtx128CodecTest::boardTypes()
{
    QFETCH(int, word);
    QFETCH(int, type);
    QCOMPARE(boardTypeOfWord(quint16(word)), type);
}

void Mtx128CodecTest::boardTypeWordsAreTheOnesRead()
{
    // Entry 16k + j is word 6A90h + 32k + j: the words the eight reads fetch, nothing between.
    QCOMPARE(boardTypeWordAddress(0), quint16(0x6A90));
    QCOMPARE(boardTypeWordAddress(15), quint16(0x6A9F));
    QCOMPARE(boardTypeWordAddress(16), quint16(0x6AB0));
    QCOMPARE(boardTypeWordAddress(127), quint16(0x6B7F));
    QByteArray image;
    setWord(image, 0x6A90, 0x0160);         // block 0: type 1
    setWord(image, 0x6AA0, 0x0100);         // between two reads: no entry
    setWord(image, 0x6AB1, 0x0140);         // block 17: type 2
    setWord(image, 0x6B7F, 0x0120);         // block 127: type 3
    TModulesCollectionItem m;
    decodeBoardTypes(image, m);
    QCOMPARE(int(m.bytes128[0]), 1);
    QCOMPARE(int(m.bytes128[16]), 0);
    QCOMPARE(int(m.bytes128[17]), 2);
    QCOMPARE(int(m.bytes128[127]), 3);
    QCOMPARE(std::count(m.bytes128.begin(), m.bytes128.end(), 0), 125);
}

void Mtx128CodecTest::tables()
{
    QByteArray image;
    setWord(image, 0xD6F0 + 0, 0x0050);     // block 0 -> row 5
    setWord(image, 0xD6F0 + 255, 0xFFF0);   // block 255 -> row FFh (bits beyond the byte dropped)
    setWord(image, 0xD6F0 + 7, 0x1234);     // (1234h >> 4) & FFh = 23h
    setWord(image, 0xDE00 + 5, 0x1111);     // row 5: both directions packet 11h
    setWord(image, 0xDE00 + 6, 0x2021);     // row 6: incoming 20h, outgoing 21h: FFh
    setWord(image, 0xDE00 + 255, 0xC8C8);   // row 255: packet C8h
    setWord(image, 0xD100 + 5, 0x07AA);     // row 5 group 7 in the first copy (low byte ignored)
    setWord(image, 0xDF00 + 5, 0x0755);     // and in the second
    setWord(image, 0xD100 + 6, 0x0300);     // row 6: the copies disagree
    setWord(image, 0xDF00 + 6, 0x0400);
    TModulesCollectionItem m;
    decodePacketTables(image, m);
    QCOMPARE(m.blockTable[0], quint16(5));
    QCOMPARE(m.blockTable[255], quint16(0xFF));
    QCOMPARE(m.blockTable[7], quint16(0x23));
    QCOMPARE(int(m.packetTable[5]), 0x11);
    QCOMPARE(int(m.packetCopyB[6]), 0x20);  // incoming
    QCOMPARE(int(m.packetCopyA[6]), 0x21);  // outgoing
    QCOMPARE(int(m.packetTable[6]), 0xFF);
    QCOMPARE(int(m.packetTable[255]), 0xC8);
    QCOMPARE(int(m.groupTable[5]), 7);
    QCOMPARE(int(m.groupTable[6]), 0xFF);
    QCOMPARE(int(m.table128[6]), 4);        // the second copy is kept
    QCOMPARE(int(m.groupTable[0]), 0);      // both copies 0
    // Signed bytes: C8h is -56, FFh is -1.
    QCOMPARE(packetNumberOfRow(m, 255), -56);
    QCOMPARE(packetNumberOfRow(m, 6), -1);
    QCOMPARE(groupPositionOfRow(m, 6), -1);
    QCOMPARE(groupPositionOfRow(m, 5), 7);
    // A row beyond the tables (block entry FFh + 4) gives -1 for both.
    QCOMPARE(packetNumberOfRow(m, 0xFF + 4), -1);
    QCOMPARE(groupPositionOfRow(m, 0xFF + 4), -1);
}

void Mtx128CodecTest::serviceNibbles()
{
    QByteArray image;
    for (int i = 0; i < 16; ++i)
        setWord(image, 0x6A10 + i, quint16(0x2100 + 0x0202 * i + 0x10));
    setWord(image, 0x6A1F, 0xEEDC);         // byte 31 (EEh) lies beyond the 31 bytes
    TModulesCollectionItem m;
    m.serviceNibbles.fill(9);
    decodeServiceNibbles(image, m);
    // Byte 0 = 10h: nibbles 0, 1; byte 1 = 21h: 1, 2; byte 30 = DCh: C, D.
    QCOMPARE(int(m.serviceNibbles[0]), 0);
    QCOMPARE(int(m.serviceNibbles[1]), 1);
    QCOMPARE(int(m.serviceNibbles[2]), 1);
    QCOMPARE(int(m.serviceNibbles[3]), 2);
    QCOMPARE(int(m.serviceNibbles[60]), 0xC);
    QCOMPARE(int(m.serviceNibbles[61]), 0xD);
    QCOMPARE(int(m.serviceNibbles[62]), 9);  // 62 nibbles only
}

void Mtx128CodecTest::lastLine_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("maxJqNr");
    QTest::addColumn<int>("last");
    QTest::newRow("as the module says") << 0x0400 << 0x10000 << 0x400;
    QTest::newRow("above 27FFh: 27FFh") << 0x3000 << 0x10000 << 0x27FF;
    QTest::newRow("FFFFh: 27FFh") << 0xFFFF << 0x10000 << 0x27FF;
    QTest::newRow("MaxJqNr lower") << 0x3000 << 0x100 << 0x100;
    QTest::newRow("MaxJqNr lower than the word") << 0x0500 << 0x4FF << 0x4FF;
    QTest::newRow("all eleven bits and more count") << 0x0FFF << 0x10000 << 0x0FFF;
}

void Mtx128CodecTest::lastLine()
{
    QFETCH(int, word);
    QFETCH(int, maxJqNr);
    QFETCH(int, last);
    QByteArray image;
    setWord(image, 0x5F92, quint16(word));
    QCOMPARE(mtx128::lastLine(image, maxJqNr), last);
}

void Mtx128CodecTest::subscriber_data()
{
    QTest::addColumn<QByteArray>("r");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("equipped");
    QTest::addColumn<int>("prefix");
    QTest::addColumn<int>("tens");
    QTest::addColumn<int>("cli");
    QTest::addColumn<int>("klass");
    QTest::addColumn<int>("boardType");
    QTest::addColumn<int>("packet");
    QTest::addColumn<int>("group");

    // The module's tables (see subscriber()): block 0 -> row 1, block 5 -> row 2, block 7 -> row 3,
    // block 9 -> row FEh; board type 1 for blocks 5 and 7, 3 for block 9; row k has packet k + 1
    // and group k + 40h (a byte: row FEh has packet FFh, read as -1).
    QTest::newRow("prefix 93: seven bits") << reply(
        "1e"            // r[0] length
        "b0 22 01 00"   // marker, group, operation, operand
        "1000"          // r[5..6] line 10h (block 0)
        "0000 0000 0000 0000 0000"
        "85"            // r[11] bit 7: prefix bit 0; tens and units 05
        "2e"            // r[12] & 3Fh = 2Eh: prefix 2Eh * 2 + 1 = 93
        "0000"          // r[13..14]
        "70"            // r[15]: CLI category 7, bit 0 clear: equipped
        "30"            // r[16]: standard class 3
        "000000"
        "50")           // r[1A]: not the CLI category in this family
        << 0x10 << true << 93 << 5 << 7 << 3 << 0 << 2 << 0x41;
    QTest::newRow("r[12] high bits beyond six are not the prefix") << reply(
        "1e b0 22 01 00 1100 0000 0000 0000 0000 0000"
        "7f"            // r[11]: prefix bit 0 clear, tens and units 7Fh
        "ff"            // r[12] & 3Fh = 3Fh: prefix 126
        "0000 00 00")
        << 0x11 << true << 126 << 0x7F << 0 << 0 << 0 << 2 << 0x41;
    QTest::newRow("bit 0 of r[15]: not equipped, prefix 255") << reply(
        "1e b0 22 01 00 1200 0000 0000 0000 0000 0000"
        "2a 05 0000"
        "91"            // r[15]: CLI 9, not equipped
        "80")           // r[16]: extended class 8 (class bits of r[13] are 0)
        << 0x12 << false << 255 << 42 << 9 << 8 << 0 << 2 << 0x41;
    QTest::newRow("line 700 of a 640-line block, first half: row b") << reply(
        "1e b0 22 01 00 bc02")      // line 2BCh = 700: block 5, 700 mod 640 = 60
        << 700 << true << 0 << 0 << 0 << 0 << 1 << 3 << 0x42;
    QTest::newRow("line 1000, second half of its 640-line group: row b + 4") << reply(
        "1e b0 22 01 00 e803")      // line 3E8h = 1000: block 7, 1000 mod 640 = 360
        << 1000 << true << 0 << 0 << 0 << 0 << 1 << 8 << 0x47;
    QTest::newRow("line 960 (block 7) mod 640 = 320: row b + 4") << reply("1e b0 22 01 00 c003")
        << 960 << true << 0 << 0 << 0 << 0 << 1 << 8 << 0x47;
    QTest::newRow("board type 3 takes row b whatever the half") << reply(
        "1e b0 22 01 00 a004")      // line 4A0h = 1184: block 9, 1184 mod 640 = 544
        << 1184 << true << 0 << 0 << 0 << 0 << 3 << -1 << 0x3E;
    QTest::newRow("beyond the board-type table: type 0") << reply("1e b0 22 01 00 0040")
        << 0x4000 << true << 0 << 0 << 0 << 0 << 0 << -1 << -1;
}

void Mtx128CodecTest::subscriber()
{
    QFETCH(QByteArray, r);
    QFETCH(int, line);
    QFETCH(bool, equipped);
    QFETCH(int, prefix);
    QFETCH(int, tens);
    QFETCH(int, cli);
    QFETCH(int, klass);
    QFETCH(int, boardType);
    QFETCH(int, packet);
    QFETCH(int, group);

    TModulesCollectionItem m;
    m.blockTable.fill(0xFFFF);              // blocks beyond the ones set: outside the tables
    m.blockTable[0] = 1;
    m.blockTable[5] = 2;
    m.blockTable[7] = 3;
    m.blockTable[9] = 0xFE;
    m.bytes128[5] = 1;
    m.bytes128[7] = 1;
    m.bytes128[9] = 3;
    for (int k = 0; k < 256; ++k) {
        m.packetTable[size_t(k)] = quint8(k + 1);
        m.groupTable[size_t(k)] = quint8(k + 0x40);
    }
    TSubscrCollectionItem s;
    decodeSubscriber(r, m, s, 30);
    QCOMPARE(s.lineNumber, qint16(line));
    QCOMPARE(bool(s.equipped), equipped);
    QCOMPARE(s.prefixIndex, prefix);
    QCOMPARE(s.tensUnits, tens);
    QCOMPARE(s.cliCategory, cli);
    QCOMPARE(s.classOfService, klass);
    QCOMPARE(s.lineBoardType, boardType);
    QCOMPARE(s.packetNumber, packet);
    QCOMPARE(s.groupPosition, group);
    QCOMPARE(s.prevPrefixIndex, s.prefixIndex);
    QCOMPARE(s.prevCliCategory, s.cliCategory);
    QCOMPARE(bool(s.prevEquipped), equipped);
}

void Mtx128CodecTest::rowOfLine_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("boardType");
    QTest::addColumn<int>("row");
    QTest::newRow("type 1, line 319: row b") << 319 << 1 << 2;
    QTest::newRow("type 1, line 320: row b + 4") << 320 << 1 << 6;
    QTest::newRow("type 2, line 639 (block 4): row b + 4") << 639 << 2 << 8;
    QTest::newRow("type 2, line 640: next group, first half") << 640 << 2 << 5;
    QTest::newRow("type 4, line 400: row b") << 400 << 4 << 3;
    QTest::newRow("type 0, line 500: row b") << 500 << 0 << 3;
    QTest::newRow("block beyond the table: -1") << 256 * 128 << 1 << -1;
}

void Mtx128CodecTest::rowOfLine()
{
    QFETCH(int, line);
    QFETCH(int, boardType);
    QFETCH(int, row);
    TModulesCollectionItem m;
    for (int k = 0; k < 256; ++k)
        m.blockTable[size_t(k)] = quint16(k);   // block k -> row k
    QCOMPARE(mtx128::rowOfLine(m, line, boardType), row);
}

QTEST_GUILESS_MAIN(Mtx128CodecTest)
#include "Mtx128CodecTest.moc"
