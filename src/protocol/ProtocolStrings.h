#pragma once

#include "platform/StringRegistry.h"

// Texts of the module data readers (keys STR180-239).
namespace protocol {
inline constexpr StringKey kStartingRead{"STR180", "Начинаем чтение данных: "};
inline constexpr StringKey kReadFinished{"STR181", "Чтение данных завершено"};
inline constexpr StringKey kWriteFinished{"STR182", "Запись данных завершена"};
inline constexpr StringKey kCouldNot{"STR183", "Не удалось произвести "};
inline constexpr StringKey kReadingData{"STR184", "чтение данных"};
inline constexpr StringKey kWritingData{"STR185", "запись данных"};
inline constexpr StringKey kUnknownExchange{"STR186", "???"};
inline constexpr StringKey kMtx128Found{"STR187", "MTX32 ожидается, но MTX128 найден"};
// Reasons of the operator's commands "Прервать чтение/запись" and "Прочитать данные".
inline constexpr StringKey kReasonUserAbort{"STR188", "процесс прерван пользователем"};
inline constexpr StringKey kReasonUserRead{"STR189", "пользователь дал команду на чтение"};

inline constexpr StringKey kAll[] = {kStartingRead, kReadFinished, kWriteFinished, kCouldNot, kReadingData,
                                     kWritingData, kUnknownExchange, kMtx128Found, kReasonUserAbort,
                                     kReasonUserRead};
} // namespace protocol
