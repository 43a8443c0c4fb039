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

// Descriptions of the result codes that carry their own meaning.
inline constexpr StringKey kSetBusy{"STR700", "Комплект занят"};
inline constexpr StringKey kSetAbsent{"STR701", "Комплект или ТЭЗ KUV отсутствует"};
inline constexpr StringKey kWrongEquipment{"STR702", "Некорректный тип оборудования"};
inline constexpr StringKey kCapacitance{"STR703", "Информация о замеренной емкости"};
inline constexpr StringKey kNoAnswer{"STR704", "Нет ответа"};
inline constexpr StringKey kPacketClosed{"STR705", "Пакет закрыт"};
inline constexpr StringKey kPacketBusy{"STR706", "Пакет занят"};
inline constexpr StringKey kFinished{"STR707", "Диагностика завершена"};
inline constexpr StringKey kFailed{"STR708", "не доступно дополнителное диагностическое оборудование"};
// A task and step that the result-code table does not explain.
inline constexpr StringKey kNotFound{"STR709", "Описание не найдено. "};
inline constexpr StringKey kTaskCode{"STR710", "Код задачи:0x"};
inline constexpr StringKey kStep{"STR711", ". Шаг:0x"};

// The kinds of test, by their code.
inline constexpr StringKey kTypeNames[] = {
    {"STR712", "Неизвестная диагностика"},
    {"STR713", "Абонентский комплект"},
    {"STR714", "Абонентская линия"},
    {"STR715", "Абонентская линия с ёмкостью"},
    {"STR716", "ТЭЗ KUV"},
    {"STR717", "Q7 ИК"},
    {"STR718", "Q7 ВК"},
    {"STR719", "V5ИМ (4 к.)"},
    {"STR720", "V5ВМ (4 к.)"}};

// Outcome of a result in the results grid.
inline constexpr StringKey kOutcomeOk{"STR721", "OK"};
inline constexpr StringKey kOutcomeError{"STR722", "Ошибка"};
inline constexpr StringKey kOutcomeNoEntry{"STR723", "не получено подтверждение передачи"};

// Events and messages.
inline constexpr StringKey kModuleGone{"STR724", "Диагностика \"%1\" (пакет %2, линия %3): модуля %4 сервера %5 нет в списке модулей, диагностика не выполнена"};
inline constexpr StringKey kCodesMissingColumns{"STR725", "Файл кодов результатов диагностики \"%1\" не загружен: нет столбцов %2"};
inline constexpr StringKey kCodesSkippedLines{"STR726", "Файл кодов результатов диагностики \"%1\": пропущено строк без номера задачи или шага: %2"};
inline constexpr StringKey kDailyFileDamaged{"STR727", "Файл диагностики \"%1\" не прочитан (%2) и сохранён как \"%3\""};
inline constexpr StringKey kDailyFileNotSaved{"STR728", "Файл диагностики \"%1\" не записан: %2"};
inline constexpr StringKey kMarkEquipment{"STR729", "Отметьте галочками оборудование для диагностики"};
inline constexpr StringKey kLinesSkipped{"STR730", "Для линий без записи абонента диагностика не заказана: %1"};
inline constexpr StringKey kNotXml{"STR731", "не файл диагностики"};
// The filters of the results grid, and the load button's failure.
inline constexpr StringKey kAllModules{"STR732", "Все модули"};
inline constexpr StringKey kAllOutcomes{"STR733", "Все результаты"};
inline constexpr StringKey kResultsNotLoaded{"STR734", "Файл результатов диагностики \"%1\" не прочитан: %2"};

// Column captions of the queue, results and result windows.
inline constexpr StringKey kColExecTime{"STR735", "Время исполнения"};
inline constexpr StringKey kColServerName{"STR736", "Имя сервера"};
inline constexpr StringKey kColModuleName{"STR737", "Имя модуля"};
inline constexpr StringKey kColDiagType{"STR738", "Тип диагностики"};
inline constexpr StringKey kColPacketNr{"STR739", "№ пакета"};
inline constexpr StringKey kColLine{"STR755", "№LBR/ЛНА"};
inline constexpr StringKey kColSna{"STR756", "СНА"};
inline constexpr StringKey kColState{"STR757", "Состояние"};
inline constexpr StringKey kColMessages{"STR758", "Сообщения"};
inline constexpr StringKey kHeadServer{"STR759", "Сервер"};
inline constexpr StringKey kHeadModule{"STR760", "Модуль"};
inline constexpr StringKey kHeadPacket{"STR761", "Номер пакета"};
inline constexpr StringKey kHeadLna{"STR762", "ЛНА"};
inline constexpr StringKey kColTime{"STR763", "Время"};
inline constexpr StringKey kColDescription{"STR764", "Описание"};
inline constexpr StringKey kColLimits{"STR765", "Допустимые пределы"};
inline constexpr StringKey kColValue{"STR766", "Значение"};

inline constexpr StringKey kAll[] = {kSetBusy, kSetAbsent, kWrongEquipment, kCapacitance, kNoAnswer, kPacketClosed,
                                     kPacketBusy, kFinished, kFailed, kNotFound, kTaskCode, kStep, kOutcomeOk,
                                     kOutcomeError, kOutcomeNoEntry, kModuleGone, kCodesMissingColumns,
                                     kCodesSkippedLines, kDailyFileDamaged, kDailyFileNotSaved, kMarkEquipment,
                                     kLinesSkipped, kNotXml, kAllModules, kAllOutcomes, kResultsNotLoaded,
                                     kColExecTime, kColServerName, kColModuleName, kColDiagType, kColPacketNr, kColLine, kColSna, kColState, kColMessages, kHeadServer, kHeadModule, kHeadPacket, kHeadLna, kColTime, kColDescription, kColLimits, kColValue};
} // namespace diagnostics
