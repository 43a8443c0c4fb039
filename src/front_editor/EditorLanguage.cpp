/*
 * Maps the workstation's Localization setting to the editor's language file and returns its path
 * only when that file exists.
 */
#include "EditorLanguage.h"

#include "platform/IniFile.h"
#include "platform/ProgramDir.h"

#include <QFileInfo>

namespace EditorLanguage {

QString fileNameFor(const QString &localization)
{
    // The two known names are matched without regard to case; any other value passes through
    // unchanged.
    if (localization.compare(QLatin1String("Russian.lng"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Panoral.rus");
    if (localization.compare(QLatin1String("English.lng"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Panoral.eng");
    return localization;
}

QString filePath(const ProgramDir &dir)
{
    const IniFile ini = IniFile::load(dir.file(QStringLiteral("zelvar.ini")));
    const QString name = fileNameFor(ini.readString(QStringLiteral("Options"), QStringLiteral("Localization")));
    if (name.isEmpty())
        return {};
    const QString path = dir.file(name);
    // Only an existing regular file counts; a directory or a missing file gives an empty path.
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace EditorLanguage
