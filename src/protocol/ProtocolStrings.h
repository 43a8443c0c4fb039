/*
 * Holds the Russian texts that the module data readers and writers put in the link window, the
 * event and operator logs and the audit trail, each constant pairing a string key with its text.
 * Many texts are fragments: a trailing space, colon or slash marks a text that a number or another
 * fragment follows, and %1..%3 mark arguments filled in where the text is used. Two arrays gather
 * the constants: kAuditTexts holds the audit-trail names and kAll every other key of this header.
 */
#pragma once

#include "platform/StringRegistry.h"

// Texts of the module data readers and writers (keys STR180-239 and STR500-539).
namespace protocol {
// Ends in a colon and a space, so further text is appended to it.
inline constexpr StringKey kStartingRead{"STR180", "Начинаем чтение данных: "};
inline constexpr StringKey kReadFinished{"STR181", "Чтение данных завершено"};
inline constexpr StringKey kWriteFinished{"STR182", "Запись данных завершена"};
// An unfinished phrase ending in a space; kReadingData, kWritingData and kLbr8DiagnosticsPacket
// are worded to complete it.
inline constexpr StringKey kCouldNot{"STR183", "Не удалось произвести "};
inline constexpr StringKey kReadingData{"STR184", "чтение данных"};
inline constexpr StringKey kWritingData{"STR185", "запись данных"};
inline constexpr StringKey kUnknownExchange{"STR186", "???"};
// The mirror text for a module of the other family is kMtx32Found, keyed STR214.
inline constexpr StringKey kMtx128Found{"STR187", "MTX32 ожидается, но MTX128 найден"};
// Reasons of the operator's commands "Прервать чтение/запись" and "Прочитать данные".
inline constexpr StringKey kReasonUserAbort{"STR188", "процесс прерван пользователем"};
// Lower-case reasons like this one and kReasonUserAbort read as the tail of a sentence;
// kLbr8ReasonNoReply and kLbr8ReasonRestarted have the same form.
inline constexpr StringKey kReasonUserRead{"STR189", "пользователь дал команду на чтение"};


// Writing a module's changes: the operator-log lines and their parts.
inline constexpr StringKey kOpLogSubscriber{"STR190", "Абонентские данные изменемы на Сервере:[%1]Модуль:[%2]ЛНА:[%3]/"};
// The fragments from here to kChangeDeactivated follow the subscriber operator-log line. Those
// ending in a colon take the new value after them, the SOVA pair carries its own closing slash,
// and the ban and activation texts start with a comma so they chain one after another.
inline constexpr StringKey kChangeCli{"STR191", "АОН:"};
inline constexpr StringKey kChangeClass{"STR192", "КлассОбслуж:"};
inline constexpr StringKey kChangeNumberCount{"STR193", "СНН:"};
inline constexpr StringKey kChangeSovaOn{"STR194", "СОВА:Да/"};
inline constexpr StringKey kChangeSovaOff{"STR195", "СОВА:Нет/"};
inline constexpr StringKey kChangeLineType{"STR196", "ТАЛ:"};
inline constexpr StringKey kChangeBanDepartmental{"STR197", ",Огр.Ведом."};
inline constexpr StringKey kChangeBanLocal{"STR198", ",Огр.Исход."};
inline constexpr StringKey kChangeBanLongDistance{"STR199", ",Огр.Меж.Гор."};
inline constexpr StringKey kChangeActivated{"STR200", ",Аб.активирован"};
inline constexpr StringKey kChangeDeactivated{"STR201", ",Аб.ДЕактивирован"};
// %1 takes the server, %2 the module and %3 the class number, and the class values follow the
// colon; kOpLogExtendedClass differs only in the standard/extended abbreviation.
inline constexpr StringKey kOpLogStandardClass{"STR202", "Класс обслуживания изменен на Сервере:[%1]Модуль:[%2] в СКО%3 на значение:"};
inline constexpr StringKey kOpLogExtendedClass{"STR203", "Класс обслуживания изменен на Сервере:[%1]Модуль:[%2] в РКО%3 на значение:"};
// The line swaps, in the link window's message list and the event log.
inline constexpr StringKey kSwapLooking{"STR204", "Ищем с кем перекроссировать ЛН "};
// Built as this text, a line number, kSwapAnd and the other line number; kSwapLooking and
// kSwapNoPartner likewise end in a space for the line number.
inline constexpr StringKey kSwapCrossing{"STR205", "Кроссируем ЛН "};
inline constexpr StringKey kSwapAnd{"STR206", " и ЛН "};
inline constexpr StringKey kSwapNoPartner{"STR207", "Ошибка при генерации данных: Не с кем перекроссировать ЛН "};
// Events of the write run and of discarding.
inline constexpr StringKey kPrepared{"STR208", "Подготовка данных завершена, подготовлено пакетов: "};
// Unlike the read texts, whose reasons are separate keys, kStartingWrite and kNothingToWrite carry
// their reason in parentheses inside the text.
inline constexpr StringKey kStartingWrite{"STR209", "Начинаем запись данных (пользователь дал команду на запись)"};
inline constexpr StringKey kNothingToWrite{"STR210", "Данные не изменились, запись не производится (пользователь дал команду на запись)"};
inline constexpr StringKey kChangesCancelled{"STR211", "Произведена отмена изменений"};
// The main window's caption while a module has data not written.
inline constexpr StringKey kCaptionNotWritten{"STR212", "  (ДАННЫЕ НЕ ЗАПИСАНЫ)"};
// A read asked for while the module's changes are being written.
inline constexpr StringKey kReadRefusedWriting{"STR213", "Чтение данных не начато: идёт запись данных в модуль"};
// The type signature of a module configured for the 128-line family.
inline constexpr StringKey kMtx32Found{"STR214", "MTX128 ожидается, но MTX32 найден"};
// A reply that no decoder takes (too short, of another family, with a wrong check byte, or for
// nothing sent), in the debug log.
inline constexpr StringKey kReplyDropped{"STR215", "Отброшен ответ модуля длиной %1 байт (%2), всего отброшено: %3"};

// The LBR8 protocol: its acknowledgements and time-outs.
inline constexpr StringKey kLbr8AckTimerSet{"STR500", "Таймер ожидания ACK установлен"};
inline constexpr StringKey kLbr8AckTimerReset{"STR501", "Таймер ожидания ACK сброшен"};
inline constexpr StringKey kLbr8WrongAck{"STR502", "Пришел неверный АСК пакет"};
inline constexpr StringKey kLbr8ReplyTimerReset{"STR503", "Таймер ожидания ответа сброшен"};
// kLbr8NoReplyRetriesSpent is the event text and kLbr8ReasonNoReply the lower-case reason for the
// same failure; kLbr8Restarted and kLbr8ReasonRestarted form the same pair.
inline constexpr StringKey kLbr8NoReplyRetriesSpent{"STR504", "Ответный пакет не получен, кол-во переповторов исчерпано"};
inline constexpr StringKey kLbr8ReasonNoReply{"STR505", "не получен ответный пакет"};
inline constexpr StringKey kLbr8Restarted{"STR506", "Модуль рестартовал!"};
inline constexpr StringKey kLbr8ReasonRestarted{"STR507", "модуль рестартовал"};
inline constexpr StringKey kLbr8DiagnosticsPacket{"STR508", "передачу пакета диагностики"};
// Reading an LBR8 module and decoding its image.
inline constexpr StringKey kLbr8MemoryDump{"STR509", "Получен дамп памяти с адреса"};
inline constexpr StringKey kLbr8Processing{"STR510", "Обработка принятых данных..."};
inline constexpr StringKey kLbr8ProcessingClasses{"STR511", "Обработка данных классов обслуживания..."};
inline constexpr StringKey kLbr8StoringLines{"STR512", "Запись АХ в таблицу..."};
// Ends in a space for the line number; kLbr8BlackListError likewise ends in "# " for a list
// number.
inline constexpr StringKey kLbr8BadCliCategory{"STR513", "Ошибка в категории АОН для ЛН "};
inline constexpr StringKey kLbr8LinesProcessed{"STR514", "Обработка АХ завершена"};
inline constexpr StringKey kLbr8LinesShown{"STR515", "Отображение АХ завершено"};
inline constexpr StringKey kLbr8BlackListError{"STR516", "Ошибка в BlackList # "};
// Writing an LBR8 module.
inline constexpr StringKey kLbr8Preparing{"STR517", "Подготовка данных..."};
// kLbr8BlockCurrent and kLbr8BlockPrevious label a block's current and previous bytes, and
// kLbr8BlockDiffers is the arrow that marks a difference.
inline constexpr StringKey kLbr8BlockCurrent{"STR518", "curr: "};
inline constexpr StringKey kLbr8BlockPrevious{"STR519", "prev: "};
inline constexpr StringKey kLbr8BlockDiffers{"STR520", "<---"};
// Ends in a colon and a space for the block count.
inline constexpr StringKey kLbr8BlocksPrepared{"STR521", "Подготовка данных завершена, блоков к записи: "};
inline constexpr StringKey kLbr8StartingRamWrite{"STR522", "Начинаем запись данных в ОЗУ (пользователь дал команду на запись)"};
inline constexpr StringKey kLbr8StartingRomWrite{"STR523", "Начинаем запись данных в ПЗУ (пользователь дал команду на запись)"};
// One of two endings of a RAM write. This one applies when a copy to ROM is requested next, and
// kLbr8RamWritten applies when no copy is requested.
inline constexpr StringKey kLbr8RamWrittenCopying{"STR524", "Запись данных в ОЗУ завершена, посылаем пакет запроса на копирование в ПЗУ"};
inline constexpr StringKey kLbr8RamWritten{"STR525", "Запись данных в ОЗУ завершена"};
inline constexpr StringKey kLbr8RomWritten{"STR526", "Запись данных в ПЗУ завершена"};
// %1 takes the module's answer to the copy request.
inline constexpr StringKey kLbr8RomCopyFailed{"STR527", "Копирование данных в ПЗУ не выполнено, ответ модуля: %1"};
// An LBR8 class written: its ten permissions follow as digits.
inline constexpr StringKey kOpLogLbr8Class{"STR528", "Класс обслуживания изменен на Сервере:[%1]Модуль:[%2] в КО%3 на значение:"};

// A class write that the module answered with other values than were written.
inline constexpr StringKey kClassRefused{"STR239", "Модуль не принял изменение класса обслуживания %1"};

// The values of a write as the audit trail names them.
inline constexpr StringKey kAuditLine{"STR650", "ЛНА "};
// kAuditLine, kAuditStandardClass and kAuditExtendedClass end in a space, so a line or class
// number follows them.
inline constexpr StringKey kAuditStandardClass{"STR651", "СКО "};
inline constexpr StringKey kAuditExtendedClass{"STR652", "РКО "};
inline constexpr StringKey kAuditCli{"STR653", "Категория АОН"};
inline constexpr StringKey kAuditClass{"STR654", "Класс обслуживания"};
inline constexpr StringKey kAuditNumber{"STR655", "Номер"};
inline constexpr StringKey kAuditBlackList{"STR649", "Черный список"};
inline constexpr StringKey kAuditKit{"STR656", "Абонентский комплект"};
inline constexpr StringKey kAuditKitActive{"STR657", "активен"};
inline constexpr StringKey kAuditKitBlocked{"STR658", "заблокирован"};
// %1 takes the byte index within the class record.
inline constexpr StringKey kAuditClassByte{"STR659", "байт %1"};

// Gathers all eleven audit-trail texts. kAuditBlackList comes last here, even though its key,
// STR649, precedes the others.
inline constexpr StringKey kAuditTexts[] = {kAuditLine,      kAuditStandardClass, kAuditExtendedClass, kAuditCli,
                                            kAuditClass,     kAuditNumber,        kAuditKit,           kAuditKitActive,
                                            kAuditKitBlocked, kAuditClassByte, kAuditBlackList};

// Every other constant of this header, in declaration order. kClassRefused comes last because it
// is declared after the LBR8 texts.
inline constexpr StringKey kAll[] = {kStartingRead, kReadFinished, kWriteFinished, kCouldNot, kReadingData,
                                     kWritingData, kUnknownExchange, kMtx128Found, kReasonUserAbort,
                                     kReasonUserRead, kOpLogSubscriber, kChangeCli, kChangeClass,
                                     kChangeNumberCount, kChangeSovaOn, kChangeSovaOff, kChangeLineType,
                                     kChangeBanDepartmental, kChangeBanLocal, kChangeBanLongDistance,
                                     kChangeActivated, kChangeDeactivated, kOpLogStandardClass,
                                     kOpLogExtendedClass, kSwapLooking, kSwapCrossing, kSwapAnd, kSwapNoPartner,
                                     kPrepared, kStartingWrite, kNothingToWrite, kChangesCancelled,
                                     kCaptionNotWritten, kReadRefusedWriting, kMtx32Found, kReplyDropped,
                                     kLbr8AckTimerSet, kLbr8AckTimerReset, kLbr8WrongAck, kLbr8ReplyTimerReset,
                                     kLbr8NoReplyRetriesSpent, kLbr8ReasonNoReply, kLbr8Restarted,
                                     kLbr8ReasonRestarted, kLbr8DiagnosticsPacket, kLbr8MemoryDump, kLbr8Processing,
                                     kLbr8ProcessingClasses, kLbr8StoringLines, kLbr8BadCliCategory,
                                     kLbr8LinesProcessed, kLbr8LinesShown, kLbr8BlackListError, kLbr8Preparing,
                                     kLbr8BlockCurrent, kLbr8BlockPrevious, kLbr8BlockDiffers, kLbr8BlocksPrepared,
                                     kLbr8StartingRamWrite, kLbr8StartingRomWrite, kLbr8RamWrittenCopying,
                                     kLbr8RamWritten, kLbr8RomWritten, kLbr8RomCopyFailed, kOpLogLbr8Class,
                                     kClassRefused};
} // namespace protocol
