#include "ProgramDir.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

ProgramDir::ProgramDir(const QString &root)
{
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
    if (home.isEmpty())
        home = executableDir;
    return ProgramDir(home);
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
        root.mkpath(name);
    }
    return renamed;
}
