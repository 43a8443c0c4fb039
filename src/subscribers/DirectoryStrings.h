/*
 * Declares the subscriber directory's texts as StringKey constants, each a key from STR300 to
 * STR314 paired with its default Russian text. The texts cover saving, an incomplete read, and the
 * problems met while parsing the file. kAll gathers all fifteen keys so they can be handed on as
 * one list with its size.
 */
#pragma once

#include "platform/StringRegistry.h"

// Texts of the subscriber directory (keys STR300-319).
namespace directory {
inline constexpr StringKey kSaveFailed{"STR300", "Не удалось записать справочник абонентов %1: %2"};
inline constexpr StringKey kNotReadCompletely{
    "STR301", "Справочник абонентов %1 прочитан не полностью (%2); при выходе из программы он не будет перезаписан"};
inline constexpr StringKey kNotSaved{
    "STR302", "Справочник абонентов не сохранен: файл %1 был прочитан не полностью, изменения справочника потеряны"};
// %1 and %2 are placeholders for values supplied by the caller, so a replacement text must keep
// the same markers as the default one.
inline constexpr StringKey kProblemAtLine{"STR303", "строка %1: %2"};
inline constexpr StringKey kProblemUnreadable{"STR304", "ошибка чтения: %1"};
inline constexpr StringKey kProblemNoKeyColumns{"STR305", "в заголовке нет столбцов ServerNr, ModuleNr и Lna"};
inline constexpr StringKey kProblemUnknownColumn{"STR306", "неизвестный столбец \"%1\""};
inline constexpr StringKey kProblemNotANumber{"STR307", "в столбце %1 не число"};
inline constexpr StringKey kProblemShortRow{"STR308", "значений меньше, чем столбцов"};
inline constexpr StringKey kProblemExtraValues{"STR309", "лишние значения вне столбцов"};
inline constexpr StringKey kProblemOpenQuote{"STR310", "не закрыты кавычки"};
inline constexpr StringKey kProblemNotUtf8{"STR311", "текст не в кодировке UTF-8"};
inline constexpr StringKey kProblemNotCp1251{"STR312", "символ, которого нет в кодировке Windows-1251"};
inline constexpr StringKey kStrayRemoved{"STR313", "Удален временный файл прерванной записи %1"};
inline constexpr StringKey kProblemTooLarge{"STR314", "файл слишком велик для справочника (2 ГБ текста и больше)"};

// A new key must be added here as well, or anything that takes the list as a whole never sees it.
inline constexpr StringKey kAll[] = {kSaveFailed,          kNotReadCompletely,    kNotSaved,          kProblemAtLine,
                                     kProblemUnreadable,   kProblemNoKeyColumns,  kProblemUnknownColumn,
                                     kProblemNotANumber,   kProblemShortRow,      kProblemExtraValues,
                                     kProblemOpenQuote,    kProblemNotUtf8,       kProblemNotCp1251, kStrayRemoved,
                                     kProblemTooLarge};
} // namespace directory
