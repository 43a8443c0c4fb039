// The MTX32 module model over real UDP: the memory areas of the read plan laid out from a small
// truth (worked by hand below), subscriber, class-of-service, IK/VK and black-list replies, every
// subscriber write opcode, class writes, line swaps refused and then done, relayed requests, and
// descriptions that the simulator refuses. Requests and expected replies are literal bytes.

#include "ScriptedStation.h"
#include "support/SimProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace wire;

namespace {

// Prefix table: 23456, 23457, 11111, 22222, 33333, 98765 (positions 0..5).
// Line 0: 2345601, CLI 1, standard class 3, bans 5 (long distance and departmental), type 2, count 3,
//         key-password 1234.
// Line 1: 2345799, CLI 7, extended class 2 (record 10), type 15, SOVA, services 1100010001, extra 9.
// Line 2: 2345602, not equipped.   Line 130: 9876512.
// Lines 200..205: 2345690, 2345692, ... 2345700 (step 2), CLI 1, 2, 1, ..., every third not equipped.
// Packet rows: 0 -> packet 4, 1 -> incoming 5 / outgoing 6, 2 -> packet 7, the others p -> p.
// Blocks: 0 -> row 2, 1 -> row 1, the others k -> k.  Groups: pair 0 (7, none), pair 1 (4, none).
const char *kExchange = R"({
  "servers": [
    { "password": "secret",
      "modules": [
        { "number": 1, "model": "mtx32",
          "prefixes": ["23456", "23457", "11111", "22222", "33333", "98765"],
          "lines": [
            { "line": 0, "number": "2345601", "cli": 1, "class": 3, "bans": 5, "type": 2, "count": 3, "key": "1234" },
            { "line": 1, "number": "234-57-99", "cli": 7, "class": 10, "type": 15, "sova": true,
              "services": "1100010001", "extra": 9 },
            { "line": 2, "number": "2345602", "equipped": false },
            { "line": 130, "number": "9876512" },
            { "from": 200, "to": 205, "number": "2345690", "numberStep": 2, "cli": [1, 2], "equipped": [1, 1, 0] }
          ],
          "packets": [4, { "in": 5, "out": 6 }, 7],
          "blocks": [2, 1],
          "groups": [[7, null], [4]],
          "classes": {
            "standard": [ {}, { "type": 3, "flags": "01010101" } ],
            "extended": [ {}, {}, { "words": ["0x1234", "0x5678"] } ]
          },
          "trunks": [ { "row": 1, "header": 10, "ik": [null, 171], "vk": [1, 2, null, 3] } ],
          "serviceNibbles": "0123456789ABCDEF0123456789ABCD",
          "blackListDigits": "2349",
          "blackListCode": "35",
          "blackList": [ { "number": 12345, "a": 1 } ]
        },
        { "number": 6, "model": "mtx32", "through": 1, "napr": 3,
          "lines": [ { "line": 0, "number": "5550101", "cli": 2 } ],
          "memory": [ { "address": "0x576D", "hex": "805E" } ] },
        { "number": 7, "kind": "mtx" }
      ] }
  ]
})";

QByteArray zeros(int bytes) { return QByteArray(2 * bytes, '0'); }

} // namespace

class SimMtx32Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void memoryAreas_data();
    void memoryAreas();
    void subscriberRecords_data();
    void subscriberRecords();
    void lineDumps_data();
    void lineDumps();
    void classReplies();
    void subscriberWrites_data();
    void subscriberWrites();
    void subscriberWriteReply();
    void classWrites();
    void lineSwapRefusedThenDone();
    void trunksAndBlackList();
    void writesFailAsOrdered();
    void relayedRequestAnsweredFromTruth();
    void controlChangesTruth();
    void fullModuleFromARange();
    void badDescriptions_data();
    void badDescriptions();

private:
    // Sends one MTX frame to module 1 (or `address`) and returns the answer frame after checking
    // the packet's header.
    QByteArray frame(const QByteArray &frameHex, quint8 address = 0xC1);
    QString command(const QString &line) { return sim_->command(line); }

    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<ScriptedStation> st_;
};

void SimMtx32Test::init()
{
    // A fresh exchange for every test: the writes change the truth.
    sim_ = std::make_unique<SimProcess>(QJsonDocument::fromJson(kExchange).object());
    QVERIFY2(sim_->start(), qPrintable(sim_->errorString()));
    st_ = std::make_unique<ScriptedStation>();
    QCOMPARE(le16(openSession(*st_, sim_->sysPort(0)), 4), quint16(0));
}

void SimMtx32Test::cleanup()
{
    st_.reset();
    sim_.reset();
}

QByteArray SimMtx32Test::frame(const QByteArray &frameHex, quint8 address)
{
    st_->sendCmd(commandPacket(16, QByteArray::fromHex(frameHex), 0x0F, address));
    const QByteArray r = st_->receiveCmd();
    if (r.size() < 20 || le16(r, 2) != 17 || quint8(r[18]) != 0x0F || quint8(r[19]) != address)
        return "bad header: " + r.toHex();
    return r.mid(20).toHex();
}

void SimMtx32Test::memoryAreas_data()
{
    // Memory read B0 22 03 bank lo hi count; the reply repeats the seven bytes, adds a zero byte
    // and at least 32 bytes of memory (length byte 26h).
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("memory");
    QTest::newRow("type signature, count 2") << QByteArray("b02203006d5702") << QByteArray("006d" + zeros(30));
    QTest::newRow("incoming packets") << QByteArray("b0220300405e20")
        << QByteArray("0010" "0014" "001c" "000c"   // rows 0..3: 4, 5, 7, 3 in bits 10..14
                      "0010" "0014" "0018" "001c" "0020" "0024" "0028" "002c" "0030" "0034" "0038" "003c");
    QTest::newRow("outgoing packets") << QByteArray("b0220300805e20")
        << QByteArray("0010" "0018" "001c" "000c"   // row 1 goes out on packet 6
                      "0010" "0014" "0018" "001c" "0020" "0024" "0028" "002c" "0030" "0034" "0038" "003c");
    QTest::newRow("last line word") << QByteArray("b0220300925f20") << QByteArray("cd00" + zeros(30)); // 205
    QTest::newRow("service nibbles, count 8")
        << QByteArray("b0220300046008")
        << QByteArray("1032547698badcfe1032547698badc" "00" + zeros(16)); // 30 nibbles, low nibble first
    QTest::newRow("block table") << QByteArray("b0220300806220")
        << QByteArray("2000" "1000"                 // blocks 0 and 1: rows 2 and 1, shifted left by 4
                      "2000" "3000" "4000" "5000" "6000" "7000" "8000" "9000" "a000" "b000" "c000" "d000" "e000" "f000");
    QTest::newRow("IK bitmap") << QByteArray("b0220300106a20") << QByteArray("0000" "0200" + zeros(28)); // row 1: circuit 1
    QTest::newRow("row headers") << QByteArray("b0220300806b20") << QByteArray("0000" "0a00" + zeros(28));
    QTest::newRow("VK bitmap") << QByteArray("b0220300c06b20") << QByteArray("0000" "0b00" + zeros(28)); // circuits 0, 1, 3
    // Digit plane 0 (first digits): positions 0..3 are 2, 2, 1, 2 and positions 4, 5 are 3, 9.
    QTest::newRow("prefix digits, plane 0") << QByteArray("b0220300106e20") << QByteArray("2221" "9300" + zeros(28));
    // Plane 4 (last digits): 6, 7, 1, 2 and 3, 5.
    QTest::newRow("prefix digits, plane 4") << QByteArray("b0220300906e20") << QByteArray("7621" "5300" + zeros(28));
    QTest::newRow("groups") << QByteArray("b0220300207120") << QByteArray("07ff" "04ff" + zeros(28));
    QTest::newRow("black-list digits") << QByteArray("b0220300307f20") << QByteArray("3294" "ffff" "ffff" + zeros(26));
    QTest::newRow("black-list code") << QByteArray("b0220300207f20") << QByteArray("3500" + zeros(30));
    QTest::newRow("ISDN memory, count 1") << QByteArray("b0220303e09401") << zeros(32);
}

void SimMtx32Test::memoryAreas()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, memory);
    QCOMPARE(frame("dd05" + request), "dd26" + request + "00" + memory);
}

void SimMtx32Test::subscriberRecords_data()
{
    // Subscriber read B0 22 01 00 nLo nHi; the reply repeats the six bytes and carries the record
    // from offset 7 of the reply buffer (offset 0 being the frame's length byte).
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("line 0, standard class") << QByteArray("b02201000000")
        << QByteArray("0000"    // 07h
                      "0000"    // 09h: services
                      "0000"    // 0Bh
                      "2143"    // 0Dh: key-password 1, 2, 3, 4 from the lowest nibble
                      "0000"    // 0Fh
                      "01"      // 11h: tens and units 01, prefix bit 0 clear
                      "00"      // 12h: prefix 0 >> 1
                      "8521"    // 13h: 2185h = bans 5, count 3 (bits 7, 8), type 2
                      "00"      // 15h: equipped
                      "30"      // 16h: standard class 3
                      "000000"
                      "10"      // 1Ah: CLI category 1
                      "000000"
                      "00"      // 1Eh
                      "0000");
    QTest::newRow("line 1, extended class") << QByteArray("b02201000100")
        << QByteArray("0000"
                      "0360"    // services 1100010001: bits 0, 1, 14, 13
                      "0000" "0000" "0000"
                      "e3"      // 99 and prefix bit 0 (prefix 1)
                      "00"
                      "10f2"    // F210h: type 15, SOVA, extended class 2 in bits 3..6
                      "00"
                      "80"      // extended class
                      "000000" "70" "000000"
                      "90"      // extra 9
                      "0000");
    QTest::newRow("line 2, not equipped") << QByteArray("b02201000200")
        << QByteArray("0000" "0000" "0000" "0000" "0000" "02" "00" "0000" "ff" "ff" "000000" "00" "000000" "00" "0000");
    QTest::newRow("line 130, prefix 5") << QByteArray("b02201008200")
        << QByteArray("0000" "0000" "0000" "0000" "0000"
                      "8c"      // 12 and prefix bit 0
                      "02"      // prefix 5 >> 1
                      "0000" "00" "00" "000000" "00" "000000" "00" "0000");
    QTest::newRow("line never described") << QByteArray("b0220100ff07")
        << QByteArray("0000" "0000" "0000" "0000" "0000" "00" "00" "0000" "ff" "ff" "000000" "00" "000000" "00" "0000");
}

void SimMtx32Test::subscriberRecords()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, record);
    QCOMPARE(frame("dd04" + request), "dd1e" + request + record);
}

void SimMtx32Test::lineDumps_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    QTest::newRow("line 0") << "line 0 1 0"
        << "ok line=0 equipped=1 prefix=0 tens=1 number=2345601 cli=1 class=3 bans=5 ban-ld=1 ban-local=0 ban-dept=1 "
           "type=2 count=3 sova=0 key=1234 services=0000000000 extra=0 packet=7 group=2";
    QTest::newRow("line 1: SOVA is the count's top bit") << "line 0 1 1"
        << "ok line=1 equipped=1 prefix=1 tens=99 number=2345799 cli=7 class=10 bans=0 ban-ld=0 ban-local=0 ban-dept=0 "
           "type=15 count=4 sova=1 key=0000 services=1100010001 extra=9 packet=7 group=2";
    QTest::newRow("line 130: directions disagree") << "line 0 1 130"
        << "ok line=130 equipped=1 prefix=5 tens=12 number=9876512 cli=0 class=0 bans=0 ban-ld=0 ban-local=0 ban-dept=0 "
           "type=0 count=0 sova=0 key=0000 services=0000000000 extra=0 packet=-1 group=-1";
    QTest::newRow("range, second line") << "line 0 1 201"
        << "ok line=201 equipped=1 prefix=0 tens=92 number=2345692 cli=2 class=0 bans=0 ban-ld=0 ban-local=0 ban-dept=0 "
           "type=0 count=0 sova=0 key=0000 services=0000000000 extra=0 packet=-1 group=-1";
    QTest::newRow("range, last line") << "line 0 1 205"
        << "ok line=205 equipped=0 prefix=1 tens=0 number=------- cli=2 class=0 bans=0 ban-ld=0 ban-local=0 ban-dept=0 "
           "type=0 count=0 sova=0 key=0000 services=0000000000 extra=0 packet=-1 group=-1";
    QTest::newRow("module") << "mtx-info 0 1"
        << "ok signature=006D last-line=205 lines=10 prefixes=23456,23457,11111,22222,33333,98765 "
           "service-nibbles=0123456789ABCDEF0123456789ABCD bl-digits=2349 bl-code=35";
    QTest::newRow("no such line") << "line 0 1 2048" << "error usage: line S M LINE";
    QTest::newRow("generic MTX module") << "line 0 7 0" << "error module 7 (model mtx) has no command line";
}

void SimMtx32Test::lineDumps()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QCOMPARE(this->command(command), answer);
}

void SimMtx32Test::classReplies()
{
    // Class read B0 22 04 table index 00; the reply repeats it, adds two zero bytes and the words
    // at offsets 9 and 0Bh of the reply buffer.
    QCOMPARE(frame("dd04" "b02204030100"), QByteArray("dd0a" "b02204030100" "0000" "8a32" "0000")); // 328Ah
    QCOMPARE(frame("dd04" "b02204020200"), QByteArray("dd0a" "b02204020200" "0000" "3412" "7856"));
    QCOMPARE(frame("dd04" "b02204030000"), QByteArray("dd0a" "b02204030000" "0000" "0000" "0000"));
    // Standard class 1: type 3, flags of bytes 1..8 from bits 0, 1, 2, 3, 5, 7, 8, 9.
    QCOMPARE(command(QStringLiteral("class 0 1 1")), QStringLiteral("ok class=1 table=3 index=1 word=0x328A type=3 flags=01010101"));
    // Extended class 2: bytes 1..17 from b0 b1 b2 b3 c13 b7 b8 b9 c0 c1 c2 c3 c5 c14 c7 c9 c8.
    QCOMPARE(command(QStringLiteral("class 0 1 10")),
             QStringLiteral("ok class=10 table=2 index=2 word=0x1234 word2=0x5678 flags=00100001000111010"));
}

void SimMtx32Test::subscriberWrites_data()
{
    QTest::addColumn<QString>("before"); // fields of line 5 before the write
    QTest::addColumn<QByteArray>("opcode");
    QTest::addColumn<QString>("after");  // fields of the line's dump after it
    const QString plain = QStringLiteral("equipped=1 number=2345605 cli=0 class=0 bans=0 type=0 count=0 sova=0");
    QTest::newRow("bans") << plain << QByteArray("06") << "bans=6 ban-ld=0 ban-local=1 ban-dept=1";
    QTest::newRow("made inactive") << plain << QByteArray("11") << "equipped=0 prefix=0 tens=5 number=-------";
    QTest::newRow("made active") << "equipped=0 number=2345605" << QByteArray("10") << "equipped=1 prefix=0 tens=5 number=2345605";
    QTest::newRow("extended class") << plain << QByteArray("2a") << "class=18";
    QTest::newRow("standard class") << "class=12" << QByteArray("35") << "class=5";
    QTest::newRow("CLI category") << plain << QByteArray("49") << "cli=9";
    QTest::newRow("number count") << plain << QByteArray("53") << "count=3 sova=0";
    QTest::newRow("number count with its top bit") << plain << QByteArray("56") << "count=6 sova=1";
    QTest::newRow("SOVA on") << plain << QByteArray("61") << "count=4 sova=1";
    QTest::newRow("SOVA off") << "count=7 sova=1" << QByteArray("60") << "count=3 sova=0";
    QTest::newRow("line type") << plain << QByteArray("7c") << "type=12";
}

void SimMtx32Test::subscriberWrites()
{
    QFETCH(QString, before);
    QFETCH(QByteArray, opcode);
    QFETCH(QString, after);
    QVERIFY(sim_->commandOk(QStringLiteral("set-line 0 1 5 ") + before));
    // B0 22 81 opcode 05 00: the reply repeats the command and carries the line's new record.
    const QByteArray reply = frame("dd04" "b02281" + opcode + "0500");
    QCOMPARE(reply.left(16), "dd1e" "b02281" + opcode + "0500");
    const QString dump = command(QStringLiteral("line 0 1 5"));
    for (const QString &field : after.split(QLatin1Char(' ')))
        QVERIFY2(dump.contains(QLatin1Char(' ') + field + QLatin1Char(' ')), qPrintable(field + QStringLiteral(" in ") + dump));
    // The reply's record is the same line as a fresh read gives.
    QCOMPARE(reply.mid(16), frame("dd04" "b02201000500").mid(16));
    QCOMPARE(command(QStringLiteral("writes 0 1 81-") + QString::fromLatin1(opcode)), QStringLiteral("ok 1"));
}

void SimMtx32Test::subscriberWriteReply()
{
    // Line 0 to extended class 5: the record's class byte says extended and the state word carries
    // the class in bits 3..6 beside the unchanged bans, count and type.
    QCOMPARE(frame("dd04" "b02281250000"),
             QByteArray("dd1e" "b02281250000" "0000" "0000" "0000" "2143" "0000" "01" "00"
                        "ad21"   // 2185h + 5 << 3
                        "00" "80" "000000" "10" "000000" "00" "0000"));
    // An opcode that names no field changes nothing and is answered with the record as it is.
    QCOMPARE(frame("dd04" "b02281380000").mid(16), frame("dd04" "b02201000000").mid(16));
    QCOMPARE(command(QStringLiteral("writes 0 1")), QStringLiteral("ok 81-25=1 81-38=1"));
    QCOMPARE(command(QStringLiteral("writes 0 1 reset")), QStringLiteral("ok"));
    QCOMPARE(command(QStringLiteral("writes 0 1")), QStringLiteral("ok"));
}

void SimMtx32Test::classWrites()
{
    // Standard class 2 := 5123h; the reply is laid out as a class read, operation 84h.
    QCOMPARE(frame("dd06" "b022840302002351"), QByteArray("dd0a" "b02284030200" "0000" "2351" "0000"));
    QCOMPARE(command(QStringLiteral("class 0 1 2")), QStringLiteral("ok class=2 table=3 index=2 word=0x5123 type=5 flags=11001010"));
    QCOMPARE(frame("dd04" "b02204030200"), QByteArray("dd0a" "b02204030200" "0000" "2351" "0000"));
    // Extended class 15 (record 23) := 0381h, 6000h.
    QCOMPARE(frame("dd08" "b02284020f0081030060"), QByteArray("dd0a" "b02284020f00" "0000" "8103" "0060"));
    QCOMPARE(command(QStringLiteral("class 0 1 23")),
             QStringLiteral("ok class=23 table=2 index=15 word=0x0381 word2=0x6000 flags=10001111000001000"));
    QCOMPARE(command(QStringLiteral("writes 0 1")), QStringLiteral("ok 84-02=1 84-03=1"));
}

void SimMtx32Test::lineSwapRefusedThenDone()
{
    QCOMPARE(command(QStringLiteral("refuse-swap 0 1 2")), QStringLiteral("ok"));
    // B0 22 05 01, line 0, line 1: refused twice (status 0000), then done (0001).
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(frame("dd06" "b022050100000100"), QByteArray("dd08" "b022050100000100" "0000"));
        QVERIFY(command(QStringLiteral("line 0 1 0")).contains(QLatin1String(" number=2345601 ")));
    }
    QCOMPARE(frame("dd06" "b022050100000100"), QByteArray("dd08" "b022050100000100" "0100"));
    QVERIFY(command(QStringLiteral("line 0 1 0")).contains(QLatin1String(" prefix=1 tens=99 number=2345799 cli=1 class=3 ")));
    QVERIFY(command(QStringLiteral("line 0 1 1")).contains(QLatin1String(" prefix=0 tens=1 number=2345601 cli=7 class=10 ")));
    // The reads that follow a swap give the exchanged numbers.
    QCOMPARE(frame("dd04" "b02201000100").mid(36, 4), QByteArray("0100")); // offsets 11h, 12h: 01, prefix 0
    QCOMPARE(command(QStringLiteral("writes 0 1")), QStringLiteral("ok 05=3 05-done=1 05-refused=2"));
    QCOMPARE(command(QStringLiteral("writes 0 1 05-refused")), QStringLiteral("ok 2"));
    QCOMPARE(command(QStringLiteral("writes 0 1 05-DONE")), QStringLiteral("ok 1"));

    QCOMPARE(command(QStringLiteral("refuse-swap 0 1 1 status=0x0302")), QStringLiteral("ok"));
    QCOMPARE(frame("dd06" "b022050100000100"), QByteArray("dd08" "b022050100000100" "0203"));
    QCOMPARE(command(QStringLiteral("refuse-swap 0 1 5")), QStringLiteral("ok"));
    QCOMPARE(command(QStringLiteral("refuse-swap 0 1 off")), QStringLiteral("ok"));
    QCOMPARE(frame("dd06" "b022050100000100"), QByteArray("dd08" "b022050100000100" "0100"));
    QVERIFY(command(QStringLiteral("line 0 1 0")).contains(QLatin1String(" number=2345601 ")));
    QVERIFY(command(QStringLiteral("refuse-swap 0 1 1 status=1")).startsWith(QLatin1String("error")));
}

void SimMtx32Test::trunksAndBlackList()
{
    // IK/VK value read B0 22 06 table kLo kHi: the value follows the six bytes.
    QCOMPARE(frame("dd04" "b02206011100"), QByteArray("dd06" "b02206011100" "ab00")); // IK row 1 circuit 1
    QCOMPARE(frame("dd04" "b02206021300"), QByteArray("dd06" "b02206021300" "0300")); // VK row 1 circuit 3
    QCOMPARE(frame("dd06" "b02286011100" "4200"), QByteArray("dd06" "b02286011100" "4200"));
    QCOMPARE(command(QStringLiteral("ikvk 0 1 ik 0x11")), QStringLiteral("ok present=1 value=66"));
    QCOMPARE(command(QStringLiteral("ikvk 0 1 vk 0x12")), QStringLiteral("ok present=0 value=0"));
    // Black-list entry 12345: x = 45h, y = 23h, z = 01h; flags after the eight bytes (A = bit 1).
    QCOMPARE(frame("dd06" "b0220700452301" "00"), QByteArray("dd08" "b022070045230100" "0200"));
    QCOMPARE(frame("dd06" "b0228702452301" "00"), QByteArray("dd08" "b022870245230100" "0300")); // set B
    QCOMPARE(frame("dd06" "b0228703999909" "00"), QByteArray("dd08" "b022870399990900" "0200")); // set A of 99999
    QCOMPARE(command(QStringLiteral("blacklist 0 1 12345")), QStringLiteral("ok a=1 b=1"));
    QCOMPARE(command(QStringLiteral("blacklist 0 1 99999")), QStringLiteral("ok a=1 b=0"));
    QCOMPARE(command(QStringLiteral("writes 0 1")), QStringLiteral("ok 86-01=1 87-02=1 87-03=1"));
}

void SimMtx32Test::writesFailAsOrdered()
{
    // A refused class write is answered with the word the module keeps (the word is at hex offset
    // 20 of the answer frame, as in a class read); the next write of the class is taken.
    const QString standard1 = command(QStringLiteral("class 0 1 1"));
    const QByteArray kept = frame("dd04" "b02204030100").mid(20, 4);
    QCOMPARE(command(QStringLiteral("fail-write 0 1 84 1")), QStringLiteral("ok"));
    const QByteArray refused = frame("dd06" "b022840301002351");
    QCOMPARE(refused.left(20), QByteArray("dd0a" "b02284030100" "0000"));
    QCOMPARE(refused.mid(20, 4), kept);
    QCOMPARE(command(QStringLiteral("class 0 1 1")), standard1);
    QCOMPARE(frame("dd06" "b022840301002351").mid(20, 4), QByteArray("2351"));
    QCOMPARE(command(QStringLiteral("writes 0 1 84-03")), QStringLiteral("ok 2"));
    QCOMPARE(command(QStringLiteral("writes 0 1 84-03-failed")), QStringLiteral("ok 1"));

    // Black-list writes of one operation ordered to go unanswered: set flag B of 12345 twice without
    // an answer (the read behind each one is answered first), the third time it is set.
    QCOMPARE(command(QStringLiteral("fail-write 0 1 87-02 2 silent")), QStringLiteral("ok"));
    for (int i = 0; i < 2; ++i) {
        st_->sendCmd(commandPacket(16, QByteArray::fromHex("dd06" "b0228702452301" "00"), 0x0F, 0xC1));
        QCOMPARE(frame("dd06" "b0220700452301" "00"), QByteArray("dd08" "b022070045230100" "0200"));
    }
    QCOMPARE(sim_->counter(0, QStringLiteral("mod-1-unanswered")), qint64(2));
    QCOMPARE(command(QStringLiteral("blacklist 0 1 12345")), QStringLiteral("ok a=1 b=0"));
    // Clearing flag A is another operation: not ordered to fail.
    QCOMPARE(frame("dd06" "b0228701452301" "00"), QByteArray("dd08" "b022870145230100" "0000"));
    QCOMPARE(frame("dd06" "b0228702452301" "00"), QByteArray("dd08" "b022870245230100" "0100"));
    QCOMPARE(command(QStringLiteral("writes 0 1 87-02-failed")), QStringLiteral("ok 2"));
    // An order can be taken back.
    QCOMPARE(command(QStringLiteral("fail-write 0 1 87 5")), QStringLiteral("ok"));
    QCOMPARE(command(QStringLiteral("fail-write 0 1 87 off")), QStringLiteral("ok"));
    QCOMPARE(frame("dd06" "b0228700452301" "00"), QByteArray("dd08" "b022870045230100" "0000"));

    // A flag set by hand at the exchange is what the next read finds.
    QCOMPARE(command(QStringLiteral("set-blacklist 0 1 20931 b=1 a=1")), QStringLiteral("ok a=1 b=1"));
    QCOMPARE(command(QStringLiteral("set-blacklist 0 1 20931 a=0")), QStringLiteral("ok a=0 b=1"));
    QCOMPARE(frame("dd06" "b0220700310902" "00"), QByteArray("dd08" "b022070031090200" "0100"));

    for (const char *bad : {"fail-write 0 1 85 1", "fail-write 0 1 84 0", "fail-write 0 1 84 1 loud",
                            "fail-write 0 1 84-3 1", "set-blacklist 0 1 100000 a=1", "set-blacklist 0 1 5 c=1",
                            "set-blacklist 0 1 5 a=2", "set-blacklist 0 1 5"})
        QVERIFY2(command(QLatin1String(bad)).startsWith(QLatin1String("error")), bad);
}

void SimMtx32Test::relayedRequestAnsweredFromTruth()
{
    // Module 6 is reached through module 1 in direction 3: its record comes back wrapped.
    const QByteArray inner = "b02201000000" "0000" "0000" "0000" "0000" "0000" "01" "00" "0000" "00" "00"
                             "000000" "20" "000000" "00" "0000";
    QCOMPARE(frame("dd0a" "b0210701" "07" "03" "b02201000000"), "dd24" "b0210701" "20" "03" + inner);
    // Its description's memory entry lies over the generated signature, also after a write.
    QCOMPARE(command(QStringLiteral("mem 0 6 0x576D 2")), QStringLiteral("ok 805E"));
    QCOMPARE(frame("dd0a" "b0210701" "07" "03" "b02281400000").mid(16, 12), QByteArray("b02281400000"));
    QCOMPARE(command(QStringLiteral("mem 0 6 0x576D 2")), QStringLiteral("ok 805E"));
    QVERIFY(command(QStringLiteral("line 0 6 0")).contains(QLatin1String(" cli=0 ")));
}

void SimMtx32Test::controlChangesTruth()
{
    QCOMPARE(command(QStringLiteral("set-line 0 1 7 number=1111155 class=9 key=0907")),
             QStringLiteral("ok line=7 equipped=0 prefix=2 tens=55 number=------- cli=0 class=9 bans=0 ban-ld=0 "
                            "ban-local=0 ban-dept=0 type=0 count=0 sova=0 key=0907 services=0000000000 extra=0 "
                            "packet=7 group=2"));
    // A number with a new prefix takes the next free position, and the digit planes show it.
    QVERIFY(command(QStringLiteral("set-line 0 1 7 number=5432100 equipped=1")).contains(QLatin1String(" prefix=6 tens=0 number=5432100 ")));
    QCOMPARE(command(QStringLiteral("mem 0 1 0x6E11 2")), QStringLiteral("ok 9305")); // plane 0, positions 4..7: 3, 9, 5, 0
    // All or nothing: a bad field leaves the line and the prefix table as they were.
    QVERIFY(command(QStringLiteral("set-line 0 1 7 number=7777700 cli=99")).startsWith(QLatin1String("error cli")));
    QVERIFY(command(QStringLiteral("line 0 1 7")).contains(QLatin1String(" number=5432100 ")));
    QVERIFY(!command(QStringLiteral("mtx-info 0 1")).contains(QLatin1String("77777")));
    QVERIFY(command(QStringLiteral("set-line 0 1 7 count=4 sova=0")).startsWith(QLatin1String("error count 4 and sova 0")));

    QCOMPARE(command(QStringLiteral("set-class 0 1 3 type=15 flags=11111111")),
             QStringLiteral("ok class=3 table=3 index=3 word=0xF3AF type=15 flags=11111111"));
    QCOMPARE(frame("dd04" "b02204030300"), QByteArray("dd0a" "b02204030300" "0000" "aff3" "0000"));

    QVERIFY(command(QStringLiteral("set-mtx 0 1 last-line=0xF800 signature=805E")).startsWith(QLatin1String("ok signature=805E last-line=63488 ")));
    QCOMPARE(frame("dd05" "b0220300925f02").left(24), QByteArray("dd26" "b0220300925f02" "00" "00f8"));
    QCOMPARE(frame("dd05" "b02203006d5702").left(24), QByteArray("dd26" "b02203006d5702" "00" "805e"));
    QVERIFY(command(QStringLiteral("set-mtx 0 1 bl-code=123")).startsWith(QLatin1String("error")));
}

void SimMtx32Test::fullModuleFromARange()
{
    SimProcess full(QJsonDocument::fromJson(R"({ "servers": [ { "password": "secret", "modules": [
        { "number": 3, "model": "mtx32", "lines": [
            { "from": 0, "to": 2047, "number": "2340000", "class": [0, 8] },
            { "from": 10, "to": 30, "step": 10, "equipped": false } ] } ] } ] })").object());
    QVERIFY2(full.start(), qPrintable(full.errorString()));
    ScriptedStation st;
    QCOMPARE(le16(openSession(st, full.sysPort(0)), 4), quint16(0));
    auto exchange = [&](const QByteArray &frameHex) {
        st.sendCmd(commandPacket(16, QByteArray::fromHex(frameHex), 0x0F, 0xC3));
        return st.receiveCmd().mid(20).toHex();
    };
    QCOMPARE(exchange("dd05" "b0220300925f02").mid(20, 4), QByteArray("ff07")); // last line 2047
    // Line 2047: 2342047, prefix 23420 at position 20, extended class 0.
    QCOMPARE(exchange("dd04" "b0220100ff07").mid(36, 12), QByteArray("2f" "0a" "0000" "00" "80"));
    const auto line = full.lineTruth(0, 3, 2047);
    QCOMPARE(line.value(QStringLiteral("number")), QStringLiteral("2342047"));
    QCOMPARE(line.value(QStringLiteral("prefix")), QStringLiteral("20"));
    QCOMPARE(line.value(QStringLiteral("class")), QStringLiteral("8"));
    QCOMPARE(full.lineTruth(0, 3, 20).value(QStringLiteral("equipped")), QStringLiteral("0"));
    QCOMPARE(full.lineTruth(0, 3, 21).value(QStringLiteral("equipped")), QStringLiteral("1"));
    QCOMPARE(SimProcess::fields(full.command(QStringLiteral("mtx-info 0 3"))).value(QStringLiteral("lines")), QStringLiteral("2048"));
}

void SimMtx32Test::badDescriptions_data()
{
    QTest::addColumn<QByteArray>("module");
    QTest::addColumn<QString>("reason");
    QTest::newRow("count and SOVA disagree")
        << QByteArray(R"({ "number": 1, "model": "mtx32", "lines": [ { "line": 0, "count": 5, "sova": 0 } ] })")
        << "SOVA is the count's top bit";
    QTest::newRow("more than 32 prefixes")
        << QByteArray(R"({ "number": 1, "model": "mtx32", "lines": [ { "from": 0, "to": 40, "number": "1000000", "numberStep": 100 } ] })")
        << "no room is left";
    QTest::newRow("numbers run out of digits")
        << QByteArray(R"({ "number": 1, "model": "mtx32", "lines": [ { "from": 0, "to": 5, "number": "9999998" } ] })")
        << "run out of digits";
    QTest::newRow("line beyond the module")
        << QByteArray(R"({ "number": 1, "model": "mtx32", "lines": [ { "line": 2048 } ] })") << "within 0..2047";
    QTest::newRow("unknown line field")
        << QByteArray(R"({ "number": 1, "model": "mtx32", "lines": [ { "line": 1, "colour": "red" } ] })")
        << "unknown line field";
    QTest::newRow("class flags of the wrong length")
        << QByteArray(R"({ "number": 1, "model": "mtx32", "classes": { "extended": [ { "flags": "0101" } ] } })")
        << "flags must be 17 characters";
    QTest::newRow("packet number out of range")
        << QByteArray(R"({ "number": 1, "model": "mtx32", "packets": [ 32 ] })") << "packet numbers are 0..31";
}

void SimMtx32Test::badDescriptions()
{
    QFETCH(QByteArray, module);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("exchange.json")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({ "servers": [ { "modules": [ )" + module + " ] } ] }");
    f.close();
    QProcess p;
    p.start(SimProcess::programPath(), {QStringLiteral("--exchange"), f.fileName()});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(reason), qPrintable(err));
}

QTEST_GUILESS_MAIN(SimMtx32Test)
#include "SimMtx32Test.moc"
