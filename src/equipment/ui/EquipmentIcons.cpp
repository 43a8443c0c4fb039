#include "EquipmentIcons.h"

#include "RackArt.h"

#include <QHash>

namespace EquipmentIcons {

QPixmap treePixmap(int index)
{
    return RackArt::resource(QStringLiteral("tree-%1.png").arg(index, 2, 10, QLatin1Char('0')));
}

QIcon treeIcon(int index)
{
    static QHash<int, QIcon> cache;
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
    if (index < 0 || index > 2)
        return {};
    static QHash<int, QPixmap> cache;
    auto it = cache.find(index);
    if (it == cache.end())
        it = cache.insert(index, RackArt::resource(QStringLiteral("lamp-%1.png").arg(index)));
    return *it;
}

} // namespace EquipmentIcons
