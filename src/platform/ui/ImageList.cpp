#include "ImageList.h"

#include <QHash>

// The pictures live in a static library: the program links its resource only when asked by name.
static void initImageList() { Q_INIT_RESOURCE(image_list); }

namespace ImageList {

QPixmap picture(int index)
{
    static QHash<int, QPixmap> cache;
    auto it = cache.find(index);
    if (it == cache.end()) {
        initImageList();
        it = cache.insert(index, QPixmap(QStringLiteral(":/images/tree-%1.png").arg(index, 2, 10, QLatin1Char('0'))));
    }
    return *it;
}

} // namespace ImageList
