#include "RackArt.h"

#include "equipment/BlockPictures.h"

// The pictures live in a static library: the program links its resource only when asked by name.
static void initEquipmentPictures() { Q_INIT_RESOURCE(equipment_pictures); }

namespace RackArt {

QPixmap picture(int index)
{
    if (index < 0 || index >= BlockPictures::kCount)
        return {};
    initEquipmentPictures();
    return QPixmap(QStringLiteral(":/equipment/block-%1.png").arg(index, 2, 10, QLatin1Char('0')));
}

QPixmap resource(const QString &name)
{
    initEquipmentPictures();
    return QPixmap(QStringLiteral(":/equipment/") + name);
}

} // namespace RackArt
