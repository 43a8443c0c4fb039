/*
 * Declares the start-up, configuration and main-window texts as constant key/default-text pairs
 * and gathers them in kAll, the list handed to the string registry so that each key can be looked
 * up by its code. A %N in a text is filled by the caller's arguments in number order, wherever it
 * stands in the text.
 */
#pragma once

#include "platform/StringRegistry.h"

// Texts of start-up, configuration and the main window (keys STR0-39).
namespace app {
inline constexpr StringKey kProgramStarted{"STR0", "---------- Программа Векса запущена ----------"};
inline constexpr StringKey kProgramClosed{"STR1", "---------- Программа Векса закрыта ----------"};
inline constexpr StringKey kIniFileError{"STR2", "Ini file error."};
inline constexpr StringKey kLocalizationNotFound{"STR3", "Localization file not found."};
inline constexpr StringKey kFileNotFound{"STR4", "Не найден файл"};
inline constexpr StringKey kQuitQuestion{"STR5", "Вы действительно хотите выйти из программы?"};
// The CR LF pair splits the question over two lines in the message box.
inline constexpr StringKey kQuitUnsavedQuestion{"STR6", "Вы действительно хотите выйти из программы\r\nне сохранив данные?"};
inline constexpr StringKey kMainCaption{"STR7", "Vexa Orsen"};
// %1 is the key's name and %2 the number found in it; numbers outside 0..24 are skipped.
inline constexpr StringKey kSubTransBadSlot{"STR8", "Ключ \"%1\" секции SubTrans: номер %2 вне диапазона 0..24, пропущен"};
inline constexpr StringKey kDirectoryRenamed{"STR9", "Каталог переименован: %1"};
inline constexpr StringKey kErrorsLogFailed{"STR10", "Не удалось дописать список ошибок в файл \"%1\""};
inline constexpr StringKey kCopyDataReceived{"STR11", "Получены параметры от второй копии программы: %1, %2, \"%3\""};
inline constexpr StringKey kHelpNotFound{"STR12", "Файл справки не найден: %1"};
inline constexpr StringKey kConfirm{"STR13", "Подтверждение"};
inline constexpr StringKey kError{"STR14", "Ошибка"};
inline constexpr StringKey kInformation{"STR15", "Информация"};
inline constexpr StringKey kWarning{"STR16", "Предупреждение"};
inline constexpr StringKey kLogFileFailed{"STR17", "Не удалось записать файл журнала %1: %2"};
inline constexpr StringKey kApplyKoQuestion{"STR18", "Внести изменения в таблицу классов обслуживания?"};
// The trailing space lets a following text, such as kBlackListQuoted, be appended directly to
// complete the sentence.
inline constexpr StringKey kWriteChangesOf{"STR19", "Записать изменения "};
inline constexpr StringKey kBlackListQuoted{"STR20", "\"Черного списка\""};
// Ends in a space so that the user's name can be appended directly.
inline constexpr StringKey kUserInStatus{"STR600", "Пользователь: "};
inline constexpr StringKey kHelpCaption{"STR602", "Справка Zelvar"};

// Keys from the end of the block (STR38 downwards; STR39 is the platform layer's).
inline constexpr StringKey kSettingReplaced{"STR38", "Значение \"%2\" ключа %1 файла zelvar.ini не имеет смысла, взято значение по умолчанию %3"};

// Holds all 24 keys declared above, each once; a key that is declared but left out of this list is
// never registered.
inline constexpr StringKey kAll[] = {kProgramStarted, kProgramClosed, kIniFileError, kLocalizationNotFound, kFileNotFound,
                                     kQuitQuestion, kQuitUnsavedQuestion, kMainCaption, kSubTransBadSlot, kDirectoryRenamed,
                                     kErrorsLogFailed, kCopyDataReceived, kHelpNotFound, kConfirm, kError, kInformation,
                                     kWarning, kLogFileFailed, kApplyKoQuestion, kWriteChangesOf, kBlackListQuoted,
                                     kUserInStatus, kHelpCaption, kSettingReplaced};
} // namespace app
