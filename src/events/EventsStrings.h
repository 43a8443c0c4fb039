#pragma once

#include "platform/StringRegistry.h"

// Texts of the event log, the operator log and their windows (keys STR40-59).
namespace events {
inline constexpr StringKey kOpLogWriteFailed{"STR40", "Не удалось записать журнал оператора %1: %2"};
inline constexpr StringKey kLogWriteFailed{"STR41", "Не удалось записать файл журнала %1: %2"};
inline constexpr StringKey kClear{"STR42", "Очистить"};
inline constexpr StringKey kColType{"STR43", "Тип"};
inline constexpr StringKey kColDateTime{"STR44", "Дата, время"};
inline constexpr StringKey kColServer{"STR45", "Сервер"};
inline constexpr StringKey kColModule{"STR46", "Модуль"};
inline constexpr StringKey kColMessage{"STR47", "Описание"};
inline constexpr StringKey kOpLogCaption{"STR48", "Журнал оператора"};
inline constexpr StringKey kOpLogFilter{"STR49", "OperatorLog(*.opl)"};

inline constexpr StringKey kAll[] = {kOpLogWriteFailed, kLogWriteFailed, kClear, kColType, kColDateTime,
                                     kColServer, kColModule, kColMessage, kOpLogCaption, kOpLogFilter};
} // namespace events
