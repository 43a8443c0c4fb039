#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <memory>

class TStativ;

// Rack files read once per change: a file is parsed when it is new or changed on disk (its time or
// size), and every load hands out a fresh copy of that description, as a new read of the file
// would give. The server link reads each server's rack file at start and again at every
// disconnect; the board reports change only the copies.
class RackFileCache {
public:
    struct Result {
        std::shared_ptr<TStativ> rack;   // null when the file does not exist
        QString error;                   // the reader's message, only when the file was parsed now
    };
    Result load(const QString &path, int serverIndex);
    // How many files were actually parsed.
    int parses() const { return parses_; }

private:
    struct Entry {
        QDateTime modified;
        qint64 size = -1;
        std::shared_ptr<const TStativ> parsed;
    };
    QHash<QString, Entry> entries_;
    int parses_ = 0;
};
