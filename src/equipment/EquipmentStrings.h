#pragma once

#include "platform/StringRegistry.h"

// Texts of the equipment tree, the rack drawing and the rack files window (keys STR320-349), and the
// two name tables of board types: the board names (TS0..TS36) and the names of the lines of LBR8
// boards (TCS0..TCS36), both indexed by board type code.
namespace equipment {
// Captions of the tree's bands and columns.
inline constexpr StringKey kBandEquipment{"STR320", "Оборудование"};
inline constexpr StringKey kBandNumber{"STR321", "Номер"};
inline constexpr StringKey kBandState{"STR322", "Состояние"};
inline constexpr StringKey kBandDiagnostics{"STR323", "Диагностика"};
inline constexpr StringKey kBandExtra{"STR324", "Доп. инф."};
inline constexpr StringKey kColName{"STR325", "наименование"};
inline constexpr StringKey kColLine{"STR326", "лин."};
inline constexpr StringKey kColDirectory{"STR327", "спис."};
inline constexpr StringKey kColPosition{"STR328", "позиционн."};
inline constexpr StringKey kColDevice{"STR329", "устройство "};
inline constexpr StringKey kColStatus{"STR330", "линия / статус"};
inline constexpr StringKey kColCheckSet{"STR331", "компл."};
inline constexpr StringKey kColCheckLine{"STR332", "линия"};
inline constexpr StringKey kColFlagSet{"STR333", "Д_К"};
inline constexpr StringKey kColFlagLine{"STR334", "Д_Л"};
inline constexpr StringKey kColTezType{"STR335", "TezType"};
inline constexpr StringKey kColTgNr{"STR336", "TgNr"};
inline constexpr StringKey kColPositionNumber{"STR337", "Позиционный номер ТЕЗа для программного обращения"};

// Texts of the module branches.
inline constexpr StringKey kBoardPosition{"STR338", "ТЭЗ"};
inline constexpr StringKey kLinePosition{"STR339", "Компл: "};
inline constexpr StringKey kExtraSlot{"STR340", "Доп. "};
inline constexpr StringKey kBlockGmv{"STR341", "GMV"};
inline constexpr StringKey kBlockPnv1{"STR342", "PNV1"};
inline constexpr StringKey kBlockGmv640{"STR343", "GMV640"};
inline constexpr StringKey kControlLbr8{"STR344", "LBR8"};
inline constexpr StringKey kControlLbr9{"STR345", "LBR9"};
inline constexpr StringKey kControlLbr{"STR346", "LBR"};

// The rack files window.
inline constexpr StringKey kServerNameHeader{"STR347", "Server name"};
inline constexpr StringKey kStativFileHeader{"STR348", "Stativ file"};
inline constexpr StringKey kXmlFilter{"STR349", "XML files (*.xml);;All files (*)"};
inline constexpr StringKey kNotInProgramDir{"STR350", "Файл стативов должен находиться в каталоге программы %1"};
inline constexpr StringKey kEditorNotStarted{"STR351", "Не удалось запустить редактор фасадов %1: %2"};

// Where a module's data come from (state column and tooltip of its node, the bar above the tree).
inline constexpr StringKey kRestoredState{"STR610", "из файла, не прочитан"};
inline constexpr StringKey kOriginRestored{"STR611", "Данные модуля %1 восстановлены из сохранённых файлов, из станции ещё не прочитаны"};
inline constexpr StringKey kOriginRead{"STR612", "Данные модуля %1 прочитаны из станции %2"};
inline constexpr StringKey kOriginNotRead{"STR613", "Данные модуля %1 не прочитаны"};
inline constexpr StringKey kOriginNoModule{"STR614", "Выберите модуль в дереве, чтобы увидеть, откуда его данные"};
inline constexpr StringKey kEditorMissing{"STR615", "Редактор фасадов не установлен: нет файла %1"};
// The export of a server's racks.
inline constexpr StringKey kSheetRack{"STR370", "Статив %1"};
inline constexpr StringKey kSvgFilter{"STR371", "SVG files (*.svg)"};
inline constexpr StringKey kPdfFilter{"STR372", "PDF files (*.pdf)"};
inline constexpr StringKey kExportFailed{"STR373", "Не удалось записать файл %1: %2"};

inline constexpr StringKey kAll[] = {
    kRestoredState, kOriginRestored, kOriginRead, kOriginNotRead, kOriginNoModule, kEditorMissing,
    kBandEquipment, kBandNumber, kBandState, kBandDiagnostics, kBandExtra, kColName, kColLine, kColDirectory,
    kColPosition, kColDevice, kColStatus, kColCheckSet, kColCheckLine, kColFlagSet, kColFlagLine, kColTezType,
    kColTgNr, kColPositionNumber, kBoardPosition, kLinePosition, kExtraSlot, kBlockGmv, kBlockPnv1, kBlockGmv640,
    kControlLbr8, kControlLbr9, kControlLbr, kServerNameHeader, kStativFileHeader, kXmlFilter, kNotInProgramDir,
    kEditorNotStarted, kSheetRack, kSvgFilter, kPdfFilter, kExportFailed};

// Board names by board type code 0..36 (code 37, an empty slot, has no key: its name is empty).
// The exchange's own designations come from a language file; codes without a built-in name are
// called "Тип" and their number.
inline constexpr StringKey kBoardNames[] = {
    {"TS0", ""},        {"TS1", "Тип 1"},   {"TS2", "Тип 2"},   {"TS3", "JQ5"},     {"TS4", "Тип 4"},
    {"TS5", "Тип 5"},   {"TS6", "Тип 6"},   {"TS7", "Тип 7"},   {"TS8", "Тип 8"},   {"TS9", "Тип 9"},
    {"TS10", "Тип 10"}, {"TS11", "Тип 11"}, {"TS12", "Тип 12"}, {"TS13", "Тип 13"}, {"TS14", "KUV"},
    {"TS15", "Тип 15"}, {"TS16", "Тип 16"}, {"TS17", "Тип 17"}, {"TS18", "Тип 18"}, {"TS19", "Тип 19"},
    {"TS20", "Тип 20"}, {"TS21", "Тип 21"}, {"TS22", "Тип 22"}, {"TS23", "Тип 23"}, {"TS24", "Тип 24"},
    {"TS25", "Тип 25"}, {"TS26", "Тип 26"}, {"TS27", "Тип 27"}, {"TS28", "Тип 28"}, {"TS29", "Тип 29"},
    {"TS30", "Тип 30"}, {"TS31", "Тип 31"}, {"TS32", "Тип 32"}, {"TS33", "Тип 33"}, {"TS34", "Тип 34"},
    {"TS35", "Тип 35"}, {"TS36", "JQ11"}};
// Names of the lines of a board, by board type code 0..36; entry 3 names every line of an MTX module.
inline constexpr StringKey kLineNames[] = {
    {"TCS0", ""},        {"TCS1", "Тип 1"},   {"TCS2", "Тип 2"},   {"TCS3", "JQ"},      {"TCS4", "Тип 4"},
    {"TCS5", "Тип 5"},   {"TCS6", "Тип 6"},   {"TCS7", "Тип 7"},   {"TCS8", "Тип 8"},   {"TCS9", "Тип 9"},
    {"TCS10", "Тип 10"}, {"TCS11", "Тип 11"}, {"TCS12", "Тип 12"}, {"TCS13", "Тип 13"}, {"TCS14", "Тип 14"},
    {"TCS15", "Тип 15"}, {"TCS16", "Тип 16"}, {"TCS17", "Тип 17"}, {"TCS18", "Тип 18"}, {"TCS19", "Тип 19"},
    {"TCS20", "Тип 20"}, {"TCS21", "Тип 21"}, {"TCS22", "Тип 22"}, {"TCS23", "Тип 23"}, {"TCS24", "Тип 24"},
    {"TCS25", "Тип 25"}, {"TCS26", "Тип 26"}, {"TCS27", "Тип 27"}, {"TCS28", "Тип 28"}, {"TCS29", "Тип 29"},
    {"TCS30", "Тип 30"}, {"TCS31", "Тип 31"}, {"TCS32", "Тип 32"}, {"TCS33", "Тип 33"}, {"TCS34", "Тип 34"},
    {"TCS35", "Тип 35"}, {"TCS36", "Тип 36"}};
} // namespace equipment
