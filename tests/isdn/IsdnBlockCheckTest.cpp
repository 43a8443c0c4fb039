/*
 * Checks that IsdnBlockCheck::check returns an empty message for a sound block and, for each
 * fault, the exact Russian message naming the value and its byte or subscriber. Each row corrupts
 * one byte range of a fresh copy of the basic-rate block from IsdnBlocks.h, so only one fault is
 * present at a time.
 */
#include "IsdnBlocks.h"
#include "isdn/IsdnBlockCheck.h"

#include <QTest>

// Every fault of a block, named with what is wrong and where.
class IsdnBlockCheckTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messages_data();
    void messages();
};

void IsdnBlockCheckTest::messages_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("message");
    // Packet 5 with every subscriber active: the baseline that each later row copies before
    // changing one place.
    const QByteArray good = isdntest::briBlock();
    QTest::newRow("sound block") << good << QString();
    // A primary-rate block passes at only 10 bytes, so the 1336-byte length applies to basic-rate
    // blocks alone.
    QTest::newRow("primary rate, any length") << QByteArray::fromHex("02010000010085000000") << QString();
    QTest::newRow("shorter than its header") << QByteArray::fromHex("0201") << QStringLiteral("длина блока 2 байт, а должна быть 8");
    QTest::newRow("cut basic-rate block") << good.left(1300) << QStringLiteral("длина блока 1300 байт, а должна быть 1336");
    QByteArray b = good;
    // Byte 4 set to A0 makes the expected length 1288, while the block stays 1336 bytes.
    b[4] = char(0xA0);
    QTest::newRow("length field not A6") << b << QStringLiteral("длина блока 1336 байт, а должна быть 1288");
    b = good;
    // Subscriber i's type byte sits at 8 + 2 * i, so subscriber 17 maps to byte 42.
    b[8 + 2 * 17] = 0x03;
    QTest::newRow("type 3") << b << QStringLiteral("абонент 17 (байт 42): тип 3, а допустимы 0 и 1");
    b = good;
    b[8 + 2 * 4] = char(0x21);
    QTest::newRow("default 2") << b << QStringLiteral("абонент 4 (байт 16): признак Default 2, а допустимы 0 и 8");
    b = good;
    for (int i = 0; i < 9; ++i)
        b[9 + 2 * (100 + i)] = char(0xA7);
    QTest::newRow("nine on one line") << b << QStringLiteral("плата 10, линия 7: больше восьми активных абонентов (абонент 108)");
    b = good;
    b[1226] = char(0x3B);
    QTest::newRow("thousands not a digit") << b << QStringLiteral("байт 1226: \";\" не цифра");
    b = good;
    b[1242] = char(0x0E);
    QTest::newRow("АОН not a digit") << b << QStringLiteral("байт 1242: \">\" не цифра");
    b = good;
    // A hundred byte of FF counts as "no digit" and passes.
    b[1228] = char(0xFF);
    QTest::newRow("hundred without digit is allowed") << b << QString();
    b = good;
    b[1231] = 9;
    QTest::newRow("digit count") << b << QStringLiteral("количество цифр 9 (байт 1231) вне 3..7");
}

void IsdnBlockCheckTest::messages()
{
    QFETCH(QByteArray, block);
    QFETCH(QString, message);
    QCOMPARE(IsdnBlockCheck::check(block), message);
}

QTEST_GUILESS_MAIN(IsdnBlockCheckTest)
#include "IsdnBlockCheckTest.moc"
