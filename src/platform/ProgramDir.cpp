/*
 * Resolves program file names against a station directory, chosen from the command line, the
 * environment, a per-user data directory or the executable's directory, in that order. Names are
 * normalized to forward slashes, and a path that does not exist exactly is looked up part by part
 * without regard to letter case. An optional installed data directory serves as the fallback for
 * read-only files through sharedFile.
 */
#include "ProgramDir.h"

#include "BuildInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

ProgramDir::ProgramDir(const QString &root)
{
    // Stored absolute, cleaned and ending in '/', so that file() can join names by concatenation.
    root_ = QDir::cleanPath(QDir(root).absolutePath());
    if (!root_.endsWith(u'/'))
        root_ += u'/';
}

ProgramDir ProgramDir::fromArguments(QStringList &args, const QString &executableDir)
{
    QString home;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--home") && i + 1 < args.size()) {
            home = args[i + 1];
            // The option and its value leave args, so later argument parsing does not see them;
            // only the first occurrence is taken.
            args.remove(i, 2);
            break;
        }
        if (args[i].startsWith(QLatin1String("--home="))) {
            home = args[i].mid(7);
            args.remove(i);
            break;
        }
    }
    if (home.isEmpty())
        home = QProcessEnvironment::systemEnvironment().value(QStringLiteral("ZELVAR_HOME"));
    const QString data = installedDataDir(executableDir);
    // An installed program with no station given gets the user's data directory, created here so
    // that the first writes find it.
    if (home.isEmpty() && !data.isEmpty()) {
        home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/zelvar");
        QDir().mkpath(home);
    }
    if (home.isEmpty())
        home = executableDir;
    ProgramDir dir(home);
    dir.setDataDir(data);
    return dir;
}

QString ProgramDir::installedDataDir(const QString &executableDir)
{
    if (executableDir.isEmpty())
        return {};
    // The build gives the data directory relative to the executable's directory; it counts only
    // when it is a directory.
    const QString data = QDir::cleanPath(QDir(executableDir).absoluteFilePath(BuildInfo::dataDirFromBinDir()));
    return QFileInfo(data).isDir() ? data : QString();
}

void ProgramDir::setDataDir(const QString &dir)
{
    data_dir_ = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
    if (!data_dir_.isEmpty() && !data_dir_.endsWith(u'/'))
        data_dir_ += u'/';
}

QString ProgramDir::sharedFile(const QString &name) const
{
    const QString own = file(name);
    // The station's own file wins, and without an installed data directory there is nothing to
    // fall back to.
    if (data_dir_.isEmpty() || QFileInfo::exists(own))
        return own;
    const QString n = normalizeSeparators(name);
    // An absolute name refers to one place, so the installed directory is not tried.
    if (QDir::isAbsolutePath(n))
        return own;
    const QString installed = ProgramDir(data_dir_).file(n);
    return QFileInfo::exists(installed) ? installed : own;
}

QString ProgramDir::normalizeSeparators(QString name)
{
    name.replace(u'\\', u'/');
    return name;
}

QString ProgramDir::findCaseInsensitive(const QString &dir, const QString &name)
{
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

QString ProgramDir::file(const QString &name) const
{
    const QString n = normalizeSeparators(name);
    const QString full = QDir::isAbsolutePath(n) ? QDir::cleanPath(n) : QDir::cleanPath(root_ + n);
    if (n.isEmpty() || QFileInfo::exists(full))
        return full;
    // Walk the path from the root, matching each missing part without regard to case.
    const bool absolute = QDir::isAbsolutePath(n);
    QString dir = absolute ? QStringLiteral("/") : root_;
    const QStringList parts = (absolute ? n : n).split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QString candidate = dir + (dir.endsWith(u'/') ? QString() : QStringLiteral("/")) + part;
        if (!QFileInfo::exists(candidate)) {
            const QString found = findCaseInsensitive(dir, part);
            // Once a part is found neither exactly nor by case, the exact full path is returned.
            if (found.isEmpty())
                return full;
            candidate = dir + (dir.endsWith(u'/') ? QString() : QStringLiteral("/")) + found;
        }
        dir = candidate;
    }
    return QDir::cleanPath(dir);
}

QStringList ProgramDir::ensureDirectories(const QStringList &canonical) const
{
    QStringList renamed;
    QDir root(root_);
    for (const QString &name : canonical) {
        if (QFileInfo(root_ + name).isDir())
            continue;
        const QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QString variant;
        for (const QString &e : entries)
            if (e.compare(name, Qt::CaseInsensitive) == 0)
                variant = e;
        if (!variant.isEmpty() && root.rename(variant, name)) {
            renamed << variant + QLatin1String(" -> ") + name;
            continue;
        }
        // Also reached when the rename fails; the canonical directory is then made beside the
        // variant.
        root.mkpath(name);
    }
    return renamed;
}
