#pragma once

#include <QString>
#include <QStringList>

// The station directory that every relative file name of the program resolves against:
// "--home DIR" when given, else $ZELVAR_HOME, else the directory of the executable. An installed
// program (its read-only files stand in ../share/zelvar beside the directory of the executable, as
// the package puts them) has no station there: its default station is the user's data directory
// zelvar ($XDG_DATA_HOME/zelvar, usually ~/.local/share/zelvar). The process never changes its
// working directory, so nothing depends on where it was started from.
class ProgramDir {
public:
    ProgramDir() = default;
    explicit ProgramDir(const QString &root);

    // Takes "--home DIR" (or "--home=DIR") out of args when present.
    static ProgramDir fromArguments(QStringList &args, const QString &executableDir);
    // The directory of the installed read-only files for an executable in executableDir, when it
    // exists; empty otherwise (a program run from its build tree).
    static QString installedDataDir(const QString &executableDir);

    // The directory with a trailing "/".
    const QString &root() const { return root_; }
    // A name from a configuration or a file, maybe written on Windows: backslashes become "/"; a
    // relative name is taken against the station directory; when it does not exist exactly, its
    // directory is searched once without regard to letter case.
    QString file(const QString &name) const;
    // A read-only file the station may hold itself (a language file, the help): the station's own
    // when it exists, else the installed one when that exists, else the station's path.
    QString sharedFile(const QString &name) const;
    // With a trailing "/"; empty when the program is not installed.
    const QString &dataDir() const { return data_dir_; }
    void setDataDir(const QString &dir);

    // Creates DATA, LOG and DIAG where missing. A variant of a directory that differs only in
    // letter case ("Data", "data", "Diag") is renamed to the canonical spelling; the renamed names
    // are returned so that the caller can record them.
    QStringList ensureDirectories(const QStringList &canonical = {QStringLiteral("DATA"), QStringLiteral("LOG"), QStringLiteral("DIAG")}) const;

    static QString normalizeSeparators(QString name);
    // Finds an existing entry of dir whose name equals name without regard to case.
    static QString findCaseInsensitive(const QString &dir, const QString &name);

private:
    QString root_;
    QString data_dir_;
};
