/*
 * Builds the equipment tab. At the top is a data-origin bar. Below it a vertical splitter holds
 * the equipment tree, shown through a presentation model, above a panel with the diagnostics order
 * button and the rack grid. The page gives the shared EquipmentActions a selection callback that
 * reads the tree's current node, sets up their popup for right clicks and sends its read button
 * through them. The rack grid follows the selected node's server: selection changes, rack reloads
 * and repaint requests all end in showServerRack or repaintRack. The shown rack can be exported to
 * SVG or PDF through a file chooser that can be replaced.
 */
#include "EquipmentPage.h"

#include "EquipmentActions.h"
#include "EquipmentTreeView.h"
#include "FrontSheetPainter.h"
#include "RackArt.h"
#include "RackGrid.h"
#include "TFormStatBlock.h"
#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "app/AppStrings.h"
#include "equipment/EquipmentStrings.h"
#include "equipment/EquipmentTree.h"
#include "equipment/TStativ.h"
#include "link/ServerLink.h"

#include <QAction>
#include <QCursor>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using M = EquipmentTreeModel;

EquipmentPage::EquipmentPage(EquipmentTree &tree, ServerLink &link, ModuleRegistry &registry, const Settings &settings,
                             EquipmentActions &actions, TFormStatBlock *statBlock, QWidget *parent)
    : QWidget(parent), tree_(tree), link_(link), registry_(registry), actions_(actions), stat_block_(statBlock)
{
    setObjectName(QStringLiteral("EquipmentPage"));
    // The view shows presentation_, so every view index must be mapped to the source before
    // tree_.model().node is called on it.
    presentation_ = new EquipmentTreePresentation(tree.model(), this);
    dtlEquipment_ = new EquipmentTreeView(this);
    dtlEquipment_->setTreeModel(presentation_);

    Panel8_ = new QWidget(this);
    Panel8_->setObjectName(QStringLiteral("Panel8"));
    Panel9_ = new QWidget(Panel8_);
    Panel9_->setObjectName(QStringLiteral("Panel9"));
    Panel9_->setFixedHeight(33);
    btnOrderDiag_ = new QPushButton(QStringLiteral("Заказать диагностику"), Panel9_);
    btnOrderDiag_->setObjectName(QStringLiteral("btnOrderDiag"));
    QFont bold = btnOrderDiag_->font();
    bold.setBold(true);
    btnOrderDiag_->setFont(bold);
    // Enabled by diagnostics ordering, which makes its orders from the ticked nodes.
    btnOrderDiag_->setEnabled(false);
    auto *bar = new QHBoxLayout(Panel9_);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(btnOrderDiag_);
    bar->addStretch(1);
    dgStativ_ = new RackGrid(registry, Panel8_);
    auto *bottom = new QVBoxLayout(Panel8_);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(2);
    bottom->addWidget(Panel9_);
    bottom->addWidget(dgStativ_, 1);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    splitter_->setHandleWidth(8);
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(dtlEquipment_);
    splitter_->addWidget(Panel8_);
    // Only the tree grows when the splitter gets taller; the bottom panel keeps its size.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    // Above the tree: where the selected module's data come from, and the command to read it.
    pnlDataOrigin_ = new QWidget(this);
    pnlDataOrigin_->setObjectName(QStringLiteral("pnlDataOrigin"));
    lblDataOrigin_ = new QLabel(pnlDataOrigin_);
    lblDataOrigin_->setObjectName(QStringLiteral("lblDataOrigin"));
    lblDataOrigin_->setTextFormat(Qt::PlainText);
    btnReadModule_ = new QPushButton(QStringLiteral("Прочитать данные"), pnlDataOrigin_);
    btnReadModule_->setObjectName(QStringLiteral("btnReadModule"));
    auto *originBar = new QHBoxLayout(pnlDataOrigin_);
    originBar->setContentsMargins(4, 2, 4, 2);
    originBar->addWidget(lblDataOrigin_, 1);
    originBar->addWidget(btnReadModule_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlDataOrigin_);
    layout->addWidget(splitter_, 1);

    // The bottom panel appears only when settings.diagn is 1, and the rack grid only when
    // settings.stativ is 1.
    Panel8_->setVisible(settings.diagn == 1);
    dgStativ_->setVisible(settings.stativ == 1);
    if (settings.stativ == 1) {
        Panel8_->setMinimumHeight(90);
        // Starting split: 400 for the tree and 260 for the panel with the rack grid.
        splitter_->setSizes({400, 260});
    } else {
        // Without the rack grid the panel keeps only the bar.
        Panel8_->setFixedHeight(Panel9_->height() + 2);
    }

    ppmEquipment_ = new QMenu(this);
    ppmEquipment_->setObjectName(QStringLiteral("ppmEquipment"));
    using namespace EquipmentPopup;
    ppmEquipment_->addAction(actions.action(ConnectToServer));
    ppmEquipment_->addAction(actions.action(DisconnectFromServer));
    ppmEquipment_->addSeparator();
    for (Item i : {ReadModule, WriteToRAM, WriteToROM, Stop, RestartModule})
        ppmEquipment_->addAction(actions.action(i));
    for (Item i : {UusRead, UusWrite, UusStop})
        ppmEquipment_->addAction(actions.action(i));
    // The menus of the main window share the actions: they get their own state back.
    connect(ppmEquipment_, &QMenu::aboutToHide, &actions_, &EquipmentActions::applyMenuState);

    // The callback reads the view's current index each time it is called, so a command acts on
    // whatever is selected when it runs.
    actions_.setSelectedNode([this] { return tree_.model().node(presentation_->mapToSource(dtlEquipment_->currentIndex())); });

    connect(dtlEquipment_, &QWidget::customContextMenuRequested, this, &EquipmentPage::dtlEquipmentContextPopup);
    connect(dtlEquipment_, &EquipmentTreeView::leftButtonReleased, this, &EquipmentPage::dtlEquipmentMouseUp);
    // A double-clicked block opens its picture only when a stat block form was given.
    connect(dgStativ_, &RackGrid::blockDoubleClicked, this, [this](TBlock *block) {
        if (stat_block_)
            stat_block_->ShowImg(*block);
    });

    // A new module opens its server's node; a rebuilt branch stays open (its blocks closed) when
    // it was open.
    connect(&tree_, &EquipmentTree::moduleNodeAdded, this, [this](const QModelIndex &module) {
        // The new module's parent is its server, so this opens the server row in the view.
        dtlEquipment_->expand(presentation_->mapFromSource(module.parent()));
    });
    connect(&tree_, &EquipmentTree::branchAboutToBeRebuilt, this, [this](const QModelIndex &module) {
        const QModelIndex view = presentation_->mapFromSource(module);
        // The branch counts as open only if it was expanded and had rows in the view. This one
        // flag is set here and read in branchRebuilt, so a rebuild must finish before the next one
        // starts.
        branch_was_open_ = dtlEquipment_->isExpanded(view) && presentation_->rowCount(view) > 0;
    });
    connect(&tree_, &EquipmentTree::branchRebuilt, this, [this](const QModelIndex &module) {
        const QModelIndex view = presentation_->mapFromSource(module);
        dtlEquipment_->setExpanded(view, branch_was_open_);
    });

    connect(&registry_, &ModuleRegistry::rackRepaintRequested, this, &EquipmentPage::repaintRack);
    connect(&registry_, &ModuleRegistry::moduleNodesRefreshRequested, this, &EquipmentPage::repaintRack);
    connect(&tree_, &EquipmentTree::rackChanged, this, [this](int server) {
        // Rack changes on servers other than the one shown are ignored.
        if (server == shown_server_)
            repaintRack();
    });
    // A server's rack read anew (after a disconnect) replaces the drawing only when it is the
    // selected node's server: the drawing always follows the selection.
    connect(&link_, &ServerLink::rackReloaded, this, &EquipmentPage::rackReplaced);
    // The rack and the data-origin bar both follow keyboard moves as well as mouse clicks. The
    // arguments of currentChanged are ignored.
    connect(dtlEquipment_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &EquipmentPage::dtlEquipmentMouseUp);
    connect(dtlEquipment_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &EquipmentPage::updateDataOrigin);
    connect(&registry_, &ModuleRegistry::moduleDataUpdated, this, [this](int index) {
        // Among data updates, only those for the selected module refresh the bar.
        if (index == actions_.selectedModule())
            updateDataOrigin();
    });
    connect(&registry_, &ModuleRegistry::moduleNodesRefreshRequested, this, &EquipmentPage::updateDataOrigin);
    connect(btnReadModule_, &QPushButton::clicked, this, &EquipmentPage::btnReadModuleClick);
    updateDataOrigin();

    // The rack grid's menu: the shown racks as a drawing for the station's documentation.
    actExportStativSvg_ = new QAction(QStringLiteral("Сохранить фасады в SVG..."), this);
    actExportStativSvg_->setObjectName(QStringLiteral("actExportStativSvg"));
    actExportStativPdf_ = new QAction(QStringLiteral("Сохранить фасады в PDF..."), this);
    actExportStativPdf_->setObjectName(QStringLiteral("actExportStativPdf"));
    dgStativ_->setContextMenuPolicy(Qt::ActionsContextMenu);
    dgStativ_->addAction(actExportStativSvg_);
    dgStativ_->addAction(actExportStativPdf_);
    connect(actExportStativSvg_, &QAction::triggered, this, &EquipmentPage::actExportStativSvg_Click);
    connect(actExportStativPdf_, &QAction::triggered, this, &EquipmentPage::actExportStativPdf_Click);
    // The default chooser is a plain save dialog. Since it is held in a member, it can be swapped
    // for another chooser.
    choose_save_file_ = [](QWidget *parent, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, QString(), QString(), filter);
    };
    // -1 clears the grid and disables both export actions until a server is selected.
    showServerRack(-1);
}

// Clearing the callback means calls from the shared actions no longer reach this page's deleted
// view or presentation.
EquipmentPage::~EquipmentPage()
{
    // The actions may outlive the tab (they belong to the main window's menus).
    actions_.setSelectedNode({});
}

EquipmentPopup::Target EquipmentPage::popupTarget(const QPoint &pos) const
{
    using EquipmentPopup::Target;
    // The target comes from the current row, not from the row under the click. The press must fall
    // inside that row vertically and at or to the right of the start of the name column.
    const QModelIndex current = dtlEquipment_->currentIndex();
    if (!current.isValid())
        return Target::Elsewhere;
    const QRect row = dtlEquipment_->visualRect(current);
    const int left = dtlEquipment_->header()->sectionViewportPosition(M::ColName);
    if (pos.y() < row.top() || pos.y() > row.bottom() || pos.x() < left)
        return Target::Elsewhere;
    const M::Node *n = tree_.model().node(presentation_->mapToSource(current));
    if (!n)
        return Target::Elsewhere;
    // Level 0 is a server, level 1 a module, and any deeper node a branch.
    switch (n->level()) {
    case 0: return Target::ServerNode;
    case 1: return Target::ModuleNode;
    default: return Target::BranchNode;
    }
}

void EquipmentPage::dtlEquipmentContextPopup(const QPoint &pos)
{
    const EquipmentPopup::Target target = popupTarget(pos);
    const TModulesCollectionItem *module = nullptr;
    if (target == EquipmentPopup::Target::ModuleNode) {
        // For a module node with no module index, the decision gets a null module.
        const int m = actions_.selectedModule();
        if (m >= 0)
            module = &registry_.module(m);
    }
    actions_.applyPopup(EquipmentPopup::decide(target, module));
    // The menu opens at the global cursor position, not at pos, which is in the view's
    // coordinates.
    ppmEquipment_->popup(QCursor::pos());
}

int EquipmentPage::selectedServer() const
{
    // Walks up to the level-0 ancestor, so any node inside a server's branch selects that server.
    // EquipmentActions::selectedServer, by contrast, accepts only a level-0 node.
    const M::Node *n = tree_.model().node(presentation_->mapToSource(dtlEquipment_->currentIndex()));
    if (!n)
        return -1;
    while (n->level() > 0)
        n = n->parent;
    const auto &servers = n->parent->children;
    for (size_t i = 0; i < servers.size(); ++i)
        if (servers[i].get() == n)
            return int(i);
    return -1;
}

void EquipmentPage::dtlEquipmentMouseUp()
{
    const int server = selectedServer();
    // The rack is redrawn only when the server changes or the link holds a different rack object
    // than the grid. With no selection (-1) the drawing stays as it is.
    if (server >= 0 && (server != shown_server_ || dgStativ_->rack() != link_.rackDescription(server)))
        showServerRack(server);
}

void EquipmentPage::showServerRack(int serverIndex)
{
    shown_server_ = serverIndex;
    // An index out of range gives a null rack. Export is enabled only while a rack is shown.
    dgStativ_->setRack(serverIndex >= 0 && serverIndex < link_.serverCount() ? link_.rackDescription(serverIndex) : nullptr);
    actExportStativSvg_->setEnabled(dgStativ_->rack() != nullptr);
    actExportStativPdf_->setEnabled(dgStativ_->rack() != nullptr);
}

void EquipmentPage::rackReplaced(int serverIndex)
{
    // A reload redraws the rack when it is for the shown server or for the selected node's server;
    // reloads for other servers are ignored.
    if (serverIndex == shown_server_)
        showServerRack(serverIndex);
    else if (serverIndex == selectedServer())
        showServerRack(serverIndex);
}

void EquipmentPage::repaintRack() { dgStativ_->repaintRack(); }

void EquipmentPage::updateDataOrigin()
{
    const int m = actions_.selectedModule();
    // With no module, or a module of kind code 3, the bar shows the no-module text and the read
    // button is disabled.
    if (m < 0 || registry_.module(m).kindCode == 3) {
        lblDataOrigin_->setText(S(equipment::kOriginNoModule));
        btnReadModule_->setEnabled(false);
        return;
    }
    const TModulesCollectionItem &module = registry_.module(m);
    lblDataOrigin_->setText(EquipmentTree::dataOriginText(module));
    using namespace EquipmentPopup;
    // Family 1 uses the LBR8 read rule and every other family uses the MTX read rule, the same
    // split btnReadModuleClick uses.
    btnReadModule_->setEnabled(actions_.enabledForModule(module.family == 1 ? ReadModule : UusRead, m));
}

void EquipmentPage::btnReadModuleClick()
{
    const int m = actions_.selectedModule();
    // The enabled state is checked again because this slot can also be called directly, not only
    // through a click.
    if (m < 0 || !btnReadModule_->isEnabled())
        return;
    if (registry_.module(m).family == 1)
        actions_.actReadModuleExecute();
    else
        actions_.actUusReadExecute();
}

void EquipmentPage::actExportStativSvg_Click() { exportWithDialog(false); }

void EquipmentPage::actExportStativPdf_Click() { exportWithDialog(true); }

void EquipmentPage::exportWithDialog(bool pdf)
{
    if (!dgStativ_->rack())
        return;
    QString path = choose_save_file_(this, S(pdf ? equipment::kPdfFilter : equipment::kSvgFilter));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    const QString suffix = pdf ? QStringLiteral(".pdf") : QStringLiteral(".svg");
    // The suffix is added only when it is missing, ignoring case: "rack" becomes "rack.svg", while
    // "RACK.SVG" is left as it is.
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    exportShownRack(path, pdf);
}

bool EquipmentPage::exportShownRack(const QString &path, bool pdf)
{
    // The shared pointer keeps the rack alive for the whole export, even if the grid is given a
    // new rack meanwhile.
    const std::shared_ptr<TStativ> rack = dgStativ_->rack();
    if (!rack)
        return false;
    // The sheet title is the shown server's name, or empty when shown_server_ is out of range.
    const QString title = shown_server_ >= 0 && shown_server_ < link_.serverCount() ? link_.server(shown_server_).name : QString();
    const FrontSheet sheet = RackArt::sheetOf(*rack, title);
    QString error;
    const bool written = pdf ? FrontSheetPainter::exportPdf(sheet, path, &error) : FrontSheetPainter::exportSvg(sheet, path, &error);
    // A failure is reported with the path and the writer's error text. The caller gets the result
    // either way.
    if (!written)
        QMessageBox::critical(this, S(app::kError), S(equipment::kExportFailed).arg(path, error));
    return written;
}
