#pragma once

#include "platform/StringRegistry.h"

// Texts of the subscriber directory (keys STR300-319).
namespace directory {
inline constexpr StringKey kSaveFailed{"STR300", "Не удалось записать справочник абонентов %1: %2"};

inline constexpr StringKey kAll[] = {kSaveFailed};
} // namespace directory
