#pragma once

#include "platform/StringRegistry.h"

// The texts of kit tracing and of the trace log window.
namespace tracing {
// The kit kinds as the kind box lists them.
inline constexpr StringKey kKindBoxTexts[] = {
    {"STR900", "Абонентские"},
    {"STR901", "Исходящие"},
    {"STR902", "Входящие"}};
// The first item of the start box: no range shown.
inline constexpr StringKey kNoStart{"STR903", "None"};
// Column captions of the kit grid and the watched grid.
inline constexpr StringKey kColumns[] = {
    {"STR904", "№"},
    {"STR905", "Комплект"},
    {"STR906", "адрес ОКП"},
    {"STR907", "Сост. соединения"},
    {"STR908", "№ Ик/Вк"},
    {"STR909", "№ Вк/Ик партнера"},
    {"STR910", "№ направления"}};
inline constexpr StringKey kWatchLimit{"STR911", "Наблюдение трассировки не более чем для 8-ми обьектов"};
inline constexpr StringKey kClear{"STR912", "Очистить"};
// A watched kit's state changed: the event names the kit's row text.
inline constexpr StringKey kTraceRecord{"STR913", "Трассировка: %1"};
// A kit whose statistics request was given up for want of a reply.
inline constexpr StringKey kNoReply{"STR914", "нет ответа"};
// The talk-code table could not be read, or lacks its columns.
inline constexpr StringKey kTalkCodesUnreadable{"STR915", "Таблица кодов соединений не прочитана: %1"};
inline constexpr StringKey kTalkCodesMissingColumns{"STR916", "В таблице кодов соединений %1 нет колонок %2"};

// The trace log window.
inline constexpr StringKey kTimeColumn{"STR917", "Время"};
inline constexpr StringKey kMessageColumn{"STR918", "Сообщение"};
inline constexpr StringKey kLine{"STR919", "Line %1"};
inline constexpr StringKey kFromFileMark{"STR920", "из файла"};
inline constexpr StringKey kLoadHint{"STR921", "Load"};
inline constexpr StringKey kSaveHint{"STR922", "Save"};
inline constexpr StringKey kExportHint{"STR923", "Export to HTML"};
inline constexpr StringKey kReportFilter{"STR924", "Report file (*.rep)"};
inline constexpr StringKey kHtmlFilter{"STR925", "HTML file (*.html)"};
// A file that is not a saved trace: the grid keeps what it shows.
inline constexpr StringKey kNotReportFile{"STR926", "Файл %1 не является файлом трассировки: %2"};
inline constexpr StringKey kFileNotWritten{"STR927", "Файл %1 не записан: %2"};
// Reasons for kNotReportFile.
inline constexpr StringKey kReasonUnreadable{"STR928", "файл не читается"};
inline constexpr StringKey kReasonBinary{"STR929", "файл не текстовый"};
inline constexpr StringKey kReasonEmpty{"STR930", "файл пуст"};
inline constexpr StringKey kReasonColumns{"STR931", "строка %1 содержит %2 значений вместо 2"};
inline constexpr StringKey kFromFile{"STR932", "From File"};

inline constexpr StringKey kAll[] = {
    kKindBoxTexts[0], kKindBoxTexts[1], kKindBoxTexts[2], kNoStart, kColumns[0], kColumns[1], kColumns[2],
    kColumns[3], kColumns[4], kColumns[5], kColumns[6], kWatchLimit, kClear, kTraceRecord, kNoReply,
    kTalkCodesUnreadable, kTalkCodesMissingColumns, kTimeColumn, kMessageColumn, kLine, kFromFileMark,
    kLoadHint, kSaveHint, kExportHint, kReportFilter, kHtmlFilter, kNotReportFile, kFileNotWritten,
    kReasonUnreadable, kReasonBinary, kReasonEmpty, kReasonColumns, kFromFile};

inline void registerStrings() { StringRegistry::instance().registerKeys(kAll, std::size(kAll)); }
} // namespace tracing
