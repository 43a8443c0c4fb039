/*
 * Caches parsed rack files by path, re-parsing only when the file's modification time or size
 * changes, and hands each caller a clone stamped with its server index, so changes to the copy
 * never reach the cached description.
 */
#include "RackFileCache.h"

#include "RackFile.h"
#include "TStativ.h"
#include "xml/XmlError.h"

#include <QFileInfo>

RackFileCache::Result RackFileCache::load(const QString &path, int serverIndex)
{
    Result result;
    const QFileInfo info(path);
    if (!info.isFile()) {
        // Forgetting a vanished file makes its reappearance parse anew.
        entries_.remove(path);
        return result;
    }
    Entry &e = entries_[path];
    if (!e.parsed || e.modified != info.lastModified() || e.size != info.size()) {
        auto parsed = std::make_shared<TStativ>();
        try {
            RackFile::LoadRackFile(*parsed, path);
        } catch (const XmlError &error) {
            // The blocks read before the fault stay, as a read of the file keeps them.
            result.error = error.message();
        }
        ++parses_;
        e.modified = info.lastModified();
        e.size = info.size();
        e.parsed = std::move(parsed);
    }
    std::shared_ptr<TStativ> copy = e.parsed->clone();
    copy->serverIndex = serverIndex;
    result.rack = std::move(copy);
    return result;
}
