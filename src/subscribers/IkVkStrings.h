#pragma once

#include "platform/StringRegistry.h"

// Texts of the IK/VK tab and of the automatic class switching (keys STR860-899).
namespace ikVkText {
// Directions of the trunk circuits (the items of cbxIkVk).
inline constexpr StringKey kOutgoing{"STR860", "Исходящие"};
inline constexpr StringKey kIncoming{"STR861", "Входящие"};
// First item of the value filter.
inline constexpr StringKey kFilterNone{"STR862", "None"};
// Column headers of asgIkVk.
inline constexpr StringKey kColPacket{"STR863", "Пакет"};
inline constexpr StringKey kColGroup{"STR864", "ТГ"};
inline constexpr StringKey kColType{"STR865", "Тип"};
// Operator-log line of a changed value: server, module, direction, row, circuit, new value.
inline constexpr StringKey kOpLogChanged{"STR866",
                                         "ИкВк изменен на Сервере:[%1]Модуль:[%2] комплект:[%3] по[%4%5] на значение:[%6]"};
// Automatic class switching: events.
inline constexpr StringKey kSubscriberNotFound{"STR867", "Абонент %1 не найден"};
inline constexpr StringKey kSubscriberSwitched{"STR868", "Абонент %1 переведён в %2"};
inline constexpr StringKey kDatabaseError{"STR869", "Ошибка базы данных:"};
inline constexpr StringKey kDatabaseBack{"STR870", "База данных переключения классов снова доступна"};
inline constexpr StringKey kNotMtxModule{"STR871", "Абонент %1: модуль %2 не поддерживает переключение класса"};
inline constexpr StringKey kSwitchRefused{"STR872", "Абонент %1: модуль %2 не подтвердил переключение класса, повтор при следующей проверке"};
// The value typed into spfIkVk is not a hexadecimal byte.
inline constexpr StringKey kBadValue{"STR873", "Значение ИК/ВК - две шестнадцатеричные цифры"};

inline constexpr StringKey kAll[] = {kOutgoing,           kIncoming,          kFilterNone,    kColPacket,
                                     kColGroup,           kColType,           kOpLogChanged,  kSubscriberNotFound,
                                     kSubscriberSwitched, kDatabaseError,     kDatabaseBack,  kNotMtxModule,
                                     kSwitchRefused,      kBadValue};
} // namespace ikVkText
