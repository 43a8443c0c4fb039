/*
 * Registered message texts for subscriber monitoring and its windows, each a StringKey pairing a
 * key with a Russian text whose %1 and %2 placeholders are filled with arg() where the text is
 * used, as SubscriberMonitoring does for its report, state file and class messages.
 */
#pragma once

#include "platform/StringRegistry.h"

// Texts of subscriber monitoring and its windows (keys STR840-859).
namespace monitoring {
inline constexpr StringKey kBadReport{"STR840", "Неверный отчёт о вызове: %1"};
inline constexpr StringKey kUnknownNumber{"STR841", "Отчёт о вызове номера %1, которого нет в модуле"};
inline constexpr StringKey kNotMonitored{"STR842", "Отчёт о вызове номера %1, который не на слежении"};
// Filled by the state file reader with the file name and the 1-based number of the rejected line.
inline constexpr StringKey kBadStateLine{"STR843", "Файл %1, строка %2: запись пропущена"};
inline constexpr StringKey kStateNotSaved{"STR844", "Не удалось записать файл %1: %2"};
inline constexpr StringKey kOwnClassUnknown{"STR845", "Собственный класс абонента %1 неизвестен. Выберите класс, который следует восстановить:"};
inline constexpr StringKey kSkipped{"STR846", "Слежение не снято: собственный класс неизвестен для номеров %1"};
inline constexpr StringKey kNotMtx{"STR847", "Слежение возможно только для абонентов модулей MTX"};
inline constexpr StringKey kStarted{"STR848", "Слежение за абонентом %1 (класс %2 сохранён)"};
inline constexpr StringKey kEnded{"STR849", "Слежение за абонентом %1 снято, восстановлен класс %2"};
// %1 is the configured monitoring class and %2 its class code as two hex digits.
inline constexpr StringKey kClassNotReadable{"STR850", "Класс слежения %1 (код %2h) не читается из модуля как таковой: выберите класс от 0 до 23"};
inline constexpr StringKey kCaption{"STR851", "Слежение за абонентами"};
inline constexpr StringKey kColTime{"STR852", "Время"};
inline constexpr StringKey kColA{"STR853", "Номер А"};
inline constexpr StringKey kColB{"STR854", "Номер Б"};
inline constexpr StringKey kWatchCaption{"STR855", "Список слежения"};

// Lists every key defined above, kBadReport through kWatchCaption, in one array.
inline constexpr StringKey kAll[] = {kBadReport, kUnknownNumber, kNotMonitored, kBadStateLine, kStateNotSaved,
                                     kOwnClassUnknown, kSkipped, kNotMtx, kStarted, kEnded, kClassNotReadable,
                                     kCaption, kColTime, kColA, kColB, kWatchCaption};
} // namespace monitoring
