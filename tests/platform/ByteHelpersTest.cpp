/*
 * Checks the small byte helpers: a CRC-32 left without its final inversion, the hex dump with its
 * sixteen-byte lines, and a byte reader and writer. The reader must stop at the end of its data
 * and remember where the failing read began.
 */
#include "platform/Bytes.h"
#include "platform/Crc32.h"
#include "platform/HexDump.h"

#include <QTest>

class ByteHelpersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void crc();
    void hexDump_data();
    void hexDump();
    void readerStopsAtEnd();
};

void ByteHelpersTest::crc()
{
    // With no bytes the result is just the start value, since nothing is inverted at the end.
    QCOMPARE(crc32NoFinalXor({}), 0xFFFFFFFFu);
    // The standard check value of CRC-32 is CBF43926h after the final inversion.
    QCOMPARE(crc32NoFinalXor("123456789"), ~0xCBF43926u);
}

void ByteHelpersTest::hexDump_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("dump");
    QTest::newRow("five bytes") << QByteArray::fromHex("41420D4344")
                                << QStringLiteral(" 41 42 0D 43 44") + QString(36, u' ') + QStringLiteral("AB.CD");
    QTest::newRow("sixteen") << QByteArray(16, 'z') << QString(QStringLiteral(" 7A")).repeated(16) + QStringLiteral("   ") + QString(16, u'z');
    QTest::newRow("seventeen") << QByteArray(17, '\x01')
                               << QString(QStringLiteral(" 01")).repeated(16) + QStringLiteral("   ") + QString(16, u'.')
            + QStringLiteral("\r\n 01") + QString(48, u' ') + QStringLiteral(".");
    // A byte above 7Fh appears as a character in the text column, not as a dot.
    QTest::newRow("cyrillic") << QByteArray("\xC0", 1) << QStringLiteral(" C0") + QString(48, u' ') + QStringLiteral("А");
    QTest::newRow("empty") << QByteArray() << QString();
}

void ByteHelpersTest::hexDump()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, dump);
    QCOMPARE(::hexDump(bytes), dump);
}

void ByteHelpersTest::readerStopsAtEnd()
{
    const QByteArray b = QByteArray::fromHex("3412ff");
    ByteReader r(b);
    QCOMPARE(r.le16(), quint16(0x1234));
    QCOMPARE(r.le16(), quint16(0)); // one byte left: the read fails and keeps the failure offset
    QVERIFY(!r.ok());
    // The offset is where the failed read started, after the two bytes already read.
    QCOMPARE(r.failedAt(), qsizetype(2));
    ByteWriter w;
    w.le16(0x1234).be16(0x2346).shortString("abc", 5);
    // Little-endian 1234h gives 34 12, big-endian 2346h gives 23 46, then a length byte of 3, the
    // three characters and one zero byte filling the five-byte field.
    QCOMPARE(w.data(), QByteArray::fromHex("3412234603616263") + QByteArray(1, '\0'));
}

QTEST_GUILESS_MAIN(ByteHelpersTest)
#include "ByteHelpersTest.moc"
