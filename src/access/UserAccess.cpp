/*
 * Checks logins and changes passwords against the file at path_, reading it again on every call
 * with the current mask. Both calls leave the read error and the damage location in members, so
 * lastError(), lastDamage() and damageText() describe the most recent read; a successful login
 * passes the matching record's rights to AccessRights.
 */
#include "UserAccess.h"

#include "AccessRights.h"
#include "AccessStrings.h"
#include "platform/CodePage.h"

#include <QCryptographicHash>
#include <QFileInfo>

UserAccess::UserAccess(AccessRights &rights, const QString &path, quint8 mask)
    : rights_(rights), path_(path), mask_(mask)
{
}

UserAccess::CheckResult UserAccess::CheckUserName(const QString &login, const QString &password)
{
    QList<UserRecord> records;
    bool damaged = false;
    // damage_ is refreshed only when the file was opened and read; on Missing or Unreadable it
    // keeps the value of the earlier read.
    switch (PasswordFile::read(path_, mask_, &records, &error_, &damage_)) {
    case PasswordFile::ReadStatus::Missing:
        return CheckResult::FileMissing;
    case PasswordFile::ReadStatus::Unreadable:
        return CheckResult::FileUnreadable;
    case PasswordFile::ReadStatus::Damaged:
        damaged = true;
        break;
    case PasswordFile::ReadStatus::Ok:
        break;
    }
    const QByteArray key = PasswordFile::loginKey(login, mask_);
    const QByteArray digest = PasswordFile::passwordDigest(password);
    for (const UserRecord &u : records) {
        // Login and digest must match in the same record, so records sharing a login are tried in
        // order until one holds the password.
        if (u.scrambledLogin() == key && u.digest == digest) {
            rights_.setUser(login, u.rights);
            return CheckResult::Ok;
        }
    }
    // FileDamaged rather than NoMatch, because the wanted user may be in a record that was dropped
    // as invalid.
    return damaged ? CheckResult::FileDamaged : CheckResult::NoMatch;
}

QString UserAccess::damageText() const
{
    return S(accessText::kFileDamaged).arg(QFileInfo(path_).fileName()).arg(damage_.record).arg(damage_.offset);
}

UserAccess::ChangeResult UserAccess::ChangePassword(const QString &login, const QString &oldPassword, bool force,
                                                    const QString &newPassword)
{
    QList<UserRecord> records;
    switch (PasswordFile::read(path_, mask_, &records, &error_, &damage_)) {
    case PasswordFile::ReadStatus::Missing:
        return ChangeResult::FileMissing;
    case PasswordFile::ReadStatus::Unreadable:
        return ChangeResult::FileUnreadable;
    case PasswordFile::ReadStatus::Damaged:
        // Rewriting would drop the damaged records for good.
        return ChangeResult::FileDamaged;
    case PasswordFile::ReadStatus::Ok:
        break;
    }
    const qsizetype i = PasswordFile::findLogin(records, login, mask_);
    // force skips only the old-password comparison; an unknown login is refused even when forced.
    if (i < 0 || (!force && records[i].digest != PasswordFile::passwordDigest(oldPassword)))
        return ChangeResult::Refused;
    records[i].digest = PasswordFile::passwordDigest(newPassword);
    if (!PasswordFile::write(path_, records, &error_))
        return ChangeResult::WriteFailed;
    return ChangeResult::Changed;
}

bool UserAccess::matchesForceCode(const QString &text, const QString &md5Hex)
{
    // Lower-cased here, unlike logins and passwords; the comparison with the configured hex
    // ignores case and surrounding spaces, and an empty setting matches no text.
    const QByteArray digest = QCryptographicHash::hash(CodePage::toCp1251(CodePage::lower1251(text)), QCryptographicHash::Md5);
    return !md5Hex.isEmpty() && QString::fromLatin1(digest.toHex()).compare(md5Hex.trimmed(), Qt::CaseInsensitive) == 0;
}
