#pragma once

#include <QString>

class ProgramDir;

// Which language file the editor applies: the workstation's "Localization" setting of zelvar.ini
// (section "Options"), shared by both programs, mapped to the editor's own files.
namespace EditorLanguage {

// "Russian.lng" gives "Panoral.rus", "English.lng" gives "Panoral.eng"; any other value is used
// unchanged as a file name (empty: no language file).
QString fileNameFor(const QString &localization);
// The language file to apply for the station, or empty when zelvar.ini names none or the file does
// not exist.
QString filePath(const ProgramDir &dir);

} // namespace EditorLanguage
