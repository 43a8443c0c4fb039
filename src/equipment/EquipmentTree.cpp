/*
 * Keeps the equipment tree model in step with the module registry and the server link. Registry
 * signals add module nodes, refresh their rows and rebuild their branches, and the link's state
 * changes update the server rows. Progress changes are gathered in a pending set and shown by a
 * single-shot 100 ms timer, so a burst of changes gives one row update per module per tick.
 * ModuleBranch builds each branch in the form chosen by the module's family and MTX128 flag, and
 * the branch is swapped in between two signals so that views can keep open branches open. Board
 * states reported by modules go to the rack description of the module's server.
 */
#include "EquipmentTree.h"

#include "BoardTypes.h"
#include "EquipmentStrings.h"
#include "app/ModuleRegistry.h"
#include "app/RegistryStrings.h"
#include "equipment/TStativ.h"
#include "link/ServerLink.h"
#include "platform/Clock.h"
#include "subscribers/DirectoryNumber.h"

#include <cmath>
#include <utility>

EquipmentTree::EquipmentTree(ModuleRegistry &registry, QObject *parent) : QObject(parent), registry_(registry)
{
    registerStrings();
    // The default directory number text asks DirectoryNumber with the registry. setDirectoryNumber
    // replaces it, and every branch rebuild after that uses the replacement.
    directory_number_ = [this](const TSubscrCollectionItem &r) { return DirectoryNumber::text(registry_, r); };
    connect(&registry_, &ModuleRegistry::moduleAdded, this, &EquipmentTree::AddModuleNode);
    connect(&registry_, &ModuleRegistry::moduleNodesRefreshRequested, this, &EquipmentTree::updateAllModules);
    // The percent of a read changes a hundred times in a fraction of a second: its node shows it
    // ten times a second, the last value always.
    progress_timer_.setSingleShot(true);
    progress_timer_.setInterval(kProgressIntervalMs);
    connect(&progress_timer_, &QTimer::timeout, this, &EquipmentTree::showProgress);
    // Each change only records the module and starts the timer if it is idle. Changes that arrive
    // while the timer runs join the same set, so the first change of a burst shows at most 100 ms
    // later and the value read then is the latest.
    connect(&registry_, &ModuleRegistry::moduleProgressChanged, this, [this](int moduleIndex) {
        progress_pending_.insert(moduleIndex);
        if (!progress_timer_.isActive())
            progress_timer_.start();
    });
    // Restored data rebuilds the whole branch of that module.
    connect(&registry_, &ModuleRegistry::moduleDataRestored, this, &EquipmentTree::RebuildModuleBranch);
}

EquipmentTree::~EquipmentTree() = default;

void EquipmentTree::registerStrings()
{
    StringRegistry::instance().registerKeys(equipment::kAll, std::size(equipment::kAll));
    BoardTypes::registerStrings();
}

void EquipmentTree::attachLink(ServerLink &link)
{
    link_ = &link;
    // The loop starts at the number of server nodes already present, so a later call adds only the
    // servers the link has gained and duplicates no rows.
    for (int i = model_.serverNodeCount(); i < link.serverCount(); ++i) {
        addServerNode(link.server(i).name);
        setServerState(i, link.stateName(i), link.server(i).state == SrvState::Connected);
    }
    // Each call makes one more connection; setServerState writes nothing when the text and picture
    // are unchanged, so a repeated update changes nothing.
    connect(&link, &ServerLink::serverStateChanged, this, [this, &link](int index, int state) {
        setServerState(index, link.stateName(index), state == SrvState::Connected);
    });
    // A module registered before its server node existed got no node (addModuleNode returns null
    // then), so it is added here.
    for (int m = 0; m < registry_.count(); ++m)
        if (!moduleNode(m))
            AddModuleNode(m);
}

void EquipmentTree::addServerNode(const QString &name) { model_.addServerNode(name); }

void EquipmentTree::setServerState(int serverIndex, const QString &stateText, bool connected)
{
    EquipmentTreeModel::Node *n = model_.serverNode(serverIndex);
    model_.setText(n, EquipmentTreeModel::ColDevice, stateText);
    model_.setIcon(n, connected ? EquipmentTreeModel::IconConnected : EquipmentTreeModel::IconNoEntry);
}

QString EquipmentTree::deviceText(const TModulesCollectionItem &m)
{
    // Family 1 or kind code 3 shows the main machine state alone; every other module shows both
    // states as main/reserve.
    if (m.family == 1 || m.kindCode == 3)
        return ModuleRegistry::machineStateName(m.mainState);
    return ModuleRegistry::machineStateName(m.mainState) + u'/' + ModuleRegistry::machineStateName(m.reserveState);
}

QString EquipmentTree::statusText(const TModulesCollectionItem &m)
{
    const bool remote = m.kindCode == 3;
    // Kind code 3 always shows the name of operation state 4, whatever its own operation state is.
    QString text = ModuleRegistry::operationStateName(remote ? 4 : m.operationState);
    // Operation states 2 and 3 add the progress rounded to a whole number (37.6 gives 38) and the
    // percent text, before any data state is considered. Otherwise kind code 3 adds nothing, and
    // other modules add the restored text when restored from file with data state 1, or else the
    // data state name.
    if (m.operationState == 2 || m.operationState == 3)
        text += QStringLiteral(", ") + QString::number(std::lround(m.progressValue)) + S(registry::kPercentDone);
    else if (!remote && m.restoredFromFile && m.dataState == 1)
        text += QStringLiteral(", ") + S(equipment::kRestoredState);
    else if (!remote)
        text += QStringLiteral(", ") + ModuleRegistry::dataStateName(m.dataState);
    return text;
}

QString EquipmentTree::dataOriginText(const TModulesCollectionItem &m)
{
    // Restored data takes precedence over a read time; a module neither restored nor ever read
    // gets the third text.
    if (m.restoredFromFile)
        return S(equipment::kOriginRestored).arg(m.name);
    if (m.lastExchangeRead.isValid())
        return S(equipment::kOriginRead).arg(m.name, Clock::shortDateLongTime(m.lastExchangeRead));
    return S(equipment::kOriginNotRead).arg(m.name);
}

int EquipmentTree::moduleIcon(const TModulesCollectionItem &m)
{
    using M = EquipmentTreeModel;
    // Family 1 looks at the main state alone: 1 is connected, 6 unknown, anything else no entry.
    // Other families are connected when either machine state is 0, otherwise unknown when the main
    // state is 6.
    if (m.family == 1)
        return m.mainState == 1 ? M::IconConnected : m.mainState == 6 ? M::IconUnknown : M::IconNoEntry;
    if (m.mainState == 0 || m.reserveState == 0)
        return M::IconConnected;
    return m.mainState == 6 ? M::IconUnknown : M::IconNoEntry;
}

EquipmentTreeModel::Node *EquipmentTree::moduleNode(int moduleIndex) const
{
    // An invalid index and a server/module pair that has no node both give null.
    if (!registry_.isValidIndex(moduleIndex))
        return nullptr;
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    return model_.moduleNode(m.serverNr, m.moduleNr);
}

int EquipmentTree::moduleIndexOf(const EquipmentTreeModel::Node *node) const
{
    // Works backwards from the node: its key column gives the module number, and its parent's row
    // among the server nodes gives the server number, because server nodes sit in server index
    // order. A node that is not at level 1, or a key that does not parse as an integer, gives -1.
    if (!node || node->level() != 1)
        return -1;
    bool ok = false;
    const int moduleNr = node->text[EquipmentTreeModel::ColKey].toInt(&ok);
    if (!ok)
        return -1;
    // At level 1 the grandparent is the root, so this is the list of server nodes.
    const auto &servers = node->parent->parent->children;
    for (size_t s = 0; s < servers.size(); ++s)
        if (servers[s].get() == node->parent)
            return registry_.findModule(int(s), moduleNr);
    return -1;
}

void EquipmentTree::setBoardState(int moduleIndex, int packetNumber, int status)
{
    // Needs an attached link to reach the rack; a module whose server number is outside the link's
    // servers is ignored.
    if (!link_ || !registry_.isValidIndex(moduleIndex))
        return;
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    if (m.serverNr < 0 || m.serverNr >= link_->serverCount())
        return;
    const std::shared_ptr<TStativ> rack = link_->rackDescription(m.serverNr);
    // rackChanged is emitted only when a rack description exists and SetChargeStatus returns true.
    if (rack && rack->SetChargeStatus(m.moduleNr, packetNumber, quint8(status)))
        Q_EMIT rackChanged(m.serverNr);
}

void EquipmentTree::AddModuleNode(int moduleIndex)
{
    if (!registry_.isValidIndex(moduleIndex))
        return;
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    // Null when the module's server node does not exist yet; the row is filled and announced only
    // when a node was made.
    if (EquipmentTreeModel::Node *n = model_.addModuleNode(m.serverNr, m.moduleNr, m.name)) {
        UpdateModuleData(moduleIndex);
        Q_EMIT moduleNodeAdded(model_.indexOf(n));
    }
}

void EquipmentTree::showProgress()
{
    // The set is swapped out first, so the removals that UpdateModuleData makes from
    // progress_pending_ do not touch the set being iterated.
    const QSet<int> pending = std::exchange(progress_pending_, {});
    for (const int moduleIndex : pending)
        UpdateModuleData(moduleIndex);
}

void EquipmentTree::UpdateModuleData(int moduleIndex)
{
    // A full update also shows the current progress, so the module no longer needs the timer's
    // update.
    progress_pending_.remove(moduleIndex);
    EquipmentTreeModel::Node *n = moduleNode(moduleIndex);
    if (!n)
        return;
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    model_.setText(n, EquipmentTreeModel::ColDevice, deviceText(m));
    model_.setText(n, EquipmentTreeModel::ColStatus, statusText(m));
    model_.setIcon(n, moduleIcon(m));
    // Kind code 3 gets no data-origin tooltip, and any tooltip it had before stays.
    if (m.kindCode != 3)
        model_.setToolTip(n, dataOriginText(m));
}

void EquipmentTree::updateAllModules()
{
    for (int m = 0; m < registry_.count(); ++m)
        UpdateModuleData(m);
}

void EquipmentTree::RebuildModuleBranch(int moduleIndex)
{
    if (!registry_.isValidIndex(moduleIndex))
        return;
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    // Family 1 takes the LBR8 form even when MTX128 is set.
    if (m.family == 1)
        RebuildLbr8Branch(moduleIndex);
    else if (m.MTX128)
        RebuildMtx128Branch(moduleIndex);
    else
        RebuildMtx32Branch(moduleIndex);
}

std::vector<int> EquipmentTree::subscriberOrder(int moduleIndex) const
{
    // Without a set order, subscriber records go in creation order.
    return subscriber_order_ ? subscriber_order_(moduleIndex) : ModuleBranch::creationOrder(registry_, moduleIndex);
}

void EquipmentTree::RebuildMtx32Branch(int moduleIndex)
{
    installBranch(moduleIndex,
                  ModuleBranch::buildMtx32(registry_, moduleIndex, directory_number_, subscriberOrder(moduleIndex)));
}

void EquipmentTree::RebuildMtx128Branch(int moduleIndex)
{
    installBranch(moduleIndex,
                  ModuleBranch::buildMtx128(registry_, moduleIndex, directory_number_, subscriberOrder(moduleIndex)));
}

void EquipmentTree::RebuildLbr8Branch(int moduleIndex)
{
    // The LBR8 form takes no subscriber order.
    installBranch(moduleIndex, ModuleBranch::buildLbr8(registry_, moduleIndex, directory_number_));
}

void EquipmentTree::installBranch(int moduleIndex, ModuleBranch::Branch branch)
{
    using M = EquipmentTreeModel;
    M::Node *module = moduleNode(moduleIndex);
    // A module without a node keeps nothing; the built branch is discarded.
    if (!module)
        return;
    const QModelIndex index = model_.indexOf(module);
    // The index is taken before the swap, and the module's index is asked again afterwards for the
    // second signal.
    Q_EMIT branchAboutToBeRebuilt(index);
    model_.replaceChildren(module, std::move(branch.blocks));
    // Each flag text is written only when the branch supplies it, so otherwise the column keeps
    // its old value. Server flags go to the module's parent, which is the server node.
    if (branch.moduleFlagSet)
        model_.setText(module, M::ColFlagSet, *branch.moduleFlagSet);
    if (branch.moduleFlagLine)
        model_.setText(module, M::ColFlagLine, *branch.moduleFlagLine);
    if (branch.serverFlagSet)
        model_.setText(module->parent, M::ColFlagSet, *branch.serverFlagSet);
    if (branch.serverFlagLine)
        model_.setText(module->parent, M::ColFlagLine, *branch.serverFlagLine);
    Q_EMIT branchRebuilt(model_.indexOf(module));
}
