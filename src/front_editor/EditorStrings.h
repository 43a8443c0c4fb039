/*
 * Defines each editor text as a StringKey that pairs the identifier a language file uses to
 * replace it with the built-in default text. kEditorTexts collects every key in one array.
 */
#pragma once

#include "platform/StringRegistry.h"

// Texts of the rack front editor: the named strings its language files replace, and the texts of
// its checks and messages.
namespace front_editor {
// Prefixes for rack and block captions.
inline constexpr StringKey kRackPrefix{"STR1", "Статив"};
inline constexpr StringKey kBlockPrefix{"STR2", "Блок"};
inline constexpr StringKey kUntitled{"STR3", "Безамянный"};
// Question text for creating a new document.
inline constexpr StringKey kCreateNew{"STR4", "Создать новый?"};
inline constexpr StringKey kUnused5{"STR5", ""};
// The type list, entries 0 to 8.
inline constexpr StringKey kTypeFWZ{"STR6", "FWZ"};
inline constexpr StringKey kTypeDRQM{"STR7", "DRQM"};
inline constexpr StringKey kTypeDRQMC{"STR8", "DRQM/DRQC"};
inline constexpr StringKey kTypeMTX32{"STR9", "MTX32"};
inline constexpr StringKey kTypeMTX128{"STR10", "MTX128"};
inline constexpr StringKey kTypeHRT{"STR11", "HRT"};
inline constexpr StringKey kTypeSGN7{"STR12", "SGN7"};
inline constexpr StringKey kTypePNV1{"STR13", "PNV1"};
inline constexpr StringKey kTypeGMV640{"STR30", "GMV640"};
// Display names of the known catalogue boards.
inline constexpr StringKey kBoardJQ{"STR14", "JQ"};
inline constexpr StringKey kBoardLBR{"STR15", "LBR"};
inline constexpr StringKey kBoardKUV{"STR16", "KUV"};
inline constexpr StringKey kBoardHRTE{"STR17", "HRTE"};
// BoardCatalogue::knownBoard uses these display names for the known pictures, together with those
// above.
inline constexpr StringKey kBoardWYD3{"STR25", "WYD3"};
inline constexpr StringKey kBoardZOPT{"STR26", "ZOPT"};
inline constexpr StringKey kBoardHRT4{"STR27", "HRT4"};
inline constexpr StringKey kBoardLBR9{"STR28", "LBR9"};
inline constexpr StringKey kBoardJQ11{"STR29", "JQ11"};
// Text warning of a possible module and packet mismatch.
inline constexpr StringKey kPacketConflict{"STR18", "Возможное несоответствие модуль/пакет"};
inline constexpr StringKey kAboutCaption{"STR20", "О программе"};
// %1 is filled with the program version.
inline constexpr StringKey kAboutText{"STR21", "Panoral\nредактор фасадов стативов\nверсия %1"};

// BoardCatalogue::load fills %1 with the folder in native separators.
inline constexpr StringKey kPathNotFound{"STR35", "Path %1 not found!"};
// %1 is the picture's file name and %2 the image reader's error text.
inline constexpr StringKey kPictureNotLoaded{"STR36", "Не удалось загрузить рисунок %1: %2"};
// %1 is the list of picture file names that could not be found.
inline constexpr StringKey kPicturesMissing{"STR37", "Не найдены рисунки плат: %1"};
// RackDocumentChecks::check fills %1, %2 and %3 with zero-based rack, block and slot indices and
// %4 with the board name. The next three keys start the same way.
inline constexpr StringKey kCheckNoType{"STR38", "Статив %1, блок %2, место %3: плата \"%4\" без типа в файл не записывается"};
inline constexpr StringKey kCheckNotExported{"STR39", "Статив %1, блок %2, место %3: плата \"%4\" в этом месте блока в файл не записывается"};
// %4 is the module number and %5 the packet as two upper-case hex digits.
inline constexpr StringKey kCheckPacketTwice{"STR40", "Статив %1, блок %2, место %3: модуль %4 с пакетом 0x%5 есть и у другой платы LBR"};
// %4 is the module number of the LBR board whose packet is unset.
inline constexpr StringKey kCheckPacketNotSet{"STR41", "Статив %1, блок %2, место %3: у платы LBR модуля %4 не задан номер пакета"};
inline constexpr StringKey kCheckCaption{"STR42", "Проверка перед сохранением"};
inline constexpr StringKey kCheckQuestion{"STR43", "Сохранить файл несмотря на это?"};
// %1 is the document name.
inline constexpr StringKey kSaveChanges{"STR44", "Документ \"%1\" изменён. Сохранить изменения?"};
// %1 is the file and %2 the error text; kExportFailed below takes the same two arguments.
inline constexpr StringKey kSaveFailed{"STR45", "Не удалось сохранить файл %1: %2"};
inline constexpr StringKey kError{"STR46", "Ошибка"};
inline constexpr StringKey kUndo{"STR47", "Отменить"};
inline constexpr StringKey kRedo{"STR48", "Повторить"};
// Names of the editing steps; they complete the undo and redo labels.
inline constexpr StringKey kEditAddRack{"STR49", "добавление статива"};
inline constexpr StringKey kEditRemoveRack{"STR50", "удаление статива"};
inline constexpr StringKey kEditAddBlock{"STR51", "добавление блока"};
inline constexpr StringKey kEditRemoveBlock{"STR52", "удаление блока"};
inline constexpr StringKey kEditModuleNumber{"STR53", "номер модуля"};
inline constexpr StringKey kEditBlockType{"STR54", "тип блока"};
inline constexpr StringKey kEditPlaceBoard{"STR55", "установка платы"};
inline constexpr StringKey kEditRemoveBoard{"STR56", "снятие платы"};
inline constexpr StringKey kEditPacket{"STR57", "номер пакета"};
// File-dialog filters for export and for XML files.
inline constexpr StringKey kSvgFilter{"STR58", "SVG files (*.svg)"};
inline constexpr StringKey kPdfFilter{"STR59", "PDF files (*.pdf)"};
inline constexpr StringKey kExportFailed{"STR60", "Не удалось записать файл %1: %2"};
inline constexpr StringKey kXmlFilter{"STR61", "XML file (*.xml)"};
// %1 is the module number.
inline constexpr StringKey kModuleCaption{"STR62", "модуль %1"};
inline constexpr StringKey kWarning{"STR63", "Предупреждение"};

// Lists every key declared above, in the same order; a key added above is not in this array until
// it is added here too.
inline constexpr StringKey kEditorTexts[] = {
    kRackPrefix, kBlockPrefix, kUntitled, kCreateNew, kUnused5, kTypeFWZ, kTypeDRQM, kTypeDRQMC, kTypeMTX32,
    kTypeMTX128, kTypeHRT, kTypeSGN7, kTypePNV1, kTypeGMV640, kBoardJQ, kBoardLBR, kBoardKUV, kBoardHRTE, kBoardWYD3,
    kBoardZOPT, kBoardHRT4, kBoardLBR9, kBoardJQ11, kPacketConflict, kAboutCaption, kAboutText, kPathNotFound,
    kPictureNotLoaded, kPicturesMissing, kCheckNoType, kCheckNotExported, kCheckPacketTwice, kCheckPacketNotSet,
    kCheckCaption, kCheckQuestion, kSaveChanges, kSaveFailed, kError, kUndo, kRedo, kEditAddRack, kEditRemoveRack,
    kEditAddBlock, kEditRemoveBlock, kEditModuleNumber, kEditBlockType, kEditPlaceBoard, kEditRemoveBoard, kEditPacket,
    kSvgFilter, kPdfFilter, kExportFailed, kXmlFilter, kModuleCaption, kWarning};
} // namespace front_editor
