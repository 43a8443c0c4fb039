// Module frames through the simulated server: MTX memory reads from the module's image, write
// commands echoed, LBR8 frames acknowledged and answered, requests relayed through another module,
// and the control commands that read, change and silence a module.

#include "ScriptedStation.h"
#include "support/SimProcess.h"

#include <QJsonDocument>
#include <QtTest>

using namespace wire;

namespace {

// The exchange description shared by every test in this file. Module 1 has board 3 listed as
// faulty and three memory entries: a word written as 0x0123 reads back low byte first as 23 01.
// Module 3 is an LBR8 module holding 16 bytes at 1000h. Module 2 is reachable only through module
// 5 in direction 2, and module 5 has no memory entries.
const char *kExchange = R"({
  "servers": [
    { "password": "secret", "termId": 33,
      "modules": [
        { "number": 1, "kind": "mtx", "main": "run", "reserve": "run", "faultyBoards": [3],
          "memory": [
            { "address": "0x5F92", "words": ["0x0123"] },
            { "address": "0x5F93", "hex": "AA BB" },
            { "bank": 3, "address": "0x95E0", "bytes": [1, 2, 3, 4, 5] }
          ] },
        { "number": 3, "kind": "lbr8", "main": "monitor",
          "memory": [ { "address": "0x1000", "hex": "00112233445566778899AABBCCDDEEFF" } ] },
        { "number": 5, "kind": "mtx" },
        { "number": 2, "kind": "mtx", "through": 5, "napr": 2,
          "memory": [ { "address": "0x576D", "hex": "006D" } ] }
      ] }
  ]
})";

} // namespace

class SimModulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void memoryRead_data();
    void memoryRead();
    void controlReadsAndChangesMemory();
    void mtxRequests_data();
    void mtxRequests();
    void lbr8Read();
    void lbr8WriteAndRomCopy();
    void lbr8FrameWithWrongCheckIsIgnored();
    void lbr8Restart();
    void relayedRequest();
    void relayedRequestForUnknownDirection();
    void mutedModule();
    void frameForMissingModule();

private:
    // Sends a module frame (code 16, kind 0Fh) and returns the data of the answer packet after
    // checking its header: code 17, kind 0Fh, the same address byte.
    QByteArray exchangeFrame(const QByteArray &frameHex, quint8 address);

    // Built and started once for the whole file, so its state outlives each test. memoryRead
    // expects its rx and tx counters to be 1 in every data row, which holds only because cleanup
    // resets the simulator between rows.
    SimProcess sim_{QJsonDocument::fromJson(kExchange).object()};
    // Recreated in init for every test, so each test opens its own session.
    std::unique_ptr<ScriptedStation> st_;
};

void SimModulesTest::initTestCase()
{
    QVERIFY2(sim_.start(), qPrintable(sim_.errorString()));
}

void SimModulesTest::init()
{
    st_ = std::make_unique<ScriptedStation>();
    // Each test must open a session first, and the 16-bit word at offset 4 of the session reply
    // must be 0 before any module frame is sent.
    QCOMPARE(le16(openSession(*st_, sim_.sysPort(0)), 4), quint16(0));
}

void SimModulesTest::cleanup()
{
    // Each of the three commands runs after every test and must answer "ok", which makes a failed
    // reset show up as a test failure.
    QCOMPARE(sim_.command(QStringLiteral("forget 0")), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("clear 0")), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("reset 0")), QStringLiteral("ok"));
    st_.reset();
}

QByteArray SimModulesTest::exchangeFrame(const QByteArray &frameHex, quint8 address)
{
    // The frame travels with code 16, kind 0Fh and the address byte. In this file C1h reaches
    // module 1, C5h module 5 and 83h module 3.
    st_->sendCmd(commandPacket(16, QByteArray::fromHex(frameHex), 0x0F, address));
    const QByteArray r = st_->receiveCmd();
    // The size test comes first so that r[18] and r[19] are never read past the end of a short
    // answer. On any mismatch the function returns a "bad header:" text, so the caller's QCOMPARE
    // prints what actually came back.
    if (r.size() < 20 || le16(r, 2) != 17 || quint8(r[18]) != 0x0F || quint8(r[19]) != address)
        return "bad header: " + r.toHex();
    return r.mid(20);
}

void SimModulesTest::memoryRead_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    // An MTX reply is DD, a length byte, the 7 request bytes, a zero byte and then the memory. The
    // length byte is two less than the number of bytes after it: a 20h-byte read gives 7 + 1 + 32
    // = 40 bytes, so 26h, and a 5-byte read gives 13 bytes, so 0Bh. The trailing 56 hex zeros are
    // 28 bytes, completing 32 bytes.
    QTest::newRow("main memory, 32 bytes")
        << QByteArray("dd05" "b0220300925f20")       // read bank 0, word 5F92h, 32 bytes
        << QByteArray("dd26" "b0220300925f20" "00"    // the request's bytes, a zero byte
                      "2301aabb" + QByteArray(56, '0')); // words 5F92h and 5F93h, then zeros
    QTest::newRow("bank 3, 5 bytes")
        << QByteArray("dd05" "b0220303e09505")       // read bank 3, word 95E0h, 5 bytes
        << QByteArray("dd0b" "b0220303e09505" "00" "0102030405");
    QTest::newRow("nothing written there")
        << QByteArray("dd05" "b022030000100a")
        << QByteArray("dd10" "b022030000100a" "00" "00000000000000000000");
}

void SimModulesTest::memoryRead()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QCOMPARE(exchangeFrame(request, 0xC1).toHex(), reply);
    // Exactly one frame in and one out per data row. This relies on cleanup having reset the
    // counters.
    QCOMPARE(sim_.counter(0, QStringLiteral("mod-1-rx")), 1);
    QCOMPARE(sim_.counter(0, QStringLiteral("mod-1-tx")), 1);
}

void SimModulesTest::controlReadsAndChangesMemory()
{
    // For MTX the address counts words and the length counts bytes: 4 bytes from 5F92h span the
    // word 0123h, low byte first, and the AA BB stored at 5F93h.
    QCOMPARE(sim_.command(QStringLiteral("mem 0 1 0x5F92 4")), QStringLiteral("ok 2301AABB"));
    QCOMPARE(sim_.command(QStringLiteral("mem 0 1 0x95E0 2 bank=3")), QStringLiteral("ok 0102"));
    QCOMPARE(sim_.command(QStringLiteral("mem 0 3 0x1002 3")), QStringLiteral("ok 223344")); // LBR8: bytes
    // The poked bytes keep the order given, so a 2-byte frame read at 0010h returns CA FE.
    QCOMPARE(sim_.command(QStringLiteral("poke 0 1 0x0010 CAFE")), QStringLiteral("ok"));
    QCOMPARE(exchangeFrame("dd05" "b0220300100002", 0xC1).toHex(), QByteArray("dd08" "b0220300100002" "00" "cafe"));
    // Four bytes starting at the last word FFFFh would run past the 16-bit word range, so the
    // command must answer error.
    QVERIFY(sim_.command(QStringLiteral("poke 0 1 0xFFFF 00112233")).startsWith(QLatin1String("error")));
    QVERIFY(sim_.command(QStringLiteral("mem 0 4 0 1")).startsWith(QLatin1String("error"))); // no module 4

    // A board fault is injected and cleared again.
    QCOMPARE(sim_.command(QStringLiteral("board 0 1 7")), QStringLiteral("ok ok"));
    QCOMPARE(sim_.command(QStringLiteral("board 0 1 7 fault")), QStringLiteral("ok fault"));
    // Byte 8 of the answer follows DD, the length byte and the six request bytes. It is 01 while
    // the board is faulty and 02 once it is back in service.
    QCOMPARE(exchangeFrame("dd04" "b02101000700", 0xC1).mid(8, 1).toHex(), QByteArray("01"));
    QCOMPARE(sim_.command(QStringLiteral("board 0 1 7 ok")), QStringLiteral("ok ok"));
    QCOMPARE(exchangeFrame("dd04" "b02101000700", 0xC1).mid(8, 1).toHex(), QByteArray("02"));
    QVERIFY(sim_.command(QStringLiteral("board 0 1 7 broken")).startsWith(QLatin1String("error")));
    // Board faults are accepted only for MTX modules, so module 3 must answer error.
    QVERIFY(sim_.command(QStringLiteral("board 0 3 7 fault")).startsWith(QLatin1String("error"))); // an LBR8 module
}

void SimModulesTest::mtxRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("subscriber write echoed")
        << QByteArray("dd04" "b02281030500") << QByteArray("dd04" "b02281030500");
    QTest::newRow("class write echoed")
        << QByteArray("dd06" "b022840302003412") << QByteArray("dd06" "b022840302003412");
    // Unlike the echoed writes, a line swap answer adds the status 01 00 after the request.
    QTest::newRow("line swap done")
        << QByteArray("dd06" "b022050105000600") << QByteArray("dd08" "b022050105000600" "0100");
    QTest::newRow("board poll: in service")
        << QByteArray("dd04" "b02101000500") << QByteArray("dd26" "b02101000500" "02" + QByteArray(66, '0'));
    // Board 3 reads as faulty only because the exchange description lists it in faultyBoards.
    QTest::newRow("board poll: faulty from the description")
        << QByteArray("dd04" "b02101000300") << QByteArray("dd26" "b02101000300" "01" + QByteArray(66, '0'));
    QTest::newRow("subscriber read: zeros")
        << QByteArray("dd04" "b02201000500") << QByteArray("dd26" "b022010005000000" + QByteArray(64, '0'));
}

void SimModulesTest::mtxRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QCOMPARE(exchangeFrame(request, 0xC1).toHex(), reply);
}

void SimModulesTest::lbr8Read()
{
    // Read 16 bytes at 1000h, sequence 5: 1D, length, sequence, kind, sender FFh, body, check.
    st_->sendCmd(commandPacket(16, QByteArray::fromHex("1d090500ff01001010d2"), 0x0F, 0x83));
    const QByteArray ack = st_->receiveCmd();
    // The packet's code word 17 is stored low byte first as 11 00.
    QCOMPARE(ack.left(6).toHex(), QByteArray("1d21" "1100" "0000"));        // code 17
    // The acknowledgement carries 40h plus the sequence number: 45h here, then 46h and 47h in the
    // next test. Its length byte counts itself and every byte after it.
    QCOMPARE(ack.mid(18).toHex(), QByteArray("0f83" "1d05" "45" "00" "ff" "b7")); // acknowledgement of 5
    // The acknowledgement always arrives before the data reply, so the two reads must stay in this
    // order.
    const QByteArray reply = st_->receiveCmd();
    QCOMPARE(reply.mid(18, 2).toHex(), QByteArray("0f83"));
    // The reply kind is the request kind with bit 7 set, here 01h becoming 81h. The address 1000h
    // and the 16 stored bytes follow. The length byte is 18h because it counts 24 bytes from
    // itself to the check byte.
    QCOMPARE(reply.mid(20).toHex(), QByteArray("1d18" "05" "00" "ff" "810010" "00112233445566778899aabbccddeeff" "5b"));
}

void SimModulesTest::lbr8WriteAndRomCopy()
{
    // This writes AA BB at 1000h. The read through "mem" below shows that the third byte, 22h,
    // keeps its value from the description.
    st_->sendCmd(commandPacket(16, QByteArray::fromHex("1d0b0600ff02001002aabb77"), 0x0F, 0x83));
    QCOMPARE(st_->receiveCmd().mid(20).toHex(), QByteArray("1d05" "46" "00" "ff" "b6"));
    QCOMPARE(st_->receiveCmd().mid(20).toHex(), QByteArray("1d08" "06" "00" "ff" "820010" "61"));
    QCOMPARE(sim_.command(QStringLiteral("mem 0 3 0x1000 3")), QStringLiteral("ok AABB22"));

    // Kind 03h carries no address and is answered with 83h FFh.
    st_->sendCmd(commandPacket(16, QByteArray::fromHex("1d060700ff03f1"), 0x0F, 0x83));
    QCOMPARE(st_->receiveCmd().mid(20).toHex(), QByteArray("1d05" "47" "00" "ff" "b5"));
    QCOMPARE(st_->receiveCmd().mid(20).toHex(), QByteArray("1d07" "07" "00" "ff" "83ff" "71"));
    QCOMPARE(sim_.command(QStringLiteral("poke 0 3 0x1000 0011")), QStringLiteral("ok"));
}

void SimModulesTest::lbr8FrameWithWrongCheckIsIgnored()
{
    // The frame is identical to the one in lbr8Read except for its check byte, D3h instead of D2h.
    // The simulator must send neither an acknowledgement nor a reply, and only counts the frame as
    // unanswered.
    st_->sendCmd(commandPacket(16, QByteArray::fromHex("1d090500ff01001010d3"), 0x0F, 0x83));
    QTRY_COMPARE_WITH_TIMEOUT(sim_.counter(0, QStringLiteral("mod-3-unanswered")), 1, 15000);
    QCOMPARE(sim_.counter(0, QStringLiteral("mod-3-tx")), 0);
}

void SimModulesTest::lbr8Restart()
{
    // A restart makes the module send an unsolicited frame whose third byte is 80h, so it is
    // received without any request being sent.
    QCOMPARE(sim_.command(QStringLiteral("restart 0 3")), QStringLiteral("ok"));
    const QByteArray r = st_->receiveCmd();
    QCOMPARE(r.mid(18).toHex(), QByteArray("0f83" "1d05" "80" "00" "ff" "7c"));
    QVERIFY(sim_.command(QStringLiteral("restart 0 1")).startsWith(QLatin1String("error"))); // not LBR8
}

void SimModulesTest::relayedRequest()
{
    // Module 2 is reached through module 5 in direction 2: the 7-byte memory read wrapped as
    // B0 21 07 01, length + 1, direction, request.
    const QByteArray reply = exchangeFrame("dd0b" "b0210701" "08" "02" "b02203006d5702", 0xC5);
    // The answer comes back wrapped the same way, its length byte holding the inner reply's length.
    QCOMPARE(reply.toHex(), QByteArray("dd0e" "b0210701" "0a" "02" "b02203006d570200" "006d"));
    // The relayed request is counted against module 2 as relayed, not as a frame that module 2
    // received.
    QCOMPARE(sim_.counter(0, QStringLiteral("relayed")), 1);
    QCOMPARE(sim_.counter(0, QStringLiteral("mod-2-relayed")), 1);
    QCOMPARE(sim_.counter(0, QStringLiteral("mod-2-rx")), 0);
    // Module 5 keeps the wrapped frame exactly as it arrived, shown in upper-case hex.
    QCOMPARE(sim_.command(QStringLiteral("last-frame 0 5")), QStringLiteral("ok DD0BB02107010802B02203006D5702"));
}

void SimModulesTest::relayedRequestForUnknownDirection()
{
    // The length byte, 08, fits the 7-byte request, but the frame names direction 9, which module
    // 5 has no route for.
    st_->sendCmd(commandPacket(16, QByteArray::fromHex("dd0bb021070108" "09" "b02203006d5702"), 0x0F, 0xC5));
    QTRY_COMPARE_WITH_TIMEOUT(sim_.counter(0, QStringLiteral("relay-unknown")), 1, 15000);
    // A wrapping whose length byte disagrees with the request is not relayed either.
    st_->sendCmd(commandPacket(16, QByteArray::fromHex("dd0bb021070109" "02" "b02203006d5702"), 0x0F, 0xC5));
    QTRY_COMPARE_WITH_TIMEOUT(sim_.counter(0, QStringLiteral("relay-bad")), 1, 15000);
}

void SimModulesTest::mutedModule()
{
    // Mute the next two requests to module 1.
    QCOMPARE(sim_.command(QStringLiteral("mute 0 1 2")), QStringLiteral("ok"));
    for (const char *count : {"01", "02", "03"})
        st_->sendCmd(commandPacket(16, QByteArray::fromHex(QByteArray("dd05b0220300925f") + count), 0x0F, 0xC1));
    // Only the third request is answered (its count byte is 3).
    QCOMPARE(st_->receiveCmd().mid(20).toHex(), QByteArray("dd09" "b0220300925f03" "00" "2301aa"));
    // All three requests reach the module, but only the two muted ones are counted as muted.
    QCOMPARE(sim_.counter(0, QStringLiteral("mod-1-rx")), 3);
    QCOMPARE(sim_.counter(0, QStringLiteral("mod-1-muted")), 2);
    QCOMPARE(sim_.command(QStringLiteral("mute 0 1 all")), QStringLiteral("ok"));
    // After "all" and then "off" the module answers again. The last byte of the request is a byte
    // count, so a count of 1 returns only 23h.
    QCOMPARE(sim_.command(QStringLiteral("mute 0 1 off")), QStringLiteral("ok"));
    QCOMPARE(exchangeFrame("dd05b0220300925f01", 0xC1).toHex(), QByteArray("dd07" "b0220300925f01" "00" "23"));
}

void SimModulesTest::frameForMissingModule()
{
    // No module in the description answers to address C9h, so the frame is only counted and
    // nothing is received.
    st_->sendCmd(commandPacket(16, QByteArray::fromHex("dd05b0220300925f01"), 0x0F, 0xC9));
    QTRY_COMPARE_WITH_TIMEOUT(sim_.counter(0, QStringLiteral("no-module")), 1, 15000);
}

QTEST_GUILESS_MAIN(SimModulesTest)
#include "SimModulesTest.moc"
