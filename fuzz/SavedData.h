#pragma once

#include <QByteArray>
#include <QList>
#include <utility>

// The saved module data as the module registry takes it back: modules.dat and subscr.dat written
// into a scratch station, every module they name (a few of them) added and restored as a state
// report restores it, and the restored modules saved again as the close saves them. What a second
// restore reads from the files written must be what the first one read.
namespace fuzz {

// The server and module numbers of the whole records of a file, each pair once, at most `limit`.
QList<std::pair<qint32, qint32>> savedModules(const QByteArray &file, int recordSize, int limit);
void restoreAndSave(const QByteArray &modulesDat, const QByteArray &subscrDat);

} // namespace fuzz
