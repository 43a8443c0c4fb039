/*
 * Checks the module frame builders and the reply extractor against fixed byte strings. mtxFrame
 * puts DDh and a length byte before a body, and relayedBody wraps a body for a relaying module
 * before that framing. lbr8Frame builds a 1Dh frame with sequence, sender and check bytes, and
 * replyBuffer pulls the module frame out of a received command datagram. Each comparison covers
 * whole byte arrays, so any shifted or extra byte fails.
 */
#include "link/ModuleFrameCodec.h"

#include <QTest>

using namespace lnk;

class ModuleFrameCodecTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mtxFrame_data();
    void mtxFrame();
    void relayedRequest();
    void lbr8Frame_data();
    void lbr8Frame();
    void replyBuffer_data();
    void replyBuffer();
};

void ModuleFrameCodecTest::mtxFrame_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("frame");
    // The length byte is the body size minus two: 7 bytes give 05h and 2 bytes give 00h.
    QTest::newRow("7-byte body") << QByteArray::fromHex("b0220100600400")
                                 << QByteArray::fromHex("dd05" "b0220100600400");
    QTest::newRow("2-byte body") << QByteArray::fromHex("b021") << QByteArray::fromHex("dd00" "b021");
}

void ModuleFrameCodecTest::mtxFrame()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, frame);
    QCOMPARE(lnk::mtxFrame(body), frame);
}

void ModuleFrameCodecTest::relayedRequest()
{
    // A 7-byte request relayed with direction 2, framed for the relaying module.
    const QByteArray body = QByteArray::fromHex("b0220100600400");
    QCOMPARE(lnk::mtxFrame(relayedBody(body, 0x02)), QByteArray::fromHex(
        "dd0b"          // frame start, wrapped length 13 - 2
        "b0210701"      // relay group and operation
        "08"            // request length + 1
        "02"            // direction (Napr)
        "b0220100600400"));
}

void ModuleFrameCodecTest::lbr8Frame_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("seq");
    QTest::addColumn<int>("sender");
    QTest::addColumn<QByteArray>("frame");
    // The length byte counts every byte after the 1Dh start. The empty body gives 5 (length,
    // sequence, zero, sender, check), and the 2-byte body gives 7.
    QTest::newRow("empty body, default sender") << QByteArray() << 0 << 0xFF << QByteArray::fromHex(
        "1d" "05" "00" "00" "ff"
        "fc");          // 05 + 00 + 00 + FF + FC = 200h
    QTest::newRow("body, sequence 17") << QByteArray::fromHex("0102") << 0x11 << 0xFF << QByteArray::fromHex(
        "1d" "07" "11" "00" "ff" "0102"
        "e6");          // 07 + 11 + 00 + FF + 01 + 02 + E6 = 200h
    // With sender 03h the check byte is still E6h, the same as with sender FFh in the row above.
    QTest::newRow("sender byte is not summed") << QByteArray::fromHex("0102") << 0x11 << 0x03 << QByteArray::fromHex(
        "1d" "07" "11" "00" "03" "0102" "e6");
}

void ModuleFrameCodecTest::lbr8Frame()
{
    QFETCH(QByteArray, body);
    QFETCH(int, seq);
    QFETCH(int, sender);
    QFETCH(QByteArray, frame);
    const QByteArray built = lnk::lbr8Frame(body, quint8(seq), 0, quint8(sender));
    QCOMPARE(built, frame);
    // Bytes 1 to 3, FFh in place of the sender, the body and the check byte sum to 0 (mod 256).
    int sum = 0xFF;
    for (qsizetype i = 1; i < built.size(); ++i)
        if (i != 4)
            sum += quint8(built[i]);
    QCOMPARE(sum % 256, 0);
}

void ModuleFrameCodecTest::replyBuffer_data()
{
    // The 20-byte header ends with kind 0Fh and address C3h. The module frame starts at index 20
    // with DDh or 1Dh, and the buffer returned is the data from the length byte at index 21
    // onward.
    const QByteArray header = QByteArray::fromHex("1d" "ff" "1100" "0000" "0000" "0000" "0000000000000000" "0f" "c3");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("buffer");
    QTest::newRow("20 bytes: no frame") << header << false << QByteArray();
    QTest::newRow("21 bytes: frame start only") << header + QByteArray::fromHex("dd") << false << QByteArray();
    QTest::newRow("22 bytes, length 0") << header + QByteArray::fromHex("dd00") << true << QByteArray::fromHex("00");
    QTest::newRow("MTX reply") << header + QByteArray::fromHex("dd03b022010a0b")
                               << true << QByteArray::fromHex("03b022010a0b");
    QTest::newRow("LBR8 reply, length byte = buffer size") << header + QByteArray::fromHex("1d060100ff01f8")
                                                           << true << QByteArray::fromHex("060100ff01f8");
    // The rows expect the length byte to be no larger than the buffer it starts. 06h against 6
    // bytes passes, while 09h against the 4 bytes 09 B0 22 01 fails.
    QTest::newRow("length byte beyond the data") << header + QByteArray::fromHex("dd09b02201")
                                                 << false << QByteArray();
    // The datagram is read only up to byte 162, so the buffer is 162 - 21 = 141 bytes: the length
    // byte 8Ch and 140 of the 200 filler bytes.
    QTest::newRow("longer than 162 bytes: cut") << header + QByteArray::fromHex("dd8c") + QByteArray(200, '\x01')
                                                << true << QByteArray::fromHex("8c") + QByteArray(140, '\x01');
}

void ModuleFrameCodecTest::replyBuffer()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, ok);
    QFETCH(QByteArray, buffer);
    // On failure out must stay empty, which the rows expecting false check.
    QByteArray out;
    QCOMPARE(lnk::replyBuffer(datagram, &out), ok);
    QCOMPARE(out, buffer);
}

QTEST_GUILESS_MAIN(ModuleFrameCodecTest)
#include "ModuleFrameCodecTest.moc"
