// The layouts of the LBR8 protocol from literal bytes: the frame and its check byte, the checks of
// a reply frame, the region's layout and read plan, the class table and black-list encodings with
// their round trips, the slot type codes, and the 16-byte blocks of a write with their dump.

#include "app/TModulesCollectionItem.h"
#include "link/ModuleFrameCodec.h"
#include "protocol/Lbr8Codec.h"

#include <QTest>

using namespace lbr8;

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

QByteArray zeroFilled(const char *text)
{
    QByteArray r = hex(text);
    r.resize(256, '\0');
    return r;
}

quint8 sumOf(QByteArrayView bytes)
{
    quint8 sum = 0;
    for (const char b : bytes)
        sum = quint8(sum + quint8(b));
    return sum;
}

} // namespace

class Lbr8CodecTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frame_data();
    void frame();
    void replyChecks_data();
    void replyChecks();
    void layout();
    void readPlanOfTheRegion();
    void classTable_data();
    void classTable();
    void classKeepsBitsOfNoRecordByte();
    void blackList_data();
    void blackList();
    void blackListDecodingStops();
    void recordTexts();
    void slotTypes_data();
    void slotTypes();
    void prefixText_data();
    void prefixText();
    void writePlanOfChangedBlocks();
};

void Lbr8CodecTest::frame_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("sequence");
    QTest::addColumn<int>("sender");
    QTest::addColumn<QByteArray>("frame");
    // 1Dh, n + 5, sequence, kind 0, sender, body, check: 9 + 5 + 0 + FFh + 01h + 00h + 10h + 10h
    // = 12Eh, so the check byte is D2h.
    QTest::newRow("read 16 bytes at 1000h, sequence 5") << readBody(0x1000, 0x10) << 5 << 0xFF
                                                        << hex("1d 09 05 00 ff 01 0010 10 d2");
    // Empty body, default sender: 5 + 3Fh + 0 + FFh = 143h: check BDh.
    QTest::newRow("empty body, sequence 63") << QByteArray() << 63 << 0xFF << hex("1d 05 3f 00 ff bd");
    // FFh is summed in place of the sender byte: another sender leaves the check byte as it is.
    QTest::newRow("sender 07h: FFh summed in its place") << QByteArray() << 63 << 0x07 << hex("1d 05 3f 00 07 bd");
    QTest::newRow("ROM copy") << copyToRomBody() << 7 << 0xFF << hex("1d 06 07 00 ff 03 f1");
    // Write two bytes at 1002h: 0Bh + 06h + FFh + 02h + 02h + 10h + 02h + AAh + BBh = 28Bh: 75h.
    QTest::newRow("write two bytes") << writeBody(0x1002, hex("aa bb")) << 6 << 0xFF
                                     << hex("1d 0b 06 00 ff 02 0210 02 aa bb 75");
}

void Lbr8CodecTest::frame()
{
    QFETCH(QByteArray, body);
    QFETCH(int, sequence);
    QFETCH(int, sender);
    QFETCH(QByteArray, frame);
    const QByteArray built = lnk::lbr8Frame(body, quint8(sequence), 0, quint8(sender));
    QCOMPARE(built.toHex(), frame.toHex());
    // Bytes 1..3, FFh in place of the sender, the body and the check byte sum to 0 mod 256.
    QCOMPARE(quint8(sumOf(QByteArrayView(built).sliced(1, 3)) + 0xFF + sumOf(QByteArrayView(built).sliced(5))), quint8(0));
}

void Lbr8CodecTest::replyChecks_data()
{
    QTest::addColumn<QByteArray>("r");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<int>("dataLength");
    // The frame without its marker: length, sequence, kind, sender, body, check.
    QTest::newRow("acknowledgement of 5") << zeroFilled("05 45 00 ff b7") << true << 0;
    QTest::newRow("acknowledgement, check byte one off") << zeroFilled("05 45 00 ff b8") << false << 0;
    QTest::newRow("read data, 16 bytes") << zeroFilled("18 05 00 ff 81 0010 00112233445566778899aabbccddeeff 5b")
                                         << true << 16;
    QTest::newRow("sender summed as it is") << zeroFilled("05 45 00 07 af") << true << 0;
    QTest::newRow("ROM copy result") << zeroFilled("07 07 00 ff 83 ff 71") << true << 0;
}

void Lbr8CodecTest::replyChecks()
{
    QFETCH(QByteArray, r);
    QFETCH(bool, matches);
    QFETCH(int, dataLength);
    QCOMPARE(checksumMatches(r), matches);
    if (quint8(r[4]) == kReplyRead)
        QCOMPARE(replyDataLength(r), dataLength);
}

void Lbr8CodecTest::layout()
{
    // HndCount 2 and NumValency 5: d = 8, image 640 bytes, 41 reads of 16 bytes.
    const Layout l{0x1000, 2, 5};
    QCOMPARE(l.prefixDigitsLength(), 8);
    QCOMPARE(l.classTable(), 528);
    QCOMPARE(l.blackListDigits(), 560);
    QCOMPARE(l.blackListPointers(), 624);
    QCOMPARE(l.imageLength(), 640);
    QCOMPARE(l.blockCount(), 41);
    QCOMPARE(l.offsetOf(0x1000), 0);
    QCOMPARE(l.offsetOf(0x1000 + 2048), 2048);
    QCOMPARE(l.offsetOf(0x1000 + 2049), -1);      // beyond the image's room
    QCOMPARE(l.offsetOf(0x0FFF), -1);
    // Six hundreds of nine digits: d = 48, the most the prefix area holds.
    QCOMPARE((Layout{0x2000, 6, 9}).imageLength(), 680);
}

void Lbr8CodecTest::readPlanOfTheRegion()
{
    const QList<QByteArray> plan = readPlan(Layout{0x1000, 2, 5});
    QCOMPARE(plan.size(), 41 + 16 + 2);
    QCOMPARE(plan[0], hex("01 0010 10"));
    QCOMPARE(plan[1], hex("01 1010 10"));
    QCOMPARE(plan[40], hex("01 8012 10"));        // 1000h + 40 x 16
    QCOMPARE(plan[41], hex("01 0080 01"));        // slot 0
    QCOMPARE(plan[42], hex("01 4080 01"));        // slot 1: 64 bytes on
    QCOMPARE(plan[56], hex("01 c083 01"));        // slot 15
    QCOMPARE(plan[57], hex("01 0084 01"));
    QCOMPARE(plan[58], hex("01 0088 01"));        // the last read
}

void Lbr8CodecTest::classTable_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("flags");     // record bytes 0..9
    QTest::addColumn<QString>("mask");
    QTest::newRow("every flag, mask 7") << hex("01 87 8f 0f") << hex("01 01010101 01 01010101") << QStringLiteral("7");
    QTest::newRow("no flag, no mask") << hex("00 00 00 00") << hex("00 00000000 00 00000000") << QString();
    // b2 bit 7 is record byte 5; b1 without bit 7 gives no mask whatever its digit.
    QTest::newRow("byte 5 and 8 only") << hex("00 0c 80 04") << hex("00 00000000 01 00000100") << QString();
    QTest::newRow("mask F, bits 0 and 2 of b2") << hex("00 8f 05 00") << hex("00 01000100 00 00000000") << QStringLiteral("F");
}

void Lbr8CodecTest::classTable()
{
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, flags);
    QFETCH(QString, mask);
    const std::array<quint8, 4> e{quint8(entry[0]), quint8(entry[1]), quint8(entry[2]), quint8(entry[3])};
    KoRecord record{};
    record.fill(0x55);
    decodeClass(e, record);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(int(record[size_t(i)]), int(quint8(flags[i])));
    QCOMPARE(maskText(record), mask);
    // The inverse gives the entry back (the mask digit of a b1 without bit 7 is no record's).
    std::array<quint8, 4> held{};
    std::array<quint8, 4> expected = e;
    if (!(expected[1] & 0x80))
        expected[1] = 0;
    QCOMPARE(encodeClass(record, held), expected);
}

void Lbr8CodecTest::classKeepsBitsOfNoRecordByte()
{
    // b0 bits 1..7, b1 bits 4..6, b2 bits 4..6 and b3 bits 4..7 stand for no record byte: they
    // stay as held.
    const std::array<quint8, 4> held{0xFE, 0x73, 0x70, 0xF0};
    KoRecord record{};
    record[0] = 1;
    record[6] = 1;
    setMaskText(record, QStringLiteral("a"));
    const std::array<quint8, 4> expected{0xFF, 0xFA, 0x70, 0xF1};
    QCOMPARE(encodeClass(record, held), expected);
    // Without a mask: bit 7 and the digit clear, the other bits as held.
    setMaskText(record, QString());
    QCOMPARE(encodeClass(record, held)[1], quint8(0x70));
}

void Lbr8CodecTest::blackList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("readBack");
    // "8,9": a comma appended, then 8, 0, 9, 0, the end (255, 255) and the two bytes 0, 0.
    QTest::newRow("8,9") << QStringLiteral("8,9") << hex("08 00 09 00 ff ff 00 00") << QStringLiteral("8,9");
    QTest::newRow("a trailing comma is not doubled") << QStringLiteral("12,") << hex("01 02 00 ff ff ff 00 00")
                                                     << QStringLiteral("12");
    QTest::newRow("the digit 0 is 10") << QStringLiteral("0") << hex("0a 00 ff ff ff ff 00 00") << QStringLiteral("0");
    QTest::newRow("six digits: the comma does not fit") << QStringLiteral("123450") << hex("01 02 03 04 05 0a 00 00")
                                                        << QStringLiteral("123450");
    QTest::newRow("empty") << QString() << hex("00 ff ff ff ff ff 00 00") << QString();
    QTest::newRow("seven characters: the first six") << QStringLiteral("1,2,3,4") << hex("01 00 02 00 03 00 00 00")
                                                     << QStringLiteral("1,2,3");
}

void Lbr8CodecTest::blackList()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, readBack);
    const std::array<quint8, 8> encoded = encodeBlackList(text);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(encoded.data()), 8).toHex(), bytes.toHex());
    const BlackList decoded = decodeBlackList(bytes);
    QCOMPARE(decoded.text, readBack);
    QVERIFY(!decoded.bad);
}

void Lbr8CodecTest::blackListDecodingStops()
{
    // Two zeros end the text; so does 255; a byte of no meaning is reported and skipped.
    QCOMPARE(decodeBlackList(hex("03 00 00 04")).text, QStringLiteral("3"));
    QCOMPARE(decodeBlackList(hex("03 ff 04")).text, QStringLiteral("3"));
    const BlackList bad = decodeBlackList(hex("03 0b 04 ff"));
    QVERIFY(bad.bad);
    QCOMPARE(bad.text, QStringLiteral("34"));
    // A list that runs to the end of its bytes.
    QCOMPARE(decodeBlackList(hex("01 02")).text, QStringLiteral("12"));
    QCOMPARE(decodeBlackList(QByteArray()).text, QString());
}

void Lbr8CodecTest::recordTexts()
{
    KoRecord r{};
    QVERIFY(setBlackListText(r, QStringLiteral("7,15")));
    QCOMPARE(int(r[12]), 4);
    QCOMPARE(blackListText(r), QStringLiteral("7,15"));
    QVERIFY(!setBlackListText(r, QStringLiteral("1234567")));   // seven characters
    QVERIFY(!setBlackListText(r, QStringLiteral("12A")));
    QCOMPARE(blackListText(r), QStringLiteral("7,15"));        // unchanged
    QVERIFY(setMaskText(r, QStringLiteral("c")));
    QCOMPARE(maskText(r), QStringLiteral("C"));
    QVERIFY(!setMaskText(r, QStringLiteral("G")));
    QVERIFY(!setMaskText(r, QStringLiteral("12")));
    QVERIFY(setMaskText(r, QString()));
    QCOMPARE(maskText(r), QString());
    // A length byte beyond the room reads only the room.
    r[12] = 200;
    QCOMPARE(blackListText(r).size(), 6);
}

void Lbr8CodecTest::slotTypes_data()
{
    QTest::addColumn<int>("slotByte");
    QTest::addColumn<int>("type");
    const QList<QPair<int, int>> table = {
        {0, 1},    {1, 1},    {2, 37},   {3, 2},    {4, 37},   {8, 3},    {11, 3},   {12, 37},  {24, 4},
        {27, 4},   {28, 5},   {44, 6},   {48, 7},   {60, 8},   {64, 9},   {68, 10},  {72, 11},  {76, 12},
        {80, 13},  {84, 14},  {87, 14},  {88, 37},  {92, 15},  {96, 16},  {104, 37}, {105, 17}, {106, 37},
        {112, 18}, {120, 19}, {124, 20}, {128, 21}, {144, 22}, {160, 23}, {168, 24}, {176, 25}, {200, 26},
        {204, 27}, {220, 28}, {224, 29}, {232, 30}, {236, 31}, {240, 32}, {244, 33}, {248, 34}, {251, 34},
        {252, 35}, {254, 35}, {255, 37},
    };
    for (const auto &[b, t] : table)
        QTest::addRow("%d", b) << b << t;
}

void Lbr8CodecTest::slotTypes()
{
    QFETCH(int, slotByte);
    QFETCH(int, type);
    QCOMPARE(int(slotTypeCode(quint8(slotByte))), type);
}

void Lbr8CodecTest::prefixText_data()
{
    QTest::addColumn<QByteArray>("digits");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("2, 3, 4") << hex("02 03 04 00") << 3 << QStringLiteral("234");
    QTest::newRow("10 is 0") << hex("0a 01 0a") << 3 << QStringLiteral("010");
    QTest::newRow("count cuts") << hex("02 03 04 05") << 2 << QStringLiteral("23");
    QTest::newRow("stops at no digit") << hex("05 0b 04") << 3 << QStringLiteral("5");
    QTest::newRow("none") << hex("00 01") << 3 << QString();
}

void Lbr8CodecTest::prefixText()
{
    QFETCH(QByteArray, digits);
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(lbr8::prefixText(digits, count), text);
}

void Lbr8CodecTest::writePlanOfChangedBlocks()
{
    // HndCount 2, NumValency 4: d = 6, image 638 bytes: 39 full blocks and one of 14.
    const Layout l{0x1000, 2, 4};
    QByteArray image(kImageSize, '\0');
    QByteArray previous = image;
    WritePlan same = writePlan(l, image, previous, QStringLiteral("curr: "), QStringLiteral("prev: "), QStringLiteral("<---"));
    QVERIFY(same.bodies.isEmpty());
    QCOMPARE(same.dump.size(), 2 * 40);
    QCOMPARE(same.dump[0], QStringLiteral("curr: 1000: ") + QStringLiteral("00 ").repeated(16));
    QCOMPARE(same.dump[1], QStringLiteral("prev: 1000: ") + QStringLiteral("00 ").repeated(16));
    QCOMPARE(same.dump.last(), QStringLiteral("prev: 1270: ") + QStringLiteral("00 ").repeated(14));

    image[17] = '\xab';               // block 1
    image[637] = '\x01';              // the last byte of the image, in the short block
    image[638] = '\x02';              // beyond the image: never written
    const WritePlan plan = writePlan(l, image, previous, QStringLiteral("curr: "), QStringLiteral("prev: "),
                                     QStringLiteral("<---"));
    QCOMPARE(plan.bodies.size(), 2);
    QCOMPARE(plan.bodies[0], hex("02 1010 10 00ab0000000000000000000000000000"));
    QCOMPARE(plan.bodies[1], hex("02 7012 0e 0000000000000000000000000001"));
    QCOMPARE(plan.dump[2], QStringLiteral("curr: 1010: 00 AB ") + QStringLiteral("00 ").repeated(14));
    QCOMPARE(plan.dump[3], QStringLiteral("prev: 1010: ") + QStringLiteral("00 ").repeated(16) + QStringLiteral("<---"));
}

QTEST_GUILESS_MAIN(Lbr8CodecTest)
#include "Lbr8CodecTest.moc"
