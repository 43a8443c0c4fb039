#pragma once

#include <QString>
#include <QStringList>

// The station directory that every relative file name of the program resolves against:
// "--home DIR" when given, else $ZELVAR_HOME, else the directory of the executable. The process
// never changes its working directory, so nothing depends on where it was started from.
class ProgramDir {
public:
    ProgramDir() = default;
    explicit ProgramDir(const QString &root);

    // Takes "--home DIR" (or "--home=DIR") out of args when present.
    static ProgramDir fromArguments(QStringList &args, const QString &executableDir);

    // The directory with a trailing "/".
    const QString &root() const { return root_; }
    // A name from a configuration or a file, maybe written on Windows: backslashes become "/"; a
    // relative name is taken against the station directory; when it does not exist exactly, its
    // directory is searched once without regard to letter case.
    QString file(const QString &name) const;

    // Creates DATA, LOG and DIAG where missing. A variant of a directory that differs only in
    // letter case ("Data", "data", "Diag") is renamed to the canonical spelling; the renamed names
    // are returned so that the caller can record them.
    QStringList ensureDirectories(const QStringList &canonical = {QStringLiteral("DATA"), QStringLiteral("LOG"), QStringLiteral("DIAG")}) const;

    static QString normalizeSeparators(QString name);
    // Finds an existing entry of dir whose name equals name without regard to case.
    static QString findCaseInsensitive(const QString &dir, const QString &name);

private:
    QString root_;
};
