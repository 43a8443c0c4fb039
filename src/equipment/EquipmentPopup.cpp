/*
 * Decides which popup items are visible and which are enabled. visible starts all false, so a
 * hidden item still reads as enabled. Shown module commands start disabled and are then enabled
 * according to the module's states. RestartModule is never made visible here.
 */
#include "EquipmentPopup.h"

#include "app/TModulesCollectionItem.h"

namespace EquipmentPopup {

Items decide(Target target, const TModulesCollectionItem *module)
{
    Items items;
    // Everything starts enabled; only the module commands are switched off and on by state.
    items.enabled.fill(true);
    auto show = [&](std::initializer_list<Item> list, bool enabled) {
        for (Item i : list) {
            items.visible[i] = true;
            items.enabled[i] = enabled;
        }
    };

    switch (target) {
    case Target::Elsewhere:
    case Target::ServerNode:
        show({ConnectToServer, DisconnectFromServer}, true);
        break;
    case Target::BranchNode:
        break;
    case Target::ModuleNode: {
        // A module node without its module record shows no items.
        if (!module)
            break;
        const TModulesCollectionItem &m = *module;
        if (m.kindCode == 3) {
            show({UusRead, UusWrite, UusStop}, false);
        } else if (m.family == 1) {
            show({ReadModule, WriteToRAM, WriteToROM, Stop}, false);
            // Example: main state 1, operation state 1 and data state 4 enable ReadModule and
            // WriteToROM, and leave WriteToRAM and Stop disabled.
            if (m.mainState == 1) {
                items.enabled[Stop] = m.operationState != 0 && m.operationState != 1;
                if (m.operationState == 1) {
                    items.enabled[ReadModule] = true;
                    items.enabled[WriteToRAM] = m.dataState == 3 || m.dataState == 6;
                    items.enabled[WriteToROM] = m.dataState == 3 || m.dataState == 4 || m.dataState == 6;
                }
            }
        } else {
            show({UusRead, UusWrite, UusStop}, false);
            if (m.operationState == 1) {
                items.enabled[UusRead] = true;
                items.enabled[UusWrite] = m.dataState == 3 || m.dataState == 6;
            } else {
                items.enabled[UusStop] = true;
            }
        }
        break;
    }
    }
    return items;
}

} // namespace EquipmentPopup
