#pragma once

#include <array>

struct TModulesCollectionItem;

// Which commands the equipment tree's popup menu offers, and which of them can be chosen, for the
// node under the mouse and the state of its module.
namespace EquipmentPopup {

enum Item {
    ConnectToServer,
    DisconnectFromServer,
    // LBR8 modules
    ReadModule,
    WriteToRAM,
    WriteToROM,
    Stop,
    RestartModule,
    // MTX modules
    UusRead,
    UusWrite,
    UusStop,
    ItemCount
};

// Where the right button was pressed: outside the selected row, or on it and what it is.
enum class Target { Elsewhere, ServerNode, ModuleNode, BranchNode };

struct Items {
    std::array<bool, ItemCount> visible{};
    std::array<bool, ItemCount> enabled{};
};

// The items for a press at the target; module is the module of a module node (unused otherwise).
// Elsewhere and on a server node: the two server commands. On a module node: the module commands
// of its family (the MTX ones for a module whose data cannot be read), enabled by its machine,
// operation and data states. On a branch node: nothing.
Items decide(Target target, const TModulesCollectionItem *module);

} // namespace EquipmentPopup
