/*
 * Checks how TrafficLog writes packet dumps and how TerminalText builds and decodes terminal
 * lines. Each `_data` slot adds named columns and rows; QTest then runs the matching slot once per
 * row, and QFETCH reads that row's values. One test compares a whole four-packet capture with a
 * checked file.
 */
#include "link/TerminalText.h"
#include "link/TrafficLog.h"

#include <QFile>
#include <QTest>

class TrafficLogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noReplyDump_data();
    void noReplyDump();
    void captureMatchesExpected();
    void checkValueHidden();
    void terminalLine_data();
    void terminalLine();
    void terminalTextFrom866();
};

void TrafficLogTest::noReplyDump_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("line");
    // The character column starts where a full 16-byte row would end. Five bytes take 15
    // characters, so 11 missing bytes × 3 + 3 = 36 spaces. The unprintable 0D shows as ".".
    QTest::newRow("five bytes") << QByteArray::fromHex("41420d4344")
        << QStringLiteral("No reply:  41 42 0D 43 44") + QString(36, u' ') + QStringLiteral("AB.CD");
    QTest::newRow("16 bytes: three spaces before the characters") << QByteArray("0123456789ABCDEF")
        << QStringLiteral("No reply:  30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46   0123456789ABCDEF");
    // The continuation line has one byte (3 characters), so 15 × 3 + 3 = 48 spaces line its
    // character up with the first row's.
    QTest::newRow("17 bytes: two lines, no line end after the last") << QByteArray("0123456789ABCDEFG")
        << QStringLiteral("No reply:  30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46   0123456789ABCDEF\r\n 47")
            + QString(48, u' ') + QStringLiteral("G");
}

void TrafficLogTest::noReplyDump()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, line);
    // The whole string is compared, so any change to spacing or case of the hex digits fails here.
    QCOMPARE(TrafficLog::noReply(body), line);
}

// A short exchange as the link window shows it, against the file a person checked by the format.
void TrafficLogTest::captureMatchesExpected()
{
    const QByteArray sysEcho = QByteArray::fromHex("1dff" "0000" "0000" "0000" "c8dba4ab" "00000000" "805dbc38")
        + QByteArray("ZELVARconnect SYSSOCK echo request from 00");
    const QByteArray cmdReport = QByteArray::fromHex("1d011200000000000500000000000000000000800308080401000804");
    // Every packet line gets a trailing CRLF, so the expected file must end with one too.
    const QString capture = TrafficLog::sentSystem(0, sysEcho) + QLatin1String("\r\n")
        + TrafficLog::receivedSystem(1, sysEcho) + QLatin1String("\r\n")
        + TrafficLog::sentCommand(0, cmdReport) + QLatin1String("\r\n")
        + TrafficLog::receivedCommand(12, cmdReport) + QLatin1String("\r\n");

    QFile expected(QFINDTESTDATA("data/traffic.expected"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    // Both the file and the literals are read as UTF-8, so the file must be saved in that
    // encoding.
    QCOMPARE(capture, QString::fromUtf8(expected.readAll()));
}

void TrafficLogTest::checkValueHidden()
{
    // Bytes 8 to 11 never appear, neither as digits nor as characters.
    QByteArray packet = QByteArray::fromHex("1dff1000000030394142434400000000805dbc38");
    const QString line = TrafficLog::sentSystem(3, packet);
    QVERIFY(line.startsWith(QLatin1String(">>> SND_SYS: 3 : \r\n 1D FF 10 00 00 00 30 39 ** ** ** ** 00 00 00 00")));
    QVERIFY(!line.contains(QLatin1String("41 42")));
    QVERIFY(!line.contains(QLatin1String("ABCD")));
    // Bytes 6 and 7 (30 39) print as "09", so the four stars hiding bytes 8 to 11 follow them
    // directly in the character column.
    QVERIFY(line.contains(QLatin1String("09****")));
}

void TrafficLogTest::terminalLine_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("line");
    // The server number and the module address each print as two decimal digits inside the
    // brackets.
    QTest::newRow("alarm of module 5") << 0 << 0x01 << 0x05 << QStringLiteral("[00:05]  + ++ТЕКСТ");
    QTest::newRow("module shown with S") << 1 << 0x00 << 0x47 << QStringLiteral("[01:07]S : ТЕКСТ");
    QTest::newRow("warning 2, server prefix") << 2 << 0x12 << 0x00 << QStringLiteral("[02:--]  ! +ТЕКСТ");
    QTest::newRow("warning 4, star prefix") << 3 << 0x24 << 0x00 << QStringLiteral("[03:**]  ! +ТЕКСТ");
    QTest::newRow("command echo") << 12 << 0x07 << 0x1F << QStringLiteral("[12:31]  > ТЕКСТ");
    // Kind 0x33 drops the bracket prefix altogether, leaving only the separator and the text.
    QTest::newRow("no prefix, plain") << 0 << 0x33 << 0x05 << QStringLiteral(" : ТЕКСТ");
}

void TrafficLogTest::terminalLine()
{
    QFETCH(int, server);
    QFETCH(int, kind);
    QFETCH(int, address);
    QFETCH(QString, line);
    QCOMPARE(TerminalText::line(server, quint8(kind), quint8(address), QStringLiteral("ТЕКСТ")), line);
}

void TrafficLogTest::terminalTextFrom866()
{
    // "Привет" in code page 866, a zero byte, then bytes that are not part of the text.
    const QByteArray data = QByteArray::fromHex("8fe0a8a2a5e2") + QByteArray(1, '\0') + QByteArray("junk");
    // Decoding stops at the first zero byte, so the trailing "junk" is never read.
    QCOMPARE(TerminalText::decodeText(data), QStringLiteral("Привет"));
    // A box-drawing character has no place in 1251: it becomes "?".
    QCOMPARE(TerminalText::decodeText(QByteArray::fromHex("c441")), QStringLiteral("?A"));
}

// Runs the tests without a GUI. The moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(TrafficLogTest)
#include "TrafficLogTest.moc"
