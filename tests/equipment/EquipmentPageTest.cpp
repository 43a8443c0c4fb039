#include "EquipmentFixture.h"
#include "access/ModalDriver.h"
#include "app/StationFixture.h"

#include "app/ui/TMainForm.h"
#include "equipment/TStativ.h"
#include "equipment/ui/EquipmentActions.h"
#include "equipment/BlockPictures.h"
#include "equipment/ui/EquipmentIcons.h"
#include "equipment/ui/RackArt.h"
#include "equipment/ui/EquipmentPage.h"
#include "equipment/ui/EquipmentTreeView.h"
#include "equipment/ui/EquipmentUi.h"
#include "equipment/ui/RackGrid.h"
#include "equipment/ui/TFormStatBlock.h"
#include "link/ui/LinkUi.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using M = EquipmentTreeModel;
using namespace EquipmentPopup;

namespace {

// The equipment tab on its own, with the link and registry of the fixture.
struct PageFixture : EquipmentFixture {
    QWidget mainWindow;
    std::unique_ptr<EquipmentActions> actions;
    TFormStatBlock *statBlock = nullptr;
    EquipmentPage *page = nullptr;

    explicit PageFixture(const QString &server0 = {}, int diagn = 1, int stativ = 1, const QStringList &demoFiles = {})
        : EquipmentFixture(server0, demoFiles)
    {
        settings.diagn = diagn;
        settings.stativ = stativ;
        actions = std::make_unique<EquipmentActions>(*tree, *link, *registry);
        statBlock = new TFormStatBlock(&mainWindow);
        page = new EquipmentPage(*tree, *link, *registry, settings, *actions, statBlock, &mainWindow);
        mainWindow.resize(1100, 760);
        page->resize(mainWindow.size());
        mainWindow.move(40, 30);
        mainWindow.show();
        if (!QTest::qWaitForWindowExposed(&mainWindow))
            qWarning("window not exposed");
    }
    ~PageFixture()
    {
        delete page;
        actions.reset();
    }

    EquipmentTreeView *view() { return page->treeView(); }
    QModelIndex viewIndex(const M::Node *n, int column = 0)
    {
        return page->presentation()->mapFromSource(model().indexOf(n, column));
    }
    QPoint centre(const M::Node *n, int column = 0) { return view()->visualRect(viewIndex(n, column)).center(); }
    void select(const M::Node *n) { view()->setCurrentIndex(viewIndex(n)); }
    void leftClick(const M::Node *n, int column = 0)
    {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, centre(n, column));
    }
    // A press of the right button as the window system delivers it: the press, the release and
    // the context menu event.
    void rightClick(const QPoint &pos)
    {
        QTest::mousePress(view()->viewport(), Qt::RightButton, {}, pos);
        QTest::mouseRelease(view()->viewport(), Qt::RightButton, {}, pos);
        QContextMenuEvent e(QContextMenuEvent::Mouse, pos, view()->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(view()->viewport(), &e);
    }
    QList<int> visibleItems()
    {
        QList<int> out;
        for (int i = 0; i < ItemCount; ++i)
            if (actions->action(Item(i))->isVisible())
                out << i;
        return out;
    }
    QList<int> enabledItems()
    {
        QList<int> out;
        for (int i = 0; i < ItemCount; ++i)
            if (actions->action(Item(i))->isVisible() && actions->action(Item(i))->isEnabled())
                out << i;
        return out;
    }
    void closePopup()
    {
        page->popupMenu()->hide();
        QTRY_VERIFY(!page->popupMenu()->isVisible());
    }
};

QString screenshotDir()
{
    const QString out = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(out);
    return out;
}

} // namespace

// The equipment tab as the operator uses it: the tree's look, its popup menu and commands, the
// check boxes, the shown rack and the block pictures, and the main window's menus.
class EquipmentPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void treeLook();
    void bottomPanel_data();
    void bottomPanel();
    void popupPerNodeAndState();
    void commands();
    void checkBoxClicks();
    void rebuildKeepsAnOpenBranchOpen();
    void shownRackAndBlockPicture();
    void dataOriginAndOneClickRead();
    void exportOfTheShownRacks();
    void mainWindowMenus();
    void screenshotOfTheDemoRack();
};

void EquipmentPageTest::treeLook()
{
    PageFixture f;
    const int mtx = f.registry->AddModule(0, 0, 2);
    f.registry->module(mtx).mainState = 3;
    f.registry->module(mtx).reserveState = 0;
    f.registry->refreshStatusLine();
    f.line(mtx, 3);
    f.tree->RebuildModuleBranch(mtx);
    EquipmentTreePresentation *p = f.page->presentation();

    // Columns 8 to 12 carry data only; the header is centred; double clicks do not open nodes.
    for (int c = 0; c < M::ColumnCount; ++c)
        QCOMPARE(f.view()->isColumnHidden(c), c >= M::ColFlagSet);
    QCOMPARE(p->headerData(M::ColDevice, Qt::Horizontal).toString(), QStringLiteral("устройство "));
    QCOMPARE(p->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(M::bandCaption(M::ColCheckLine), QStringLiteral("Диагностика"));
    QVERIFY(!f.view()->expandsOnDoubleClick());
    QCOMPARE(f.view()->objectName(), QStringLiteral("dtlEquipment"));

    // The module's row: its texts, the green check (the reserve machine runs), bold as its server.
    const QModelIndex module = f.viewIndex(f.module(mtx));
    QCOMPARE(module.siblingAtColumn(M::ColDevice).data().toString(), QStringLiteral("Нет связи/RUN"));
    const QIcon icon = module.data(Qt::DecorationRole).value<QIcon>();
    QCOMPARE(icon.pixmap(16, 16).toImage(), EquipmentIcons::treePixmap(1).toImage());
    QCOMPARE(f.viewIndex(f.server(0)).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage(),
             EquipmentIcons::treePixmap(10).toImage());
    QVERIFY(module.data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(f.viewIndex(f.server(0)).data(Qt::FontRole).value<QFont>().bold());
    const M::Node *block = f.module(mtx)->children[0].get();
    QVERIFY(!f.viewIndex(block).data(Qt::FontRole).value<QFont>().bold());
    QCOMPARE(f.viewIndex(block).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage(),
             EquipmentIcons::treePixmap(16).toImage());
    // The 16 x 16 pictures differ from each other.
    QSet<qint64> seen;
    for (int i : {1, 10, 11, 12, 13, 16}) {
        const QImage img = EquipmentIcons::treePixmap(i).toImage();
        QCOMPARE(img.size(), QSize(16, 16));
        seen.insert(qHashBits(img.constBits(), size_t(img.sizeInBytes())));
    }
    QCOMPARE(seen.size(), 6);
    // The block picture window's pictures come with the program at the sizes of the picture table.
    for (int i = 0; i < BlockPictures::kCount; ++i) {
        const QPixmap picture = RackArt::picture(i);
        QVERIFY2(!picture.isNull(), qPrintable(QString::number(i)));
        QCOMPARE(picture.width(), BlockPictures::size(i).width);
        QCOMPARE(picture.height(), BlockPictures::size(i).height);
    }
    for (int i = 0; i < 3; ++i)
        QCOMPARE(EquipmentIcons::lamp(i).size(), QSize(16, 16));

    // Check boxes only where the flag allows them, and no "true"/"false" text in their columns.
    const QModelIndex serverCheck = f.viewIndex(f.server(0), M::ColCheckLine);
    QVERIFY(p->flags(serverCheck) & Qt::ItemIsUserCheckable);
    QCOMPARE(serverCheck.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(serverCheck.data().toString(), QString());
    const M::Node *control = block->children[0].get();   // "LBR8": no tests
    QVERIFY(!f.viewIndex(control, M::ColCheckSet).data(Qt::CheckStateRole).isValid());
    QVERIFY(!(p->flags(f.viewIndex(control, M::ColCheckSet)) & Qt::ItemIsUserCheckable));
    const M::Node *kuv = block->children[1].get();
    QVERIFY(f.viewIndex(kuv, M::ColCheckSet).data(Qt::CheckStateRole).isValid());
    QVERIFY(!f.viewIndex(kuv, M::ColCheckLine).data(Qt::CheckStateRole).isValid());
    QVERIFY(f.view()->isExpanded(f.viewIndex(f.server(0))));   // a new module opened its server's node
}

void EquipmentPageTest::bottomPanel_data()
{
    QTest::addColumn<int>("diagn");
    QTest::addColumn<int>("stativ");
    QTest::newRow("no diagnostics") << 0 << 1;
    QTest::newRow("bar only") << 1 << 0;
    QTest::newRow("bar and racks") << 1 << 1;
}

void EquipmentPageTest::bottomPanel()
{
    QFETCH(int, diagn);
    QFETCH(int, stativ);
    PageFixture f({}, diagn, stativ);
    QWidget *panel = f.page->bottomPanel();
    QCOMPARE(panel->isVisible(), diagn == 1);
    if (diagn != 1)
        return;
    QCOMPARE(f.page->rackGrid()->isVisible(), stativ == 1);
    QCOMPARE(f.page->findChild<QWidget *>(QStringLiteral("Panel9"))->height(), 33);
    if (stativ == 1)
        QVERIFY(panel->height() >= 90);
    else
        QCOMPARE(panel->height(), 35);
    // The grid without a shown rack: one empty cell of 100 x 30.
    QCOMPARE(f.page->rackGrid()->model()->rowCount(), 1);
    QCOMPARE(f.page->rackGrid()->columnWidth(0), 100);
    QCOMPARE(f.page->rackGrid()->rowHeight(0), 30);
    QCOMPARE(f.page->orderButton()->text(), QStringLiteral("Заказать диагностику"));
}

void EquipmentPageTest::popupPerNodeAndState()
{
    PageFixture f;
    // Commands whose work has a receiver; the others stay disabled whatever the node.
    QObject receiver;
    QObject::connect(f.actions.get(), &EquipmentActions::moduleReadRequested, &receiver, [] {});
    QObject::connect(f.actions.get(), &EquipmentActions::moduleWriteRequested, &receiver, [] {});
    QObject::connect(f.actions.get(), &EquipmentActions::lbr8ReadRequested, &receiver, [] {});
    QObject::connect(f.actions.get(), &EquipmentActions::lbr8WriteToRomRequested, &receiver, [] {});
    const int mtx = f.registry->AddModule(0, 0, 2);
    const int lbr = f.registry->AddModule(0, 4, 4);
    const int remote = f.registry->AddModule(1, 3, 3);
    f.registry->module(mtx).operationState = 1;
    f.registry->module(mtx).dataState = 3;
    f.registry->module(lbr).operationState = 1;
    f.registry->module(lbr).mainState = 1;
    f.registry->module(lbr).dataState = 4;
    f.line(mtx, 0);
    f.tree->RebuildModuleBranch(mtx);

    struct Case {
        const M::Node *node;
        QList<int> visible;
        QList<int> enabled;
    };
    const QList<int> serverItems{ConnectToServer, DisconnectFromServer};
    const QList<int> uus{UusRead, UusWrite, UusStop};
    const QList<Case> cases{
        {f.server(1), serverItems, serverItems},
        {f.module(mtx), uus, {UusRead, UusWrite}},
        {f.module(lbr), {ReadModule, WriteToRAM, WriteToROM, Stop}, {ReadModule, WriteToROM}},
        {f.module(remote), uus, {}},
        {f.module(mtx)->children[0].get(), {}, {}},
    };
    for (const Case &c : cases) {
        f.view()->expand(f.viewIndex(c.node).parent());
        f.rightClick(f.centre(c.node, M::ColStatus));
        QCOMPARE(f.view()->currentIndex().siblingAtColumn(0), f.viewIndex(c.node));
        QCOMPARE(f.visibleItems(), c.visible);
        QCOMPARE(f.enabledItems(), c.enabled);
        QTRY_VERIFY(f.page->popupMenu()->isVisible());
        f.closePopup();
        // The menus of the main window get every command back, enabled by the same rule as the
        // popup for the same node.
        QCOMPARE(f.visibleItems().size(), int(ItemCount));
        QCOMPARE(f.enabledItems(), c.enabled);
        QVERIFY(!f.actions->action(RestartModule)->isEnabled());
    }

    // A press below the rows, outside the selected one: the server commands.
    f.select(f.module(mtx));
    const QPoint below(40, f.view()->viewport()->height() - 5);
    QCOMPARE(f.page->popupTarget(below), Target::Elsewhere);
    f.page->dtlEquipmentContextPopup(below);
    QCOMPARE(f.visibleItems(), serverItems);
    f.closePopup();
    // The machine leaves Monitor: the LBR8 module's commands are all off.
    f.registry->module(lbr).mainState = 0;
    f.rightClick(f.centre(f.module(lbr)));
    QCOMPARE(f.enabledItems(), QList<int>{});
    f.closePopup();
}

void EquipmentPageTest::commands()
{
    PageFixture f;
    const int mtx128 = f.registry->AddModule(1, 0, 2);
    const int mtx32 = f.registry->AddModule(0, 1, 1);
    const int lbr = f.registry->AddModule(0, 4, 4);
    const int remote = f.registry->AddModule(1, 3, 3);
    QSignalSpy reads(f.actions.get(), &EquipmentActions::moduleReadRequested);
    QSignalSpy lbrReads(f.actions.get(), &EquipmentActions::lbr8ReadRequested);
    QSignalSpy writes(f.actions.get(), &EquipmentActions::moduleWriteRequested);
    // The commands are enabled as a menu shows them for the selected node, now that their work has
    // receivers: by the popup's rule for an idle MTX module, and not at all without a node.
    f.select(f.module(mtx32));
    f.actions->applyMenuState();
    QVERIFY(f.actions->action(UusRead)->isEnabled());
    QVERIFY(!f.actions->action(UusStop)->isEnabled());
    QVERIFY(!f.actions->action(UusWrite)->isEnabled());   // nothing changed
    QVERIFY(!f.actions->action(ConnectToServer)->isEnabled());
    f.view()->setCurrentIndex({});
    f.actions->applyMenuState();
    QCOMPARE(f.enabledItems(), QList<int>{});
    QVERIFY(f.actions->actReadAllModules()->isEnabled());

    // "Прочитать данные" reads the selected module by the plan of its family.
    f.select(f.module(mtx128));
    f.actions->actUusReadExecute();
    f.select(f.module(mtx32));
    f.actions->actUusReadExecute();
    f.select(f.module(remote));
    f.actions->actUusReadExecute();   // its data cannot be read
    f.select(f.server(0));
    f.actions->actUusReadExecute();   // not a module
    f.actions->actUusWriteExecute();
    QCOMPARE(reads.size(), 2);
    QCOMPARE(reads[0][0].toInt(), mtx128);
    QCOMPARE(reads[0][1].value<ModuleRegistry::ReadPlan>(), ModuleRegistry::ReadPlan::Mtx128);
    QCOMPARE(reads[1][0].toInt(), mtx32);
    QCOMPARE(reads[1][1].value<ModuleRegistry::ReadPlan>(), ModuleRegistry::ReadPlan::Mtx32);
    QCOMPARE(writes.size(), 0);
    f.select(f.module(lbr));
    f.actions->actReadModuleExecute();
    QCOMPARE(lbrReads.size(), 1);
    QCOMPARE(lbrReads[0][0].toInt(), lbr);

    // "Прочитать все модули": every module with the read of its own family, none needs selecting.
    reads.clear();
    lbrReads.clear();
    f.actions->actReadAllModules()->trigger();
    QCOMPARE(reads.size(), 2);
    QCOMPARE(lbrReads.size(), 1);

    // The server commands: connect and disconnect the selected server; nothing on a module node.
    f.select(f.module(mtx32));
    f.actions->actConnectToServerExecute();
    QCOMPARE(f.link->server(0).state, SrvState::NoLink);
    f.select(f.server(1));
    f.actions->actConnectToServerExecute();
    QTRY_VERIFY_WITH_TIMEOUT(f.link->server(1).state != SrvState::NoLink, 20000);
    QCOMPARE(f.server(1)->text[M::ColDevice], f.link->stateName(1));
    QVERIFY(f.link->reconnectionList().contains(1));
    f.actions->actDisconnectFromServerExecute();
    QCOMPARE(f.link->server(1).state, SrvState::NoLink);
    QCOMPARE(f.server(1)->text[M::ColDevice], QStringLiteral("Нет связи"));
    QVERIFY(!f.link->reconnectionList().contains(1));
}

void EquipmentPageTest::checkBoxClicks()
{
    PageFixture f;
    const int m = f.registry->AddModule(0, 0, 2);
    f.line(m, 0x10);   // block 0, board 1, line 0
    f.line(m, 0x11);   // block 0, board 1, line 1
    f.tree->RebuildModuleBranch(m);
    f.view()->expandAll();
    M::Node *block = f.module(m)->childByKey(0);
    M::Node *board = block->childByKey(1);
    M::Node *line0 = board->childByKey(0);
    M::Node *kuv = block->children[1].get();

    // The check box sits at the cell's left; a click on it is the tree's edit.
    auto clickBox = [&](const M::Node *n, int column) {
        const QRect cell = f.view()->visualRect(f.viewIndex(n, column));
        const int indicator = f.view()->style()->pixelMetric(QStyle::PM_IndicatorWidth);
        QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 3 + indicator / 2, cell.center().y()));
    };
    clickBox(line0, M::ColCheckLine);
    QCOMPARE(line0->text[M::ColCheckLine], QStringLiteral("true"));
    for (const M::Node *n : {board, block, f.module(m), f.server(0)})
        QCOMPARE(n->text[M::ColCheckLine], QStringLiteral("gray"));
    QCOMPARE(f.viewIndex(board, M::ColCheckLine).data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
    QCOMPARE(f.viewIndex(line0, M::ColCheckLine).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The board's box ticks both lines; clicking it again unticks them.
    clickBox(board, M::ColCheckLine);
    QCOMPARE(board->childByKey(1)->text[M::ColCheckLine], QStringLiteral("true"));
    QCOMPARE(f.server(0)->text[M::ColCheckLine], QStringLiteral("true"));
    clickBox(board, M::ColCheckLine);
    QCOMPARE(line0->text[M::ColCheckLine], QStringLiteral("false"));
    QCOMPARE(f.server(0)->text[M::ColCheckLine], QStringLiteral("false"));
    // The diagnostics board has no line test: its line cell takes no click.
    clickBox(kuv, M::ColCheckLine);
    QCOMPARE(kuv->text[M::ColCheckLine], QStringLiteral("false"));
    clickBox(kuv, M::ColCheckSet);
    QCOMPARE(kuv->text[M::ColCheckSet], QStringLiteral("true"));
    QCOMPARE(block->text[M::ColCheckSet], QStringLiteral("gray"));
}

void EquipmentPageTest::rebuildKeepsAnOpenBranchOpen()
{
    PageFixture f;
    const int open = f.registry->AddModule(0, 0, 2);
    const int closed = f.registry->AddModule(0, 1, 2);
    for (int n : {0, 200})
        f.line(open, n);
    f.line(closed, 5);
    f.tree->RebuildModuleBranch(open);
    f.tree->RebuildModuleBranch(closed);
    f.view()->expand(f.viewIndex(f.module(open)));
    f.view()->expand(f.viewIndex(f.module(open)->children[0].get()));

    f.tree->RebuildModuleBranch(open);
    f.tree->RebuildModuleBranch(closed);
    QVERIFY(f.view()->isExpanded(f.viewIndex(f.module(open))));
    for (const auto &block : f.module(open)->children)
        QVERIFY(!f.view()->isExpanded(f.viewIndex(block.get())));
    QVERIFY(!f.view()->isExpanded(f.viewIndex(f.module(closed))));
}

void EquipmentPageTest::shownRackAndBlockPicture()
{
    PageFixture f(QStringLiteral("StativFile=Stativ1.xml"), 1, 1, {QStringLiteral("Stativ1.xml")});
    QVERIFY(f.link->rack(0));
    RackGrid *grid = f.page->rackGrid();
    const int m = f.registry->AddModule(0, 0, 2);

    // Releasing the left button over a node shows the racks of its server: 3 racks of 4 blocks.
    f.leftClick(f.module(m));
    QCOMPARE(f.page->shownServer(), 0);
    QCOMPARE(grid->model()->rowCount(), 4);
    QCOMPARE(grid->model()->columnCount(), 3);
    QCOMPARE(grid->blockAt(0, 0)->kind, BlockKind::MTX32);
    QCOMPARE(grid->blockAt(1, 0)->kind, BlockKind::PNV1);
    QVERIFY(!grid->blockAt(3, 2));
    // A server without a rack file: one empty cell; a double click there shows nothing.
    f.leftClick(f.server(1));
    QCOMPARE(f.page->shownServer(), 1);
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->columnCount(), 1);
    QVERIFY(!grid->blockAt(0, 0));
    const QPoint empty = grid->visualRect(grid->model()->index(0, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, empty);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, empty);
    QVERIFY(!f.statBlock->isVisible());
    QCOMPARE(f.statBlock->frontPicture(), -1);

    // A double click on a block shows its picture window beside the main window.
    f.leftClick(f.server(0));
    const QPoint pnv1 = grid->visualRect(grid->model()->index(1, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, pnv1);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, pnv1);
    QTRY_VERIFY(f.statBlock->isVisible());
    QCOMPARE(f.statBlock->windowTitle(), QStringLiteral("PNV1"));
    QCOMPARE(f.statBlock->size(), QSize(497, 254));
    QCOMPARE(f.statBlock->pos(), f.mainWindow.pos() + QPoint(150, 150));

    // The rack files window gave the shown server a new rack: the grid shows it; another
    // server's new rack changes nothing.
    auto small = std::make_shared<TStativ>();
    small->count = 1;
    small->rowCount = 2;
    f.link->setRack(1, small, QString());
    f.page->rackReplaced(1);
    QCOMPARE(grid->model()->columnCount(), 3);
    const QString rackFile = f.link->server(0).rackFile;
    f.link->setRack(0, small, rackFile);
    f.page->rackReplaced(0);
    QCOMPARE(grid->model()->columnCount(), 1);
    QCOMPARE(grid->model()->rowCount(), 2);

    // A disconnect reads the server's rack file anew; the drawing follows the selected node, so
    // another server's new rack is not drawn, and the selected server's is.
    f.leftClick(f.server(1));
    f.link->ConnectToServer(0);
    QTRY_VERIFY_WITH_TIMEOUT(f.link->server(0).state != SrvState::NoLink, 20000);
    f.link->Disconnect(0, QStringLiteral("test"), false, 1);
    QCOMPARE(f.page->shownServer(), 1);
    QCOMPARE(grid->model()->columnCount(), 1);
    QVERIFY(!grid->blockAt(0, 0));
    f.select(f.module(m));   // the keyboard moves the selection: the drawing follows it
    QCOMPARE(f.page->shownServer(), 0);
    QCOMPARE(grid->rack(), f.link->rackDescription(0));
    QCOMPARE(grid->model()->columnCount(), 3);
    f.link->ConnectToServer(0);
    QTRY_VERIFY_WITH_TIMEOUT(f.link->server(0).state != SrvState::NoLink, 20000);
    const std::shared_ptr<TStativ> before = grid->rack();
    f.link->Disconnect(0, QStringLiteral("test"), false, 1);
    QCOMPARE(f.page->shownServer(), 0);
    QVERIFY(grid->rack() != before);
    QCOMPARE(grid->rack(), f.link->rackDescription(0));
}

void EquipmentPageTest::dataOriginAndOneClickRead()
{
    PageFixture f;
    QSignalSpy reads(f.actions.get(), &EquipmentActions::moduleReadRequested);
    const int m = f.registry->AddModule(0, 0, 2);
    TModulesCollectionItem &module = f.registry->module(m);
    module.name = QStringLiteral("0 - Центр");
    module.operationState = 1;
    module.dataState = 1;
    module.mainState = 0;
    // Restored from the saved files: marked so in the tree, its tooltip and the bar above the tree.
    module.restoredFromFile = true;
    f.tree->UpdateModuleData(m);
    const QString restored = QStringLiteral("Данные модуля 0 - Центр восстановлены из сохранённых файлов, из станции ещё не прочитаны");
    QCOMPARE(f.module(m)->text[M::ColStatus], QStringLiteral("Ожидание, из файла, не прочитан"));
    QCOMPARE(f.viewIndex(f.module(m), M::ColStatus).data(Qt::ToolTipRole).toString(), restored);
    QCOMPARE(f.page->dataOriginLabel()->text(), QStringLiteral("Выберите модуль в дереве, чтобы увидеть, откуда его данные"));
    QVERIFY(!f.page->readButton()->isEnabled());
    f.select(f.module(m));
    QCOMPARE(f.page->dataOriginLabel()->text(), restored);
    QVERIFY(f.page->readButton()->isEnabled());
    // One click reads it from the exchange.
    QTest::mouseClick(f.page->readButton(), Qt::LeftButton);
    QCOMPARE(reads.size(), 1);
    QCOMPARE(reads[0][0].toInt(), m);

    // Read from the exchange: the time of the read, in the tooltip and the bar.
    module.restoredFromFile = false;
    module.lastExchangeRead = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 7));
    f.tree->UpdateModuleData(m);
    f.registry->UpdateModuleData(m);
    const QString read = QStringLiteral("Данные модуля 0 - Центр прочитаны из станции 07.03.2026 9:05:07");
    QCOMPARE(f.module(m)->text[M::ColStatus], QStringLiteral("Ожидание, прочитан"));
    QCOMPARE(f.viewIndex(f.module(m)).data(Qt::ToolTipRole).toString(), read);
    QCOMPARE(f.page->dataOriginLabel()->text(), read);
    // A module busy with a read offers no second one.
    module.operationState = 2;
    f.registry->UpdateModuleData(m);
    QVERIFY(!f.page->readButton()->isEnabled());
}

void EquipmentPageTest::exportOfTheShownRacks()
{
    PageFixture f(QStringLiteral("StativFile=Stativ1.xml"), 1, 1, {QStringLiteral("Stativ1.xml")});
    QAction *svg = f.page->exportSvgAction();
    QAction *pdf = f.page->exportPdfAction();
    QVERIFY(f.page->rackGrid()->actions().contains(svg));
    QVERIFY(f.page->rackGrid()->actions().contains(pdf));
    // The export follows the drawing: enabled exactly when a rack is shown.
    QCOMPARE(svg->isEnabled(), f.page->rackGrid()->rack() != nullptr);
    f.leftClick(f.server(0));
    QVERIFY(svg->isEnabled() && pdf->isEnabled());

    QString asked;
    QString answer = f.programDir.root() + QStringLiteral("racks");
    f.page->setSaveFileChooser([&](QWidget *, const QString &filter) {
        asked = filter;
        return answer;
    });
    svg->trigger();
    QCOMPARE(asked, QStringLiteral("SVG files (*.svg)"));
    QFile file(answer + QStringLiteral(".svg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The server's name, a column per rack, and a picture per block front and per composed board.
    QVERIFY(text.contains("АТС-1"));
    for (const char *rack : {"Статив 0", "Статив 1", "Статив 2"})
        QVERIFY2(text.contains(rack), rack);
    const TStativ &stativ = *f.link->rackDescription(0);
    int pictures = 0;
    for (const auto &b : stativ.blocks)
        if (BlockPictures::frontPicture(b->kind) >= 0)
            pictures += 1 + int(BlockPictures::placements(*b).size());
    QVERIFY(pictures > int(stativ.blocks.size()));
    QCOMPARE(int(text.count("<image")), pictures);

    answer = f.programDir.root() + QStringLiteral("racks.PDF");
    pdf->trigger();
    QCOMPARE(asked, QStringLiteral("PDF files (*.pdf)"));
    QFile printed(answer);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    QVERIFY(printed.readAll().startsWith("%PDF-"));

    // A place that cannot be written gets its message; a server without racks has nothing to export.
    answer = f.programDir.root() + QStringLiteral("no/such/dir/racks.svg");
    {
        ModalDriver driver({ModalDriver::ok()});
        svg->trigger();
        QCOMPARE(driver.seen.size(), 1);
        QVERIFY(driver.seen.first().startsWith(QStringLiteral("Не удалось записать файл ")));
    }
    f.leftClick(f.server(1));
    QVERIFY(!svg->isEnabled());
    QVERIFY(!f.page->exportShownRack(f.programDir.root() + QStringLiteral("none.svg"), false));
}

void EquipmentPageTest::mainWindowMenus()
{
    StationFixture s(QStringLiteral("Diagn=1\r\nStativ=1\r\n"));
    s.writeFile(QStringLiteral("servers.ini"), QStringLiteral("[A]\r\nhost=127.0.0.1\r\n[B]\r\nhost=127.0.0.1\r\n"));
    QVERIFY(s.station->createLink() == Station::LinkResult::Ok);
    TMainForm form(*s.station);
    new LinkUi(form, *s.station);
    auto *ui = new EquipmentUi(form, *s.station);

    // One action per command, in the popup and in the menus, captioned "Соединиться с сервером".
    QAction *connectOne = form.menuCommand(QStringLiteral("actConnectToServer"));
    QCOMPARE(connectOne, ui->actions()->action(ConnectToServer));
    QCOMPARE(connectOne->text(), QStringLiteral("Соединиться с сервером"));
    QCOMPARE(ui->actions()->action(DisconnectFromServer)->text(), QStringLiteral("Отсоединиться от сервера"));
    QVERIFY(form.menuServers()->actions().contains(connectOne));
    QVERIFY(form.menuServers()->actions().contains(form.menuCommand(QStringLiteral("actConnectToServers"))));
    QVERIFY(ui->page()->popupMenu()->actions().contains(connectOne));
    for (const char *name : {"actUusRead", "actUusWrite", "actUusStop", "actReadModule", "actWriteToRAM", "actWriteToROM",
                             "actStop", "actRestartModule", "actReadAllModules"}) {
        QAction *a = form.menuCommand(QLatin1String(name));
        QVERIFY2(a && form.menuModules()->actions().contains(a), name);
    }
    QVERIFY(ui->page()->popupMenu()->actions().contains(form.menuCommand(QStringLiteral("actUusRead"))));
    QVERIFY(!form.menuModules()->actions().contains(form.menuCommand(QStringLiteral("actConnectToServer"))));

    // The rack files window from the menu "Файл", above "Выход".
    QAction *stativs = form.menuCommand(QStringLiteral("StativFiles1"));
    QCOMPARE(stativs->text(), QStringLiteral("Отрисовка фасада станции"));
    QCOMPARE(form.menuFile()->actions().first(), stativs);
    QCOMPARE(form.menuFile()->actions().last(), form.menuCommand(QStringLiteral("Exit1")));

    // The equipment tab holds the tree with the link's servers.
    QWidget *tab = form.tabSheet(QStringLiteral("TabSheet7"));
    QVERIFY(tab->findChild<EquipmentTreeView *>(QStringLiteral("dtlEquipment")));
    QCOMPARE(s.station->equipment().model().serverNodeCount(), 2);
    QCOMPARE(form.pageControl()->currentWidget(), tab);

    // After a popup on a module node, the "Сервера" menu shows its server commands again.
    ui->actions()->applyPopup(decide(Target::BranchNode, nullptr));
    QVERIFY(!connectOne->isVisible());
    Q_EMIT form.menuServers()->aboutToShow();
    QVERIFY(connectOne->isVisible());
}

void EquipmentPageTest::screenshotOfTheDemoRack()
{
    PageFixture f(QStringLiteral("StativFile=Stativ1.xml"), 1, 1, {QStringLiteral("Stativ1.xml")});
    // The demo exchange's first server: two MTX32 modules and an LBR8 module.
    const int centre = f.registry->AddModule(0, 0, 2);
    const int riverside = f.registry->AddModule(0, 1, 2);
    const int lbr = f.registry->AddModule(0, 4, 4);
    auto states = [&](int m, int mainState, int reserveState) {
        f.registry->module(m).mainState = quint8(mainState);
        f.registry->module(m).reserveState = quint8(reserveState);
    };
    states(centre, 0, 0);
    states(riverside, 0, 1);
    states(lbr, 1, 6);
    f.registry->module(centre).dataState = 1;
    f.registry->module(centre).prefixTable = QStringList{QStringLiteral("22101")};
    for (int n = 0; n < 40; ++n)
        f.line(centre, n, n / 128, n % 100);
    f.registry->refreshStatusLine();
    f.tree->RebuildModuleBranch(centre);
    // Board reports of a few LBR boards.
    TStativ *rack = f.link->rackDescription(0).get();
    QVERIFY(rack);
    QVERIFY(rack->SetChargeStatus(0, 0, 1));
    QVERIFY(rack->SetChargeStatus(0, 1, 2));
    QVERIFY(rack->SetChargeStatus(0, 2, 1));
    QVERIFY(rack->SetChargeStatus(1, 0, 1));
    QVERIFY(rack->SetChargeStatus(4, 0, 2));

    f.view()->expand(f.viewIndex(f.module(centre)));
    f.view()->expand(f.viewIndex(f.module(centre)->children[0].get()));
    f.view()->expand(f.viewIndex(f.module(centre)->children[0]->childByKey(0)));
    f.leftClick(f.module(centre));
    QCOMPARE(f.page->rackGrid()->model()->columnCount(), 3);
    QTest::qWait(50);

    const QImage grid = f.page->rackGrid()->grab().toImage();
    // The lamps are where the cells put them: the main machine of module 0 green, the reserve of
    // module 1 yellow, the faulty right-hand LBR board of module 0's first PNV1 block red.
    auto lampAt = [&](int row, int column, bool right) {
        const QRect cell = f.page->rackGrid()->visualRect(f.page->rackGrid()->model()->index(row, column));
        const int x = right ? cell.right() + 1 - 18 + 8 : cell.left() + 2 + 8;
        return grid.pixelColor(x + f.page->rackGrid()->viewport()->x(), cell.top() + 2 + 8 + f.page->rackGrid()->viewport()->y());
    };
    const QImage green = EquipmentIcons::lamp(2).toImage(), yellow = EquipmentIcons::lamp(1).toImage(),
                 red = EquipmentIcons::lamp(0).toImage();
    QCOMPARE(lampAt(0, 0, false), green.pixelColor(8, 8));
    QCOMPARE(lampAt(0, 1, true), yellow.pixelColor(8, 8));
    QCOMPARE(lampAt(1, 0, true), red.pixelColor(8, 8));
    QCOMPARE(lampAt(0, 2, false), red.pixelColor(8, 8));   // GMV640 of module 4: its LBR board reported faulty

    const QString out = screenshotDir();
    QVERIFY(grid.save(out + QStringLiteral("/equipment-demo-rack.png")));
    QVERIFY(f.mainWindow.grab().save(out + QStringLiteral("/equipment-page.png")));
    // The block pictures of the demo's kinds.
    for (auto [row, column, name] : {std::tuple{1, 0, "pnv1"}, std::tuple{0, 2, "gmv640"}, std::tuple{3, 1, "hrt"},
                                     std::tuple{1, 2, "sgn7"}, std::tuple{0, 0, "mtx32"}}) {
        TBlock *b = f.page->rackGrid()->blockAt(row, column);
        QVERIFY2(b, name);
        f.statBlock->ShowImg(*b);
        const QPixmap shot = f.statBlock->composition();
        QCOMPARE(shot.size(), f.statBlock->size());
        QVERIFY(shot.save(out + QStringLiteral("/block-%1.png").arg(QLatin1String(name))));
    }
}

QTEST_MAIN(EquipmentPageTest)
#include "EquipmentPageTest.moc"
