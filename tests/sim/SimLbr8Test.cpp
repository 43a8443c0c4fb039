// The LBR8 module model with data over real UDP: the region laid out from the description where
// the stations' read looks (literal bytes worked by hand), the queries that read it back, RAM and
// ROM with the restart, and the faults: a lost acknowledgement (the repeated frame is acknowledged
// and carried out again), a wrong check byte, an acknowledgement of the frame before, a silent
// module. Frames are written as literal bytes.

#include "ScriptedStation.h"
#include "support/SimProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace wire;

namespace {

// BaseAddr 1000h, HndCount 2, NumValency 5: prefix digits at 1208h (8 bytes), class table at 1210h,
// black-list digits at 1230h, pointers at 1270h, 640 bytes in all.
const char *kExchange = R"({
  "servers": [
    { "password": "secret",
      "modules": [
        { "number": 4, "kind": "lbr8", "main": "monitor",
          "prefixes": ["234", "507"],
          "lines": [ { "from": 0, "to": 2, "number": "23497", "class": [1, 2], "cli": 5 },
                     { "line": 10, "number": "50700" } ],
          "classes": [ { "flags": "1000010001", "mask": "B", "blackList": "8,9", "spare": 3 } ],
          "slots": [3, 84, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 0, 5],
          "ini": { "BaseAddr": "1000", "HndCount": 2, "NumValency": 5 } }
      ] }
  ]
})";

// A station frame: 1Dh, length, sequence, kind 0, sender FFh, body, and the check byte that makes
// bytes 1..3, FFh and the body sum to 0.
QByteArray stationFrame(quint8 sequence, const QByteArray &body)
{
    QByteArray f;
    f.append('\x1d').append(char(body.size() + 5)).append(char(sequence)).append('\0').append('\xff').append(body);
    quint8 sum = 0;
    for (int i = 1; i < f.size(); ++i)
        sum = quint8(sum + quint8(f[i]));
    return f.append(char(quint8(-sum)));
}

} // namespace

class SimLbr8Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void regionAsLaidOut_data();
    void regionAsLaidOut();
    void queriesReadTheRegion();
    void writesGoToRamAndRomKeepsThemThroughARestart();
    void lostAcknowledgementRepeatedFrame();
    void wrongCheckByte();
    void acknowledgementOfTheFrameBefore();
    void silentModule();
    void faultsFromTheDescription();
    void badRegion();

private:
    void send(quint8 sequence, const char *bodyHex)
    {
        st_->sendCmd(commandPacket(16, stationFrame(sequence, QByteArray::fromHex(bodyHex)), 0x0F, 0x84));
    }
    // The frame of the next answer packet (after checking its header); empty when none comes.
    QByteArray next(int timeoutMs = 15000)
    {
        const QByteArray r = st_->receiveCmd(timeoutMs);
        if (r.size() < 20)
            return {};
        return le16(r, 2) == 17 && quint8(r[18]) == 0x0F && quint8(r[19]) == 0x84 ? r.mid(20).toHex() : "bad header";
    }
    QString command(const QString &line) { return sim_->command(line); }

    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<ScriptedStation> st_;
};

void SimLbr8Test::init()
{
    sim_ = std::make_unique<SimProcess>(QJsonDocument::fromJson(kExchange).object());
    QVERIFY2(sim_->start(), qPrintable(sim_->errorString()));
    st_ = std::make_unique<ScriptedStation>();
    QCOMPARE(le16(openSession(*st_, sim_->sysPort(0)), 4), quint16(0));
}

void SimLbr8Test::cleanup()
{
    st_.reset();
    sim_.reset();
}

void SimLbr8Test::regionAsLaidOut_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("bytes");
    // Lines 0..2: hundred 0, tens 97, 98, 99; line 10: hundred 1, tens 0; the others FFh.
    QTest::newRow("prefix index of lines 0..15") << QStringLiteral("0x1000") << 16
                                                 << QStringLiteral("000000FFFFFFFFFFFFFF01FFFFFFFFFF");
    QTest::newRow("tens and units") << QStringLiteral("0x1080") << 4 << QStringLiteral("616263FF");
    QTest::newRow("classes of lines 0..3, a line without number 2") << QStringLiteral("0x1100") << 4 << QStringLiteral("01020102");
    QTest::newRow("CLI categories, a line without number 1") << QStringLiteral("0x1180") << 4 << QStringLiteral("05050501");
    // 234 and 507 as digit bytes (10 for 0), the fourth byte of a hundred 0.
    QTest::newRow("prefix digits") << QStringLiteral("0x1208") << 8 << QStringLiteral("02030400050A0700");
    // Class 0: b0 bit 0; b1 80h + Bh; b2 bit 7 (flag 5); b3 bit 3 (flag 9) and spare 3 in bits 4..7.
    QTest::newRow("class table, class 0") << QStringLiteral("0x1210") << 4 << QStringLiteral("018B8038");
    QTest::newRow("black list of class 0 and 1") << QStringLiteral("0x1230") << 16
                                                 << QStringLiteral("08000900FFFF000000FFFFFFFFFF0000");
    QTest::newRow("pointers of classes 0 and 7") << QStringLiteral("0x1270") << 2 << QStringLiteral("3012");
    QTest::newRow("pointer of class 7") << QStringLiteral("0x127E") << 2 << QStringLiteral("6812");
    QTest::newRow("slot 0") << QStringLiteral("0x8000") << 1 << QStringLiteral("03");
    QTest::newRow("slot 1") << QStringLiteral("0x8040") << 1 << QStringLiteral("54");
    QTest::newRow("slot 15") << QStringLiteral("0x83C0") << 1 << QStringLiteral("01");
    QTest::newRow("8400h and 8800h") << QStringLiteral("0x8400") << 1 << QStringLiteral("00");
    QTest::newRow("8800h") << QStringLiteral("0x8800") << 1 << QStringLiteral("05");
}

void SimLbr8Test::regionAsLaidOut()
{
    QFETCH(QString, address);
    QFETCH(int, count);
    QFETCH(QString, bytes);
    QCOMPARE(command(QStringLiteral("mem 0 4 %1 %2").arg(address).arg(count)), QStringLiteral("ok ") + bytes);
}

void SimLbr8Test::queriesReadTheRegion()
{
    QCOMPARE(command(QStringLiteral("lbr8-line 0 4 2")),
             QStringLiteral("ok line=2 prefix=0 tens=99 number=23499 cli=5 class=1"));
    QCOMPARE(command(QStringLiteral("lbr8-line 0 4 10")), QStringLiteral("ok line=10 prefix=1 tens=0 number=50700 cli=0 class=0"));
    QCOMPARE(command(QStringLiteral("lbr8-line 0 4 11")),
             QStringLiteral("ok line=11 prefix=255 tens=255 number=------- cli=1 class=2"));
    QCOMPARE(command(QStringLiteral("lbr8-class 0 4 0")),
             QStringLiteral("ok class=0 flags=1000010001 mask=B blacklist=8,9 spare=3"));
    QCOMPARE(command(QStringLiteral("lbr8-class 0 4 1")), QStringLiteral("ok class=1 flags=0000000000 mask=- blacklist=- spare=0"));
    QCOMPARE(command(QStringLiteral("lbr8-info 0 4")),
             QStringLiteral("ok base=1000 hundreds=2 valency=5 length=640 rom=same frames=0 repeats=0"));
    QVERIFY(command(QStringLiteral("lbr8-line 0 4 128")).startsWith(QLatin1String("error")));
}

void SimLbr8Test::writesGoToRamAndRomKeepsThemThroughARestart()
{
    // Write the tens of lines 0 and 1 (1080h): acknowledgement 40h, then 82h.
    send(0, "02 8010 02 0506");
    QCOMPARE(next(), QByteArray("1d05" "40" "00" "ff" "bc"));
    QCOMPARE(next(), QByteArray("1d08" "00" "00" "ff" "828010" "e7"));
    QCOMPARE(command(QStringLiteral("lbr8-line 0 4 1")).section(u' ', 4, 4), QStringLiteral("number=23406"));
    QCOMPARE(SimProcess::fields(command(QStringLiteral("lbr8-info 0 4"))).value(QStringLiteral("rom")), QStringLiteral("differs"));
    // A restart loads RAM from ROM: the write is gone.
    QCOMPARE(command(QStringLiteral("restart 0 4")), QStringLiteral("ok"));
    QCOMPARE(next(), QByteArray("1d05" "80" "00" "ff" "7c"));
    QCOMPARE(command(QStringLiteral("lbr8-line 0 4 1")).section(u' ', 4, 4), QStringLiteral("number=23498"));
    // Written again and copied into ROM, it stays through the restart.
    send(1, "02 8010 02 0506");
    next();
    next();
    send(2, "03");
    QCOMPARE(next(), QByteArray("1d05" "42" "00" "ff" "ba"));
    QCOMPARE(next(), QByteArray("1d07" "02" "00" "ff" "83ff" "76"));
    QCOMPARE(SimProcess::fields(command(QStringLiteral("lbr8-info 0 4"))).value(QStringLiteral("rom")), QStringLiteral("same"));
    QCOMPARE(command(QStringLiteral("restart 0 4")), QStringLiteral("ok"));
    next();
    QCOMPARE(command(QStringLiteral("lbr8-line 0 4 1")).section(u' ', 4, 4), QStringLiteral("number=23406"));
}

void SimLbr8Test::lostAcknowledgementRepeatedFrame()
{
    QCOMPARE(command(QStringLiteral("lbr8-fault 0 4 lose-ack 1")), QStringLiteral("ok"));
    // Read one byte at 1080h: no acknowledgement, only the reply.
    send(5, "01 8010 01");
    QCOMPARE(next(), QByteArray("1d09" "05" "00" "ff" "818010" "61" "81"));
    // The station sends the same frame again: acknowledged and answered.
    send(5, "01 8010 01");
    QCOMPARE(next(), QByteArray("1d05" "45" "00" "ff" "b7"));
    QCOMPARE(next(), QByteArray("1d09" "05" "00" "ff" "818010" "61" "81"));
    const auto info = SimProcess::fields(command(QStringLiteral("lbr8-info 0 4")));
    QCOMPARE(info.value(QStringLiteral("frames")), QStringLiteral("2"));
    QCOMPARE(info.value(QStringLiteral("repeats")), QStringLiteral("1"));
}

void SimLbr8Test::wrongCheckByte()
{
    QCOMPARE(command(QStringLiteral("lbr8-fault 0 4 bad-check 1")), QStringLiteral("ok"));
    send(6, "01 8010 01");
    QCOMPARE(next(), QByteArray("1d05" "46" "00" "ff" "b7"));    // B6h + 1
    QCOMPARE(next(), QByteArray("1d09" "06" "00" "ff" "818010" "61" "80"));
}

void SimLbr8Test::acknowledgementOfTheFrameBefore()
{
    send(7, "01 8010 01");
    next();
    next();
    QCOMPARE(command(QStringLiteral("lbr8-fault 0 4 repeat-seq 1")), QStringLiteral("ok"));
    send(8, "01 8010 01");
    QCOMPARE(next(), QByteArray("1d05" "47" "00" "ff" "b5"));    // the acknowledgement of 7
    QCOMPARE(next(), QByteArray("1d09" "08" "00" "ff" "818010" "61" "7e"));
}

void SimLbr8Test::silentModule()
{
    QCOMPARE(command(QStringLiteral("lbr8-fault 0 4 silent 1")), QStringLiteral("ok"));
    send(9, "01 8010 01");
    QVERIFY(next(1000).isEmpty());
    send(9, "01 8010 01");
    QCOMPARE(next(), QByteArray("1d05" "49" "00" "ff" "b3"));
    QVERIFY(command(QStringLiteral("lbr8-fault 0 4 fall-over 1")).startsWith(QLatin1String("error")));
}

void SimLbr8Test::faultsFromTheDescription()
{
    QJsonObject o = QJsonDocument::fromJson(kExchange).object();
    QJsonArray servers = o.value(QLatin1String("servers")).toArray();
    QJsonObject server = servers[0].toObject();
    QJsonArray modules = server.value(QLatin1String("modules")).toArray();
    QJsonObject m = modules[0].toObject();
    m.insert(QStringLiteral("faults"), QJsonObject{{QStringLiteral("loseAck"), 2}});
    modules[0] = m;
    server.insert(QStringLiteral("modules"), modules);
    servers[0] = server;
    o.insert(QStringLiteral("servers"), servers);
    cleanup();
    sim_ = std::make_unique<SimProcess>(o);
    QVERIFY2(sim_->start(), qPrintable(sim_->errorString()));
    st_ = std::make_unique<ScriptedStation>();
    QCOMPARE(le16(openSession(*st_, sim_->sysPort(0)), 4), quint16(0));
    for (int i = 0; i < 2; ++i) {
        send(quint8(i), "03");
        QCOMPARE(next(), QByteArray("1d07") + QByteArray::number(i, 16).rightJustified(2, '0') + "00ff83ff"
                             + QByteArray::number(quint8(-(7 + i + 0xFF + 0x83 + 0xFF)), 16).rightJustified(2, '0'));
    }
    send(2, "03");
    QCOMPARE(next(), QByteArray("1d05" "42" "00" "ff" "ba"));
}

void SimLbr8Test::badRegion()
{
    QJsonObject o = QJsonDocument::fromJson(kExchange).object();
    QJsonArray servers = o.value(QLatin1String("servers")).toArray();
    QJsonObject server = servers[0].toObject();
    QJsonArray modules = server.value(QLatin1String("modules")).toArray();
    QJsonObject m = modules[0].toObject();
    m.insert(QStringLiteral("ini"), QJsonObject{{QStringLiteral("BaseAddr"), QStringLiteral("1000")}, {QStringLiteral("HndCount"), 7},
                                               {QStringLiteral("NumValency"), 5}});
    modules[0] = m;
    server.insert(QStringLiteral("modules"), modules);
    servers[0] = server;
    o.insert(QStringLiteral("servers"), servers);
    SimProcess bad(o);
    QVERIFY(!bad.start());
}

QTEST_GUILESS_MAIN(SimLbr8Test)
#include "SimLbr8Test.moc"
