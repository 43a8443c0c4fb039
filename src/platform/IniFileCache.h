#pragma once

#include "IniFile.h"

#include <QDateTime>
#include <QString>

// One ini file read once and read again only when it changed on disk (its time or size), for the
// files that are consulted over and over during a run: the servers file at every connection
// attempt, the modules file for every module added.
class IniFileCache {
public:
    explicit IniFileCache(const QString &path = {}) : path_(path) {}

    void setPath(const QString &path);
    const QString &path() const { return path_; }
    // The file as it is now on disk; an unreadable file gives an empty document and *error.
    const IniFile &get(QString *error = nullptr);
    // How often the file was actually read (for the tests of the start-up time).
    int loads() const { return loads_; }

private:
    QString path_;
    IniFile ini_;
    bool loaded_ = false;
    bool exists_ = false;
    QDateTime modified_;
    qint64 size_ = -1;
    QString error_;
    int loads_ = 0;
};
