#pragma once

#include "platform/StringRegistry.h"

#include <iterator>

// Texts of the ISDN configuration (keys STR780-819): the analysis errors of a block, the status
// line of a read or write, the checks of the operator's input and of the files of the raw window.
namespace isdnText {
// The analysis of a basic-rate block stops with one of these.
inline constexpr StringKey kBadType{"STR780", "Data analysis stoped. Incorrect data (ISDN type)"};
inline constexpr StringKey kBadDefault{"STR781", "Data analysis stoped. Incorrect data (ISDN default)"};
inline constexpr StringKey kBadServices{"STR782", "Data analysis stoped. Incorrect data (DVO)"};
inline constexpr StringKey kBadDigitCount{"STR783", "Data analysis stoped. Bad Digit Count"};
inline constexpr StringKey kTooManySubscribers{"STR784", "Can`t add subscriber. MaxSubscrCount owerflow"};
inline constexpr StringKey kLineFull{"STR785", "Can`t add subscriber. MaxLineNumbers owerflow"};
inline constexpr StringKey kIndexOutOfRange{"STR786", "Can`t GetRAWElement. Index out of range"};
// Status line of a read and a write; "\n\r" is the line break of the status line.
inline constexpr StringKey kReceiving{"STR787", "Получение данных %1\n\rпакет: %2 индекс: %3"};
inline constexpr StringKey kPacketMissing{"STR788", "Запрашиваемый пакет (%1) отсутствует!"};
inline constexpr StringKey kReadDone{"STR789", "Чтение данных завершено.\n\rПолучено %1 byte."};
inline constexpr StringKey kSending{"STR790", "Передача данных"};
inline constexpr StringKey kWriteCancelled{"STR791", "Отмена записи, идет загрузка в LBR"};
inline constexpr StringKey kWritten{"STR792", "Записано успешно"};
inline constexpr StringKey kAnalysisError{"STR793", "Data analysis error."};
inline constexpr StringKey kHexConversion{"STR794", "Ошибка конвертирования в HEX формат"};
// Refusals of a read or write and notes on the status line.
inline constexpr StringKey kNoData{"STR795", "Нет данных пакета %1: сначала прочитайте его."};
inline constexpr StringKey kBusy{"STR796", "Модуль %1 занят чтением или записью: повторите позже."};
inline constexpr StringKey kNotAnalysed{"STR797", "Блок пакета %1 разобран не полностью (%2 абонентов из 200): запись и правка невозможны."};
inline constexpr StringKey kTooShort{"STR798", "Блок пакета %1 короче заголовка (%2 байт): контрольная сумма и запись невозможны."};
inline constexpr StringKey kStrayWriteReply{"STR799", "Ответ на запись пакета %1, для которого нет данных, пропущен."};
inline constexpr StringKey kBlockRemoved{"STR800", "Блок пакета %1 удалён."};
inline constexpr StringKey kCountClamped{"STR801", "Модуль сообщает %1 пакетов ISDN; взяты первые %2."};
// What is wrong in a block, named with where it is.
inline constexpr StringKey kBlockInvalid{"STR802", "Блок пакета %1 не записан: %2"};
inline constexpr StringKey kWrongLength{"STR803", "длина блока %1 байт, а должна быть %2"};
inline constexpr StringKey kEntryType{"STR804", "абонент %1 (байт %2): тип %3, а допустимы 0 и 1"};
inline constexpr StringKey kEntryDefault{"STR805", "абонент %1 (байт %2): признак Default %3, а допустимы 0 и 8"};
inline constexpr StringKey kLineOverfull{"STR806", "плата %1, линия %2: больше восьми активных абонентов (абонент %3)"};
inline constexpr StringKey kNotDigit{"STR807", "байт %1: \"%2\" не цифра"};
inline constexpr StringKey kDigitCountRange{"STR808", "количество цифр %1 (байт 1231) вне 3..7"};
// Files of the raw window.
inline constexpr StringKey kFileLine{"STR809", "Файл %1, строка %2: %3"};
inline constexpr StringKey kNoStartCode{"STR810", "нет начального символа \":\""};
inline constexpr StringKey kNotHex{"STR811", "\"%1\" не шестнадцатеричное число (позиция %2)"};
inline constexpr StringKey kRecordLength{"STR812", "длина записи %1 байт не совпадает с числом байтов строки %2"};
inline constexpr StringKey kChecksum{"STR813", "контрольная сумма %1, а должна быть %2"};
inline constexpr StringKey kRecordType{"STR814", "неизвестный тип записи %1"};
inline constexpr StringKey kAddressOutside{"STR815", "адрес %1 вне блока (не больше %2 байт данных)"};
inline constexpr StringKey kFileUnreadable{"STR816", "Не удалось прочитать файл %1: %2"};
inline constexpr StringKey kValueRefused{"STR817", "Значение \"%1\" недопустимо: %2"};
inline constexpr StringKey kFileUnwritable{"STR818", "Не удалось записать файл %1: %2"};
inline constexpr StringKey kOddDigits{"STR819", "нечётное число шестнадцатеричных цифр (%1)"};

inline constexpr StringKey kAll[] = {
    kBadType, kBadDefault, kBadServices, kBadDigitCount, kTooManySubscribers, kLineFull, kIndexOutOfRange,
    kReceiving, kPacketMissing, kReadDone, kSending, kWriteCancelled, kWritten, kAnalysisError, kHexConversion,
    kNoData, kBusy, kNotAnalysed, kTooShort, kStrayWriteReply, kBlockRemoved, kCountClamped, kBlockInvalid,
    kWrongLength, kEntryType, kEntryDefault, kLineOverfull, kNotDigit, kDigitCountRange, kFileLine, kNoStartCode,
    kNotHex, kRecordLength, kChecksum, kRecordType, kAddressOutside, kFileUnreadable, kValueRefused,
    kFileUnwritable, kOddDigits,
};

inline void registerStrings() { StringRegistry::instance().registerKeys(kAll, std::size(kAll)); }
} // namespace isdnText
