#pragma once

#include <QString>

// Qt's own translations (package qt6-translations-l10n): the texts of standard buttons and dialogs
// ("Yes", "No", "Close", file dialogs) in the language the program speaks. One translator for the
// process, replaced when the language changes.
namespace QtTranslation {

// Installs Qt's translation "qtbase_" + code from Qt's translations directory in place of the one
// installed before; an empty code removes it. False when no such translation is installed.
bool use(const QString &languageCode);
// The code of the translation in use, empty for none.
QString current();

} // namespace QtTranslation
