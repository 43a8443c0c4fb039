/*
 * Declares the keyed texts of the alarm mail. Each StringKey pairs a registry key with its default
 * text, and the %1 placeholders are filled with arg where a text is used. The keys run from STR820
 * to STR836, so STR837 to STR839 of the range stated below are still free.
 */
#pragma once

#include "platform/StringRegistry.h"

// Texts of the alarm mail and its settings window (keys STR820-839).
namespace mail {
// The outcomes of the SMTP client, as the event log records them.
inline constexpr StringKey kConnectError{"STR820", "Mail Client connecting error"};
inline constexpr StringKey kFailure{"STR821", "Mail Client Failure"};
inline constexpr StringKey kIncompleteHeader{"STR822", "Mail Client Incomplete header"};
inline constexpr StringKey kSendMail{"STR823", "Mail Client send mail"};
inline constexpr StringKey kSent{"STR824", "Mail Client successfully send message"};
// What went wrong, and that the batch waits for the next period.
inline constexpr StringKey kRetryLater{"STR825", "Письмо не отправлено, повтор в следующий раз: %1"};
inline constexpr StringKey kTimedOut{"STR826", "Почтовый сервер не ответил за %1 с"};
inline constexpr StringKey kLoginRefused{"STR827", "Почтовый сервер отклонил имя пользователя или пароль"};
inline constexpr StringKey kBadAddress{"STR828", "Адрес рассылки \"%1\" неверен и пропущен"};
inline constexpr StringKey kNoRecipients{"STR829", "В списке рассылки нет ни одного верного адреса"};
inline constexpr StringKey kQueueFull{"STR830", "Очередь писем переполнена: удалены самые старые сообщения"};
inline constexpr StringKey kBadPort{"STR831", "Порт почтового сервера \"%1\" не является числом от 1 до 65535"};
inline constexpr StringKey kQueueFileFailed{"STR832", "Не удалось записать очередь писем %1: %2"};
inline constexpr StringKey kSaveFailed{"STR833", "Не удалось сохранить настройки почты %1: %2"};
inline constexpr StringKey kTestText{"STR834", "привет"};
inline constexpr StringKey kPending{"STR835", "Сообщений в очереди: %1"};
// Pairs with senderAddress, which with an empty user name yields only "@" followed by the server.
inline constexpr StringKey kNoSender{"STR836", "Не задано имя пользователя: адрес отправителя неполон"};

// Holds all seventeen keys declared above, each once, in key order. A key declared above but not
// added here is missing from anything that walks kAll.
inline constexpr StringKey kAll[] = {kConnectError, kFailure, kIncompleteHeader, kSendMail, kSent, kRetryLater,
                                     kTimedOut, kLoginRefused, kBadAddress, kNoRecipients, kQueueFull, kBadPort,
                                     kQueueFileFailed, kSaveFailed, kTestText, kPending, kNoSender};
} // namespace mail
