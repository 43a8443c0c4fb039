#pragma once

#include <QPixmap>

// The main window's tree image list: 16 x 16 pictures by index, shipped as program resources
// (drawn by the artwork tool). The equipment tree and the event grid show its entries.
namespace ImageList {

// The picture at an index of the list; null for an index without one.
QPixmap picture(int index);

} // namespace ImageList
