#pragma once

#include "platform/StringRegistry.h"

// Texts of the exchange link (keys STR100-179) and the names of the server connection states
// (keys SSS0-SSS8).
namespace linkstr {
inline constexpr StringKey kAll[] = {{"STR100", ""}};
} // namespace linkstr
