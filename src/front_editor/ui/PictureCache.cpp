/*
 * Loads board pictures on first request and keeps each one, failed loads included, under the name
 * asked for.
 */
#include "PictureCache.h"

#include "equipment/RackPicture.h"

QPixmap PictureCache::picture(const QString &picFullFileName)
{
    // An empty name is answered with a null pixmap without touching the cache.
    if (picFullFileName.isEmpty())
        return {};
    const auto it = pictures_.constFind(picFullFileName);
    if (it != pictures_.constEnd())
        return *it;
    const QString path = RackPicture::resolve(dir_, picFullFileName);
    QPixmap pixmap;
    if (!path.isEmpty())
        pixmap.load(path);
    // A name that resolves to nothing or fails to load is stored as a null pixmap, so it is not
    // searched again until clear.
    pictures_.insert(picFullFileName, pixmap);
    return pixmap;
}
