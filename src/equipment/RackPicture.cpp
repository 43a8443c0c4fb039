/*
 * Maps a picture path from a rack file to an existing file in the station directory by its base
 * name alone, e.g. "C:\Pics\a.bmp" becomes "a.bmp", tried in Front/tez/ before Front/.
 */
#include "RackPicture.h"

#include "platform/ProgramDir.h"

#include <QFileInfo>

namespace RackPicture {

QString resolve(const ProgramDir &dir, const QString &picFullFileName)
{
    if (picFullFileName.contains(QLatin1String("..")))
        return {};
    const qsizetype cut = std::max(picFullFileName.lastIndexOf(u'/'), picFullFileName.lastIndexOf(u'\\'));
    const QString base = picFullFileName.mid(cut + 1);
    if (base.isEmpty())
        return {};
    for (const char *folder : {"Front/tez/", "Front/"}) {
        const QString path = dir.file(QLatin1String(folder) + base);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

} // namespace RackPicture
