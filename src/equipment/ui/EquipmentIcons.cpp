/*
 * Serves the equipment tab's pictures from the image list and the rack art resources. Icons and
 * lamps are kept in function-local static hashes keyed by index, so each one is loaded once per
 * run.
 */
#include "EquipmentIcons.h"

#include "RackArt.h"
#include "platform/ui/ImageList.h"

#include <QHash>

namespace EquipmentIcons {

QPixmap treePixmap(int index) { return ImageList::picture(index); }

QIcon treeIcon(int index)
{
    static QHash<int, QIcon> cache;
    // Any index outside these six returns a null icon, and the cache is not used.
    switch (index) {
    case 1:
    case 10:
    case 11:
    case 12:
    case 13:
    case 16: break;
    default: return {};
    }
    auto it = cache.find(index);
    if (it == cache.end())
        it = cache.insert(index, QIcon(treePixmap(index)));
    return *it;
}

QPixmap lamp(int index)
{
    // Indexes outside 0..2 return a null pixmap. Index n loads the resource "lamp-n.png".
    if (index < 0 || index > 2)
        return {};
    static QHash<int, QPixmap> cache;
    auto it = cache.find(index);
    if (it == cache.end())
        it = cache.insert(index, RackArt::resource(QStringLiteral("lamp-%1.png").arg(index)));
    return *it;
}

} // namespace EquipmentIcons
