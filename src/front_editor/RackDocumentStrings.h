#pragma once

#include "platform/StringRegistry.h"

// Texts of the editor's rack file reading (the editor's own keys).
namespace front_editor {
inline constexpr StringKey kIncompatibleVersion{"STR19", "Несовместимая версия документа"};
inline constexpr StringKey kBadBlockAttribute{"STR31", "Атрибут \"%1\" элемента \"block\" отсутствует или неверен"};

inline constexpr StringKey kRackDocumentTexts[] = {kIncompatibleVersion, kBadBlockAttribute};
} // namespace front_editor
