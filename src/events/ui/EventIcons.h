#pragma once

#include <QIcon>

// The four 16 x 16 pictures of event types (entries 5 to 8 of the main window's tree image list):
// a grey key (notice), information, warning and error symbols.
namespace EventIcons {
QIcon forType(int type);
QPixmap pixmap(int type);
} // namespace EventIcons
