/*
 * Keys and default texts for the messages of rack file reading. The %n placeholders are filled by
 * arg in order; for example, kChargeOutsideBlock takes the rack, block, board name, position and
 * slot count, as readCharges passes them. kRackDocumentTexts collects all five keys.
 */
#pragma once

#include "platform/StringRegistry.h"

// Texts of the editor's rack file reading (the editor's own keys).
namespace front_editor {
inline constexpr StringKey kIncompatibleVersion{"STR19", "Несовместимая версия документа"};
inline constexpr StringKey kBadBlockAttribute{"STR31", "Атрибут \"%1\" элемента \"block\" отсутствует или неверен"};
inline constexpr StringKey kUnknownBlockType{"STR32", "Статив %1, блок %2: неизвестный тип блока %3, он сохраняется как есть"};
inline constexpr StringKey kChargeOutsideBlock{"STR33", "Статив %1, блок %2: плата \"%3\" в месте %4 вне блока из %5 мест пропущена"};
inline constexpr StringKey kBlockTwice{"STR34", "Статив %1, блок %2 описан в файле дважды: взято последнее описание"};

inline constexpr StringKey kRackDocumentTexts[] = {kIncompatibleVersion, kBadBlockAttribute, kUnknownBlockType,
                                                   kChargeOutsideBlock, kBlockTwice};
} // namespace front_editor
