#pragma once

#include <QIcon>
#include <QPixmap>

// Pictures of the equipment tab, 16 x 16, from the program's resources: the entries of the tree
// image list that the equipment tree uses (1 green check mark, 10 red no-entry sign, 11 green board,
// 12 black board, 13 grey circle, 16 grey striped rectangle) and the three lamps of the terminal
// status pictures (0 red, 1 yellow, 2 green) that the rack grid draws.
namespace EquipmentIcons {

QPixmap treePixmap(int index);
// The icon of a tree image list entry; a null icon for entries the tree does not use.
QIcon treeIcon(int index);
QPixmap lamp(int index);

} // namespace EquipmentIcons
