#pragma once

#include "platform/StringRegistry.h"

#include <QByteArray>
#include <QString>

// What an MTX module request is, in words an operator reads in the event log: the kind of request
// by its group and operation bytes, with its own bytes in hexadecimal ("опрос состояния платы
// (B0 21 01 00 05 00)"). Used where the program reports a request that came to nothing.
namespace RequestNames {

inline constexpr StringKey kBoardPoll{"STR620", "опрос состояния платы %1"};
inline constexpr StringKey kRelayed{"STR621", "запрос через транзитный модуль"};
inline constexpr StringKey kSubscriberRead{"STR622", "чтение данных абонента ЛНА %1"};
inline constexpr StringKey kMemoryRead{"STR623", "чтение памяти модуля"};
inline constexpr StringKey kLineSwap{"STR624", "перекроссировка линий"};
inline constexpr StringKey kDataWrite{"STR625", "запись данных"};
inline constexpr StringKey kDiagnostics{"STR626", "запрос диагностики"};
inline constexpr StringKey kCharacteristics{"STR627", "запрос данных ISDN и характеристик абонента"};
inline constexpr StringKey kMonitoring{"STR628", "запрос слежения за абонентом"};
inline constexpr StringKey kOther{"STR629", "запрос к модулю"};

inline constexpr StringKey kAll[] = {kBoardPoll, kRelayed,    kSubscriberRead,  kMemoryRead, kLineSwap,
                                     kDataWrite, kDiagnostics, kCharacteristics, kMonitoring, kOther};

// The request in words, followed by its bytes in brackets; an empty request gives an empty text.
QString describe(const QByteArray &request);

} // namespace RequestNames
