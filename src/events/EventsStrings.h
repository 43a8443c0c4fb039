/*
 * Declares the texts of the event log, the operator log and the audit trail windows, each as a
 * StringKey pairing a key with its Russian default text, and gathers all of them in kAll.
 */
#pragma once

#include "platform/StringRegistry.h"

// Texts of the event log, the operator log and their windows (keys STR40-59).
namespace events {
// In this and the other failure texts below, %1 takes the file path and %2 the reason.
inline constexpr StringKey kOpLogWriteFailed{"STR40", "Не удалось записать журнал оператора %1: %2"};
inline constexpr StringKey kLogWriteFailed{"STR41", "Не удалось записать файл журнала %1: %2"};
inline constexpr StringKey kClear{"STR42", "Очистить"};
inline constexpr StringKey kColType{"STR43", "Тип"};
inline constexpr StringKey kColDateTime{"STR44", "Дата, время"};
inline constexpr StringKey kColServer{"STR45", "Сервер"};
inline constexpr StringKey kColModule{"STR46", "Модуль"};
inline constexpr StringKey kColMessage{"STR47", "Описание"};
inline constexpr StringKey kOpLogCaption{"STR48", "Журнал оператора"};
// A file dialog filter: a label followed by the file pattern in parentheses.
inline constexpr StringKey kOpLogFilter{"STR49", "OperatorLog(*.opl)"};
inline constexpr StringKey kOpLogOpenFailed{"STR601", "Не удалось открыть файл %1: %2"};
// The audit trail DATA/audit.csv and its window.
inline constexpr StringKey kAuditTime{"STR630", "Время"};
// Together with kAuditTime, these nine column titles follow the column order of AuditTrail::cells
// and match kColumnCount.
inline constexpr StringKey kAuditUser{"STR631", "Пользователь"};
inline constexpr StringKey kAuditServer{"STR632", "Сервер"};
inline constexpr StringKey kAuditModule{"STR633", "Модуль"};
inline constexpr StringKey kAuditTarget{"STR634", "Линия/таблица"};
inline constexpr StringKey kAuditField{"STR635", "Поле"};
inline constexpr StringKey kAuditOld{"STR636", "Старое значение"};
inline constexpr StringKey kAuditNew{"STR637", "Новое значение"};
inline constexpr StringKey kAuditOutcome{"STR638", "Результат"};
// These three outcome texts follow the order and meaning of AuditRecord::Outcome: confirmed, not
// confirmed, aborted.
inline constexpr StringKey kAuditConfirmed{"STR639", "подтверждено модулем"};
inline constexpr StringKey kAuditNotConfirmed{"STR640", "не подтверждено"};
inline constexpr StringKey kAuditAborted{"STR641", "прервано, не подтверждено"};
inline constexpr StringKey kAuditWriteFailed{"STR642", "Не удалось записать журнал изменений %1: %2"};
inline constexpr StringKey kAuditReadFailed{"STR643", "Не удалось прочитать журнал изменений %1: %2"};
// %1 is the number of rows shown and %2 the number in the trail.
inline constexpr StringKey kAuditShown{"STR644", "Показано записей: %1 из %2"};
inline constexpr StringKey kAuditExportFilter{"STR645", "CSV (*.csv)"};
inline constexpr StringKey kAuditExportFailed{"STR646", "Не удалось сохранить файл %1: %2"};
inline constexpr StringKey kAuditLoading{"STR647", "Чтение журнала..."};
inline constexpr StringKey kAuditAllFields{"STR648", "во всех полях"};

// Lists all 30 keys of this header; a key added above appears in this list only if it is added
// here too.
inline constexpr StringKey kAll[] = {kOpLogWriteFailed, kLogWriteFailed, kClear, kColType, kColDateTime,
                                     kColServer, kColModule, kColMessage, kOpLogCaption, kOpLogFilter,
                                     kOpLogOpenFailed, kAuditTime, kAuditUser, kAuditServer, kAuditModule,
                                     kAuditTarget, kAuditField, kAuditOld, kAuditNew, kAuditOutcome, kAuditConfirmed,
                                     kAuditNotConfirmed, kAuditAborted, kAuditWriteFailed, kAuditReadFailed,
                                     kAuditShown, kAuditExportFilter, kAuditExportFailed, kAuditLoading,
                                     kAuditAllFields};
} // namespace events
