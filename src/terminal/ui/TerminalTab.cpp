/*
 * Builds the terminal tab: a tree with one top-level panel per module that has a machine up, and a
 * bottom-tabbed page control holding a TfrmTerminal page for each opened machine. Module states
 * come from the hub's registry. ChangeModuleStateInTerminal creates, updates or removes a panel
 * and closes pages whose machine left Run and Monitor, and it runs for every module at
 * construction. Tree clicks open or show pages, the context menu switches a machine's mode after a
 * question, and arrange moves every page between the page control and floating windows. pages_
 * holds all open pages, docked or floating, in opening order.
 */
#include "TerminalTab.h"

#include "TerminalIcons.h"
#include "access/AccessRights.h"
#include "app/ModuleRegistry.h"
#include "platform/StringRegistry.h"
#include "platform/ui/Named.h"
#include "terminal/TerminalHub.h"
#include "terminal/TerminalLine.h"
#include "terminal/TerminalStrings.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int termModuleRole = Qt::UserRole + 1;   // panel and items: the module index
constexpr int termSideRole = Qt::UserRole + 2;     // items: 0 numbers, 1 Master, 2 Slave
constexpr int termIconRole = Qt::UserRole + 3;     // panel and items: the state icon index
} // namespace

TerminalTab::TerminalTab(TerminalHub &hub, AccessRights &rights, QWidget *parent)
    : QWidget(parent), hub_(hub), rights_(rights)
{
    setObjectName(QStringLiteral("TerminalTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(this);
    layout->addWidget(split);
    ibTerminal_ = named(new QTreeWidget(split), "ibTerminal");
    ibTerminal_->setHeaderHidden(true);
    ibTerminal_->setColumnCount(1);
    ibTerminal_->setUniformRowHeights(true);
    ibTerminal_->setIconSize(QSize(16, 16));
    ibTerminal_->setRootIsDecorated(true);
    ibTerminal_->setStyleSheet(QStringLiteral("QTreeView::item { height: 20px; }"));
    ibTerminal_->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette pal = ibTerminal_->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    ibTerminal_->setPalette(pal);
    pcTerminal_ = named(new QTabWidget(split), "pcTerminal");
    pcTerminal_->setTabPosition(QTabWidget::South);
    pcTerminal_->setDocumentMode(true);
    split->addWidget(ibTerminal_);
    split->addWidget(pcTerminal_);
    split->setStretchFactor(1, 1);
    // Only the page control stretches when the splitter grows; the tree keeps its width.
    split->setSizes({200, 800});

    pmTerminal_ = named(new QMenu(this), "pmTerminal");
    Run1_ = pmTerminal_->addAction(QStringLiteral("Run"));
    Run1_->setObjectName(QStringLiteral("Run1"));
    Monitor1_ = pmTerminal_->addAction(QStringLiteral("Monitor"));
    Monitor1_->setObjectName(QStringLiteral("Monitor1"));
    connect(Run1_, &QAction::triggered, this, [this] { Run1Click(true); });
    connect(Monitor1_, &QAction::triggered, this, [this] { Run1Click(false); });

    connect(ibTerminal_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { ibTerminalItemClick(item); });
    connect(ibTerminal_, &QWidget::customContextMenuRequested, this, &TerminalTab::ibTerminalItemRightClick);
    connect(pcTerminal_, &QTabWidget::currentChanged, this, &TerminalTab::pcTerminalChange);
    // Run1Click asks through ask_, so the question box is the only place the user can cancel a
    // mode switch.
    ask_ = [this](const QString &text) {
        return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // Builds panels for the modules already up and, through ChangeModuleStateInTerminal, may open
    // the first page.
    refreshAll();
}

// Docked pages belong to the page control, floating ones to the main window; both go with it.
TerminalTab::~TerminalTab() = default;

// A null item gives 0, which openable rejects.
int TerminalTab::itemIcon(const QTreeWidgetItem *item) { return item ? item->data(0, termIconRole).toInt() : 0; }

// Linear search over the top-level items by their module role; there is at most one panel per
// module.
QTreeWidgetItem *TerminalTab::panel(int moduleIndex) const
{
    for (int i = 0; i < ibTerminal_->topLevelItemCount(); ++i) {
        QTreeWidgetItem *p = ibTerminal_->topLevelItem(i);
        if (p->data(0, termModuleRole).toInt() == moduleIndex)
            return p;
    }
    return nullptr;
}

// There is at most one page per module and side, because openMachine shows an existing page
// instead of opening a second one.
TfrmTerminal *TerminalTab::page(int moduleIndex, bool reserve) const
{
    for (TfrmTerminal *p : pages_)
        if (p->moduleIndex() == moduleIndex && p->reserve() == reserve)
            return p;
    return nullptr;
}

void TerminalTab::refreshAll()
{
    for (int i = 0; i < hub_.registry().count(); ++i)
        ChangeModuleStateInTerminal(i);
}

void TerminalTab::ChangeModuleStateInTerminal(int moduleIndex)
{
    if (moduleIndex < 0 || moduleIndex >= hub_.registry().count())
        return;
    const TModulesCollectionItem &m = hub_.registry().module(moduleIndex);
    const bool lbr8 = m.kindCode == 4;
    const int main = m.mainState, reserve = m.reserveState;
    // A machine counts as up only in state 0 (Run) or 1 (Monitor); any other value on both sides
    // means the panel goes.
    const bool anyUp = main == 0 || main == 1 || reserve == 0 || reserve == 1;
    // The panel icon shows Run when the reserve runs, otherwise the main machine's state; for
    // example, main 1 with reserve 0 gives the Run icon.
    const int panelState = reserve == 0 ? 0 : main;
    QTreeWidgetItem *p = panel(moduleIndex);
    const bool created = !p && anyUp;
    // No panel exists and nothing is up, so there is nothing to show or remove.
    if (!p && !anyUp)
        return;
    auto setIcon = [](QTreeWidgetItem *item, int icon) {
        item->setData(0, termIconRole, icon);
        item->setIcon(0, TerminalIcons::status(icon));
    };
    // A new panel always gets child 0 (numbers) and child 1 (Master); openMachine and the icon
    // updates below rely on these fixed child indices.
    if (!p) {
        p = new QTreeWidgetItem(ibTerminal_);
        p->setData(0, termModuleRole, moduleIndex);
        p->setText(0, m.name);
        auto *numbers = new QTreeWidgetItem(p);
        numbers->setData(0, termModuleRole, moduleIndex);
        numbers->setData(0, termSideRole, 0);
        numbers->setText(0, TerminalLine::panelItem0(m.serverNr, m.moduleNr, TerminalLine::typeName(m.kindCode, m.MTX128)));
        auto *master = new QTreeWidgetItem(p);
        master->setData(0, termModuleRole, moduleIndex);
        master->setData(0, termSideRole, 1);
        master->setText(0, QStringLiteral("Master"));
        p->setExpanded(true);
    }
    p->setText(0, m.name);
    // Name and numbers are refreshed on each call, for new and existing panels alike.
    p->child(0)->setText(0, TerminalLine::panelItem0(m.serverNr, m.moduleNr, TerminalLine::typeName(m.kindCode, m.MTX128)));
    setIcon(p, TerminalLine::stateIcon(panelState, lbr8));
    setIcon(p->child(1), TerminalLine::stateIcon(main, lbr8));
    // Only kinds 1 and 2 have a Slave, kept as child 2; it is added or removed here so the child
    // count follows the module kind.
    const bool hasSlave = m.kindCode == 1 || m.kindCode == 2;
    if (hasSlave && p->childCount() < 3) {
        auto *slave = new QTreeWidgetItem(p);
        slave->setData(0, termModuleRole, moduleIndex);
        slave->setData(0, termSideRole, 2);
        slave->setText(0, QStringLiteral("Slave"));
    } else if (!hasSlave && p->childCount() > 2) {
        delete p->takeChild(2);
    }
    if (hasSlave)
        setIcon(p->child(2), TerminalLine::stateIcon(reserve, false));

    // A new panel has no pages yet; a page is opened for it only when no page of any module is
    // open.
    if (created) {
        if (pages_.isEmpty())
            ibTerminalPanelOpen(moduleIndex);
        return;
    }
    // The pages of the module follow their machine's state, or close with it.
    for (qsizetype i = pages_.size() - 1; i >= 0; --i) {
        TfrmTerminal *pg = pages_[i];
        if (pg->moduleIndex() != moduleIndex)
            continue;
        const int state = pg->reserve() ? reserve : main;
        if (state == 0 || state == 1)
            pg->setStateLabel(TerminalLine::stateLabel(state, lbr8));
        else
            closePage(pg);
    }
    // Every tab text is refreshed, since a page's caption includes its state label.
    for (int i = 0; i < pcTerminal_->count(); ++i)
        if (auto *pg = qobject_cast<TfrmTerminal *>(pcTerminal_->widget(i)))
            pcTerminal_->setTabText(i, pg->caption());
    // Deleting the item removes the panel and its children from the tree; its pages were closed by
    // the loop above.
    if (!anyUp)
        delete p;
}

void TerminalTab::closePage(TfrmTerminal *page)
{
    pages_.removeOne(page);
    const int at = pcTerminal_->indexOf(page);
    if (at >= 0)
        pcTerminal_->removeTab(at);
    page->hide();
    // Deletion is deferred to the event loop rather than done at once.
    page->deleteLater();
}

TfrmTerminal *TerminalTab::openMachine(int moduleIndex, bool reserve)
{
    QTreeWidgetItem *p = panel(moduleIndex);
    if (!p)
        return nullptr;
    // Child 2 is the Slave; it is null for modules without one, and such calls return nullptr.
    QTreeWidgetItem *item = p->child(reserve ? 2 : 1);
    if (!item || !TerminalLine::openable(itemIcon(item)))
        return nullptr;
    if (TfrmTerminal *existing = page(moduleIndex, reserve)) {
        showPage(existing);
        return existing;
    }
    const TModulesCollectionItem &m = hub_.registry().module(moduleIndex);
    // This gives the same labels as stateLabel: "LBR" for every LBR8 module, otherwise icon 2 for
    // Run and icon 1 for Monitor.
    const QString label = m.kindCode == 4 ? QStringLiteral("LBR") : itemIcon(item) == 2 ? QStringLiteral("Run")
                                                                                        : QStringLiteral("Monitor");
    auto *pg = new TfrmTerminal(hub_, rights_, moduleIndex, reserve, int(pages_.size()));
    pg->setStateLabel(label);
    pages_.append(pg);
    connect(pg, &TfrmTerminal::arrangeRequested, this, &TerminalTab::arrange);
    // Activating a floating page selects and scrolls to its module's panel, just as changing tabs
    // does.
    connect(pg, &TfrmTerminal::activated, this, [this](TfrmTerminal *page) { bringPanelUp(page->moduleIndex()); });
    dock(pg);
    pcTerminal_->setCurrentWidget(pg);
    return pg;
}

void TerminalTab::dock(TfrmTerminal *page)
{
    if (pcTerminal_->indexOf(page) >= 0)
        return;
    // A floating page leaves its window parent first; addTab then reparents it into the page
    // control.
    page->setParent(nullptr);
    pcTerminal_->addTab(page, page->caption());
    page->show();
}

void TerminalTab::floatPage(TfrmTerminal *page)
{
    const int at = pcTerminal_->indexOf(page);
    if (at >= 0)
        pcTerminal_->removeTab(at);
    page->hide();
    // The page becomes a top-level window owned by the main window and stays hidden until arrange
    // positions and shows it.
    page->setParent(window(), Qt::Window);
    page->setWindowTitle(page->caption());
}

void TerminalTab::showPage(TfrmTerminal *page)
{
    if (pcTerminal_->indexOf(page) >= 0) {
        pcTerminal_->setCurrentWidget(page);
    } else {
        page->show();
        page->raise();
        page->activateWindow();
    }
}

void TerminalTab::ibTerminalPanelOpen(int moduleIndex)
{
    // The loop prefers the module's Master page and stops at it; failing that, it takes the last
    // Slave page found.
    TfrmTerminal *chosen = nullptr;
    for (TfrmTerminal *p : pages_) {
        if (p->moduleIndex() != moduleIndex)
            continue;
        if (!p->reserve()) {
            chosen = p;
            break;
        }
        chosen = p;
    }
    if (chosen) {
        showPage(chosen);
        return;
    }
    // With no page open, it tries the Master first and falls back to the Slave when the Master is
    // not openable.
    if (!openMachine(moduleIndex, false))
        openMachine(moduleIndex, true);
}

void TerminalTab::ibTerminalItemClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int module = item->data(0, termModuleRole).toInt();
    if (!item->parent()) {
        ibTerminalPanelOpen(module);
        return;
    }
    const int side = item->data(0, termSideRole).toInt();
    // The numbers item (side 0) opens nothing.
    if (side == 1 || side == 2)
        openMachine(module, side == 2);
}

void TerminalTab::ibTerminalItemRightClick(const QPoint &pos)
{
    QTreeWidgetItem *item = ibTerminal_->itemAt(pos);
    if (!item || !item->parent())
        return;
    const int side = item->data(0, termSideRole).toInt();
    const int module = item->data(0, termModuleRole).toInt();
    // Only Master and Slave items whose machine is in an openable state get the menu.
    if ((side != 1 && side != 2) || !TerminalLine::openable(itemIcon(item)))
        return;
    const TModulesCollectionItem &m = hub_.registry().module(module);
    // The menu also needs the RunMon right and is never offered for kinds 3 and 4.
    if (!rights_.has(AccessRights::Right::RunMon) || m.kindCode == 3 || m.kindCode == 4)
        return;
    // The menu actions carry no item, so the target machine is kept here for Run1Click.
    menu_module_ = module;
    menu_reserve_ = side == 2;
    pmTerminal_->popup(ibTerminal_->viewport()->mapToGlobal(pos));
}

void TerminalTab::Run1Click(bool toRun)
{
    // The target and the right are checked again when the action fires, not only when the menu
    // opened.
    if (menu_module_ < 0 || menu_module_ >= hub_.registry().count() || !rights_.has(AccessRights::Right::RunMon))
        return;
    const TModulesCollectionItem &m = hub_.registry().module(menu_module_);
    const int state = menu_reserve_ ? m.reserveState : m.mainState;
    // A machine already in the wanted state gets neither the question nor the switch command.
    if ((toRun && state == 0) || (!toRun && state == 1))
        return;
    if (!ask_(S(toRun ? terminalText::kAskRun : terminalText::kAskMonitor)))
        return;
    hub_.switchMode(menu_module_, menu_reserve_, toRun);
}

void TerminalTab::pcTerminalChange(int index)
{
    if (auto *pg = qobject_cast<TfrmTerminal *>(pcTerminal_->widget(index)))
        bringPanelUp(pg->moduleIndex());
}

void TerminalTab::bringPanelUp(int moduleIndex)
{
    if (QTreeWidgetItem *p = panel(moduleIndex)) {
        p->setExpanded(true);
        ibTerminal_->setCurrentItem(p);
        ibTerminal_->scrollToItem(p, QAbstractItemView::PositionAtTop);
    }
}

void TerminalTab::arrange(TfrmTerminal *invoker, TfrmTerminal::Arrange how)
{
    // Builtin docks every page and returns the focus to the invoking page's command box.
    if (how == TfrmTerminal::Arrange::Builtin) {
        for (TfrmTerminal *p : std::as_const(pages_))
            dock(p);
        if (invoker)
            pcTerminal_->setCurrentWidget(invoker);
        if (invoker)
            invoker->cbxCommand()->setFocus();
        return;
    }
    for (TfrmTerminal *p : std::as_const(pages_))
        floatPage(p);
    // Falls back to the primary screen, then to a fixed 1024×768 area when no screen is known.
    QScreen *screen = window()->screen() ? window()->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int n = int(pages_.size());
    if (how == TfrmTerminal::Arrange::Tile) {
        // rows is the smallest value with rows² ≥ n; cols drops to rows - 1 when that still fits.
        // Examples: 4 pages give 2×2, 5 give 3 rows of 2, and 7 give 3×3. For n = 0, cols is 0 and
        // qMax keeps the divisions valid.
        int rows = 1;
        while (rows * rows < n)
            ++rows;
        const int cols = rows * (rows - 1) >= n ? rows - 1 : rows;
        // Rows of the tiling are the taller dimension: 5 pages give 3 rows of 2.
        const int w = area.width() / qMax(1, cols), h = area.height() / qMax(1, rows);
        for (int i = 0; i < n; ++i) {
            // Pages fill the grid row by row in pages_ order.
            const int r = i / qMax(1, cols), c = i % qMax(1, cols);
            pages_[i]->setGeometry(area.left() + c * w, area.top() + r * h, w, h);
            pages_[i]->show();
        }
    } else {
        // Cascade: 660×450 windows step 40 pixels right and down, and each axis restarts at 40
        // when the window would cross the area's edge. For example, on an area 1024 wide the tenth
        // page would start at x = 400 and is put back at x = 40.
        int x = 40, y = 40;
        for (TfrmTerminal *p : std::as_const(pages_)) {
            if (area.left() + x + 660 > area.right())
                x = 40;
            if (area.top() + y + 450 > area.bottom())
                y = 40;
            p->setGeometry(area.left() + x, area.top() + y, 660, 450);
            x += 40;
            y += 40;
        }
        // Pages are shown only after all of them are positioned.
        for (TfrmTerminal *p : std::as_const(pages_))
            p->show();
    }
    if (invoker) {
        invoker->raise();
        invoker->activateWindow();
    }
}
