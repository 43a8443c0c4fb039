#pragma once

#include "platform/StringRegistry.h"

// The names of the states of a diagnostics order or queued diagnosis, shown in "Состояние".
namespace diagnostics {
inline constexpr StringKey kOrderStates[] = {
    {"DS0", "Ожидает"},      // waiting for its time
    {"DS1", "В очереди"},    // in the diagnosis queue
    {"DS2", "Выполняется"},  // sent, running
    {"DS3", "Остановлена"},  // stopped by the operator or too late
    // Kept in the registry for language files; no state uses them.
    {"DS4", ""}, {"DS5", ""}, {"DS6", ""}, {"DS7", ""}};
} // namespace diagnostics
