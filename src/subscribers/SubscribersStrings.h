/*
 * Holds the texts of the subscriber tab and its black-list and class-of-service pages as StringKey
 * constants, each pairing a registry key with its Russian text. Pages fetch them through S(), and
 * fetch them again when the string registry signals a new translation. The tab's own keys run from
 * STR240 to STR299, with four more from STR315 up. kAll gathers all of them. The names of the
 * subscriber services sit in two separate arrays under the Ucosn and Kcosn key families. In each,
 * an entry's position is the service grid's row less one, so the order of the entries must follow
 * the rows of the grid.
 */
#pragma once

#include "platform/StringRegistry.h"

// Texts of the subscriber tab (keys STR240-299) and the names of the subscriber services under their
// own key families: Ucosn (the twenty rows of an MTX module's service grid) and Kcosn (the twelve
// rows of an LBR8 module's).
namespace subscribersText {
// Columns of the subscriber grid.
inline constexpr StringKey kColNumber{"STR240", "СНА"};
inline constexpr StringKey kColModule{"STR241", "Модуль"};
inline constexpr StringKey kColLine{"STR242", "ЛНА"};
inline constexpr StringKey kColCategory{"STR243", "Кат. АОН"};
inline constexpr StringKey kColClass{"STR244", "Класс обсл."};
inline constexpr StringKey kColGroup{"STR245", "ТГ"};
inline constexpr StringKey kColPacket{"STR246", "Пакет"};
// This is the last caption. With the seven above it, it follows SubscriberTable's columns from
// ColNumber to ColBoard in order. ColIndex, the grid's hidden position column, has no caption
// here.
inline constexpr StringKey kColBoard{"STR247", "Тип GMVа"};
// Status bar panels 0 and 1.
inline constexpr StringKey kTotal{"STR248", "Всего абонентов: "};
// Both status texts end with a colon and a space, and carry no count of their own. Whoever shows
// them puts the number after the text.
inline constexpr StringKey kShown{"STR249", "Показано абонентов: "};
// Service grid and name grid.
inline constexpr StringKey kServices{"STR250", "Услуги"};
inline constexpr StringKey kAllowed{"STR251", "Разреш."};
inline constexpr StringKey kActive{"STR252", "Активн."};
inline constexpr StringKey kSubscriberData{"STR253", "Данные по абоненту"};
inline constexpr StringKey kLastName{"STR254", "Фамилия"};
inline constexpr StringKey kFirstName{"STR255", "Имя"};
inline constexpr StringKey kMiddleName{"STR256", "Отчество"};
inline constexpr StringKey kAddress{"STR257", "Адрес"};
inline constexpr StringKey kComment{"STR258", "Комментарий"};
// Number-change dialog.
inline constexpr StringKey kKitActive{"STR259", "Абонентский комплект активен"};
inline constexpr StringKey kKitBlocked{"STR260", "Абонентский комплект БЛОКИРОВАН!!!"};
inline constexpr StringKey kHintPrefix{"STR261", "Префикс списочного номера"};
inline constexpr StringKey kHintNumber{"STR262", "Десятки и единицы списочного номера"};
inline constexpr StringKey kHintClass{"STR263", "Класс обслуживания"};
// This question comes from the number-change dialog. The directory number chosen there is already
// used by another line.
inline constexpr StringKey kReCrossQuestion{"STR264", "Выбран используемый СНН. Произвести перекроссировку?"};
// The six placeholders are, in order: the server, the module, the first line, its number, the
// second line, its number. %3 and %5 follow a literal 0x, so they take a hexadecimal line number
// with no prefix of its own.
inline constexpr StringKey kReCrossLog{"STR265",
                                      "Перекроссировка на Сервере[%1]Модуль:[%2] ЛНА1:0x%3=СНН1:%4;ЛНА2:0x%5=СНН2:%6"};
// Class names: the grid's column and the dialog's list.
inline constexpr StringKey kGridStandardClass{"STR266", "CKO "};
// Each class prefix ends in a space so that a class number can follow it. The grid's prefixes and
// the dialog list's prefixes are separate keys, so each pair can be translated on its own.
inline constexpr StringKey kGridExtendedClass{"STR267", "PKO "};
inline constexpr StringKey kListStandardClass{"STR268", "СКО "};
inline constexpr StringKey kListExtendedClass{"STR269", "PКО "};
// Line board types 1..4 and any other.
inline constexpr StringKey kBoardTypes[] = {
    {"STR270", "GMV640-E"}, {"STR271", "GMV640-F"}, {"STR272", "PNV1-E"}, {"STR273", "PNV1-F"}};
// kBoardTypes above holds line board types 1 to 4 in that order, so type t takes entry t − 1. Any
// other type, 0 included, shows this text.
inline constexpr StringKey kBoardUnknown{"STR274", "___"};
// A re-read asked of a module that is exchanging data.
inline constexpr StringKey kModuleBusy{"STR275", "Модуль %1 занят обменом данными. Повторите команду после его окончания."};

// The re-crossing journal file.
inline constexpr StringKey kCrossJournalUnreadable{"STR276", "Не удалось прочитать журнал перекроссировки %1: %2"};
// In both journal messages, %1 is the journal file and %2 the reason the read or write failed.
inline constexpr StringKey kCrossJournalNotSaved{"STR277", "Не удалось записать журнал перекроссировки %1: %2"};
// Keys after the directory's (STR315 upwards).
inline constexpr StringKey kCrossJournalNotRead{"STR315", "Журнал перекроссировки %1 прочитан не полностью (%2): он не будет перезаписан"};
// %1 is the journal that could not be read; %2 is the name it was kept under.
inline constexpr StringKey kCrossJournalKeptAside{"STR316", "Журнал перекроссировки %1, который не удалось прочитать, сохранён как %2"};
inline constexpr StringKey kCrossUnknownHeader{"STR317", "неизвестный заголовок"};
inline constexpr StringKey kCrossBadRow{"STR318", "неверная строка %1"};

// The class-of-service table: the top-left header cell above the service captions.
inline constexpr StringKey kKoCorner{"STR278", "Класс обслуживания"};

// The black list: columns, filter items, the checks of a range and the outcome of an exchange.
inline constexpr StringKey kBlNumber{"STR279", "Номер"};
// This one text serves as both the caption of flag B's column and the second filter item, so
// changing it changes both.
inline constexpr StringKey kBlClosedLd{"STR280", "Закрыт выход на МГ"};
inline constexpr StringKey kBlFilterAll{"STR281", "Все"};
inline constexpr StringKey kBlOpenLd{"STR282", "Открыт выход на МГ"};
// Both texts end in a space. The page adds the site's name for flag A after each one, making the
// fourth and fifth filter items.
inline constexpr StringKey kBlAllowed{"STR283", "Разрешено "};
inline constexpr StringKey kBlNotAllowed{"STR284", "Неразрешено "};
// The \r\n splits the message over two lines in the error box.
inline constexpr StringKey kBlWrongLength{"STR285", "Длинна номеров не верна.\r\nНомера должены быть пятизначными."};
// The text ends in a colon and a space. The page adds the module's allowed first digits right
// after it.
inline constexpr StringKey kBlWrongFirstDigit{"STR286",
                                              "Пятая цифра номеров неправильна.\r\nНомера могут начинаться с цифр(ы): "};
inline constexpr StringKey kBlReadImpossible{"STR287", "Чтение невозможно."};
inline constexpr StringKey kBlNotRun{"STR288", "Модуль не в Run"};
inline constexpr StringKey kBlNotWritten{"STR289", "Данные не записаны. Модуль не в Run."};
// %1 to %4 take the server, the module, the number and the new value, in that order. The same
// holds for the closed-long-distance template below.
inline constexpr StringKey kBlOpLogA{"STR290",
                                     "Черный список изменен (открыт АОН) на Сервере:[%1]Модуль:[%2] Номер[%3] на значение:[%4]"};
inline constexpr StringKey kBlOpLogB{"STR291",
                                     "Черный список изменен (закрыт Меж.Гор.) на Сервере:[%1]Модуль:[%2] Номер[%3] на значение:[%4]"};
inline constexpr StringKey kBlFromAfterTo{"STR292", "Номер \"От\" больше номера \"До\"."};
// %1 is the module's name. After a failed write, the page adds kBlNotWrittenKept on a new line.
inline constexpr StringKey kBlNoAnswer{"STR293", "Модуль %1 не ответил: обмен черным списком прерван."};
// %1 takes the list of numbers the module did not answer. The page builds it from at most twenty
// numbers, ending with an ellipsis when there are more.
inline constexpr StringKey kBlNotAnswered{"STR294", "Номера без ответа модуля (не показаны): %1"};
// %1 is the module's name and %2 the numbers it refused, shortened the same way as in
// kBlNotAnswered.
inline constexpr StringKey kBlRefused{"STR295",
                                      "Модуль %1 не принял изменения черного списка (номера: %2).\r\nИзменения оставлены в таблице."};
inline constexpr StringKey kBlNotWrittenKept{"STR296", "Изменения оставлены в таблице."};
// Titles of the printed and exported tables.
inline constexpr StringKey kKoTitle{"STR297", "Классы обслуживания: %1"};
inline constexpr StringKey kBlTitle{"STR298", "Черный список: %1"};
// %1 is the name of the module shown. The black-list title is filled the same way when exporting
// or printing.
inline constexpr StringKey kSubscrTitle{"STR299", "Абонентские характеристики: %1"};

// kAll names every tab key declared above, the four later STR315-and-up keys included. The two
// service-name arrays are not part of it. A key added above but left out here is also missing from
// kAll.
inline constexpr StringKey kAll[] = {
    kColNumber, kColModule, kColLine, kColCategory, kColClass, kColGroup, kColPacket, kColBoard, kTotal, kShown,
    kServices, kAllowed, kActive, kSubscriberData, kLastName, kFirstName, kMiddleName, kAddress, kComment, kKitActive,
    kKitBlocked, kHintPrefix, kHintNumber, kHintClass, kReCrossQuestion, kReCrossLog, kGridStandardClass,
    kGridExtendedClass, kListStandardClass, kListExtendedClass, kBoardTypes[0], kBoardTypes[1], kBoardTypes[2],
    kBoardTypes[3], kBoardUnknown, kModuleBusy, kCrossJournalUnreadable, kCrossJournalNotSaved, kKoCorner, kBlNumber,
    kBlClosedLd, kBlFilterAll, kBlOpenLd, kBlAllowed, kBlNotAllowed, kBlWrongLength, kBlWrongFirstDigit,
    kBlReadImpossible, kBlNotRun, kBlNotWritten, kBlOpLogA, kBlOpLogB, kBlFromAfterTo, kBlNoAnswer, kBlNotAnswered,
    kBlRefused, kBlNotWrittenKept, kKoTitle, kBlTitle, kSubscrTitle, kCrossJournalNotRead,
    kCrossJournalKeptAside, kCrossUnknownHeader, kCrossBadRow};

// Rows 1..20 of an MTX module's service grid (and of the class-of-service grid).
inline constexpr StringKey kMtxServiceNames[] = {
    {"Ucosn0", "Тип абонентской линии"},
    {"Ucosn1", "Запрет междугородней связи"},
    {"Ucosn2", "Запрет местной исходящей связи"},
    {"Ucosn3", "Запрет связи на ведомств. сеть"},
    {"Ucosn4", "СОВА"},
    {"Ucosn5", "Прием номера на аппарате с АОН"},
    {"Ucosn6", "Напомнание"},
    {"Ucosn7", "Справка и конференц-связь"},
    {"Ucosn8", "Передача вызова"},
    {"Ucosn9", "Сокр. набор номера и прямая связь"},
    {"Ucosn10", "Временный запрет входящей связи"},
    {"Ucosn11", "Регистрация входящих вызовов"},
    {"Ucosn12", "Переадресация при занятости"},
    {"Ucosn13", "Переадресация безусловная"},
    {"Ucosn14", "Переадресация по неответу"},
    {"Ucosn15", "Услуга ключ-пароль"},
    {"Ucosn16", "Уведомление о входящем вызове"},
    {"Ucosn17", "Запрет исходящих видов связи"},
    {"Ucosn18", "Ключ-пароль"},
    {"Ucosn19", "Количество СНН"},
};

// Rows 1..12 of an LBR8 module's service grid (and of its class-of-service grid).
inline constexpr StringKey kLbr8ServiceNames[] = {
    {"Kcosn0", "JQ не обслуживается"},
    {"Kcosn1", "Входящая связь"},
    {"Kcosn2", "Внутренняя связь"},
    {"Kcosn3", "Исходящая связь в напр."},
    {"Kcosn4", "Исходящая межгор. связь"},
    {"Kcosn5", "Привилегированное обслуж."},
    {"Kcosn6", "Прямая связь"},
    {"Kcosn7", "Переадресация безусловная"},
    {"Kcosn8", "Переадресация при занятости"},
    {"Kcosn9", "Переадресация по неответу"},
    {"Kcosn10", "Маска номера направления"},
    {"Kcosn11", "Черный список"},
};
} // namespace subscribersText
