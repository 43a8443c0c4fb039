// The teleprinter encoder of run-mode commands against code sequences worked out by hand from the
// code table: the end mark, the register shifts, dropped characters, and the register kept per
// module machine and forgotten when asked.

#include "terminal/Mtk2Encoder.h"

#include <QTest>

class Mtk2EncoderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void terminate_data();
    void terminate();
    void encode_data();
    void encode();
    void registerCarriesOverBetweenCommands();
    void registerPerMachineAndItsReset();
};

void Mtk2EncoderTest::terminate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("terminated");
    QTest::newRow("empty: a line feed") << QString() << QStringLiteral("\n");
    QTest::newRow("one character") << QStringLiteral("x") << QStringLiteral("x -");
    QTest::newRow("two characters") << QStringLiteral("ok") << QStringLiteral("ok -");
    QTest::newRow("longer") << QStringLiteral("dir 1") << QStringLiteral("dir 1-");
    QTest::newRow("cut after the character that follows the first minus")
        << QStringLiteral("x-yz") << QStringLiteral("x-y");
    QTest::newRow("ending in minus: kept, nothing appended") << QStringLiteral("dir 1-") << QStringLiteral("dir 1-");
    QTest::newRow("two minus signs") << QStringLiteral("a--b") << QStringLiteral("a--");
    QTest::newRow("a lone minus") << QStringLiteral("-") << QStringLiteral("-");
}

void Mtk2EncoderTest::terminate()
{
    QFETCH(QString, text);
    QFETCH(QString, terminated);
    QCOMPARE(Mtk2Encoder::terminate(text), terminated);
}

void Mtk2EncoderTest::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("startRegister");
    QTest::addColumn<QByteArray>("codes");
    QTest::addColumn<int>("endRegister");

    const int none = Mtk2Encoder::kNoRegister;
    QTest::newRow("dir 1: Latin, a space without shift, figures") << QStringLiteral("dir 1") << none
        << QByteArray::fromHex("1f"  // shift to Latin
                               "12"  // D
                               "0c"  // I
                               "0a"  // R
                               "04"  // space: no shift
                               "1b"  // shift to figures
                               "1d"  // 1
                               "18") // - (figures)
        << 27;
    QTest::newRow("upper-case Latin in the text is the same") << QStringLiteral("DIR 1") << none
        << QByteArray::fromHex("1f120c0a041b1d18") << 27;
    QTest::newRow("two letters get blank and minus") << QStringLiteral("ok") << none
        << QByteArray::fromHex("1f"    // Latin
                               "03"    // O
                               "1e"    // K
                               "04"    // space
                               "1b18") // figures, -
        << 27;
    QTest::newRow("x-yz is cut to x-y") << QStringLiteral("x-yz") << none
        << QByteArray::fromHex("1f17"  // Latin X
                               "1b18"  // figures -
                               "1f15") // Latin Y
        << 31;
    QTest::newRow("empty command from no register: shift to Russian and line feed")
        << QString() << none << QByteArray::fromHex("0008") << 0;
    QTest::newRow("empty command already in Russian: line feed only")
        << QString() << 0 << QByteArray::fromHex("08") << 0;
    QTest::newRow("Cyrillic") << QStringLiteral("тест") << none
        << QByteArray::fromHex("00"    // Russian
                               "01"    // т
                               "10"    // е
                               "14"    // с
                               "01"    // т
                               "1b18") // figures -
        << 27;
    QTest::newRow("letters that only the figures register holds") << QStringLiteral("щ") << 0
        << QByteArray::fromHex("1b05"  // figures щ
                               "04"    // space
                               "18")   // - without a shift
        << 27;
    QTest::newRow("ё, ч, ъ and marks are dropped") << QStringLiteral("мё!д;ч") << none
        << QByteArray::fromHex("0007"  // Russian м
                               "12"    // д
                               "1b18") // figures -
        << 27;
    QTest::newRow("carriage return is found in the Russian register") << QStringLiteral("a\r") << none
        << QByteArray::fromHex("1f18"  // Latin A
                               "0002"  // Russian CR
                               "04"    // space
                               "1b18") // figures -
        << 27;
    QTest::newRow("figures with quote and brackets") << QStringLiteral("(\"5\")") << 27
        << QByteArray::fromHex("1e"    // (
                               "14"    // "
                               "01"    // 5
                               "14"    // "
                               "09"    // )
                               "18")   // -
        << 27;
    QTest::newRow("upper-case Cyrillic is no code: the caller lower-cases") << QStringLiteral("ТЕСТ") << none
        << QByteArray::fromHex("1b18") << 27;
}

void Mtk2EncoderTest::encode()
{
    QFETCH(QString, text);
    QFETCH(int, startRegister);
    QFETCH(QByteArray, codes);
    QFETCH(int, endRegister);
    quint8 reg = quint8(startRegister);
    QCOMPARE(Mtk2Encoder::encode(text, reg).toHex(), codes.toHex());
    QCOMPARE(int(reg), endRegister);
}

void Mtk2EncoderTest::registerCarriesOverBetweenCommands()
{
    Mtk2Encoder encoder;
    const Mtk2Encoder::Machine m{0, 1, Mtk2Encoder::kMainSide};
    QCOMPARE(int(encoder.currentRegister(m)), int(Mtk2Encoder::kNoRegister));
    QCOMPARE(encoder.EncodeMtk2Command(QStringLiteral("dir 1"), m).toHex(), QByteArray("1f120c0a041b1d18"));
    QCOMPARE(int(encoder.currentRegister(m)), 27);
    // The first command ended in figures: a command starting with a figure needs no shift.
    QCOMPARE(encoder.EncodeMtk2Command(QStringLiteral("12"), m).toHex(), QByteArray("1d190418"));
    // Latin letters switch back once.
    QCOMPARE(encoder.EncodeMtk2Command(QStringLiteral("ab"), m).toHex(), QByteArray("1f1813041b18"));
}

void Mtk2EncoderTest::registerPerMachineAndItsReset()
{
    Mtk2Encoder encoder;
    const Mtk2Encoder::Machine main1{0, 1, Mtk2Encoder::kMainSide};
    const Mtk2Encoder::Machine reserve1{0, 1, Mtk2Encoder::kReserveSide};
    const Mtk2Encoder::Machine main1OtherServer{1, 1, Mtk2Encoder::kMainSide};
    const Mtk2Encoder::Machine main2{0, 2, Mtk2Encoder::kMainSide};

    QCOMPARE(encoder.EncodeMtk2Command(QStringLiteral("dir 1"), main1).toHex(), QByteArray("1f120c0a041b1d18"));
    // Only the main machine of module 1 at server 0 was switched to figures; every other machine
    // gets the shift itself.
    for (const auto &other : {reserve1, main1OtherServer, main2})
        QCOMPARE(encoder.EncodeMtk2Command(QStringLiteral("12"), other).toHex(), QByteArray("1b1d190418"));
    QCOMPARE(encoder.EncodeMtk2Command(QStringLiteral("12"), main1).toHex(), QByteArray("1d190418"));

    // A reset machine starts with a shift again; the others keep their register.
    encoder.resetRegister(main1);
    QCOMPARE(int(encoder.currentRegister(main1)), int(Mtk2Encoder::kNoRegister));
    QCOMPARE(int(encoder.currentRegister(reserve1)), 27);
    QCOMPARE(encoder.EncodeMtk2Command(QStringLiteral("12"), main1).toHex(), QByteArray("1b1d190418"));
    QCOMPARE(encoder.EncodeMtk2Command(QStringLiteral("12"), reserve1).toHex(), QByteArray("1d190418"));
}

QTEST_GUILESS_MAIN(Mtk2EncoderTest)
#include "Mtk2EncoderTest.moc"
