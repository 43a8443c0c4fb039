#pragma once

#include "platform/StringRegistry.h"

// Texts of the platform layer (keys from the end of the block of start-up, STR39 downwards).
namespace platformText {
inline constexpr StringKey kDiskFull{"STR39", "Нет места на диске"};

inline constexpr StringKey kAll[] = {kDiskFull};
} // namespace platformText
