/*
 * Tests the packet codec. Command and system packets are decoded from wire bytes, checked field by
 * field and encoded back to the identical bytes. Every prefix shorter than the header is refused.
 * Further cases pin down size limits, status report entries, fixed echo texts, text extraction,
 * the password check value, the time stamp count against Unix seconds and dotted address
 * conversion.
 */
#include "link/PacketCodec.h"

#include <QTest>


using namespace lnk;

class PacketCodecTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandPacket_data();
    void commandPacket();
    void commandPacketLimits();
    void commandPacketRejects_data();
    void commandPacketRejects();
    void systemPacket_data();
    void systemPacket();
    void systemPacketLimits();
    void statusReport_data();
    void statusReport();
    void echoTexts();
    void textUpToZero();
    void passwordCheck_data();
    void passwordCheck();
    void timeStampAgreesWithOrdinaryCount_data();
    void timeStampAgreesWithOrdinaryCount();
    void timeStampEveryYearOfTheTable();
    void timeStampBeyondTheTable();
    void addressText_data();
    void addressText();
};

void PacketCodecTest::commandPacket_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("termId");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("param");
    QTest::addColumn<int>("seq");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("data");

    // Multi-byte fields are little-endian, so 1300h on the wire reads as 19 and 3412h as 1234h.
    // The header is 20 bytes before any data.
    QTest::newRow("log on request") << QByteArray::fromHex(
        "1d"                  // marker
        "07"                  // terminal identifier
        "1300"                // code 19: log on/off
        "0000"                // status
        "0100"                // parameter 1: on
        "3412"                // sequence number 1234h
        "0000000000000000"    // zero
        "00"                  // kind byte
        "00")                 // address byte: the log request carries 00h
        << 7 << 19 << 0 << 1 << 0x1234 << 0 << 0 << QByteArray();
    QTest::newRow("module frame to MTX module 5") << QByteArray::fromHex(
        "1d" "ff" "1000" "0000" "0000" "ffff" "0000000000000000"
        "0f"                  // kind byte: module frame
        "c5"                  // C0h + module 5
        "dd05b022010000000000") // frame DDh, length 7 - 2, body
        << 255 << 16 << 0 << 0 << 0xFFFF << 0x0F << 0xC5 << QByteArray::fromHex("dd05b022010000000000");
    QTest::newRow("log confirmation from the server") << QByteArray::fromHex(
        "1d" "01" "1300"
        "0080"                // status 8000h: sending switched on
        "0000" "0200" "0000000000000000" "00" "80")
        << 1 << 19 << 0x8000 << 0 << 2 << 0 << 0x80 << QByteArray();
}

void PacketCodecTest::commandPacket()
{
    QFETCH(QByteArray, wire);
    QFETCH(int, termId);
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(int, param);
    QFETCH(int, seq);
    QFETCH(int, kind);
    QFETCH(int, address);
    QFETCH(QByteArray, data);

    CommandPacket p;
    QVERIFY(decodeCommandPacket(wire, &p).ok());
    QCOMPARE(p.termId, termId);
    QCOMPARE(p.code, code);
    QCOMPARE(p.status, status);
    QCOMPARE(p.param, param);
    QCOMPARE(p.seq, seq);
    QCOMPARE(p.kind, kind);
    QCOMPARE(p.address, address);
    QCOMPARE(p.data, data);
    // Encoding the decoded packet must give back the exact wire bytes, so every field, the zero
    // block included, round-trips.
    QCOMPARE(encodeCommandPacket(p), wire);

    // Every cut inside the header is a clean error, never a crash.
    for (qsizetype n = 0; n < kHeaderSize; ++n) {
        CommandPacket cut;
        const DecodeResult r = decodeCommandPacket(QByteArrayView(wire).first(n), &cut);
        QCOMPARE(r.error, DecodeError::TooShort);
        // stoppedAt reports how many bytes were there: a cut to n bytes stops at n.
        QCOMPARE(r.stoppedAt, n);
    }
}

void PacketCodecTest::commandPacketLimits()
{
    CommandPacket p;
    p.code = Cmd::ToModule;
    p.data = QByteArray(142, '\x5A');
    const QByteArray wire = encodeCommandPacket(p);
    // 20 header bytes plus 142 data bytes make the largest command packet, 162 bytes.
    QCOMPARE(wire.size(), 162);
    QCOMPARE(wire.right(142), p.data);

    // One byte too many is not sent at all rather than cut into a lying frame.
    p.data.append('\x01');
    QVERIFY(encodeCommandPacket(p).isEmpty());

    // A received datagram longer than 162 bytes is cut there.
    QByteArray longer = wire + QByteArray(40, '\x77');
    CommandPacket in;
    QVERIFY(decodeCommandPacket(longer, &in).ok());
    // The 40 extra bytes are dropped, leaving the 142 data bytes that the first 162 bytes hold.
    QCOMPARE(in.data.size(), 142);
    QCOMPARE(in.data, QByteArray(142, '\x5A'));

    // A bare header is a packet without data.
    CommandPacket bare;
    QVERIFY(decodeCommandPacket(wire.first(20), &bare).ok());
    QVERIFY(bare.data.isEmpty());
}

void PacketCodecTest::commandPacketRejects_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("error");
    // Inputs under 20 bytes give TooShort, and inputs of 20 or more bytes whose first byte is not
    // 1Dh give BadMarker.
    QTest::newRow("empty") << QByteArray() << int(DecodeError::TooShort);
    QTest::newRow("19 bytes") << QByteArray::fromHex("1dff0100000000000000000000000000000000") << int(DecodeError::TooShort);
    QTest::newRow("no marker") << QByteArray::fromHex("1eff010000000000000000000000000000000000") << int(DecodeError::BadMarker);
    QTest::newRow("text in place of a packet") << QByteArray("GET / HTTP/1.0\r\n\r\n hello") << int(DecodeError::BadMarker);
}

void PacketCodecTest::commandPacketRejects()
{
    QFETCH(QByteArray, wire);
    QFETCH(int, error);
    CommandPacket p;
    SystemPacket s;
    QCOMPARE(int(decodeCommandPacket(wire, &p).error), error);
    // For these inputs the system decoder must report the same errors as the command decoder.
    QCOMPARE(int(decodeSystemPacket(wire, &s).error), error);
}

void PacketCodecTest::systemPacket_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("port");
    QTest::addColumn<quint32>("check");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<quint32>("stamp");
    QTest::addColumn<QByteArray>("data");

    // The system header is also 20 bytes: marker, terminal byte, code, status, port, check,
    // address and time stamp, then the data.
    QTest::newRow("open request") << QByteArray::fromHex(
        "1d" "ff"
        "1000"                // code 16: open the command socket
        "0000"                // status
        "d431"                // local port 54321 (D431h), high byte first
        "c8dba4ab"            // password check value ABA4DBC8h
        "00000000"            // offset 12: sent as 0
        "805dbc38"            // time stamp 951,868,800 (38BC5D80h): 1 March 2000
        "3132372e302e302e31") // "127.0.0.1"
        << 16 << 0 << 54321 << 0xABA4DBC8u << 0u << 951868800u << QByteArray("127.0.0.1");
    QTest::newRow("busy answer") << QByteArray::fromHex(
        "1d" "ff" "1000"
        "1300"                // status 19: another station holds the server
        "2336"                // its port 9014 (2336h)
        "00000000"
        "0500a8c0"            // its address C0A80005h: 192.168.0.5
        "00000000")
        << 16 << 19 << 9014 << 0u << 0xC0A80005u << 0u << QByteArray();
}

void PacketCodecTest::systemPacket()
{
    QFETCH(QByteArray, wire);
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(int, port);
    QFETCH(quint32, check);
    QFETCH(quint32, address);
    QFETCH(quint32, stamp);
    QFETCH(QByteArray, data);

    SystemPacket p;
    QVERIFY(decodeSystemPacket(wire, &p).ok());
    QCOMPARE(p.code, code);
    QCOMPARE(p.status, status);
    QCOMPARE(p.port, port);
    QCOMPARE(p.check, check);
    QCOMPARE(p.address, address);
    QCOMPARE(p.timeStamp, stamp);
    QCOMPARE(p.data, data);
    QCOMPARE(encodeSystemPacket(p), wire);
    for (qsizetype n = 0; n < kHeaderSize; ++n) {
        SystemPacket cut;
        QCOMPARE(decodeSystemPacket(QByteArrayView(wire).first(n), &cut).error, DecodeError::TooShort);
    }
}

void PacketCodecTest::systemPacketLimits()
{
    SystemPacket p;
    p.data = QByteArray(64, 'x');
    // 64 data bytes after the 20-byte header give 84 bytes, and a 65th byte makes the encoder
    // return nothing.
    QCOMPARE(encodeSystemPacket(p).size(), 84);
    p.data.append('x');
    QVERIFY(encodeSystemPacket(p).isEmpty());

    QByteArray wire = QByteArray::fromHex("1dff01000000000000000000000000000000000000") + QByteArray(100, 'y');
    SystemPacket in;
    // The 101 bytes after the header are cut to the 64-byte data limit.
    QVERIFY(decodeSystemPacket(wire, &in).ok());
    QCOMPARE(in.data.size(), 64);
}

void PacketCodecTest::statusReport_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<StatusEntry>>("entries");
    QTest::newRow("no data, no entry") << QByteArray() << QList<StatusEntry>{};
    QTest::newRow("two entries") << QByteArray::fromHex(
        "03" "08" "08" "04"     // module 3, kind 08h, main RUN, reserve Monitor
        "20" "00" "80" "00")    // module 32 (the dispatcher skips it), kind 00h, main 80h
        << QList<StatusEntry>{{3, 0x08, 0x08, 0x04}, {32, 0x00, 0x80, 0x00}};
    // A trailing partial entry still counts, so 21 bytes round up to 6 entries of 4.
    QTest::newRow("21 bytes give 6 entries") << QByteArray::fromHex(
        "0008080401000804020008040300080404000804"
        "05")                   // one real byte: module 5, the rest read as zero
        << QList<StatusEntry>{{0, 8, 8, 4}, {1, 0, 8, 4}, {2, 0, 8, 4}, {3, 0, 8, 4}, {4, 0, 8, 4}, {5, 0, 0, 0}};
}

void PacketCodecTest::statusReport()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<StatusEntry>, entries);
    QCOMPARE(decodeStatusReport(data), entries);
}

void PacketCodecTest::echoTexts()
{
    // The station number is appended as two upper-case hex digits: 0 gives 00, 10 gives 0A and 255
    // gives FF.
    QCOMPARE(commandEchoText(0), QByteArray("ZELVARconnect echo request from 00"));
    QCOMPARE(routineEchoText(10), QByteArray("Routine echo request from 0A"));
    QCOMPARE(systemEchoText(255), QByteArray("ZELVARconnect SYSSOCK echo request from FF"));
}

void PacketCodecTest::textUpToZero()
{
    // The text ends at the first zero byte and is capped at 142 bytes, the command packet's data
    // limit. An empty input gives an empty result.
    QCOMPARE(lnk::textUpToZero(QByteArray("abc\0def", 7)), QByteArray("abc"));
    QCOMPARE(lnk::textUpToZero(QByteArray(150, 'q')), QByteArray(142, 'q'));
    QCOMPARE(lnk::textUpToZero(QByteArray()), QByteArray());
}

void PacketCodecTest::passwordCheck_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("salt");
    QTest::addColumn<quint32>("check");
    // Values worked with an independent CRC-32 (the complement of the usual final-inverted one).
    QTest::newRow("default password and salt") << QStringLiteral("lantern") << QStringLiteral("ZELVAR01") << 0xABA4DBC8u;
    QTest::newRow("other salt") << QStringLiteral("secret") << QStringLiteral("SALT1234") << 0x7322F8E4u;
    QTest::newRow("Cyrillic password in 1251") << QStringLiteral("пароль") << QStringLiteral("ZELVAR01") << 0xF3318CF3u;
}

void PacketCodecTest::passwordCheck()
{
    QFETCH(QString, password);
    QFETCH(QString, salt);
    QFETCH(quint32, check);
    // The value depends on both password and salt. The first row's value is the check carried in
    // the open request row above.
    QCOMPARE(passwordCheckValue(password, salt), check);
}

void PacketCodecTest::timeStampAgreesWithOrdinaryCount_data()
{
    QTest::addColumn<QDateTime>("utc");
    // All times are built in UTC, so the comparison with toSecsSinceEpoch involves no time zone.
    auto at = [](int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC); };
    // Within 1 March 1979 to the last second of 28 February 2079, tableTimeStamp must equal Unix
    // seconds.
    QTest::newRow("first second of the table") << at(1979, 3, 1, 0, 0, 0);
    QTest::newRow("leap day 1980") << at(1980, 2, 29, 23, 59, 59);
    QTest::newRow("1 March 2000") << at(2000, 3, 1, 0, 0, 0);
    QTest::newRow("end of 2000") << at(2000, 12, 31, 23, 59, 59);
    QTest::newRow("1 January 2001") << at(2001, 1, 1, 0, 0, 0);
    QTest::newRow("last second of the table") << at(2079, 2, 28, 23, 59, 59);
}

void PacketCodecTest::timeStampAgreesWithOrdinaryCount()
{
    QFETCH(QDateTime, utc);
    QCOMPARE(qint64(tableTimeStamp(utc)), utc.toSecsSinceEpoch());
}

void PacketCodecTest::timeStampEveryYearOfTheTable()
{
    // Anchor value: midnight UTC on 1 March 2000 is 951,868,800, the stamp in the open request
    // row.
    QCOMPARE(tableTimeStamp(QDateTime(QDate(2000, 3, 1), QTime(0, 0), Qt::UTC)), 951868800u);
    // Each table year runs from 1 March to the end of the next February. The four dates probe both
    // ends of that year and the turn of the calendar year, with daysInMonth choosing 28 or 29.
    for (int y = 1979; y <= 2078; ++y) {
        for (const QDate d : {QDate(y, 3, 1), QDate(y, 12, 31), QDate(y + 1, 1, 1), QDate(y + 1, 2, QDate(y + 1, 2, 1).daysInMonth())}) {
            const QDateTime t(d, QTime(12, 34, 56), Qt::UTC);
            QCOMPARE(qint64(tableTimeStamp(t)), t.toSecsSinceEpoch());
        }
    }
}

void PacketCodecTest::timeStampBeyondTheTable()
{
    // After February 2079 the count stays in the table's last year.
    const QDateTime last(QDate(2078, 3, 1), QTime(0, 0), Qt::UTC);
    const QDateTime beyond(QDate(2079, 3, 1), QTime(0, 0), Qt::UTC);
    // The stamp for 1 March 2079 repeats that of 1 March 2078, so it falls a year short of the
    // Unix count.
    QCOMPARE(tableTimeStamp(beyond), tableTimeStamp(last));
    QVERIFY(qint64(tableTimeStamp(beyond)) != beyond.toSecsSinceEpoch());
}

void PacketCodecTest::addressText_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("private") << 0xC0A80005u << QStringLiteral("192.168.0.5");
    QTest::newRow("loopback") << 0x7F000001u << QStringLiteral("127.0.0.1");
    QTest::newRow("none") << 0u << QStringLiteral("0.0.0.0");
    QTest::newRow("all ones") << 0xFFFFFFFFu << QStringLiteral("255.255.255.255");
}

void PacketCodecTest::addressText()
{
    QFETCH(quint32, value);
    QFETCH(QString, text);
    QCOMPARE(lnk::addressText(value), text);
    QCOMPARE(addressValue(text), value);
}

QTEST_GUILESS_MAIN(PacketCodecTest)
#include "PacketCodecTest.moc"
