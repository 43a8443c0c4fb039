#pragma once

#include "platform/StringRegistry.h"

// Texts of the task list and the module commands of the main window (keys STR78-99).
namespace tasks {
inline constexpr StringKey kBadTaskLine{"STR78", "Строка файла заданий пропущена: неверная дата или время: %1"};
inline constexpr StringKey kReasonUserRead{"STR79", "пользователь дал команду на чтение"};

inline constexpr StringKey kAll[] = {kBadTaskLine, kReasonUserRead};
} // namespace tasks
