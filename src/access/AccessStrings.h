#pragma once

#include "platform/StringRegistry.h"

// Texts of users, passwords and rights (keys STR430-458), and the names of the eleven rights
// ("ACT1".."ACT11", in bit order).
namespace accessText {
inline constexpr StringKey kEnterLoginPassword{"STR430", "Введите логин/пароль"};
inline constexpr StringKey kWrongLoginPassword{"STR431", "Неверный логин/пароль"};
// Follows the file name: "zelvar.psw" + " не найден".
inline constexpr StringKey kNotFound{"STR432", " не найден"};
inline constexpr StringKey kWrongData{"STR433", "Неверные данные"};
inline constexpr StringKey kWrongPassword{"STR434", "Неверный пароль"};
// Operator-log lines.
inline constexpr StringKey kOpLogPasswordChange{"STR435", "Изменение пароля"};
inline constexpr StringKey kOpLogUserChanged{"STR436", "Пользователь сменен"};
// The users dialog.
inline constexpr StringKey kNewUserCaption{"STR437", "Создание нового пользователя"};
inline constexpr StringKey kNewUserPrompt{"STR438", "Введите имя"};
inline constexpr StringKey kUserExists{"STR439", "Пользователь с таким именем уже существует"};
inline constexpr StringKey kCannotDeleteAdmin{"STR440", "Нельзя удалить Администраторскую запись"};
inline constexpr StringKey kDeleteUserQuestion{"STR441", "Вы действительно хотите удалить пользователя"};
inline constexpr StringKey kCannotChangeAdminPassword{"STR442", "Нельзя изменять Администраторский пароль"};
inline constexpr StringKey kChangePasswordCaption{"STR443", "Изменение пароля"};
inline constexpr StringKey kNewPasswordPrompt{"STR444", "Введите новый пароль"};
// The forced-connection dialog.
inline constexpr StringKey kForceConfirmed{"STR445", "Подтверждено!"};
inline constexpr StringKey kForceError{"STR446", "Ошибка!"};
// Failures of the password file itself (the old file always stays whole).
inline constexpr StringKey kReadFailed{"STR447", "Не удалось прочитать файл %1: %2"};
inline constexpr StringKey kWriteFailed{"STR448", "Не удалось записать файл %1: %2. Изменения не сохранены."};
inline constexpr StringKey kFileDamaged{"STR458", "Файл %1 повреждён, первая испорченная запись: %2 (байт %3). Взяты только целые записи; файл не будет перезаписан, пока его не восстановят"};

inline constexpr StringKey kAll[] = {kEnterLoginPassword, kWrongLoginPassword, kNotFound, kWrongData, kWrongPassword,
                                     kOpLogPasswordChange, kOpLogUserChanged, kNewUserCaption, kNewUserPrompt,
                                     kUserExists, kCannotDeleteAdmin, kDeleteUserQuestion, kCannotChangeAdminPassword,
                                     kChangePasswordCaption, kNewPasswordPrompt, kForceConfirmed, kForceError,
                                     kReadFailed, kWriteFailed, kFileDamaged};

// Names of the rights as the users dialog shows them, right 0 first.
inline constexpr StringKey kRightNames[] = {
    {"ACT1", "Права администратора"},
    {"ACT2", "Перекроссировка"},
    {"ACT3", "Класс обслуживания"},
    {"ACT4", "Категория АОН"},
    {"ACT5", "Изменение корточки"},
    {"ACT6", "Изменение классов обслуживания"},
    {"ACT7", "Изменение Ик/Вк"},
    {"ACT8", "Трассировка"},
    {"ACT9", "Изменение \"черного списка\""},
    {"ACT10", "Переключение Run/Mon"},
    {"ACT11", "Работа с терминалом"},
};
} // namespace accessText
