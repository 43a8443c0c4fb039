/*
 * Checks what the rack grid and the block picture window derive from a TBlock's kind, half numbers
 * and charge entries, and which kits the module registry polls because of a server's rack file.
 * makeBlock builds a bare block from listed charges; RackLamps::plan then turns it, with a
 * LinkFixture registry and server 0, into two lamps, two labels and a kind name. BlockPictures
 * gives per-kind slot x positions and the picture for each charge, which placements combines into
 * what is drawn. The last two tests load real rack files: one through a StationFixture whose
 * servers.ini names the rack for one server only, one against the demo exchange description.
 */
#include "app/StationFixture.h"
#include "link/LinkFixture.h"

#include "equipment/BlockPictures.h"
#include "equipment/EquipmentTree.h"
#include "equipment/RackFile.h"
#include "equipment/RackLamps.h"
#include "equipment/TStativ.h"
#include "link/ServerLink.h"
#include "platform/IniFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using RackLamps::Lamp;
// Registering Lamp as a metatype is what lets it be a QTest column type and be read back with
// QFETCH; without it addColumn<Lamp> does not compile.
Q_DECLARE_METATYPE(RackLamps::Lamp)

// What the rack grid draws for a block (lamps, labels, names), how the block picture window
// composes a block's front, and the racks the module registry takes its polled kits from.
class RackDrawingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each *_data slot fills the rows that QTest runs through the slot of the same name without
    // the suffix.
    void boardLamps_data();
    void boardLamps();
    void halfStatesOfOtherKinds();
    void machineLamps();
    void slotPositions();
    void boardPictures_data();
    void boardPictures();
    void placementsFollowTheCharges();
    void polledKitsFromTheServersRack();
    void demoRacksMatchTheExchange();
};

namespace {

// A charge entry: charge number, type, status.
struct Charge {
    int num;
    // Compared against ChargeType constants. In the rows below a status of 0 is a board not
    // reported yet, 1 in service and 2 faulty.
    quint8 type;
    quint8 status;
};

// Numbers default to -1, which plan treats as no number, so no lamp. Each charge number is used
// directly as an index into the block's charges, so it must lie within that array. The middle
// field of each entry is set to 0.
std::unique_ptr<TBlock> makeBlock(quint8 kind, std::initializer_list<Charge> charges, qint32 numbL = -1, qint32 numbR = -1)
{
    auto b = std::make_unique<TBlock>(nullptr);
    b->kind = kind;
    b->numbL = numbL;
    b->numbR = numbR;
    for (const Charge &c : charges)
        b->charges[size_t(c.num)] = {c.type, 0, c.status};
    return b;
}

} // namespace

void RackDrawingTest::boardLamps_data()
{
    QTest::addColumn<int>("kind");
    // A QTest column holds one value, so the charge entries are flattened into triples and
    // unpacked in boardLamps.
    QTest::addColumn<QList<int>>("charges");   // triples: charge number, type, status
    QTest::addColumn<int>("fileStatusL");
    QTest::addColumn<Lamp>("left");
    QTest::addColumn<Lamp>("right");

    const int lbr = ChargeType::LBR, jq = ChargeType::JQ;
    // Slot 3 belongs to the left half and slot 12 to the right: status 2 gives Red, status 1 gives
    // Green.
    QTest::newRow("PNV slot 3 faulty, slot 12 in service")
        << int(BlockKind::PNV) << QList<int>{3, lbr, 2, 12, lbr, 1} << 0 << Lamp::Red << Lamp::Green;
    // The file says 1 for the left half, yet without LBR boards no lamp is lit.
    QTest::newRow("PNV without LBR boards") << int(BlockKind::PNV) << QList<int>{0, jq, 2, 10, jq, 1} << 1 << Lamp::None
                                           << Lamp::None;
    QTest::newRow("PNV slot 9 is the right half only")
        << int(BlockKind::PNV) << QList<int>{9, lbr, 1} << 0 << Lamp::None << Lamp::Green;
    QTest::newRow("PNV1 slot 9 is both halves") << int(BlockKind::PNV1) << QList<int>{9, lbr, 2} << 0 << Lamp::Red
                                                << Lamp::Red;
    // Left half: slots 1 and 5, and the later one, 5 with status 1, gives Green. Right half: slots
    // 10 and 17, and 17 with status 2 gives Red.
    QTest::newRow("the last LBR board of a half decides")
        << int(BlockKind::PNV1) << QList<int>{1, lbr, 2, 5, lbr, 1, 10, lbr, 1, 17, lbr, 2} << 0 << Lamp::Green
        << Lamp::Red;
    QTest::newRow("GMV640 board not reported yet")
        << int(BlockKind::GMV640) << QList<int>{1, lbr, 0, 11, lbr, 1} << 0 << Lamp::None << Lamp::Green;
    QTest::newRow("PNV1 entries beyond 18 are no half") << int(BlockKind::PNV1) << QList<int>{19, lbr, 2} << 0
                                                        << Lamp::None << Lamp::None;
}

void RackDrawingTest::boardLamps()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, charges);
    QFETCH(int, fileStatusL);
    QFETCH(Lamp, left);
    QFETCH(Lamp, right);
    auto block = makeBlock(quint8(kind), {});
    // The i + 2 bound reads whole triples only, so a trailing partial triple is ignored.
    for (int i = 0; i + 2 < charges.size(); i += 3)
        block->charges[size_t(charges[i])] = {quint8(charges[i + 1]), 0, quint8(charges[i + 2])};
    block->statusL = fileStatusL;   // a rack file may say anything; the boards decide
    // An arbitrary right half state that the plan must ignore as well.
    block->statusR = 7;
    LinkFixture f;
    f.make();
    const RackLamps::CellPlan cell = RackLamps::plan(*block, *f.registry, 0);
    QCOMPARE(cell.left, left);
    QCOMPARE(cell.right, right);
    // Board-carrying kinds get no machine labels; only MTX blocks have those.
    QVERIFY(cell.leftLabel.isEmpty() && cell.rightLabel.isEmpty());
    QCOMPARE(cell.kindName, RackFile::blockKindName(quint8(kind)));
}

void RackDrawingTest::halfStatesOfOtherKinds()
{
    // Blocks of other kinds keep the left half state of their file; the right one is always worked
    // out anew.
    auto hrt = makeBlock(BlockKind::HRT, {{4, ChargeType::HRTE, 2}});
    hrt->statusL = 3;
    hrt->statusR = 3;
    RackLamps::recomputeHalfStates(*hrt);
    QCOMPARE(hrt->statusL, 3);
    QCOMPARE(hrt->statusR, 0);
    LinkFixture f;
    f.make();
    const RackLamps::CellPlan cell = RackLamps::plan(*hrt, *f.registry, 0);
    // A left half state of 3 kept from the file still lights no lamp for an HRT block.
    QCOMPARE(cell.left, Lamp::None);
    QCOMPARE(cell.kindName, QStringLiteral("HRT"));
}

void RackDrawingTest::machineLamps()
{
    LinkFixture f;
    f.make();
    // Adds a module at the given server and number, then sets the states of its main and reserve
    // machines.
    auto add = [&](int server, int nr, int mainState, int reserveState) {
        const int i = f.registry->AddModule(server, nr, 2);
        f.registry->module(i).mainState = quint8(mainState);
        f.registry->module(i).reserveState = quint8(reserveState);
    };
    add(1, 5, 0, 0);   // the same number at another server: not this rack's
    add(0, 5, 0, 1);
    add(0, 7, 4, 0);

    // numbL 1005: the reserve machine of module 5 (Monitor, yellow), labelled "5 S"; numbR 5 its
    // main machine (RUN, green).
    auto mtx = makeBlock(BlockKind::MTX32, {}, 1005, 5);
    RackLamps::CellPlan cell = RackLamps::plan(*mtx, *f.registry, 0);
    QCOMPARE(cell.left, Lamp::Yellow);
    QCOMPARE(cell.leftLabel, QStringLiteral("5 S"));
    QCOMPARE(cell.right, Lamp::Green);
    QCOMPARE(cell.rightLabel, QStringLiteral("5 M"));
    QCOMPARE(cell.kindName, QStringLiteral("MTX32"));

    // numbL 7 is the main machine of module 7, with mainState 4, giving Red and "7 M". numbR 1007
    // is its reserve, with reserveState 0, giving Green and "7 S".
    auto mtx128 = makeBlock(BlockKind::MTX128, {}, 7, 1007);
    cell = RackLamps::plan(*mtx128, *f.registry, 0);
    QCOMPARE(cell.left, Lamp::Red);   // "Не отвечает"
    QCOMPARE(cell.leftLabel, QStringLiteral("7 M"));
    QCOMPARE(cell.right, Lamp::Green);
    QCOMPARE(cell.rightLabel, QStringLiteral("7 S"));

    // No module of that number at this server, or no number at all: no lamp.
    auto unknown = makeBlock(BlockKind::MTX32, {}, 9, -1);
    // Module 9 was never added at server 0, and numbR is -1.
    cell = RackLamps::plan(*unknown, *f.registry, 0);
    QCOMPARE(cell.left, Lamp::None);
    QCOMPARE(cell.right, Lamp::None);
    QVERIFY(cell.leftLabel.isEmpty());

    // Lamps map to picture indices 0 to 2; None has no picture, so -1.
    QCOMPARE(RackLamps::lampPicture(Lamp::Red), 0);
    QCOMPARE(RackLamps::lampPicture(Lamp::Yellow), 1);
    QCOMPARE(RackLamps::lampPicture(Lamp::Green), 2);
    QCOMPARE(RackLamps::lampPicture(Lamp::None), -1);
}

void RackDrawingTest::slotPositions()
{
    using BlockPictures::slotPositions;
    const std::vector<int> pnv = slotPositions(BlockKind::PNV);
    // PNV slots are 20 apart from x 64, so slot 7 is at 204. Slot 8 jumps to 230, and the second
    // group of nine ends at 410.
    QCOMPARE(pnv.size(), size_t(18));
    QCOMPARE(pnv[0], 64);
    QCOMPARE(pnv[7], 64 + 7 * 20);
    QCOMPARE(pnv[8], 230);   // the jump
    QCOMPARE(pnv[17], 230 + 9 * 20);
    const std::vector<int> hrt = slotPositions(BlockKind::HRT);
    QCOMPARE(hrt.size(), size_t(16));
    // HRT: two groups of eight, 21 apart, starting at 100 and 348.
    QCOMPARE(hrt[7], 100 + 7 * 21);
    QCOMPARE(hrt[8], 348);
    QCOMPARE(hrt[15], 348 + 7 * 21);
    QCOMPARE(slotPositions(BlockKind::SGN7), (std::vector<int>{216, 236, 256, 276}));
    QCOMPARE(slotPositions(BlockKind::DRQM_DRQC), (std::vector<int>{20, 41, 62, 83, 408, 429, 450}));
    // PNV1 slots run from 42 in steps of 20, so slot 19 is at 422. The same formula is used for
    // the placements below.
    QCOMPARE(slotPositions(BlockKind::PNV1).back(), 42 + 19 * 20);
    QCOMPARE(slotPositions(BlockKind::GMV640).size(), size_t(25));
    QCOMPARE(slotPositions(BlockKind::GMV640).back(), 24 * 20);
    // Kinds without boards have no slot positions; their front picture is drawn alone.
    QVERIFY(slotPositions(BlockKind::MTX32).empty());
    QVERIFY(slotPositions(BlockKind::FWZ).empty());

    // The picture table: the sizes the composition relies on.
    QCOMPARE(BlockPictures::size(BlockPictures::JQ).width, 21);
    QCOMPARE(BlockPictures::size(BlockPictures::PNV1Front).width, 497);
    QCOMPARE(BlockPictures::size(BlockPictures::HRTFront).width, 535);
    QCOMPARE(BlockPictures::size(BlockPictures::LBR9).height, 250);
    QCOMPARE(BlockPictures::frontPicture(BlockKind::DRQM_DRQC), int(BlockPictures::DRQXFront));
    QCOMPARE(BlockPictures::frontPicture(BlockKind::GMV640), int(BlockPictures::GMV640Front));
    // A block with no kind has no front picture.
    QCOMPARE(BlockPictures::frontPicture(BlockKind::None), -1);
}

void RackDrawingTest::boardPictures_data()
{
    using namespace BlockPictures;
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("picture");
    QTest::newRow("PNV JQ") << int(BlockKind::PNV) << 1 << 0 << int(JQ);
    QTest::newRow("PNV LBR faulty") << int(BlockKind::PNV) << 2 << 2 << int(LBRFaulty);
    QTest::newRow("PNV KUV faulty") << int(BlockKind::PNV) << 3 << 2 << int(KUVFaulty);
    // The same type maps differently by kind: type 8 is nothing on PNV, JQ on PNV1 and JQ11 on
    // GMV640.
    QTest::newRow("PNV type 8: nothing") << int(BlockKind::PNV) << 8 << 0 << -1;
    QTest::newRow("PNV1 type 8 as JQ") << int(BlockKind::PNV1) << 8 << 0 << int(JQ);
    QTest::newRow("PNV1 type 9 faulty as JQ") << int(BlockKind::PNV1) << 9 << 2 << int(JQFaulty);
    QTest::newRow("GMV640 type 8 as JQ11") << int(BlockKind::GMV640) << 8 << 0 << int(JQ11);
    QTest::newRow("GMV640 type 9 as LBR9") << int(BlockKind::GMV640) << 9 << 0 << int(LBR9);
    // On GMV640 a faulty LBR (type 2, status 2) still gets the plain LBR picture.
    QTest::newRow("GMV640 status ignored") << int(BlockKind::GMV640) << 2 << 2 << int(LBR);
    QTest::newRow("HRT HRTE faulty") << int(BlockKind::HRT) << 4 << 2 << int(HRTEFaulty);
    QTest::newRow("SGN7 WYD3 has no faulty picture") << int(BlockKind::SGN7) << 5 << 2 << int(WYD3);
    QTest::newRow("DRQM/DRQC HRT4") << int(BlockKind::DRQM_DRQC) << 7 << 0 << int(HRT4);
    QTest::newRow("HRT JQ: nothing") << int(BlockKind::HRT) << 1 << 0 << -1;
    QTest::newRow("MTX32 composes nothing") << int(BlockKind::MTX32) << 1 << 0 << -1;
}

void RackDrawingTest::boardPictures()
{
    QFETCH(int, kind);
    QFETCH(int, type);
    QFETCH(int, status);
    QFETCH(int, picture);
    // -1 means the board is not composed into the front at all.
    QCOMPARE(BlockPictures::boardPicture(quint8(kind), quint8(type), quint8(status)), picture);
}

void RackDrawingTest::placementsFollowTheCharges()
{
    // The LBR9 at slot 9 is drawn with the JQ picture, and the faulty LBR at slot 0 with
    // LBRFaulty. Each x is 42 + slot * 20.
    auto pnv1 = makeBlock(BlockKind::PNV1, {{0, ChargeType::LBR, 2}, {9, ChargeType::LBR9, 0}, {19, ChargeType::KUV, 0}});
    const auto p = BlockPictures::placements(*pnv1);
    QCOMPARE(p.size(), size_t(3));
    QCOMPARE(p[0].slot, 0);
    QCOMPARE(p[0].picture, int(BlockPictures::LBRFaulty));
    QCOMPARE(p[0].x, 42);
    QCOMPARE(p[1].picture, int(BlockPictures::JQ));
    QCOMPARE(p[1].x, 42 + 9 * 20);
    QCOMPARE(p[2].x, 42 + 19 * 20);
    // Blocks drawn with their front alone.
    auto fwz = makeBlock(BlockKind::FWZ, {{0, ChargeType::JQ, 0}});
    // FWZ has a charge but no slot positions, so nothing is placed.
    QVERIFY(BlockPictures::placements(*fwz).empty());
}

void RackDrawingTest::polledKitsFromTheServersRack()
{
    // The station's registry takes the kits it polls from the rack file of the module's server.
    StationFixture f(QStringLiteral("ServersIniFile=servers.ini\r\n"));
    const QString demo = qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/demo/");
    QVERIFY(QFile::copy(demo + QStringLiteral("Stativ1.xml"), f.dir.filePath(QStringLiteral("stativ.xml"))));
    // Only section A names a rack file, so only server 0 gets a rack from the link.
    f.writeFile(QStringLiteral("servers.ini"), QStringLiteral("[A]\r\nhost=127.0.0.1\r\nStativFile=STATIV.XML\r\n[B]\r\nhost=127.0.0.1\r\n"));
    QVERIFY(f.station->createLink() == Station::LinkResult::Ok);
    QVERIFY(f.station->link().rack(0));
    QVERIFY(!f.station->link().rack(1));

    ModuleRegistry &r = f.modules();
    // AddModule takes server, module number and a third value. Modules 0 and 4 sit at server 0 and
    // take kits from that server's rack.
    const int m0 = r.AddModule(0, 0, 2);
    const int m4 = r.AddModule(0, 4, 4);
    // Server 1 has no rack, so its module polls nothing, even though it has the same number as m0.
    const int other = r.AddModule(1, 0, 2);
    QCOMPARE(r.module(m0).polledKits.to_ulong(), 0x0FUL);   // the LBR boards of its two PNV1 blocks
    QCOMPARE(r.module(m4).polledKits.to_ulong(), 0x01UL);   // the LBR board of its GMV640 block
    QVERIFY(r.module(other).polledKits.none());
    // And the equipment tree has the servers and these modules.
    QCOMPARE(f.station->equipment().model().serverNodeCount(), 2);
    QVERIFY(f.station->equipment().moduleNode(other));
}

void RackDrawingTest::demoRacksMatchTheExchange()
{
    // Every block of a demo rack belongs to a module of its server in the simulated exchange, and
    // every module of the exchange has a block.
    const QString demo = qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/demo/");
    // The sections of servers.ini and the servers array of exchange.json are paired by position,
    // so both must be in the same order.
    const IniFile servers = IniFile::load(demo + QStringLiteral("servers.ini"));
    QFile f(demo + QStringLiteral("exchange.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonArray list = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("servers")).toArray();
    // Without equal counts the pairing by index below would be meaningless.
    QCOMPARE(servers.sections().size(), list.size());
    for (int i = 0; i < list.size(); ++i) {
        const QString file = servers.readString(servers.sections()[i], QStringLiteral("StativFile"));
        QVERIFY2(!file.isEmpty(), qPrintable(servers.sections()[i]));
        TStativ rack;
        RackFile::LoadRackFile(rack, demo + file);
        QSet<int> modules;
        for (const QJsonValue m : list[i].toObject().value(QStringLiteral("modules")).toArray())
            modules.insert(m.toObject().value(QStringLiteral("number")).toInt());
        QSet<int> inRack;
        for (const auto &b : rack.blocks) {
            // Every block's left number must be a module of that server, and its right number must
            // be 1000 more, for example 3 and 1003. This is the main/reserve numbering that the
            // machine lamp test uses.
            QVERIFY2(modules.contains(b->numbL), qPrintable(file + QStringLiteral(": %1").arg(b->numbL)));
            QCOMPARE(b->numbR, 1000 + b->numbL);
            inRack.insert(b->numbL);
        }
        // Equal sets also catch a module of the exchange that has no block in the rack.
        QCOMPARE(inRack, modules);
    }
}

// The test opens no window, so a core application is enough.
QTEST_GUILESS_MAIN(RackDrawingTest)
#include "RackDrawingTest.moc"
