#pragma once

#include "platform/LanguageFile.h"

class QWidget;

// Applies a language file to live windows: the section named after a window's objectName (the
// window class, "TMainForm") gives "controlName=caption" lines, matched to the window's children by
// objectName. The key "Caption" (or the window's own name) sets the window title.
namespace Translator {

void applyToWindow(const LanguageFile &file, QWidget *window);
// Every top-level window of the application, then the string registry.
void applyToAll(const LanguageFile &file);

} // namespace Translator
