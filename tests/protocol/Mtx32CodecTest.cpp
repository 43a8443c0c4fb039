#include "app/TModulesCollectionItem.h"
#include "app/TSubscrCollectionItem.h"
#include "protocol/Mtx32Codec.h"

#include <QTest>

using namespace mtx32;

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// A reply buffer: the literal bytes, zero-filled to 256 as every reply is before decoding.
QByteArray reply(const char *text)
{
    QByteArray r;
    if (!replyBuffer(hex(text), &r))
        qFatal("test reply with a length byte beyond its bytes: %s", text);
    return r;
}

QByteArray bytes(std::initializer_list<quint8> list)
{
    QByteArray b;
    for (const quint8 v : list)
        b.append(char(v));
    return b;
}

void setWord(QByteArray &image, int address, quint16 value)
{
    storeMemory(image, quint16(address), bytes({quint8(value), quint8(value >> 8)}));
}

QByteArray emptyImage() { return QByteArray(TModulesCollectionItem::kImageSize, '\0'); }

} // namespace

class Mtx32CodecTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readPlan_data();
    void readPlan();
    void requestBodies();
    void replyBufferIsZeroFilled();
    void memoryGrowsForHighAddresses();

    void subscriber_data();
    void subscriber();
    void standardClassKeepsServiceFlags();
    void packetAndGroupOfLine_data();
    void packetAndGroupOfLine();

    void classOfService_data();
    void classOfService();
    void ikVkValue_data();
    void ikVkValue();

    void prefixTable_data();
    void prefixTable();
    void packetTables();
    void blackListAndServiceNibbles();
    void ikVkBitmaps();
    void lastLine_data();
    void lastLine();
};

// ---- Requests ---------------------------------------------------------------------------------

void Mtx32CodecTest::readPlan_data()
{
    QTest::addColumn<bool>("isdn");
    QTest::addColumn<QList<QByteArray>>("expected");

    // The plan written out request by request: bank, word address (low byte first), count.
    QList<QByteArray> main;
    auto mem = [&main](const char *h) { main.append(hex(h)); };
    mem("b0 22 03 00 6d57 02");                                          // type signature
    mem("b0 22 03 00 086e 20");
    mem("b0 22 03 00 8062 20"); mem("b0 22 03 00 9062 20");              // blocks
    mem("b0 22 03 00 405e 20"); mem("b0 22 03 00 505e 20");              // incoming packets
    mem("b0 22 03 00 605e 20"); mem("b0 22 03 00 705e 20");
    mem("b0 22 03 00 805e 20"); mem("b0 22 03 00 905e 20");              // outgoing packets
    mem("b0 22 03 00 a05e 20"); mem("b0 22 03 00 b05e 20");
    mem("b0 22 03 00 2071 20"); mem("b0 22 03 00 3071 20");              // groups
    for (int k = 0; k < 10; ++k)                                         // prefix digits
        main.append(hex("b0 22 03 00") + bytes({quint8(0x10 + 16 * k), 0x6e}) + hex("20"));
    mem("b0 22 03 00 106a 20"); mem("b0 22 03 00 206a 20");              // IK bitmap
    mem("b0 22 03 00 306a 20"); mem("b0 22 03 00 406a 20");
    mem("b0 22 03 00 c06b 20"); mem("b0 22 03 00 d06b 20");              // VK bitmap
    mem("b0 22 03 00 e06b 20"); mem("b0 22 03 00 f06b 20");
    mem("b0 22 03 00 806b 20"); mem("b0 22 03 00 906b 20");              // IK/VK headers
    mem("b0 22 03 00 a06b 20"); mem("b0 22 03 00 b06b 20");
    mem("b0 22 03 00 307f 20");                                          // black-list digits
    mem("b0 22 03 00 207f 20");                                          // black-list code
    mem("b0 22 03 00 925f 20");                                          // last line: analysis
    mem("b0 22 03 00 0460 08");                                          // service nibbles
    for (int i = 0; i < 8; ++i)                                          // standard classes
        main.append(hex("b0 22 04 03") + bytes({quint8(i), 0}));
    for (int i = 0; i < 16; ++i)                                         // extended classes
        main.append(hex("b0 22 04 02") + bytes({quint8(i), 0}));

    QTest::newRow("without ISDN") << false << main;
    QList<QByteArray> isdn = {hex("b0 22 03 03 e094 01"), hex("b0 22 03 03 e095 14"), hex("b0 22 03 03 f495 14")};
    QTest::newRow("with ISDN, its three reads first") << true << (isdn + main);
}

void Mtx32CodecTest::readPlan()
{
    QFETCH(bool, isdn);
    QFETCH(QList<QByteArray>, expected);
    const QList<QByteArray> plan = mtx32::readPlan(isdn);
    QCOMPARE(plan.size(), expected.size());
    for (qsizetype i = 0; i < plan.size(); ++i)
        QVERIFY2(plan[i] == expected[i], qPrintable(QStringLiteral("request %1: %2, expected %3")
                                                        .arg(i).arg(plan[i].toHex(' '), expected[i].toHex(' '))));
}

void Mtx32CodecTest::requestBodies()
{
    QCOMPARE(subscriberRead(0x7FF), hex("b0 22 01 00 ff07"));
    QCOMPARE(ikVkRead(kVkTable, 63 * 16 + 15), hex("b0 22 06 02 ff03"));   // rows above 15 need the high byte
    QCOMPARE(classRead(kClassTableExtended, 15), hex("b0 22 04 02 0f 00"));
}

void Mtx32CodecTest::replyBufferIsZeroFilled()
{
    QByteArray r;
    QVERIFY(replyBuffer(hex("05 b0 22 01 00 07"), &r));
    QCOMPARE(r.size(), 256);
    QCOMPARE(r.first(6), hex("05 b0 22 01 00 07"));
    QCOMPARE(r.count('\0'), 251);      // the operand byte 00h and the 250 added
    QVERIFY(!replyBuffer(hex("07 b0 22 01 00 07"), &r));   // the length byte claims more than came
    QVERIFY(!replyBuffer(QByteArray(), &r));
}

void Mtx32CodecTest::memoryGrowsForHighAddresses()
{
    QByteArray image = emptyImage();
    const QByteArray data(32, '\x11');
    storeMemory(image, 0x95F4, data);                     // ISDN words lie beyond 64 KiB
    QCOMPARE(image.size(), 2 * 0x95F4 + 32);
    QCOMPARE(image.mid(2 * 0x95F4), data);
    QCOMPARE(imageWord(image, 0x95F4 + 15), quint16(0x1111));
    QCOMPARE(imageWord(image, 0x95F4 + 16), quint16(0));   // beyond the image
    QCOMPARE(image.mid(0x10000, 2 * 0x95F4 - 0x10000).count('\0'), 2 * 0x95F4 - 0x10000);
}

// ---- Subscriber records -----------------------------------------------------------------------

void Mtx32CodecTest::subscriber_data()
{
    QTest::addColumn<QByteArray>("r");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("equipped");
    QTest::addColumn<int>("prefix");
    QTest::addColumn<int>("tens");
    QTest::addColumn<int>("cli");
    QTest::addColumn<int>("klass");
    QTest::addColumn<int>("r1e");
    QTest::addColumn<QList<int>>("w13");     // number count, long distance, local, departmental, SOVA, line type
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<int>>("services");

    const QList<int> none(10, 0);
    QTest::newRow("standard class 5, prefix 7") << reply(
        "1e"            // r[0] length
        "b0 22 01 00"   // r[1..4] marker, group, operation, operand
        "2301"          // r[5..6] line 123h
        "00 00"         // r[7..8]
        "ffff"          // r[9..0A] W(9): ignored for a standard class
        "00 00"         // r[0B..0C]
        "2143"          // r[0D..0E] key-password nibbles 1, 2, 3, 4
        "00 00"         // r[0F..10]
        "85"            // r[11] bit 7: prefix low bit; tens and units 05
        "03"            // r[12] low nibble 3: prefix 3*2+1
        "8612"          // r[13..14] W(13) = 1286h
        "00"            // r[15]
        "50"            // r[16] bit 7 clear: standard class (50h >> 4) & 7 = 5
        "00 00 00"      // r[17..19]
        "70"            // r[1A] CLI category 7
        "00 00 00"      // r[1B..1D]
        "a0")           // r[1E] >> 4 = 10
        << 0x123 << true << 7 << 5 << 7 << 5 << 10
        // 1286h: bits 7..9 = 5 (SOVA bit 9 set), bit 0 clear, bits 1 and 2 set, line type 1
        << QList<int>{5, 0, 1, 1, 1, 1} << QStringLiteral("1234") << none;
    QTest::newRow("extended class 13, every service bit") << reply(
        "1e b0 22 01 00 0700 0000"
        "ffff"          // W(9): all service bits
        "0000 0000 0000"
        "7f"            // r[11] tens and units 7Fh, prefix low bit 0
        "0f"            // r[12] prefix 15*2 = 30
        "2b f0"         // W(13) = F02Bh: bits 0, 1, 3 and 5 (class bits 3..6 = 0101b), line type F
        "00"
        "80"            // r[16] bit 7: extended class ((2Bh & 78h) >> 3) + 8 = 13
        "000000 00 000000 00")
        << 7 << true << 30 << 0x7F << 0 << 13 << 0 << QList<int>{0, 1, 1, 0, 0, 15} << QStringLiteral("0000")
        << QList<int>(10, 1);
    QTest::newRow("unequipped line: FFh FFh gives prefix 255") << reply(
        "1e b0 22 01 00 ff07 0000 0000 0000 0000 0000"
        "2a"            // r[11] tens and units 42
        "0f"            // r[12]: ignored, the line has no number
        "0000"
        "ff ff"         // r[15], r[16]: not equipped (r[16] bit 7: extended class 8)
        "000000 00 000000 00")
        << 0x7FF << false << 255 << 42 << 0 << 8 << 0 << QList<int>{0, 0, 0, 0, 0, 0} << QStringLiteral("0000")
        << none;
    QTest::newRow("short reply: read as zeros") << reply("06 b0 22 01 00 0500")
        << 5 << true << 0 << 0 << 0 << 0 << 0 << QList<int>{0, 0, 0, 0, 0, 0} << QStringLiteral("0000") << none;
    QTest::newRow("key-password nibbles above 9 give two digits, cut to four")
        << reply("0e b0 22 01 00 0100 0000 0000 0000 cdab")
        << 1 << true << 0 << 0 << 0 << 0 << 0 << QList<int>{0, 0, 0, 0, 0, 0} << QStringLiteral("1312") << none;
}

void Mtx32CodecTest::subscriber()
{
    QFETCH(QByteArray, r);
    QFETCH(int, line);
    QFETCH(bool, equipped);
    QFETCH(int, prefix);
    QFETCH(int, tens);
    QFETCH(int, cli);
    QFETCH(int, klass);
    QFETCH(int, r1e);
    QFETCH(QList<int>, w13);
    QFETCH(QString, key);
    QFETCH(QList<int>, services);

    TModulesCollectionItem m;
    TSubscrCollectionItem s;
    s.prevClassOfService = 99;
    decodeSubscriber(r, m, s, 30);
    QCOMPARE(s.lineNumber, line);
    QCOMPARE(bool(s.equipped), equipped);
    QCOMPARE(s.prefixIndex, prefix);
    QCOMPARE(s.tensUnits, tens);
    QCOMPARE(s.cliCategory, cli);
    QCOMPARE(s.classOfService, klass);
    QCOMPARE(s.fieldR1E, r1e);
    QCOMPARE(s.numberCount, w13[0]);
    QCOMPARE(s.banLongDistance, w13[1]);
    QCOMPARE(s.banLocal, w13[2]);
    QCOMPARE(s.banDepartmental, w13[3]);
    QCOMPARE(s.bit9Flag, w13[4]);
    QCOMPARE(s.lineType, w13[5]);
    QCOMPARE(s.keyPassword, key);
    for (int k = 0; k < 10; ++k)
        QCOMPARE(s.serviceFlags[size_t(k)], services[k]);
    QCOMPARE(bool(s.notMonitored), klass != 30);
    // Decoding sets the previous values alike: no change is pending.
    QCOMPARE(s.prevPrefixIndex, s.prefixIndex);
    QCOMPARE(s.prevTensUnits, s.tensUnits);
    QCOMPARE(s.prevCliCategory, s.cliCategory);
    QCOMPARE(s.prevClassOfService, s.classOfService);
    QCOMPARE(s.prevLineType, s.lineType);
    QCOMPARE(s.prevNumberCount, s.numberCount);
    QCOMPARE(s.prevBit9Flag, s.bit9Flag);
    QCOMPARE(s.prevBanDepartmental, s.banDepartmental);
    QCOMPARE(s.prevBanLocal, s.banLocal);
    QCOMPARE(s.prevBanLongDistance, s.banLongDistance);
    QCOMPARE(s.prevEquipped, s.equipped);
    QVERIFY(!s.hasDirectory());
}

void Mtx32CodecTest::standardClassKeepsServiceFlags()
{
    // Service flags come only with an extended class; a standard class leaves the old ones.
    TModulesCollectionItem m;
    TSubscrCollectionItem s;
    decodeSubscriber(reply("16 b0 22 01 00 0100 0000 ffff 0000 0000 0000 00 00 0000 00 80"), m, s, 30);
    QCOMPARE(s.serviceFlags, (std::array<quint8, 10>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    decodeSubscriber(reply("16 b0 22 01 00 0100 0000 0000 0000 0000 0000 00 00 0000 00 30"), m, s, 3);
    QCOMPARE(s.classOfService, 3);
    QCOMPARE(s.serviceFlags, (std::array<quint8, 10>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    QVERIFY(!s.notMonitored);   // class 3 is the monitoring class given
}

void Mtx32CodecTest::packetAndGroupOfLine_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("packet");
    QTest::addColumn<int>("group");
    QTest::newRow("block 0 -> index 3 -> packet 5 -> group 7") << 0x05 << 5 << 7;
    QTest::newRow("block 1: directions differ, FFh is -1") << 0x80 << -1 << -1;
    QTest::newRow("block 2: index beyond the packet table") << 0x100 << -1 << -1;
    QTest::newRow("block 3: packet 80h is negative") << 0x180 << -128 << -1;
    QTest::newRow("line beyond the block table") << 0x8000 << -1 << -1;
}

void Mtx32CodecTest::packetAndGroupOfLine()
{
    QFETCH(int, line);
    QFETCH(int, packet);
    QFETCH(int, group);
    TModulesCollectionItem m;
    m.blockTable[0] = 3;
    m.blockTable[1] = 4;
    m.blockTable[2] = 0x123;   // a block word of 1230h
    m.blockTable[3] = 6;
    m.packetTable[3] = 5;
    m.packetTable[4] = 0xFF;
    m.packetTable[6] = 0x80;
    m.groupTable[5] = 7;
    m.groupTable[255] = 9;     // must never be reached through packet -1
    QCOMPARE(packetNumberOfLine(m, line), packet);
    QCOMPARE(groupPositionOfPacket(m, packetNumberOfLine(m, line)), group);

    TSubscrCollectionItem s;
    QByteArray r = reply("04 b0 22 01 00");
    r[5] = char(line & 0xFF);
    r[6] = char(line >> 8);
    decodeSubscriber(r, m, s, 30);
    QCOMPARE(s.packetNumber, packet);
    QCOMPARE(s.groupPosition, group);
}

// ---- Classes of service and IK/VK values ------------------------------------------------------

void Mtx32CodecTest::classOfService_data()
{
    QTest::addColumn<QByteArray>("r");
    QTest::addColumn<int>("record");
    QTest::addColumn<QByteArray>("bytes");   // bytes 0..17 of the record afterwards

    QTest::newRow("standard class 2") << reply(
        "0c b0 22 04 03"   // table 03h
        "02 00 00 00"      // r[5] index 2
        "a3 b2"            // W(9) = B2A3h: bits 0, 1, 5, 7, 9, 12, 13, 15; byte 0 = Bh
        "ffff")            // W(0B): not used by standard classes
        << 2 << hex("0b 01 01 00 00 01 01 00 01 eeeeeeeeeeeeeeeeee");   // bytes 9..17 are not a standard class's
    QTest::newRow("extended class 15 (record 23)") << reply(
        "0c b0 22 84 02"   // a write reply decodes the same
        "0f 00 00 00"
        "8e 03"            // W(9) = 038Eh: bits 1, 2, 3, 7, 8, 9
        "2f 60")           // W(0B) = 602Fh: bits 0, 1, 2, 3, 5, 13, 14
        << 23 << hex("ee 00 01 01 01 01 01 01 01 01 01 01 01 01 01 00 00 00");
}

void Mtx32CodecTest::classOfService()
{
    QFETCH(QByteArray, r);
    QFETCH(int, record);
    QFETCH(QByteArray, bytes);
    TModulesCollectionItem m;
    m.koRecords[size_t(record)].fill(0xEE);   // byte 0 of an extended class stays; byte 18 is never touched
    QVERIFY(decodeClassOfService(r, m));
    const KoRecord &k = m.koRecords[size_t(record)];
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(k.data()), 18), bytes);
    QCOMPARE(k[18], quint8(0xEE));
    QCOMPARE(m.koPrevious[size_t(record)], k);
}

void Mtx32CodecTest::ikVkValue_data()
{
    QTest::addColumn<QByteArray>("r");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("at");
    QTest::newRow("IK row 3 circuit 2") << reply("07 b0 22 06 01 3200 5a") << true << 3 << 24 + 2;
    QTest::newRow("VK row 63 circuit 15") << reply("07 b0 22 06 02 ff03 5a") << true << 63 << 56 + 15;
    QTest::newRow("row 64 is beyond the table") << reply("07 b0 22 06 01 0004 5a") << false << 0 << 0;
    QTest::newRow("table 3 names nothing") << reply("07 b0 22 06 03 0100 5a") << false << 0 << 0;
}

void Mtx32CodecTest::ikVkValue()
{
    QFETCH(QByteArray, r);
    QFETCH(bool, taken);
    QFETCH(int, row);
    QFETCH(int, at);
    TModulesCollectionItem m;
    QCOMPARE(decodeIkVkValue(r, m), taken);
    int written = 0;
    for (const IkVkRecord &rec : m.ikVkTable)
        written += int(std::count(rec.begin(), rec.end(), quint8(0x5A)));
    QCOMPARE(written, taken ? 1 : 0);
    if (taken)
        QCOMPARE(m.ikVkTable[size_t(row)][size_t(at)], quint8(0x5A));
}

// ---- Image analysis ---------------------------------------------------------------------------

void Mtx32CodecTest::prefixTable_data()
{
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("position0");
    QTest::addColumn<QString>("position5");
    QTest::newRow("7 digits: all five") << 7 << "12345" << "98760";
    QTest::newRow("5 digits: characters 3..5") << 5 << "345" << "760";
    QTest::newRow("3 digits: the fifth") << 3 << "5" << "0";
    QTest::newRow("above 7 counts as 7") << 9 << "12345" << "98760";
}

void Mtx32CodecTest::prefixTable()
{
    QFETCH(int, digits);
    QFETCH(QString, position0);
    QFETCH(QString, position5);
    QByteArray image = emptyImage();
    // Plane d, position i: nibble i mod 4 of word 6E10h + 32d + i/4.
    setWord(image, 0x6E10 + 0, 0x0001);     // position 0, digit 1
    setWord(image, 0x6E10 + 32, 0x0002);
    setWord(image, 0x6E10 + 64, 0x0003);
    setWord(image, 0x6E10 + 96, 0x0004);
    setWord(image, 0x6E10 + 128, 0x0005);
    setWord(image, 0x6E10 + 1, 0x0090);     // position 5: word +1, nibble 1
    setWord(image, 0x6E10 + 33, 0x0080);
    setWord(image, 0x6E10 + 65, 0x0070);
    setWord(image, 0x6E10 + 97, 0x0060);
    const QStringList table = mtx32::prefixTable(image, digits);
    QCOMPARE(table.size(), 128);
    QCOMPARE(table[0], position0);
    QCOMPARE(table[5], position5);
    QCOMPARE(table[127], QString(position0.size(), u'0'));
}

void Mtx32CodecTest::packetTables()
{
    QByteArray image = emptyImage();
    setWord(image, 0x6280 + 0, 0x0030);             // block 0 -> index 3
    setWord(image, 0x6280 + 31, 0xFFF0);            // block 31 -> FFFh
    setWord(image, 0x5E40 + 3, 0x1400);             // incoming packet 5 (bits 10..14)
    setWord(image, 0x5E80 + 3, 0x9400);             // outgoing packet 5; bit 15 is not part of it
    setWord(image, 0x5E40 + 63, 0x0800);            // incoming 2
    setWord(image, 0x5E80 + 63, 0x0C00);            // outgoing 3: they differ
    setWord(image, 0x7120 + 0, 0x0000);             // word 0 empty: names nothing
    setWord(image, 0x7120 + 1, 0x0905);             // group 1: packets 5 (position 4) and 9 (position 5)
    setWord(image, 0x7120 + 2, 0x0509);             // a later word naming 5 and 9 again does not win
    setWord(image, 0x7120 + 15, 0x1F1F);            // packet 31 in both bytes: the low byte wins

    TModulesCollectionItem m;
    m.groupTable[20] = 0x77;                        // stale values go
    decodePacketTables(image, m);
    QCOMPARE(m.blockTable[0], quint16(3));
    QCOMPARE(m.blockTable[31], quint16(0xFFF));
    QCOMPARE(m.packetCopyB[3], quint8(5));
    QCOMPARE(m.packetCopyA[3], quint8(5));
    QCOMPARE(m.packetTable[3], quint8(5));
    QCOMPARE(m.packetCopyB[63], quint8(2));
    QCOMPARE(m.packetCopyA[63], quint8(3));
    QCOMPARE(m.packetTable[63], quint8(0xFF));
    QCOMPARE(m.packetTable[0], quint8(0));
    QCOMPARE(m.groupTable[5], quint8(4));
    QCOMPARE(m.groupTable[9], quint8(5));
    QCOMPARE(m.groupTable[31], quint8(32));
    QCOMPARE(m.groupTable[20], quint8(0));
    QCOMPARE(m.groupTable[0], quint8(0));           // the empty word 0 does not claim packet 0
}

void Mtx32CodecTest::blackListAndServiceNibbles()
{
    QByteArray image = emptyImage();
    setWord(image, 0x7F30, 0xF321);                 // digits 1, 2, 3, then Fh skipped
    setWord(image, 0x7F31, 0x0FFF);                 // only a 0
    setWord(image, 0x7F32, 0x9FF8);                 // 8 and 9
    setWord(image, 0x7F20, 0xEE4B);                 // first byte 4Bh: "4" then "11"
    QCOMPARE(blackListDigits(image), QStringLiteral("123089"));
    QCOMPARE(blackListCode(image), QStringLiteral("411"));

    storeMemory(image, 0x6004, hex("21 43 65 87 a9 cb ed 0f 11 22 33 44 55 66 f7 ee"));
    TModulesCollectionItem m;
    m.serviceNibbles[30] = 0x5A;                    // beyond the 30 used: untouched
    decodeServiceNibbles(image, m);
    const std::array<quint8, 30> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0,
                                             1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 15};
    for (int i = 0; i < 30; ++i)
        QCOMPARE(m.serviceNibbles[size_t(i)], expected[size_t(i)]);
    QCOMPARE(m.serviceNibbles[30], quint8(0x5A));
}

void Mtx32CodecTest::ikVkBitmaps()
{
    QByteArray image = emptyImage();
    setWord(image, 0x6A10 + 0, 0x8002);             // IK row 0: circuits 1 and 15
    setWord(image, 0x6A10 + 40, 0x0001);            // IK row 40: circuit 0
    setWord(image, 0x6BC0 + 3, 0x0001);             // VK row 3: circuit 0
    setWord(image, 0x6B80 + 63, 0xAB0C);            // header of row 63: low byte 0Ch
    TModulesCollectionItem m;
    m.ikVkTable[1][TModulesCollectionItem::IkVkIkPresent + 4] = 1;   // a circuit gone since the last read
    const QList<QByteArray> reads = decodeIkVkBitmaps(image, m);
    const QList<QByteArray> expected = {hex("b0 22 06 01 0100"), hex("b0 22 06 01 0f00"), hex("b0 22 06 01 8002"),
                                        hex("b0 22 06 02 3000")};
    QCOMPARE(reads, expected);
    QCOMPARE(m.ikVkTable[0][TModulesCollectionItem::IkVkIkPresent + 1], quint8(1));
    QCOMPARE(m.ikVkTable[0][TModulesCollectionItem::IkVkIkPresent + 15], quint8(1));
    QCOMPARE(m.ikVkTable[0][TModulesCollectionItem::IkVkIkPresent + 0], quint8(0));
    QCOMPARE(m.ikVkTable[1][TModulesCollectionItem::IkVkIkPresent + 4], quint8(0));
    QCOMPARE(m.ikVkTable[3][TModulesCollectionItem::IkVkVkPresent + 0], quint8(1));
    QCOMPARE(m.ikVkTable[63][TModulesCollectionItem::IkVkHeader], quint8(0x0C));
}

void Mtx32CodecTest::lastLine_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("last");
    QTest::newRow("low 11 bits 000h") << 0xF800 << 0;
    QTest::newRow("7FFh") << 0xFFFF << 2047;
    QTest::newRow("12Ch") << 0x012C << 300;
}

void Mtx32CodecTest::lastLine()
{
    QFETCH(int, word);
    QFETCH(int, last);
    QByteArray image = emptyImage();
    setWord(image, 0x5F92, quint16(word));
    QCOMPARE(mtx32::lastLine(image), last);
}

QTEST_GUILESS_MAIN(Mtx32CodecTest)
#include "Mtx32CodecTest.moc"
