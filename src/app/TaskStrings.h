/*
 * The task list's texts as StringKey pairs, each a key and a Russian default text. There are three
 * groups: single messages, the headers of the task table and of the rejected-lines table, and
 * kAll, which gathers the single messages.
 */
#pragma once

#include "platform/StringRegistry.h"

// Texts of the task list (keys STR78-99).
namespace tasks {
// This key stands apart from the STR660–682 run used by every other text here.
inline constexpr StringKey kBadTaskLine{"STR78", "Строка файла заданий пропущена: неверная дата или время: %1"};

// The task window: why a line is no task, and what became of a task's last run.
inline constexpr StringKey kReasonDate{"STR660", "неверная дата"};
inline constexpr StringKey kReasonTime{"STR661", "неверное время"};
// The pattern text shows the form a task line must have: date, time, server, module and a quoted
// command.
inline constexpr StringKey kReasonPattern{"STR662", "не по образцу задания: дд.мм.гг чч:мм сервер модуль \"команда\""};
// The last-run outcomes: one text for a task never run, one for a command sent, and three for
// commands not sent.
inline constexpr StringKey kOutcomeNotRun{"STR663", "не выполнялось"};
inline constexpr StringKey kOutcomeSent{"STR664", "команда отправлена"};
inline constexpr StringKey kOutcomeNotSent{"STR665", "не отправлена: нет связи с сервером"};
inline constexpr StringKey kOutcomeNoModule{"STR666", "нет такого модуля"};
inline constexpr StringKey kOutcomeNoMachine{"STR667", "не отправлена: ни одна машина модуля не в RUN"};
inline constexpr StringKey kEveryDay{"STR668", "ежедневно"};
inline constexpr StringKey kNoNextRun{"STR669", "не будет"};
// Three numbered placeholders: the file, when it was read, and roughly when it is read next.
inline constexpr StringKey kFileRead{"STR670", "Файл %1 прочитан %2; следующее чтение около %3"};
inline constexpr StringKey kFileMissing{"STR671", "Файл %1 не найден (проверено %2); следующая проверка около %3"};
inline constexpr StringKey kFileNotYetRead{"STR672", "Файл %1 будет прочитан около %2"};

inline constexpr StringKey kColumns[] = {{"STR673", "Дата"},
                                        {"STR674", "Время"},
                                        {"STR675", "Сервер"},
                                        {"STR676", "Модуль"},
                                        {"STR677", "Команда"},
                                        {"STR678", "Следующий запуск"},
                                        {"STR679", "Последний запуск"},
                                        {"STR680", "Результат"}};
inline constexpr StringKey kRejectedColumns[] = {{"STR681", "Строка"}, {"STR682", "Причина"}};

// Holds all fourteen single texts; neither header array is part of it.
inline constexpr StringKey kAll[] = {kBadTaskLine,    kReasonDate,       kReasonTime,   kReasonPattern, kOutcomeNotRun,
                                     kOutcomeSent,    kOutcomeNotSent,   kOutcomeNoModule, kOutcomeNoMachine,
                                     kEveryDay,       kNoNextRun,        kFileRead,     kFileMissing,   kFileNotYetRead};
} // namespace tasks
