#pragma once

#include "platform/StringRegistry.h"

// Texts of the subscriber search, the subscriber card and the detailed characteristics
// (keys STR940-979).
namespace cardText {
inline constexpr StringKey kNothingFound{"STR940", "Ничего не найдено!"};
inline constexpr StringKey kReportNotFound{"STR941", "Report file not found"};
inline constexpr StringKey kCardFileProblem{"STR942", "Файл карточки %1: %2"};
inline constexpr StringKey kCardSaveFailed{"STR943", "Файл карточки %1 не сохранён: %2"};
inline constexpr StringKey kCardReadAsUtf8{"STR944", "текст прочитан в кодировке UTF-8"};
inline constexpr StringKey kCardBrokenQuoting{"STR945", "нарушены кавычки"};
inline constexpr StringKey kCardMissingKeys{"STR946", "нет ключевых столбцов %1"};
inline constexpr StringKey kCardExtraColumns{"STR947", "сохранены неизвестные столбцы %1"};
inline constexpr StringKey kCardBadRow{"STR948", "строка %1 не совпадает с заголовком"};
inline constexpr StringKey kCardKeptAside{"STR949", "Нечитаемый файл карточки сохранён как %1"};
inline constexpr StringKey kReportUnknownPlaceholders{"STR950", "Шаблон карточки: неизвестные поля %1"};
inline constexpr StringKey kSavePdf{"STR951", "Сохранить в PDF…"};
inline constexpr StringKey kCharBadKeyPassword{"STR952", "Ключ-пароль: не более четырёх цифр"};
inline constexpr StringKey kCharBadNumber{"STR953", "Номер \"%1\": только цифры, не более 11"};
inline constexpr StringKey kCharBadCount{"STR954", "Количество СНН: от 0 до 7"};
inline constexpr StringKey kCharNoRecord{"STR955", "Характеристики абонента %1: нет записи абонента, ответ не принят"};
inline constexpr StringKey kCharShort{"STR956", "Характеристики абонента %1: блок короче формы (%2 байт), ответ не принят"};
inline constexpr StringKey kCharBlockShort{"STR957", "Блок характеристик короче формы (%1 байт): запись невозможна"};
} // namespace cardText
