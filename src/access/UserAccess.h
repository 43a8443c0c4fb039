#pragma once

#include "PasswordFile.h"

#include <QString>

class AccessRights;

// The login check and the password change against the station's password file. The results say
// what happened; the windows show the messages.
class UserAccess {
public:
    UserAccess(AccessRights &rights, const QString &path, quint8 mask);

    void setPath(const QString &path) { path_ = path; }
    void setMask(quint8 mask) { mask_ = mask; }
    const QString &path() const { return path_; }
    quint8 mask() const { return mask_; }
    AccessRights &rights() { return rights_; }
    // The reason of the last failed read or write.
    const QString &lastError() const { return error_; }
    // The first damaged record of the file as last read (false when it was whole), and the text
    // that tells the operator about it.
    const PasswordFile::Damage &lastDamage() const { return damage_; }
    QString damageText() const;

    enum class CheckResult { Ok, NoMatch, FileMissing, FileUnreadable, FileDamaged };
    // The first record whose login and digest match the upper-cased login and password wins: its
    // rights are applied and the login, as typed, becomes the current user. A damaged file is
    // searched in its valid records; no match there gives FileDamaged (lastDamage() says where).
    CheckResult CheckUserName(const QString &login, const QString &password);

    enum class ChangeResult { Changed, Refused, FileMissing, FileUnreadable, FileDamaged, WriteFailed };
    // Sets the digest of the first record of the login when the old password matches (or force is
    // set), and rewrites the file in the same order. Refused: wrong password or no such user. A
    // damaged file is never rewritten (FileDamaged).
    ChangeResult ChangePassword(const QString &login, const QString &oldPassword, bool force, const QString &newPassword);

    // The forced-connection code: the lower-cased text, hashed, equals the configured MD5 (hex).
    static bool matchesForceCode(const QString &text, const QString &md5Hex);

private:
    AccessRights &rights_;
    QString path_;
    quint8 mask_;
    QString error_;
    PasswordFile::Damage damage_;
};
