#include "EventIcons.h"

#include "platform/ui/ImageList.h"

namespace EventIcons {

QPixmap pixmap(int type)
{
    // Entries 5 to 8 of the image list; any other type shows as an error.
    return ImageList::picture(5 + (type >= 0 && type <= 2 ? type : 3));
}

QIcon forType(int type) { return QIcon(pixmap(type)); }

} // namespace EventIcons
