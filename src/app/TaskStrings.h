#pragma once

#include "platform/StringRegistry.h"

// Texts of the task list (keys STR78-99).
namespace tasks {
inline constexpr StringKey kBadTaskLine{"STR78", "Строка файла заданий пропущена: неверная дата или время: %1"};

inline constexpr StringKey kAll[] = {kBadTaskLine};
} // namespace tasks
