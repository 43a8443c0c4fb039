#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The two files of saved module data, the module data file and the subscriber data file, kept as
// one pair: a subscriber file of one save beside a module file of another would restore lines that
// do not belong to the module's tables.
//
// A save writes both under their names with ".new" added, then the marker (the module data file's
// name with ".pair" added: one line per file with its size and CRC), then renames both into place.
// At start check() finishes a save that a kill cut short after the marker, and refuses a pair that
// the marker does not describe: both files are kept aside and the modules are read anew. It also
// drops records that no save can have written (random bytes, a cut last record): the damaged file
// is kept aside and the pair written again with its whole records only. Files of a station that
// has no marker yet are taken as they are. Used by the module registry at start and at close.
class ModuleDataPair {
public:
    ModuleDataPair(const QString &modulesPath, const QString &subscrPath);

    QString modulesPath() const { return modules_path_; }
    QString subscrPath() const { return subscr_path_; }
    QString markerPath() const { return modules_path_ + QLatin1String(".pair"); }

    // What check() found and did: an event of this type and text.
    struct Finding {
        int type = 1;
        QString text;
    };
    // Runs at start, before any module is restored; `now` names the files kept aside.
    QList<Finding> check(const QDateTime &now);

    // Writes both files as one pair. False, with the file and the reason, when the pair could not
    // be written; the previous pair then stays (or the new one is completed at the next start when
    // only a rename failed).
    bool write(const QByteArray &modules, const QByteArray &subscr, QString *failedPath = nullptr,
               QString *reason = nullptr);

    // The marker's text for the two contents.
    static QByteArray markerText(const QByteArray &modules, const QByteArray &subscr);

private:
    QString modules_path_;
    QString subscr_path_;
};
