#pragma once

#include "platform/StringRegistry.h"

// Texts of the rack file reader and of zelvar-rack (keys from the top of the equipment block).
namespace rackfile {
inline constexpr StringKey kNotHexadecimal{"STR378", "Значение \"%1\" не является шестнадцатеричным числом"};
inline constexpr StringKey kFileNotFound{"STR379", "File not found."};
inline constexpr StringKey kFileTooLarge{"STR377", "Файл слишком велик для описания стативов: %1 байт, допустимо не более %2"};

inline constexpr StringKey kAll[] = {kNotHexadecimal, kFileNotFound, kFileTooLarge};
} // namespace rackfile
