#pragma once

#include "IniFile.h"

#include <QHash>
#include <QString>

// A language file: an ini text (Windows-1251, or UTF-8 with a byte-order mark) with a section
// "Strings" of registry keys and one section per window class of "controlName=caption" lines.
// Both programs read it; the registry part is applied here, the window part by the UI translator.
class LanguageFile {
public:
    static LanguageFile load(const QString &path);

    bool exists() const { return ini_.exists(); }
    const QString &path() const { return ini_.path(); }
    QHash<QString, QString> strings() const;
    // "controlName=caption" lines of a window class's section, in file order.
    QList<std::pair<QString, QString>> captions(const QString &windowClass) const;

    // The language the file speaks, as a code ("en"): key "Code" of its section "Language"; empty
    // when the file does not say.
    QString languageCode() const;

    // Puts the "Strings" section into the process's string registry.
    void applyToRegistry() const;

private:
    IniFile ini_;
};
