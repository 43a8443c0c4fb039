#pragma once

#include "EquipmentTreeModel.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ModuleRegistry;
struct TSubscrCollectionItem;

// The branch of a module's node in the equipment tree: its blocks, their boards and the boards'
// lines, built from what is known of the module, in three forms. MTX32 and MTX128 modules build it
// from their subscriber records, LBR8 modules from the type codes of their 18 board slots. Every
// node carries what diagnostics ordering needs: the board type code, the packet number and the two
// flags that say whether a whole-set test (column 8) or a line test (column 9) can be ordered.
namespace ModuleBranch {

using Node = EquipmentTreeModel::Node;
// The directory number of a subscriber record as the subscriber views show it.
using DirectoryNumber = std::function<QString(const TSubscrCollectionItem &record)>;

// A built branch: the new children of the module node, and what it writes into the flag columns
// (8 whole set, 9 line) of the module node and of its server node (nothing: left as they are).
struct Branch {
    std::vector<std::unique_ptr<Node>> blocks;
    std::optional<QString> moduleFlagSet, moduleFlagLine;
    std::optional<QString> serverFlagSet, serverFlagLine;
};

// MTX32 modules: a "PNV1" block per 128 lines, eight 16-line boards per block, with the control
// board and the diagnostics board first in every block. The records are taken in the order of
// `positions` (the module's records in the subscriber list's order); without it, in the order of
// their creation.
Branch buildMtx32(const ModuleRegistry &registry, int moduleIndex, const DirectoryNumber &directoryNumber);
Branch buildMtx32(const ModuleRegistry &registry, int moduleIndex, const DirectoryNumber &directoryNumber,
                  const std::vector<int> &positions);
// MTX128 modules: the lines of 640-line blocks (line board type 1 or 2) in "GMV640" blocks of 320
// lines with 32-line boards, the other lines as in MTX32 modules.
Branch buildMtx128(const ModuleRegistry &registry, int moduleIndex, const DirectoryNumber &directoryNumber);
Branch buildMtx128(const ModuleRegistry &registry, int moduleIndex, const DirectoryNumber &directoryNumber,
                   const std::vector<int> &positions);

// The positions of a module's subscriber records in the order of their creation.
std::vector<int> creationOrder(const ModuleRegistry &registry, int moduleIndex);
// LBR8 modules: one block with a board per occupied slot and the lines of every board; tests can be
// ordered only when one slot holds the diagnostics board.
Branch buildLbr8(const ModuleRegistry &registry, int moduleIndex, const DirectoryNumber &directoryNumber);

// The 18 slot type codes of an LBR8 module (slots 0..15, then the two further slots).
std::array<quint8, 18> lbr8SlotTypes(const ModuleRegistry &registry, int moduleIndex);

// A number in upper-case hexadecimal with at least two digits ("05", "1A5").
QString hex2(int n);

} // namespace ModuleBranch
