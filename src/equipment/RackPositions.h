#pragma once

#include "app/ModuleRegistry.h"

#include <vector>

class TStativ;

// The blocks of a server's racks as the module registry takes them when it adds a module (to find
// the kits it polls for the rack picture): every position (rack by rack, top to bottom) that holds a
// block, with the block's module number, kind and 25 charge entries (type, facility). Empty for no
// rack description.
std::vector<ModuleRegistry::RackBlock> rackPositionBlocks(const TStativ *stativ);
