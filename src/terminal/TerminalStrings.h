/*
 * Declares the keyed texts of the terminal pages and the script window, each a StringKey that
 * pairs a registry key with its Russian default text. %1 and %2 mark where arguments go, e.g. the
 * count of commands sent and the total for the script results.
 */
#pragma once

#include "platform/StringRegistry.h"

// Texts of the terminal pages and the script window (keys STR740-779).
namespace terminalText {
inline constexpr StringKey kAskRun{"STR740", "Вы действительно хотите переключить модуль в режим Run"};
inline constexpr StringKey kAskMonitor{"STR741", "Вы действительно хотите переключить модуль в режим Monitor"};
// Takes the log file path and the error text, in that order.
inline constexpr StringKey kLogFailed{"STR742", "Не удалось записать журнал терминала %1: %2"};
inline constexpr StringKey kNotSent{"STR743", "Команда не отправлена: нет связи с сервером"};
inline constexpr StringKey kNoMachine{"STR744", "Команда не отправлена: машина модуля не в режиме Run или Monitor"};
inline constexpr StringKey kScriptUnreadable{"STR745", "Файл команд %1 не прочитан: %2"};
inline constexpr StringKey kScriptTooLarge{"STR746", "Файл команд %1 слишком велик: %2 байт"};
inline constexpr StringKey kScriptEmpty{"STR747", "В файле %1 нет команд"};
inline constexpr StringKey kScriptNoModule{"STR748", "Не выбран модуль"};
// kScriptDone and kScriptStopped share the same two arguments: the count of commands sent, then
// the count of commands in the file.
inline constexpr StringKey kScriptDone{"STR749", "Выполнение закончено: отправлено команд %1 из %2"};
inline constexpr StringKey kScriptStopped{"STR750", "Выполнение остановлено: отправлено команд %1 из %2"};
inline constexpr StringKey kNotFound{"STR751", "Не найдено: %1"};
inline constexpr StringKey kHistoryFailed{"STR752", "Не удалось записать историю команд %1: %2"};
inline constexpr StringKey kScriptLoaded{"STR753", "Загружено команд: %1"};
inline constexpr StringKey kSwitchNotSent{"STR754", "Команда переключения не отправлена: нет связи с сервером"};

// Lists all 15 keys, STR740 to STR754, in key order; a new text added above must be listed here as
// well to be part of the collection.
inline constexpr StringKey kAll[] = {kAskRun,        kAskMonitor,     kLogFailed,     kNotSent,     kNoMachine,
                                     kScriptUnreadable, kScriptTooLarge, kScriptEmpty, kScriptNoModule, kScriptDone,
                                     kScriptStopped, kNotFound,       kHistoryFailed, kScriptLoaded, kSwitchNotSent};
} // namespace terminalText
