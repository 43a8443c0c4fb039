// The password file reader: any bytes as zelvar.psw, read as the login reads it (every record's
// login descrambled with the station's mask, looked up, a login tried) and as a password change
// rewrites it: the records read back from a rewritten file are the records read before, the one
// changed digest aside.

#include "FuzzSupport.h"

#include "access/AccessRights.h"
#include "access/PasswordFile.h"
#include "access/UserAccess.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::ScratchStation station;
    const QString path = station.path(QStringLiteral("zelvar.psw"));
    const QByteArray bytes = fuzz::bytes(data, size);
    fuzz::check(station.write(QStringLiteral("zelvar.psw"), bytes), "cannot write zelvar.psw");

    QList<UserRecord> records;
    if (PasswordFile::read(path, &records) != PasswordFile::ReadStatus::Ok)
        return 0;
    fuzz::check(records.size() == bytes.size() / UserRecord::kSize, "a whole record not read");
    fuzz::check(PasswordFile::decode(PasswordFile::encode(records)) == records, "records do not write back as read");

    AccessRights rights;
    UserAccess users(rights, path, PasswordFile::kDefaultMask);
    for (const UserRecord &u : records) {
        const QString login = PasswordFile::loginText(u, PasswordFile::kDefaultMask);
        (void)PasswordFile::findLogin(records, login, PasswordFile::kDefaultMask);
        (void)users.CheckUserName(login, QStringLiteral("demo"));
    }
    if (records.isEmpty())
        return 0;

    const QString login = PasswordFile::loginText(records.first(), PasswordFile::kDefaultMask);
    const qsizetype at = PasswordFile::findLogin(records, login, PasswordFile::kDefaultMask);
    const UserAccess::ChangeResult changed = users.ChangePassword(login, QString(), true, QStringLiteral("new"));
    QList<UserRecord> after;
    PasswordFile::read(path, &after);
    if (changed == UserAccess::ChangeResult::Changed) {
        fuzz::check(at >= 0, "a password changed for a login that is not there");
        records[at].digest = PasswordFile::passwordDigest(QStringLiteral("new"));
        fuzz::check(after == records, "a password change altered other records");
        fuzz::check(users.CheckUserName(login, QStringLiteral("NEW")) == UserAccess::CheckResult::Ok,
                    "the changed password does not log in");
    } else {
        fuzz::check(after == records, "a refused password change altered the file");
    }
    return 0;
}
