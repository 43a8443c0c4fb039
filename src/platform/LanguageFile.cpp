/*
 * Reads a language file as ini and exposes its string table, per-window captions and language
 * code, each read afresh from the parsed document on every call.
 */
#include "LanguageFile.h"

#include "StringRegistry.h"

LanguageFile LanguageFile::load(const QString &path)
{
    LanguageFile f;
    f.ini_ = IniFile::load(path);
    return f;
}

QHash<QString, QString> LanguageFile::strings() const
{
    QHash<QString, QString> out;
    // keys() gives each name once and readString returns its first value, so a key repeated in the
    // file yields the value it had first.
    const QStringList keys = ini_.keys(QStringLiteral("Strings"));
    for (const QString &k : keys)
        out.insert(k, ini_.readString(QStringLiteral("Strings"), k));
    return out;
}

QList<std::pair<QString, QString>> LanguageFile::captions(const QString &windowClass) const
{
    QList<std::pair<QString, QString>> out;
    const QStringList keys = ini_.keys(windowClass);
    for (const QString &k : keys)
        out.append({k, ini_.readString(windowClass, k)});
    return out;
}

QString LanguageFile::languageCode() const
{
    return ini_.readString(QStringLiteral("Language"), QStringLiteral("Code")).trimmed().toLower();
}

void LanguageFile::applyToRegistry() const
{
    StringRegistry::instance().setTranslation(strings());
}
