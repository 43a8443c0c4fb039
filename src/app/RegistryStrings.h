/*
 * Declares the module registry's texts as StringKey constants, each pairing a key with its Russian
 * default text, plus three arrays of state names indexed by state number. kAll gathers the single
 * keys so that they can be registered together.
 */
#pragma once

#include "platform/StringRegistry.h"

// Texts of the module registry (keys STR60-78 and STR94-99) and the names of the module states under their own
// key families: TMS (operation states), MR (data states), UUS (states of the control machines).
namespace registry {
inline constexpr StringKey kModuleAdded{"STR60", "Добавлен модуль, его ID в коллекции: "};
inline constexpr StringKey kNoModuleSection{"STR61", "Нет данных по модулю "};
// Its leading and trailing spaces let it be joined between two other texts without adding spacing.
inline constexpr StringKey kInIniFile{"STR62", " в INI файле "};
inline constexpr StringKey kDefaultModuleName{"STR63", "Модуль "};
inline constexpr StringKey kConnected{"STR64", "Связь с модулем установлена"};
inline constexpr StringKey kConnectedFirstTime{"STR65", "Связь с модулем установлена первый раз"};
inline constexpr StringKey kReasonFirstConnection{"STR66", "связь установлена в первый раз"};
inline constexpr StringKey kReasonNoConnection{"STR67", "нет связи с модулем"};
inline constexpr StringKey kAlertNoConnection{"STR68", "Нет связи с модулем!"};
inline constexpr StringKey kAlertNoMain{"STR69", "Нет связи с ГЛАВНОЙ машиной модуля!"};
inline constexpr StringKey kAlertNoReserve{"STR70", "Нет связи с РЕЗЕРВНОЙ машиной модуля!"};
inline constexpr StringKey kRestoredFromFile{"STR71", "Чтение данных из файла завершено"};
inline constexpr StringKey kUnknownModule{"STR72", "не известно"};
// This text ends with a comma and a space and the next one begins with a percent sign, so the two
// are pieces that stand on either side of a number.
inline constexpr StringKey kReadWriteProgress{"STR73", "Чтение/запись, "};
inline constexpr StringKey kPercentDone{"STR74", "% выполнено"};
// ModuleSelectorPlan wraps this text in dashes as the first item of the all-modules selector,
// giving "-все-".
inline constexpr StringKey kAllModules{"STR75", "все"};
// %1 to %4 take, in order, the value, the key, the section and the file name, as the text itself
// shows.
inline constexpr StringKey kBadModuleKey{"STR76", "Неверное значение \"%1\" ключа %2 в секции [%3] файла %4"};
inline constexpr StringKey kSaveFailed{"STR77", "Не удалось записать файл %1: %2"};
// The saved module data checked at start (keys from STR99 downwards).
inline constexpr StringKey kPairCompleted{"STR99", "Сохранение файлов %1 и %2 было прервано; оно завершено при запуске"};
inline constexpr StringKey kPairMismatch{"STR98", "Файлы %1 и %2 не составляют пару (их сохранение было прервано) и не взяты: они сохранены как %3 и %4, модули будут прочитаны заново"};
inline constexpr StringKey kFileDamaged{"STR97", "Файл %1 повреждён, первая испорченная запись: %2 (байт %3)"};
// This text and the next begin with a semicolon, so they read as endings appended to another
// message rather than as messages on their own.
inline constexpr StringKey kDamagedKeptAs{"STR96", "; файл сохранён как %1, взяты только целые записи"};
inline constexpr StringKey kDamagedNotKept{"STR95", "; файл не удалось отложить (%1), взяты только целые записи"};
// %5 takes the default that replaced the value.
inline constexpr StringKey kModuleValueOutOfRange{"STR94", "Значение \"%1\" ключа %2 в секции [%3] файла %4 не имеет смысла, взято значение по умолчанию %5"};

// Operation states 0..4.
inline constexpr StringKey kOperationStates[] = {
    {"TMS0", "Неверный INI"}, {"TMS1", "Ожидание"}, {"TMS2", "Чтение"}, {"TMS3", "Запись"}, {"TMS4", "Удалённый модуль"}};
// Data states 0..6.
inline constexpr StringKey kDataStates[] = {
    {"MR0", "не прочитан"},   {"MR1", "прочитан"},      {"MR2", "ошибка чтения"}, {"MR3", "ИЗМЕНЕН"},
    {"MR4", "записан в ОЗУ"}, {"MR5", "записан в ПЗУ"}, {"MR6", "ошибка записи"}};
// States of a control machine 0..6.
inline constexpr StringKey kMachineStates[] = {
    {"UUS0", "RUN"},         {"UUS1", "Монитор"},    {"UUS2", "Промежуточное"}, {"UUS3", "Нет связи"},
    {"UUS4", "Не отвечает"}, {"UUS5", "Отключился"}, {"UUS6", "Не известно"}};

// Holds every single key declared above, 24 in all; the three state arrays are not part of it.
inline constexpr StringKey kAll[] = {kModuleAdded, kNoModuleSection, kInIniFile, kDefaultModuleName, kConnected,
                                     kConnectedFirstTime, kReasonFirstConnection, kReasonNoConnection,
                                     kAlertNoConnection, kAlertNoMain, kAlertNoReserve, kRestoredFromFile,
                                     kUnknownModule, kReadWriteProgress, kPercentDone, kAllModules, kBadModuleKey,
                                     kSaveFailed, kPairCompleted, kPairMismatch, kFileDamaged, kDamagedKeptAs,
                                     kDamagedNotKept, kModuleValueOutOfRange};
} // namespace registry
