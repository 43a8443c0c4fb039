#pragma once

#include "app/ModuleRegistry.h"
#include "equipment/EquipmentPopup.h"
#include "equipment/EquipmentTreeModel.h"

#include <QObject>
#include <array>
#include <functional>

class EquipmentTree;
class QAction;
class ServerLink;

// The server and module commands of the equipment tree's popup menu and of the main menus
// "Сервера" and "Модули": one action per command, shared by the menus. A command applies to the
// node selected in the tree: the server commands to a server node, the module commands to a module
// node (module number in column 12, server from the parent node). Connecting and disconnecting go
// to the server link; the module reads, writes and stops are announced as signals for the module
// data readers and writers, and a command whose signal nothing receives yet stays disabled.
class EquipmentActions : public QObject {
    Q_OBJECT
public:
    EquipmentActions(EquipmentTree &tree, ServerLink &link, ModuleRegistry &registry, QObject *parent = nullptr);

    QAction *action(EquipmentPopup::Item item) const { return actions_[item]; }
    QAction *actReadAllModules() const { return actReadAllModules_; }

    // The node the commands apply to (the tree's selected node), or null.
    using SelectedNode = std::function<const EquipmentTreeModel::Node *()>;
    void setSelectedNode(SelectedNode selected) { selected_ = std::move(selected); }
    int selectedServer() const;
    int selectedModule() const;

    // Whether the command would be enabled for a module node of this module (the popup's rule).
    bool enabledForModule(EquipmentPopup::Item item, int moduleIndex) const;

    // The popup's state for the press it is shown for.
    void applyPopup(const EquipmentPopup::Items &items);
    // The main menus' state: every command shown; enabled as the popup would enable it for the
    // selected node (restart never).
    void applyMenuState();

public Q_SLOTS:
    void actConnectToServerExecute();
    void actDisconnectFromServerExecute();
    void actUusReadExecute();
    void actUusWriteExecute();
    void actUusStopExecute();
    void actReadModuleExecute();
    void actWriteToRAMExecute();
    void actWriteToROMExecute();
    void actStopExecute();
    void actReadAllModulesExecute();

Q_SIGNALS:
    // An MTX module is to be read by the plan of its family ("Прочитать данные", "Прочитать все модули").
    void moduleReadRequested(int moduleIndex, ModuleRegistry::ReadPlan plan);
    // An MTX module's changes are to be written ("Записать данные").
    void moduleWriteRequested(int moduleIndex);
    // An MTX module's read or write is to be broken off ("Прервать чтение/запись").
    void moduleStopRequested(int moduleIndex);
    // The LBR8 commands.
    void lbr8ReadRequested(int moduleIndex);
    void lbr8WriteToRamRequested(int moduleIndex);
    void lbr8WriteToRomRequested(int moduleIndex);
    void lbr8StopRequested(int moduleIndex);

private:
    QAction *makeAction(const char *name, const QString &caption);
    // Whether a command has a receiver for its work.
    bool handled(EquipmentPopup::Item item) const;
    static ModuleRegistry::ReadPlan mtxPlan(const TModulesCollectionItem &module);

    EquipmentTree &tree_;
    ServerLink &link_;
    ModuleRegistry &registry_;
    SelectedNode selected_;
    std::array<QAction *, EquipmentPopup::ItemCount> actions_{};
    QAction *actReadAllModules_ = nullptr;
};
