// The MTX128 module model over real UDP: the memory areas of the 128-line read plan laid out from a
// small truth (worked by hand below), the subscriber record with seven prefix bits and the CLI
// category in r[15h], the lines beyond 2047, and the truth's packet and group of a line in the
// second half of a 640-line group. Requests and expected replies are literal bytes.

#include "ScriptedStation.h"
#include "support/SimProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace wire;

namespace {

// Prefix table: 33 prefixes 00001..00033, then 23456 at position 33 (the first line's number).
// Line 0: 2345601, CLI 3, standard class 5. Line 1: not equipped, CLI 9, extended class 9 (record
// 17). Line 5000: 2345699. Line 330 (block 2, board type 1, second half): row 2 + 4 = 6.
// Boards: blocks 0..4 type 1, block 5 type 2, block 6 type 3, block 7 type 4.
// Rows: 6 incoming 6 / outgoing 200; row 2 groups 9 and 9; row 6 groups 7 and 8.
QJsonObject exchange()
{
    QJsonArray prefixes;
    for (int i = 1; i <= 33; ++i)
        prefixes.append(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')));
    QJsonObject o = QJsonDocument::fromJson(R"({
      "servers": [
        { "password": "secret",
          "modules": [
            { "number": 1, "model": "mtx128",
              "lines": [
                { "line": 0, "number": "2345601", "cli": 3, "class": 5 },
                { "line": 1, "number": "2345602", "cli": 9, "class": 9, "equipped": false },
                { "line": 330, "number": "2345630" },
                { "line": 5000, "number": "2345699", "key": "9876" }
              ],
              "boards": [1, 1, 1, 1, 1, 2, 3, 4],
              "packets": [0, 1, 2, 3, 4, 5, { "in": 6, "out": 200 }],
              "groups": [2, 3, 9, 5, 6, 7, { "a": 7, "b": 8 }],
              "serviceNibbles": "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCD"
            }
          ] }
      ]
    })").object();
    QJsonArray servers = o.value(QLatin1String("servers")).toArray();
    QJsonObject server = servers[0].toObject();
    QJsonArray modules = server.value(QLatin1String("modules")).toArray();
    QJsonObject m = modules[0].toObject();
    m.insert(QStringLiteral("prefixes"), prefixes);
    modules[0] = m;
    server.insert(QStringLiteral("modules"), modules);
    servers[0] = server;
    o.insert(QStringLiteral("servers"), servers);
    return o;
}

QByteArray zeros(int bytes) { return QByteArray(2 * bytes, '0'); }

} // namespace

class SimMtx128Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void memoryAreas_data();
    void memoryAreas();
    void subscriberRecords_data();
    void subscriberRecords();
    void truthOfLines();
    void writesChangeTheTruth();

private:
    QByteArray frame(const QByteArray &frameHex);

    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<ScriptedStation> st_;
};

void SimMtx128Test::initTestCase()
{
    sim_ = std::make_unique<SimProcess>(exchange());
    QVERIFY2(sim_->start(), qPrintable(sim_->errorString()));
    st_ = std::make_unique<ScriptedStation>();
    QCOMPARE(le16(openSession(*st_, sim_->sysPort(0)), 4), quint16(0));
}

void SimMtx128Test::cleanupTestCase()
{
    st_.reset();
    sim_.reset();
}

QByteArray SimMtx128Test::frame(const QByteArray &frameHex)
{
    st_->sendCmd(commandPacket(16, QByteArray::fromHex(frameHex), 0x0F, 0xC1));
    const QByteArray r = st_->receiveCmd();
    if (r.size() < 20 || le16(r, 2) != 17 || quint8(r[18]) != 0x0F || quint8(r[19]) != 0xC1)
        return "bad header: " + r.toHex();
    return r.mid(20).toHex();
}

void SimMtx128Test::memoryAreas_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("memory");
    QTest::newRow("type signature 80h 5Eh") << QByteArray("b02203006d5702") << QByteArray("805e" + zeros(30));
    // Board types: blocks 0..4 type 1 (160h), 5 type 2 (140h), 6 type 3 (120h), 7 type 4 (100h).
    QTest::newRow("board types, first read") << QByteArray("b0220300906a20")
        << QByteArray("6001" "6001" "6001" "6001" "6001" "4001" "2001" "0001" + zeros(16));
    QTest::newRow("board types, second read 32 words on") << QByteArray("b0220300b06a20") << zeros(32);
    // Block table: block k -> row k, shifted left by 4.
    QTest::newRow("block table") << QByteArray("b0220300f0d620")
        << QByteArray("0000" "1000" "2000" "3000" "4000" "5000" "6000" "7000"
                      "8000" "9000" "a000" "b000" "c000" "d000" "e000" "f000");
    // Packets: incoming in the high byte, outgoing in the low byte; row 6: 06h and C8h.
    QTest::newRow("packets") << QByteArray("b022030000de20")
        << QByteArray("0000" "0101" "0202" "0303" "0404" "0505" "c806" "0707"
                      "0808" "0909" "0a0a" "0b0b" "0c0c" "0d0d" "0e0e" "0f0f");
    // Groups, high byte: first copy (D100h) row 6 is 7, second copy (DF00h) 8; row 2 is 9.
    QTest::newRow("groups, first copy") << QByteArray("b022030000d120")
        << QByteArray("0002" "0003" "0009" "0005" "0006" "0007" "0007" "0009"
                      "000a" "000b" "000c" "000d" "000e" "000f" "0010" "0011");
    QTest::newRow("groups, second copy") << QByteArray("b022030000df20")
        << QByteArray("0002" "0003" "0009" "0005" "0006" "0007" "0008" "0009"
                      "000a" "000b" "000c" "000d" "000e" "000f" "0010" "0011");
    QTest::newRow("last line word") << QByteArray("b0220300925f20") << QByteArray("8813" + zeros(30)); // 5000
    QTest::newRow("service nibbles: 31 bytes") << QByteArray("b0220300106a20")
        << QByteArray("1032547698badcfe" "1032547698badcfe" "1032547698badcfe" "1032547698badc" "00");
    // Prefix plane 0: position 33 (word 8, nibble 1) holds 2, positions 32, 34, 35 are 0.
    QTest::newRow("prefix digits, plane 0, positions 32..35") << QByteArray("b0220300186e02") << QByteArray("2000" + zeros(30));
}

void SimMtx128Test::memoryAreas()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, memory);
    QCOMPARE(frame("dd05" + request), "dd26" + request + "00" + memory);
}

void SimMtx128Test::subscriberRecords_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("record");
    // Prefix 33 = 21h: bit 0 in r[11h] bit 7, bits 1..6 (10h) in r[12h].
    QTest::newRow("line 0") << QByteArray("b02201000000")
        << QByteArray("0000" "0000" "0000" "0000" "0000"
                      "81"      // 11h: tens and units 01, prefix bit 0
                      "10"      // 12h: prefix bits 1..6
                      "0000"    // 13h
                      "30"      // 15h: CLI category 3, equipped (bit 0 clear)
                      "50"      // 16h: standard class 5
                      "000000"
                      "00"      // 1Ah: nothing in this family
                      "000000" "00" "0000");
    QTest::newRow("line 1, not equipped") << QByteArray("b02201000100")
        << QByteArray("0000" "0000" "0000" "0000" "0000"
                      "82" "10"
                      "0800"    // 13h: extended class 9 - 8 = 1 in bits 3..6
                      "91"      // 15h: CLI category 9, bit 0: not equipped
                      "80"      // 16h: extended class
                      "000000" "00" "000000" "00" "0000");
    QTest::newRow("line 5000") << QByteArray("b02201008813")
        << QByteArray("0000" "0000" "0000"
                      "8967"    // 0Dh: key-password 9876, first digit in the lowest nibble
                      "0000"
                      "e3" "10" "0000" "00" "00" "000000" "00" "000000" "00" "0000");
    QTest::newRow("line 10239, not described") << QByteArray("b0220100ff27")
        << QByteArray("0000" "0000" "0000" "0000" "0000" "00" "00" "0000" "01" "00" "000000" "00" "000000" "00" "0000");
}

void SimMtx128Test::subscriberRecords()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, record);
    QCOMPARE(frame("dd04" + request), "dd1e" + request + record);
}

void SimMtx128Test::truthOfLines()
{
    auto t = SimProcess::fields(sim_->command(QStringLiteral("line 0 1 330")));
    QCOMPARE(t.value(QStringLiteral("number")), QStringLiteral("2345630"));
    QCOMPARE(t.value(QStringLiteral("board")), QStringLiteral("1"));
    // Row 2 + 4: directions 6 and 200 differ, the group copies 7 and 8 too.
    QCOMPARE(t.value(QStringLiteral("packet")), QStringLiteral("-1"));
    QCOMPARE(t.value(QStringLiteral("group")), QStringLiteral("-1"));
    t = SimProcess::fields(sim_->command(QStringLiteral("line 0 1 300")));   // first half: row 2
    QCOMPARE(t.value(QStringLiteral("packet")), QStringLiteral("2"));
    QCOMPARE(t.value(QStringLiteral("group")), QStringLiteral("9"));
    QVERIFY(sim_->command(QStringLiteral("line 0 1 10240")).startsWith(QLatin1String("error")));
    QCOMPARE(SimProcess::fields(sim_->command(QStringLiteral("mtx-info 0 1"))).value(QStringLiteral("signature")),
             QStringLiteral("805E"));
}

void SimMtx128Test::writesChangeTheTruth()
{
    // 81h 46h: CLI category 6 of line 5000; the reply is the new record.
    QCOMPARE(frame("dd04" "b02281468813"), "dd1e" "b02281468813" + QByteArray("0000" "0000" "0000" "8967" "0000"
                                                                               "e3" "10" "0000" "60" "00" "000000" "00"
                                                                               "000000" "00" "0000"));
    QCOMPARE(sim_->lineTruth(0, 1, 5000).value(QStringLiteral("cli")), QStringLiteral("6"));
    // A line swap between lines 0 and 5000 moves the numbers.
    QCOMPARE(frame("dd06" "b02205010000" "8813"), QByteArray("dd08" "b02205010000" "8813" "0100"));
    QCOMPARE(sim_->lineTruth(0, 1, 0).value(QStringLiteral("number")), QStringLiteral("2345699"));
}

QTEST_GUILESS_MAIN(SimMtx128Test)
#include "SimMtx128Test.moc"
