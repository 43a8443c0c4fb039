// The equipment tab against the simulated exchange: the server's report brings its modules into
// the tree with their states, the first RUN reads the MTX32 module and its branch appears, the
// popup's "Прочитать данные" reads it again, and the rack grid lights the module's lamps.

#include "EquipmentFixture.h"

#include "app/Station.h"
#include "app/ui/TMainForm.h"
#include "equipment/RackLamps.h"
#include "equipment/TStativ.h"
#include "equipment/ui/EquipmentActions.h"
#include "equipment/ui/EquipmentPage.h"
#include "equipment/ui/EquipmentTreeView.h"
#include "equipment/ui/EquipmentUi.h"
#include "equipment/ui/RackGrid.h"
#include "link/ServerLink.h"
#include "link/ServersFile.h"
#include "link/TSrvRecord.h"
#include "link/ui/LinkUi.h"
#include "protocol/Mtx32Reader.h"
#include "support/SimProcess.h"

#include <QAction>
#include <QJsonDocument>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWait = 120000;   // generous: the machine is shared

const char *kExchange = R"({
  "servers": [
    { "name": "Узел", "password": "node-pass",
      "modules": [
        { "number": 1, "model": "mtx32", "name": "МТХ-32 Центр",
          "lines": [ { "from": 0, "to": 20, "number": "2345600" }, { "from": 130, "to": 133, "number": "2345730" } ] },
        { "number": 2, "kind": "mtx", "main": "monitor", "reserve": "monitor", "name": "МТХ простой" }
      ] }
  ]
})";

// A rack of the module: its MTX32 block and a PNV1 block with the LBR board of packet 0.
const char *kRack = R"(<?xml version="1.0" encoding="Windows-1251" standalone="yes"?>
<stativ count="1" rowCount="2" ver="m2">
  <block row="0" col="0" type="1" numbL="1" numbR="1001"/>
  <block row="1" col="0" type="9" numbL="1" numbR="1001"><charge num="0" type="2" facil="00"/></block>
</stativ>
)";

// Two servers whose racks differ: one rack of two blocks for the first (its LBR boards of packets
// 0 and 1 in entries 0 and 10, the two halves of the PNV1 block), two racks for the second.
const char *kTwoServers = R"({
  "servers": [
    { "name": "АТС-1", "password": "one",
      "modules": [ { "number": 0, "model": "mtx32", "name": "Центр", "faultyBoards": [1],
                     "lines": [ { "from": 0, "to": 9, "number": "2210100" } ] } ] },
    { "name": "АТС-2", "password": "two",
      "modules": [ { "number": 0, "kind": "mtx", "main": "monitor", "reserve": "monitor", "name": "Заречье" } ] }
  ]
})";

const char *kRackOne = R"(<?xml version="1.0" encoding="Windows-1251" standalone="yes"?>
<stativ count="1" rowCount="2" ver="m2">
  <block row="0" col="0" type="1" numbL="0" numbR="1000"/>
  <block row="1" col="0" type="9" numbL="0" numbR="1000">
    <charge pos="2" num="0" type="2" facil="00"/><charge pos="12" num="10" type="2" facil="01"/>
  </block>
</stativ>
)";

const char *kRackTwo = R"(<?xml version="1.0" encoding="Windows-1251" standalone="yes"?>
<stativ count="2" rowCount="1" ver="m2">
  <block row="0" col="0" type="1" numbL="0" numbR="1000"/>
  <block row="0" col="1" type="6" numbL="0" numbR="1000"/>
</stativ>
)";

void writeText(const QString &path, const char *text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

class EquipmentSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modulesReadAndShown();
    void drawingFollowsTheSelectionAcrossLinkChanges();
};

void EquipmentSimTest::modulesReadAndShown()
{
    using M = EquipmentTreeModel;
    SimProcess sim(QJsonDocument::fromJson(kExchange).object());
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QTemporaryDir dir;
    SimProcess::StationOptions options;
    options.options.insert(QStringLiteral("Diagn"), QStringLiteral("1"));
    options.options.insert(QStringLiteral("Stativ"), QStringLiteral("1"));
    QVERIFY2(sim.writeStation(dir.path(), options), qPrintable(sim.errorString()));
    QFile rack(dir.filePath(QStringLiteral("rack.xml")));
    QVERIFY(rack.open(QIODevice::WriteOnly));
    rack.write(kRack);
    rack.close();
    QVERIFY(ServersFile::writeString(dir.filePath(QStringLiteral("servers.ini")), sim.serverName(0),
                                     QStringLiteral("StativFile"), QStringLiteral("rack.xml")));

    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    QVERIFY(station.initialize() == Station::StartResult::Ok);
    QVERIFY(station.createLink() == Station::LinkResult::Ok);
    TMainForm form(station);
    new LinkUi(form, station);
    auto *ui = new EquipmentUi(form, station);
    form.resize(1100, 760);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    EquipmentTree &tree = station.equipment();
    ModuleRegistry &modules = station.modules();
    QSignalSpy reads(&station.mtx32(), &Mtx32Reader::subscribersChanged);

    station.link().ConnectToServer(0);
    QTRY_VERIFY_WITH_TIMEOUT(modules.findModule(0, 1) >= 0 && modules.findModule(0, 2) >= 0, kWait);
    const int read = modules.findModule(0, 1);
    const int idle = modules.findModule(0, 2);
    QTRY_COMPARE_WITH_TIMEOUT(tree.moduleNode(read)->text[M::ColStatus], QStringLiteral("Ожидание, прочитан"), kWait);
    const M::Node *server = tree.model().serverNode(0);
    QCOMPARE(server->text[M::ColDevice], QStringLiteral("Соединились"));
    QCOMPARE(server->icon, int(M::IconConnected));
    QCOMPARE(tree.moduleNode(read)->text[M::ColDevice], QStringLiteral("RUN/RUN"));
    QCOMPARE(tree.moduleNode(read)->icon, int(M::IconConnected));
    QCOMPARE(tree.moduleNode(idle)->text[M::ColDevice], QStringLiteral("Монитор/Монитор"));
    QCOMPARE(tree.moduleNode(idle)->text[M::ColStatus], QStringLiteral("Ожидание, не прочитан"));
    QCOMPARE(tree.moduleNode(idle)->icon, int(M::IconNoEntry));

    // The branch of the lines read: blocks 0 (lines 0..20) and 1 (lines 130..133).
    const M::Node *module = tree.moduleNode(read);
    QCOMPARE(module->children.size(), size_t(2));
    QCOMPARE(module->childByKey(0)->childByKey(1)->childByKey(4)->text[M::ColDirectory], QStringLiteral("2345620"));
    QCOMPARE(module->childByKey(1)->childByKey(0)->childByKey(5)->text[M::ColLine], QStringLiteral("85"));
    QCOMPARE(module->childByKey(1)->childByKey(0)->childByKey(5)->text[M::ColDirectory], QStringLiteral("2345733"));
    QCOMPARE(server->text[M::ColFlagLine], QStringLiteral("True"));
    QCOMPARE(reads.size(), 1);

    // The popup on the module's row reads it again.
    EquipmentPage *page = ui->page();
    EquipmentTreeView *view = page->treeView();
    const QModelIndex row = page->presentation()->mapFromSource(tree.model().indexOf(module));
    view->setCurrentIndex(row);
    page->dtlEquipmentContextPopup(view->visualRect(row).center());
    QAction *read1 = ui->actions()->action(EquipmentPopup::UusRead);
    QVERIFY(read1->isVisible() && read1->isEnabled());
    read1->trigger();
    page->popupMenu()->hide();
    QTRY_COMPARE_WITH_TIMEOUT(reads.size(), 2, kWait);
    QCOMPARE(tree.moduleNode(read)->children.size(), size_t(2));

    // The module's racks: the MTX32 block's two machines are in RUN.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
    QCOMPARE(page->shownServer(), 0);
    TBlock *mtx = page->rackGrid()->blockAt(0, 0);
    QVERIFY(mtx);
    const RackLamps::CellPlan cell = RackLamps::plan(*mtx, modules, 0);
    QCOMPARE(cell.left, RackLamps::Lamp::Green);
    QCOMPARE(cell.right, RackLamps::Lamp::Green);
    QCOMPARE(cell.rightLabel, QStringLiteral("1 S"));
    // The module polls the LBR board its rack shows.
    QVERIFY(modules.module(read).polledKits.test(0));
}

void EquipmentSimTest::drawingFollowsTheSelectionAcrossLinkChanges()
{
    SimProcess sim(QJsonDocument::fromJson(kTwoServers).object());
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QTemporaryDir dir;
    SimProcess::StationOptions options;
    options.options.insert(QStringLiteral("Diagn"), QStringLiteral("1"));
    options.options.insert(QStringLiteral("Stativ"), QStringLiteral("1"));
    QVERIFY2(sim.writeStation(dir.path(), options), qPrintable(sim.errorString()));
    writeText(dir.filePath(QStringLiteral("rack1.xml")), kRackOne);
    writeText(dir.filePath(QStringLiteral("rack2.xml")), kRackTwo);
    for (int s = 0; s < 2; ++s)
        QVERIFY(ServersFile::writeString(dir.filePath(QStringLiteral("servers.ini")), sim.serverName(s),
                                         QStringLiteral("StativFile"), QStringLiteral("rack%1.xml").arg(s + 1)));

    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    QVERIFY(station.initialize() == Station::StartResult::Ok);
    QVERIFY(station.createLink() == Station::LinkResult::Ok);
    TMainForm form(station);
    new LinkUi(form, station);
    auto *ui = new EquipmentUi(form, station);
    form.resize(1100, 760);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ServerLink &link = station.link();
    ModuleRegistry &modules = station.modules();
    link.ConnectToServer(0);
    link.ConnectToServer(1);
    QTRY_VERIFY_WITH_TIMEOUT(modules.findModule(0, 0) >= 0 && modules.findModule(1, 0) >= 0, kWait);
    const int centre = modules.findModule(0, 0);

    // АТС-1's module selected: its one rack is drawn.
    EquipmentPage *page = ui->page();
    EquipmentTreeView *view = page->treeView();
    RackGrid *grid = page->rackGrid();
    const QModelIndex row = page->presentation()->mapFromSource(station.equipment().model().indexOf(station.equipment().moduleNode(centre)));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
    QCOMPARE(page->shownServer(), 0);
    QCOMPARE(grid->rack(), link.rackDescription(0));
    QCOMPARE(grid->model()->columnCount(), 1);

    // The boards answer their polls: in service, except the one whose fault the exchange injects.
    auto lamps = [&] { return RackLamps::plan(*grid->blockAt(1, 0), modules, 0); };
    QTRY_COMPARE_WITH_TIMEOUT(lamps().left, RackLamps::Lamp::Green, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(lamps().right, RackLamps::Lamp::Red, kWait);
    QCOMPARE(sim.command(QStringLiteral("board 0 0 1 ok")), QStringLiteral("ok ok"));
    QTRY_COMPARE_WITH_TIMEOUT(lamps().right, RackLamps::Lamp::Green, kWait);

    // АТС-2 goes down and comes back: its rack is read anew, the drawing stays АТС-1's.
    QSignalSpy states(&link, &ServerLink::serverStateChanged);
    QVERIFY(sim.commandOk(QStringLiteral("down 1")));
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(states.begin(), states.end(),
                                         [](const QList<QVariant> &a) { return a[0].toInt() == 1 && a[1].toInt() == 0; }),
                             kWait);
    QCOMPARE(page->shownServer(), 0);
    QCOMPARE(grid->rack(), link.rackDescription(0));
    QCOMPARE(grid->model()->columnCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(link.server(1).state), int(SrvState::Connected), kWait);
    QCOMPARE(grid->rack(), link.rackDescription(0));

    // The exchange stops: both servers are lost one after the other; the drawing is АТС-1's rack
    // as the link now holds it, whichever server went last.
    sim.stop();
    QTRY_VERIFY_WITH_TIMEOUT(link.server(0).state != SrvState::Connected && link.server(1).state != SrvState::Connected, kWait);
    QCoreApplication::processEvents();
    QCOMPARE(page->shownServer(), 0);
    QCOMPARE(grid->rack(), link.rackDescription(0));
    QCOMPARE(grid->model()->columnCount(), 1);
    station.close();
}

QTEST_MAIN(EquipmentSimTest)
#include "EquipmentSimTest.moc"
