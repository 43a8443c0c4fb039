/*
 * Declares the exchange link's translatable texts: each StringKey pairs a registry key with its
 * default Russian text, which callers read through S(key) and fill with QString::arg where it
 * holds %1, %2 and so on. kAll lists the keys for registerStrings(), which registers that array
 * alone, so a key declared here but left out of kAll is never registered. kStateNames holds the
 * state names in the order of the state numbers, which is how stateName() finds them.
 */
#pragma once

#include "platform/StringRegistry.h"

// Texts of the exchange link (keys STR100-179) and the names of the server connection states
// (keys SSS0-SSS8). Texts that travel on the wire (echo texts) and the traffic-log tags are not
// translatable and stay out of here.
namespace linkstr {
// Creation and connecting.
inline constexpr StringKey kNoServers{"STR100", "INI файл %1 не содержит информацию о серверах!"};
inline constexpr StringKey kDialing{"STR101", "Установка DUN-соединения"};
// Ends in a space, so a value appended to it stays apart from the text; the same holds for the
// keys just below that end in a space or ": ".
inline constexpr StringKey kDialFailed{"STR102", "Не удалось связаться с "};
inline constexpr StringKey kConnectCommand{"STR103", "Дана команда на установление соединения с сервером "};
inline constexpr StringKey kCmdSocketOpened{"STR104", "Открыли свой командный сокет, его порт: "};
inline constexpr StringKey kSysSocketConnecting{"STR105", "Соединаемся по системному сокету, его порт: "};
// Two arg() calls fill %1 and %2 in that order.
inline constexpr StringKey kSocketError{"STR106", "Error: %1, Descr: %2"};
inline constexpr StringKey kConnectionClosed{"STR107", "Соединение с сервером "};
// Starts and ends with a space, so it can stand between two appended values without running into
// either.
inline constexpr StringKey kClosedColon{"STR108", " закрыто: "};
// Handshake.
inline constexpr StringKey kSysConnected{"STR109", "Соединились по состемному сокету, посылаем эхо..."};
inline constexpr StringKey kSysEchoCaught{"STR110", "Поймали эхо по состемному сокету."};
inline constexpr StringKey kOpenRequest{"STR111", "Запрашиваем открытие командного сокета..."};
// Ends in ": " with no number of its own; the port is appended after it.
inline constexpr StringKey kOpened{"STR112", "Нам открыли командный сокет, удаленный порт: "};
inline constexpr StringKey kCmdConnecting{"STR113", "Соединяемся по командному сокету..."};
inline constexpr StringKey kCmdConnected{"STR114", "Соединились по командному сокету."};
inline constexpr StringKey kCmdEchoRequest{"STR115", "Запрашиваем эхо по командному сокету..."};
inline constexpr StringKey kCmdEchoCame{"STR116", "Пришло эхо по командному сокету."};
inline constexpr StringKey kEstablished{"STR117", "Установлено соединение с сервером "};
inline constexpr StringKey kConfigRequest{"STR118", "Дадим запрос на определение конфигурации..."};
inline constexpr StringKey kLogRequest{"STR119", "Дадим запрос на передачу нам лога..."};
// Busy server, refusal, time difference.
inline constexpr StringKey kQuestionTo{"STR120", "К"};
// No space at either end: code that puts these three pieces together around other values has to
// supply the spacing itself.
inline constexpr StringKey kQuestionConnected{"STR121", "подключен"};
inline constexpr StringKey kQuestionThrough{"STR122", "Хотите подключиться через него?"};
inline constexpr StringKey kClosingConnection{"STR123", "Закрываем соединение"};
inline constexpr StringKey kTransparentOpen{"STR124", "Запрашиваем открытие командного сокета при прозрачном соединении"};
// Ends in ": ", so the error code appended after it reads as its value.
inline constexpr StringKey kRefused{"STR125", "Сервер отказал в обслуживании, код ошибки: "};
inline constexpr StringKey kBadTime{"STR126", "Время на данном компьютере не совпадает с временем модуля на "};
inline constexpr StringKey kSeconds{"STR127", "сек."};
// The 90 seconds are part of the literal text; a different limit in code would not change what
// this text says.
inline constexpr StringKey kMaxInterval{"STR128", "Максимально допустимый интервал 90 сек."};
// Server timer and activity timer.
inline constexpr StringKey kSrvTimerFired{"STR129", "Сработал таймер ожидания пакета от сервера, тип ожидания: "};
// Ends in a space, ready for an attempt number to be appended; kCmdEchoAttempt below is built the
// same way.
inline constexpr StringKey kSysEchoAttempt{"STR130", "Попытка получить системное эхо номер "};
inline constexpr StringKey kNoSysEcho{"STR131", "сервер не отвечает на системное эхо"};
inline constexpr StringKey kCmdEchoAttempt{"STR132", "Попытка получить командное эхо номер "};
inline constexpr StringKey kNoCmdEcho{"STR133", "сервер не отвечает на командное эхо"};
inline constexpr StringKey kNoAnswerAlert{"STR134", "не дождались ответа"};
inline constexpr StringKey kConfigAgain{"STR135", "Запрашиваем конфигурацию..."};
inline constexpr StringKey kNoConfigEvent{"STR136", "Сервер не ответил на запрос конфигурации"};
// Differs from kNoConfigEvent (STR136) only in the case of its first letter; the two are separate
// keys and each can be translated on its own.
inline constexpr StringKey kNoConfig{"STR137", "сервер не ответил на запрос конфигурации"};
inline constexpr StringKey kNoOpen{"STR138", "сервер не ответил на запрос об открытии командного сокета"};
inline constexpr StringKey kRoutineEchoRequest{"STR139", "Запрашиваем рутинное эхо по командному сокету..."};
inline constexpr StringKey kRoutineEchoCame{"STR140", "Пришло рутинное эхо по командному сокету."};
// Received command packets.
inline constexpr StringKey kPacketFrom{"STR141", "Пришел пакет от МТ"};
// Starts with ": ", so it follows a value directly without a space of its own.
inline constexpr StringKey kServerDown{"STR142", ": SERVER DOWN"};
inline constexpr StringKey kServerWentOff{"STR143", "cервер отключился"};
inline constexpr StringKey kMoreInfoIn{"STR144", "Дополнительная информация в "};
inline constexpr StringKey kTerminalWord{"STR145", "Терминале"};
// Starts with a space, so it can be appended directly to a preceding value.
inline constexpr StringKey kAllControlOff{"STR146", " Все УУС отключены!!!"};
inline constexpr StringKey kLogConfirmed{"STR147", "Пришло подтверждение на передачу нам лога"};
inline constexpr StringKey kTakenOver{"STR148", "Отключен другим клиентом"};
// Ends in "Nr:" with no space, so a number appended to it follows the colon with nothing between.
inline constexpr StringKey kNetworkError{"STR149", "Рассоединились из-за сетевой ошибки Nr:"};
inline constexpr StringKey kServersOnline{"STR150", "Серверов на связи:"};
inline constexpr StringKey kOf{"STR151", "из"};
inline constexpr StringKey kUserDisconnect{"STR152", "пользователь дал команду на отключение"};
inline constexpr StringKey kAlarm{"STR153", "Авария"};
// Holds Latin text, yet it is registered and translatable like the others.
inline constexpr StringKey kMy{"STR154", "My: "};
// Module requests.
inline constexpr StringKey kRetriesSpent{"STR155", "Подтверждение передачи не получено, кол-во переповторов исчерпано"};
inline constexpr StringKey kNoTransferConfirmation{"STR156", "не получено подтверждение передачи"};
inline constexpr StringKey kAckTimerFired{"STR157", "Таймер ожидания АСК сработал"};
inline constexpr StringKey kReplyTimerFired{"STR158", "Таймер ожидания REPLY сработал"};
// reportSkipped() fills %1 with the number of skipped requests, and only when that number is above
// zero.
inline constexpr StringKey kSkippedRequests{"STR159", "Запросов пропущено без ответа: %1"};
// Texts of this station's own making.
inline constexpr StringKey kDefaultPassword{"STR160", "Сервер \"%1\" использует пароль по умолчанию: задайте свой пароль в файле серверов"};
// %1 stands inside quotation marks in the text and %2 comes after the colon; two arg() calls fill
// them in that order.
inline constexpr StringKey kRackFileError{"STR162", "Ошибка в файле стативов \"%1\": %2"};
// A datagram that is no packet, for the debug log: its size and the count so far.
inline constexpr StringKey kDatagramDropped{"STR163", "Отброшена датаграмма длиной %1 байт, всего отброшено: %2"};
// %4 stands before %3 in the text, but arg() always fills the lowest-numbered placeholder left, so
// the third call's value lands in %3 even though it is printed later. This key, STR161, sits below
// STR163 by position only; kAll does not follow the key numbers either.
inline constexpr StringKey kBadServersKey{"STR161", "Файл серверов %1, сервер \"%2\": значение \"%4\" ключа %3 не число, взято значение по умолчанию"};
// Keys from the end of the block (STR179 downwards).
inline constexpr StringKey kServersValueOutOfRange{"STR179", "Файл серверов %1, сервер \"%2\": значение \"%4\" ключа %3 не имеет смысла, взято значение по умолчанию %5"};
// A system packet from the server's address that answers nothing this station asked for.
inline constexpr StringKey kUnexpectedSystemPacket{"STR178", "Отброшен неожиданный системный пакет сервера: код %1, статус %2, состояние соединения %3"};
// An echo request from an address that is neither a server nor a relayed station.
inline constexpr StringKey kEchoNotAnswered{"STR177", "Эхо-запрос с адреса %1 оставлен без ответа"};
// Stations connecting to a server through this one.
inline constexpr StringKey kRelayJoined{"STR176", "Станция %1 подключена к серверу %2 через эту станцию"};
// %1, %2 and %3 are filled by three arg() calls in that order, whatever their place in the
// translated text.
inline constexpr StringKey kRelayRefused{"STR175", "Станции %1 отказано в подключении к серверу %2 через эту станцию: %3"};
// This text and the three below it start in lower case and hold no placeholder.
inline constexpr StringKey kRelayBadPassword{"STR174", "неверный пароль"};
inline constexpr StringKey kRelayBadTime{"STR173", "время станции расходится со временем этой станции"};
inline constexpr StringKey kRelayNotConnected{"STR172", "эта станция не на связи с сервером"};
inline constexpr StringKey kRelayFull{"STR171", "подключено уже 33 станции"};
// Like kRelayJoined it takes the station as %1 and the server as %2.
inline constexpr StringKey kRelayEnded{"STR170", "Станция %1 отключена от сервера %2"};

// Connection state names (equipment tree, column 4).
inline constexpr StringKey kState0{"SSS0", "Нет связи"};
// States 1 to 5 share one text and differ only in the number of dots, one to five, so a
// translation should keep that count.
inline constexpr StringKey kState1{"SSS1", "Соединяемся."};
inline constexpr StringKey kState2{"SSS2", "Соединяемся.."};
inline constexpr StringKey kState3{"SSS3", "Соединяемся..."};
inline constexpr StringKey kState4{"SSS4", "Соединяемся...."};
inline constexpr StringKey kState5{"SSS5", "Соединяемся....."};
// The name of state 6.
inline constexpr StringKey kState6{"SSS6", "Соединились"};
// The name of state 7.
inline constexpr StringKey kState7{"SSS7", "Ошибка"};
inline constexpr StringKey kState8{"SSS8", "Соединились, ждем..."};   // kept in the registry; no state uses it

// The array index is the state number: kState0 must come first and kState8 last. stateName()
// relies on this order and returns an empty string for any number outside 0..8.
inline constexpr StringKey kStateNames[] = {kState0, kState1, kState2, kState3, kState4, kState5, kState6, kState7, kState8};

// Every key declared above appears here once, the state names included. With the keys added from
// STR179 downwards, STR164 to STR169 are not yet used by any key in this list.
inline constexpr StringKey kAll[] = {
    kNoServers, kDialing, kDialFailed, kConnectCommand, kCmdSocketOpened, kSysSocketConnecting, kSocketError,
    kConnectionClosed, kClosedColon, kSysConnected, kSysEchoCaught, kOpenRequest, kOpened, kCmdConnecting,
    kCmdConnected, kCmdEchoRequest, kCmdEchoCame, kEstablished, kConfigRequest, kLogRequest, kQuestionTo,
    kQuestionConnected, kQuestionThrough, kClosingConnection, kTransparentOpen, kRefused, kBadTime, kSeconds,
    kMaxInterval, kSrvTimerFired, kSysEchoAttempt, kNoSysEcho, kCmdEchoAttempt, kNoCmdEcho, kNoAnswerAlert,
    kConfigAgain, kNoConfigEvent, kNoConfig, kNoOpen, kRoutineEchoRequest, kRoutineEchoCame, kPacketFrom,
    kServerDown, kServerWentOff, kMoreInfoIn, kTerminalWord, kAllControlOff, kLogConfirmed, kTakenOver,
    kNetworkError, kServersOnline, kOf, kUserDisconnect, kAlarm, kMy, kRetriesSpent, kNoTransferConfirmation,
    kAckTimerFired, kReplyTimerFired, kSkippedRequests, kDefaultPassword, kBadServersKey, kRackFileError, kDatagramDropped,
    kServersValueOutOfRange, kUnexpectedSystemPacket, kEchoNotAnswered, kRelayJoined, kRelayRefused,
    kRelayBadPassword, kRelayBadTime, kRelayNotConnected, kRelayFull, kRelayEnded,
    kState0, kState1, kState2, kState3, kState4, kState5, kState6, kState7, kState8};

// Registers every text above (once per process).
void registerStrings();
// The name of a connection state (0..8); empty for any other number.
QString stateName(int state);

} // namespace linkstr
