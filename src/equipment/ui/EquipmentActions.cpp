/*
 * Holds one QAction per popup item plus a read-all action, all owned by this object, and routes
 * them to handlers that act on the node returned by the selection callback. An action's enabled
 * state joins EquipmentPopup::decide with handled(). handled() checks whether a receiver is
 * connected to the item's signal at that moment, so commands become available once a reader or
 * writer connects. applyPopup sets the state for one popup and applyMenuState sets the menus'
 * state. Because the actions are shared, the menus' state has to be applied again after a popup.
 * Server commands call ServerLink directly; module commands emit signals that carry the module
 * index.
 */
#include "EquipmentActions.h"

#include "equipment/EquipmentTree.h"
#include "link/ServerLink.h"

#include <QAction>
#include <QMetaMethod>

using namespace EquipmentPopup;

EquipmentActions::EquipmentActions(EquipmentTree &tree, ServerLink &link, ModuleRegistry &registry, QObject *parent)
    : QObject(parent), tree_(tree), link_(link), registry_(registry)
{
    // actions_ is indexed by the Item enum. RestartModule gets an action, but no slot is connected
    // to it below.
    actions_[ConnectToServer] = makeAction("actConnectToServer", QStringLiteral("Соединиться с сервером"));
    actions_[DisconnectFromServer] = makeAction("actDisconnectFromServer", QStringLiteral("Отсоединиться от сервера"));
    actions_[ReadModule] = makeAction("actReadModule", QStringLiteral("Прочитать данные"));
    actions_[WriteToRAM] = makeAction("actWriteToRAM", QStringLiteral("Записать данные в ОЗУ"));
    actions_[WriteToROM] = makeAction("actWriteToROM", QStringLiteral("Записать данные в ПЗУ"));
    actions_[Stop] = makeAction("actStop", QStringLiteral("Прервать чтение/запись"));
    actions_[RestartModule] = makeAction("actRestartModule", QStringLiteral("Перезапустить модуль"));
    actions_[UusRead] = makeAction("actUusRead", QStringLiteral("Прочитать данные"));
    actions_[UusWrite] = makeAction("actUusWrite", QStringLiteral("Записать данные"));
    actions_[UusStop] = makeAction("actUusStop", QStringLiteral("Прервать чтение/запись"));
    actReadAllModules_ = makeAction("actReadAllModules", QStringLiteral("Прочитать все модули"));

    connect(actions_[ConnectToServer], &QAction::triggered, this, &EquipmentActions::actConnectToServerExecute);
    connect(actions_[DisconnectFromServer], &QAction::triggered, this, &EquipmentActions::actDisconnectFromServerExecute);
    connect(actions_[ReadModule], &QAction::triggered, this, &EquipmentActions::actReadModuleExecute);
    connect(actions_[WriteToRAM], &QAction::triggered, this, &EquipmentActions::actWriteToRAMExecute);
    connect(actions_[WriteToROM], &QAction::triggered, this, &EquipmentActions::actWriteToROMExecute);
    connect(actions_[Stop], &QAction::triggered, this, &EquipmentActions::actStopExecute);
    connect(actions_[UusRead], &QAction::triggered, this, &EquipmentActions::actUusReadExecute);
    connect(actions_[UusWrite], &QAction::triggered, this, &EquipmentActions::actUusWriteExecute);
    connect(actions_[UusStop], &QAction::triggered, this, &EquipmentActions::actUusStopExecute);
    connect(actReadAllModules_, &QAction::triggered, this, &EquipmentActions::actReadAllModulesExecute);
    // Applied once at construction, before any selection callback has been set.
    applyMenuState();
}

QAction *EquipmentActions::makeAction(const char *name, const QString &caption)
{
    auto *a = new QAction(caption, this);
    // The action's object name comes from name, so it can be found by that name.
    a->setObjectName(QLatin1String(name));
    return a;
}

bool EquipmentActions::handled(Item item) const
{
    // isSignalConnected answers for this object at the moment of the call, so the result changes
    // as receivers connect or disconnect.
    auto connected = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
    switch (item) {
    case ConnectToServer:
    // Server commands are carried out by the server link itself, so they always have a receiver.
    case DisconnectFromServer: return true;
    case ReadModule: return connected(&EquipmentActions::lbr8ReadRequested);
    case WriteToRAM: return connected(&EquipmentActions::lbr8WriteToRamRequested);
    case WriteToROM: return connected(&EquipmentActions::lbr8WriteToRomRequested);
    case Stop: return connected(&EquipmentActions::lbr8StopRequested);
    // Restart has no receiver and no slot, so it never becomes enabled.
    case RestartModule: return false;
    case UusRead: return connected(&EquipmentActions::moduleReadRequested);
    case UusWrite: return connected(&EquipmentActions::moduleWriteRequested);
    case UusStop: return connected(&EquipmentActions::moduleStopRequested);
    default: return false;
    }
}

ModuleRegistry::ReadPlan EquipmentActions::mtxPlan(const TModulesCollectionItem &module)
{
    // The MTX128 flag chooses the read plan: set gives Mtx128, otherwise Mtx32.
    return module.MTX128 ? ModuleRegistry::ReadPlan::Mtx128 : ModuleRegistry::ReadPlan::Mtx32;
}

bool EquipmentActions::enabledForModule(Item item, int moduleIndex) const
{
    // An index the registry rejects counts as disabled.
    if (!registry_.isValidIndex(moduleIndex))
        return false;
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    // Uses the same decision the popup makes for a module node, so a button that asks here agrees
    // with the popup.
    const Items items = decide(Target::ModuleNode, &m);
    return items.visible[item] && items.enabled[item] && handled(item);
}

void EquipmentActions::applyPopup(const Items &items)
{
    for (int i = 0; i < ItemCount; ++i) {
        actions_[i]->setVisible(items.visible[i]);
        // Visibility follows the decision; enabling also needs a receiver for the command.
        actions_[i]->setEnabled(items.enabled[i] && handled(Item(i)));
    }
}

void EquipmentActions::applyMenuState()
{
    // One rule for the menus and the popup: a command is enabled when the popup would offer it,
    // enabled, for the node selected in the tree. Without a server or module node selected the
    // commands have nothing to act on.
    const int module = selectedModule();
    Items items;
    // The module is checked first. selectedServer only accepts a level-0 node, so a module node
    // never reaches the server branch.
    if (module >= 0)
        items = decide(Target::ModuleNode, &registry_.module(module));
    else if (selectedServer() >= 0)
        items = decide(Target::ServerNode, nullptr);
    for (int i = 0; i < ItemCount; ++i) {
        // Unlike the popup, the menus show every item. An item is enabled only when it is visible,
        // enabled and handled for the selected node.
        actions_[i]->setVisible(true);
        actions_[i]->setEnabled(items.visible[i] && items.enabled[i] && handled(Item(i)));
    }
    // Read-all depends on the selection not at all: it only needs a receiver for either family's
    // read signal.
    actReadAllModules_->setEnabled(handled(ReadModule) || handled(UusRead));
}

int EquipmentActions::selectedServer() const
{
    // Only a level-0 node is a server. Its position among its parent's children is the server
    // index, so the third child gives 2.
    const EquipmentTreeModel::Node *n = selected_ ? selected_() : nullptr;
    if (!n || n->level() != 0)
        return -1;
    const auto &servers = n->parent->children;
    for (size_t i = 0; i < servers.size(); ++i)
        if (servers[i].get() == n)
            return int(i);
    return -1;
}

int EquipmentActions::selectedModule() const
{
    const EquipmentTreeModel::Node *n = selected_ ? selected_() : nullptr;
    // The tree turns the node into a module index; a negative result is treated as no module
    // throughout.
    return tree_.moduleIndexOf(n);
}

void EquipmentActions::actConnectToServerExecute()
{
    const int server = selectedServer();
    // The index is checked against the link's server count before the command is sent.
    if (server >= 0 && server < link_.serverCount())
        link_.connectServerCommand(server);
}

void EquipmentActions::actDisconnectFromServerExecute()
{
    const int server = selectedServer();
    if (server >= 0 && server < link_.serverCount())
        link_.disconnectServerCommand(server);
}

void EquipmentActions::actUusReadExecute()
{
    const int m = selectedModule();
    // Modules with kind code 3 are not read. Other modules are read with the plan chosen by
    // mtxPlan.
    if (m < 0 || registry_.module(m).kindCode == 3)
        return;
    Q_EMIT moduleReadRequested(m, mtxPlan(registry_.module(m)));
}

void EquipmentActions::actUusWriteExecute()
{
    if (const int m = selectedModule(); m >= 0)
        Q_EMIT moduleWriteRequested(m);
}

void EquipmentActions::actUusStopExecute()
{
    if (const int m = selectedModule(); m >= 0)
        Q_EMIT moduleStopRequested(m);
}

void EquipmentActions::actReadModuleExecute()
{
    if (const int m = selectedModule(); m >= 0)
        Q_EMIT lbr8ReadRequested(m);
}

void EquipmentActions::actWriteToRAMExecute()
{
    if (const int m = selectedModule(); m >= 0)
        Q_EMIT lbr8WriteToRamRequested(m);
}

void EquipmentActions::actWriteToROMExecute()
{
    if (const int m = selectedModule(); m >= 0)
        Q_EMIT lbr8WriteToRomRequested(m);
}

void EquipmentActions::actStopExecute()
{
    if (const int m = selectedModule(); m >= 0)
        Q_EMIT lbr8StopRequested(m);
}

void EquipmentActions::actReadAllModulesExecute()
{
    // Every module with the read of its own family; modules whose data cannot be read are skipped.
    for (int m = 0; m < registry_.count(); ++m) {
        const TModulesCollectionItem &module = registry_.module(m);
        if (module.kindCode == 3)
            continue;
        if (module.family == 1)
            Q_EMIT lbr8ReadRequested(m);
        else
            Q_EMIT moduleReadRequested(m, mtxPlan(module));
    }
}
