/*
 * Keeps one parsed ini file and parses it again in get() only when its existence, modification
 * time or size differs from the last load.
 */
#include "IniFileCache.h"

#include <QFileInfo>

void IniFileCache::setPath(const QString &path)
{
    if (path == path_)
        return;
    path_ = path;
    loaded_ = false;
}

const IniFile &IniFileCache::get(QString *error)
{
    const QFileInfo info(path_);
    const bool exists = info.exists();
    const QDateTime modified = exists ? info.lastModified() : QDateTime();
    const qint64 size = exists ? info.size() : -1;
    // A file deleted since the last load also triggers a reload, which gives an empty document.
    if (!loaded_ || exists != exists_ || modified != modified_ || size != size_) {
        error_.clear();
        ini_ = IniFile::load(path_, &error_);
        loaded_ = true;
        exists_ = exists;
        modified_ = modified;
        size_ = size;
        ++loads_;
    }
    if (error)
        *error = error_;
    return ini_;
}
