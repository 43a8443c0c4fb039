/*
 * Unit tests for the ISDN block classes, driven by the blocks the isdntest helpers build. Each
 * test loads bytes with setRaw and decodes them with analyse, then checks the decoded fields, the
 * errors analyse throws and what stays decoded after one. Others rebuild bytes with BuildData or
 * renumber and rewrite the checksum with updateChecksum. Most tests patch single bytes at fixed
 * offsets of the block and compare results. The last two tests build blocks from read replies
 * through AddData, for both BRI and PRI objects.
 */
#include "IsdnBlocks.h"
#include "isdn/EISDNException.h"
#include "isdn/TISDNBRI.h"
#include "isdn/TISDNPRI.h"

#include <QTest>
#include <memory>

class TISDNBRITest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void analysisReadsEveryField();
    void rebuildOfAnalysedBlockIsIdentity_data();
    void rebuildOfAnalysedBlockIsIdentity();
    void inactiveSubscribersTakeNoPosition();
    void ninthActiveSubscriberOnALineStops();
    void analysisErrors_data();
    void analysisErrors();
    void hundredWithoutDigitReadsAsX();
    void operatorXIsWrittenAsFF_data();
    void operatorXIsWrittenAsFF();
    void renumberFollowsDigits();
    void checksumCoversBodyAndIsStoredTwice();
    void checksumLeavesShortBlockAlone();
    void rawElementBeyondEndThrows();
    void readRepliesAreBoundedByTheFirstPart();
    void priGrowsWithEveryPart();
};

namespace {

// A read reply buffer: length byte, B0 24 02 00 P I status 00, then the block bytes.
QByteArray readReply(int packet, int status, const QByteArray &part)
{
    QByteArray r;
    // The first byte is the part size plus 6, so a 9-byte part gives the length byte 15; the
    // packet number lands at index 5, the status at index 7, and the part starts at index 9.
    r.append(char(part.size() + 6)).append(char(0xB0)).append(char(0x24)).append(char(0x02)).append('\0');
    r.append(char(packet)).append('\0').append(char(status)).append('\0').append(part);
    return r;
}

std::unique_ptr<TISDNBRI> analysed(const QByteArray &block)
{
    // Uses the same constructor arguments 5 and 0 as most tests; an EISDNException from analyse
    // propagates to the calling test.
    auto bri = std::make_unique<TISDNBRI>(5, 0);
    bri->setRaw(block);
    bri->analyse();
    return bri;
}

} // namespace

void TISDNBRITest::analysisReadsEveryField()
{
    TISDNBRI bri(5, 0);
    bri.setRaw(isdntest::briBlock());
    bri.analyse();
    QCOMPARE(bri.subscriberCount(), 200);
    QVERIFY(bri.complete());
    QCOMPARE(bri.thousands, QStringLiteral("4567"));
    QCOMPARE(bri.firstHundred, QChar(u'8'));
    QCOMPARE(bri.secondHundred, QChar(u'9'));
    QCOMPARE(bri.digitCount, 7);
    QCOMPARE(bri.AON, QStringLiteral("1234"));
    const TISDNSubscr &s = bri.subscriber(21);   // board 1, line 5
    QCOMPARE(s.board, 1);
    QCOMPARE(s.line, 5);
    QCOMPARE(s.type, 1);
    QCOMPARE(s.defaultFlag, 8);                  // 21 is a multiple of 7
    // A number is the four thousands digits, then a hundred digit, then the index within its
    // hundred: 21 gives 4567 + 8 + 21, and 121 uses the second hundred 9 instead.
    QCOMPARE(s.number, QStringLiteral("4567821"));
    QCOMPARE(bri.subscriber(121).number, QStringLiteral("4567921"));
    // Services of 21: 21 = 010101b: CF1, CF3, ETC.
    QVERIFY(s.CF1 && !s.CF2 && s.CF3 && !s.HOLD && s.ETC && !s.CD);
    QCOMPARE(s.CLIR, 1);
    QCOMPARE(s.COLR, 2);                         // (21 / 4) % 3
    QVERIFY(!s.CLIP && !s.COLP && !s.OVERR);
    // Index 0 is checked for CLIP, COLP and OVERR set, the reverse of what index 21 shows.
    const TISDNSubscr &z = bri.subscriber(0);
    QVERIFY(z.CLIP && z.COLP && z.OVERR);
}

void TISDNBRITest::rebuildOfAnalysedBlockIsIdentity_data()
{
    QTest::addColumn<QByteArray>("block");
    // The rows cover all subscribers active, only every third active, and a block whose two
    // hundred bytes at 1228 and 1229 are FFh with a digit count of 3.
    QTest::newRow("all active") << isdntest::briBlock(5, true);
    QTest::newRow("every third active") << isdntest::briBlock(6, false);
    QByteArray x = isdntest::briBlock();
    x[1228] = char(0xFF);
    x[1229] = char(0xFF);
    x[1231] = 3;
    // The patched block gets a fresh checksum from withChecksum, so a correct rebuild can match it
    // byte for byte.
    QTest::newRow("no hundreds, three digits") << isdntest::withChecksum(x);
}

void TISDNBRITest::rebuildOfAnalysedBlockIsIdentity()
{
    QFETCH(QByteArray, block);
    auto bri = analysed(block);
    bri->BuildData();
    // BuildData leaves the stored checksum as it was, so updateChecksum must run before comparing;
    // hex strings make a differing byte readable in the failure output.
    bri->updateChecksum();
    QCOMPARE(bri->data().toHex(), block.toHex());
}

void TISDNBRITest::inactiveSubscribersTakeNoPosition()
{
    QByteArray b = isdntest::briBlock();
    // Subscribers 0..2 on board 0, line 0: active, inactive, active.
    for (int i = 0; i < 3; ++i)
        b[9 + 2 * i] = 0;
    b[8 + 2] = 0;
    auto bri = analysed(b);
    // Positions count only active subscribers on a line, so subscriber 2 gets 1, not 2, and the
    // inactive one keeps 0.
    QCOMPARE(bri->subscriber(0).position, 0);
    QCOMPARE(bri->subscriber(1).position, 0);
    QCOMPARE(bri->subscriber(1).type, 0);
    QCOMPARE(bri->subscriber(2).position, 1);
}

void TISDNBRITest::ninthActiveSubscriberOnALineStops()
{
    QByteArray b = isdntest::briBlock();
    // Nine entries on one line: the first eight fill positions 0 to 7, and the ninth makes analyse
    // throw.
    for (int i = 0; i < 9; ++i)
        b[9 + 2 * i] = char(0x23);   // board 2, line 3
    TISDNBRI bri(5, 0);
    bri.setRaw(b);
    try {
        bri.analyse();
        QFAIL("the ninth subscriber on a line was taken");
    } catch (const EISDNException &e) {
        QCOMPARE(e.message(), QStringLiteral("Can`t add subscriber. MaxLineNumbers owerflow"));
    }
    // What was analysed before the fault stays.
    QCOMPARE(bri.subscriberCount(), 8);
    QCOMPARE(bri.subscriber(7).position, 7);
    QVERIFY(!bri.complete());
}

void TISDNBRITest::analysisErrors_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");
    // Offset 10 is the type byte of entry 1, and the message quotes both the bad type 2 and that
    // offset; in the next row, 0x41 at offset 8 gives entry 0 a default of 4 in the high nibble.
    QTest::newRow("type 2 at offset 10") << 10 << 0x02
                                         << QStringLiteral("Data analysis stoped. Incorrect data (ISDN type)2/i=10");
    QTest::newRow("default 4") << 8 << 0x41 << QStringLiteral("Data analysis stoped. Incorrect data (ISDN default)");
    // Counts 2 and 8 are rejected while 3 and 7 pass, so the digit count must lie in 3..7; an
    // empty expected message means analyse must not throw.
    QTest::newRow("digit count 2") << 1231 << 2 << QStringLiteral("Data analysis stoped. Bad Digit Count");
    QTest::newRow("digit count 8") << 1231 << 8 << QStringLiteral("Data analysis stoped. Bad Digit Count");
    QTest::newRow("digit count 3") << 1231 << 3 << QString();
    QTest::newRow("digit count 7") << 1231 << 7 << QString();
}

void TISDNBRITest::analysisErrors()
{
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(QString, message);
    QByteArray b = isdntest::briBlock();
    b[offset] = char(value);
    TISDNBRI bri(5, 0);
    bri.setRaw(b);
    // Stays empty when analyse succeeds, which is what the rows with an empty message compare
    // against.
    QString thrown;
    try {
        bri.analyse();
    } catch (const EISDNException &e) {
        thrown = e.message();
    }
    QCOMPARE(thrown, message);
}

void TISDNBRITest::hundredWithoutDigitReadsAsX()
{
    QByteArray b = isdntest::briBlock();
    // A low nibble of 12 is no decimal digit, so the first hundred reads as x and indices 0..99
    // carry it; indices 100..199 keep the second hundred 9.
    b[1228] = char(0x3C);   // nibble 12
    auto bri = analysed(b);
    QCOMPARE(bri->firstHundred, QChar(u'x'));
    QCOMPARE(bri->subscriber(3).number, QStringLiteral("4567x03"));
    QCOMPARE(bri->subscriber(103).number, QStringLiteral("4567903"));
}

void TISDNBRITest::operatorXIsWrittenAsFF_data()
{
    QTest::addColumn<QChar>("hundred");
    // Lowercase x, uppercase X and the character FFh all mean "no digit", and each must be written
    // as FFh at byte 1228.
    QTest::newRow("x as read") << QChar(u'x');
    QTest::newRow("X typed") << QChar(u'X');
    QTest::newRow("FFh held") << QChar(0xFF);
}

void TISDNBRITest::operatorXIsWrittenAsFF()
{
    QFETCH(QChar, hundred);
    auto bri = analysed(isdntest::briBlock());
    bri->firstHundred = hundred;
    bri->BuildData();
    QCOMPARE(quint8(bri->data()[1228]), quint8(0xFF));
    // Read back, the hundred has no digit: it is not taken for the digit 8 of 78h.
    bri->analyse();
    QCOMPARE(bri->firstHundred, QChar(u'x'));
}

void TISDNBRITest::renumberFollowsDigits()
{
    auto bri = analysed(isdntest::briBlock());
    bri->thousands = QStringLiteral("12");
    bri->firstHundred = QChar(u'3');
    bri->secondHundred = QChar(0xFF);
    // renumber rebuilds every number from the current thousands and hundreds without reanalysing;
    // two thousands digits give 5-digit numbers, and a hundred of FFh prints as x.
    bri->renumber();
    QCOMPARE(bri->subscriber(7).number, QStringLiteral("12307"));
    QCOMPARE(bri->subscriber(199).number, QStringLiteral("12x99"));
}

void TISDNBRITest::checksumCoversBodyAndIsStoredTwice()
{
    QByteArray b = isdntest::briBlock();
    // The checksum at bytes 2..3 and its copy at 1334..1335 are zeroed first, so the test sees
    // updateChecksum write both places.
    b[2] = b[3] = b[1334] = b[1335] = 0;
    // Header bytes other than the checksum do not count.
    b[0] = 1;
    b[7] = char(0x77);
    TISDNBRI bri(5, 0);
    bri.setRaw(b);
    QVERIFY(bri.updateChecksum());
    quint32 sum = 0;
    // The sum runs over bytes 8 to 1333 and is stored low byte first.
    for (int i = 8; i <= 1333; ++i)
        sum += quint8(b[i]);
    QCOMPARE(quint8(bri.data()[2]), quint8(sum & 0xFF));
    QCOMPARE(quint8(bri.data()[3]), quint8(sum >> 8));
    QCOMPARE(bri.data().mid(1334, 2), bri.data().mid(2, 2));
    // The whole result must equal the helper's block with only byte 7 replaced.
    QCOMPARE(bri.data(), isdntest::briBlock().replace(7, 1, QByteArray(1, char(0x77))));
}

void TISDNBRITest::checksumLeavesShortBlockAlone()
{
    TISDNPRI pri(1, 0);
    pri.setRaw(QByteArray::fromHex("0201"));
    // A two-byte block cannot hold the checksum; updateChecksum answers false and leaves the data
    // untouched.
    QVERIFY(!pri.updateChecksum());
    QCOMPARE(pri.data(), QByteArray::fromHex("0201"));
}

void TISDNBRITest::rawElementBeyondEndThrows()
{
    TISDNPRI pri(1, 0);
    pri.setRaw(QByteArray(4, '\1'));
    // Indices run up to size minus 1: index 3 of a 4-byte block reads, and index 4 throws.
    QCOMPARE(pri.GetRAWElement(3), quint8(1));
    QVERIFY_THROWS_EXCEPTION(EISDNException, pri.GetRAWElement(4));
    // A block that ends inside the entries stops the analysis the same way.
    TISDNBRI bri(1, 0);
    bri.setRaw(isdntest::briBlock().left(1240));
    try {
        bri.analyse();
        QFAIL("a cut block was analysed");
    } catch (const EISDNException &e) {
        // analyse reports the cut with the GetRAWElement exception's own message.
        QCOMPARE(e.message(), QStringLiteral("Can`t GetRAWElement. Index out of range"));
    }
}

void TISDNBRITest::readRepliesAreBoundedByTheFirstPart()
{
    const QByteArray block = isdntest::briBlock();
    TISDNBRI bri(5, 0);
    // A reply of length byte 15 adds nothing.
    bri.AddData(readReply(5, 0, block.left(9)));
    QCOMPARE(bri.length(), 0);
    int at = 0;
    // The 1336-byte block goes in 200-byte parts, the last one 136 bytes, and the part counter is
    // advanced after each reply.
    while (at < block.size()) {
        bri.AddData(readReply(5, 0, block.mid(at, 200)));
        bri.setPartCounter(quint8(bri.partCounter() + 1));
        at += 200;
    }
    // Once all parts are in, the expected length equals the full block size.
    QCOMPARE(bri.expectedLength(), quint16(1336));
    // A later part cannot extend the block beyond the length of its first.
    bri.AddData(readReply(5, 2, QByteArray(100, '\x55')));
    QCOMPARE(bri.data(), block);
}

void TISDNBRITest::priGrowsWithEveryPart()
{
    TISDNPRI pri(5, 0);
    // A PRI has no such bound: two 100-byte parts give 200 bytes, while a reply with a 9-byte part
    // (length byte 15) adds nothing.
    pri.AddData(readReply(5, 0, QByteArray(100, '\2')));
    pri.AddData(readReply(5, 0, QByteArray(100, '\3')));
    QCOMPARE(pri.length(), 200);
    pri.AddData(readReply(5, 0, QByteArray(9, '\3')));
    QCOMPARE(pri.length(), 200);
}

QTEST_GUILESS_MAIN(TISDNBRITest)
#include "TISDNBRITest.moc"
