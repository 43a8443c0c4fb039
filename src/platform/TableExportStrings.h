/*
 * Declares the texts of table export and printing as registry keys; %1 and %2 in them are filled
 * in by their users.
 */
#pragma once

#include "StringRegistry.h"

// Texts of the export and printing of tables (the TblExp keys).
namespace tableExport {
inline constexpr StringKey kExportTitle{"TblExp0", "Экспорт в CSV"};
inline constexpr StringKey kCsvFiles{"TblExp1", "Файлы CSV (*.csv)"};
inline constexpr StringKey kWriteFailed{"TblExp2", "Не удалось записать файл %1: %2"};
inline constexpr StringKey kPageOf{"TblExp3", "Стр. %1 из %2"};
inline constexpr StringKey kManyPages{"TblExp4", "Таблица займет %1 страниц. Печатать?"};
inline constexpr StringKey kSavePdf{"TblExp5", "Сохранить в PDF…"};
inline constexpr StringKey kPdfFiles{"TblExp6", "Файлы PDF (*.pdf)"};
inline constexpr StringKey kPrintTitle{"TblExp7", "Печать"};

// Lists all eight keys in one array for StringRegistry::registerKeys(), so they appear among the
// registered keys.
inline constexpr StringKey kAll[] = {kExportTitle, kCsvFiles, kWriteFailed, kPageOf, kManyPages,
                                     kSavePdf, kPdfFiles, kPrintTitle};
} // namespace tableExport
