// The password file zelvar.psw and the checks made against it: byte layout, scrambling, login and
// password rules, the password change and its atomic rewrite, the right flags.

#include "FileSizeLimit.h"
#include "access/AccessRights.h"
#include "access/PasswordFile.h"
#include "access/UserAccess.h"
#include "platform/CodePage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The raw 16-byte MD5 digest, in the form the records store it, not as hex.
QByteArray md5(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5); }

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes bytes straight to disk, bypassing PasswordFile, so tests can plant foreign or damaged
// records.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// ADMIN with the password "demo" and all rights, mask A5.
const QByteArray kAdminRecord = QByteArray::fromHex(
    "05"                                          // login length 5
    "e4e1e8eceb" "000000000000000000000000000000" // "ADMIN" xor A5, then 15 unused bytes
    "bd6dbd063f5ab7394879e3c08781cd72"            // MD5 of "DEMO"
    "ff07");                                      // rights 07FF, little-endian

} // namespace

// The slots that touch a file make their own QTemporaryDir and their own zelvar.psw in it.
class PasswordFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordLayout();
    void truncatedTailIsNotRead();
    void xorStringAndCodePage();
    void checkUserName_data();
    void checkUserName();
    void missingFileFailsEveryCheck();
    void changePassword_data();
    void changePassword();
    void changeKeepsOtherRecordsByteForByte();
    void atomicRewriteKeepsOldFile();
    void newFileIsOwnerOnly();
    void rightsFlagsAndSignals();
    void forceCode_data();
    void forceCode();
    void damagedFile_data();
    void damagedFile();
};

void PasswordFileTest::recordLayout()
{
    // Decoding and then encoding again must give the same bytes, so no field is lost or moved.
    const QList<UserRecord> records = PasswordFile::decode(kAdminRecord);
    QCOMPARE(records.size(), 1);
    QCOMPARE(PasswordFile::loginText(records[0], 0xA5), QStringLiteral("ADMIN"));
    QCOMPARE(records[0].digest, md5("DEMO"));
    QCOMPARE(records[0].rights, quint16(0x07FF));
    QCOMPARE(PasswordFile::encode(records), kAdminRecord);
    // The program builds the same bytes from the login and password in any letter case.
    QCOMPARE(PasswordFile::encode({PasswordFile::makeRecord(QStringLiteral("admin"), QStringLiteral("Demo"), 0x7FF, 0xA5)}),
             kAdminRecord);
}

void PasswordFileTest::truncatedTailIsNotRead()
{
    // For each cut from 1 to kSize − 1 bytes, a partial record at the end is dropped, and a
    // partial record alone decodes to nothing. From the annotated kAdminRecord, kSize is 1 length
    // byte + 20 login bytes + 16 digest bytes + 2 rights bytes = 39, which gives 38 cuts.
    for (int cut = 1; cut < UserRecord::kSize; ++cut) {
        const QByteArray bytes = kAdminRecord + kAdminRecord.left(cut);
        QCOMPARE(PasswordFile::decode(bytes).size(), 1);
        QCOMPARE(PasswordFile::decode(kAdminRecord.left(cut)).size(), 0);
    }
    QCOMPARE(PasswordFile::decode(kAdminRecord + kAdminRecord).size(), 2);
}

void PasswordFileTest::xorStringAndCodePage()
{
    const QByteArray text = CodePage::toCp1251(QStringLiteral("ОПЕРАТОР"));
    const QByteArray scrambled = PasswordFile::XorString(text, 0xA5);
    // XorString keeps the length and undoes itself under the same mask.
    QCOMPARE(scrambled.size(), text.size());
    QCOMPARE(quint8(scrambled[0]), quint8(0xCE ^ 0xA5)); // "О" is CEh in 1251
    QCOMPARE(PasswordFile::XorString(scrambled, 0xA5), text);
    // Upper-casing covers Cyrillic, Ё included; the login is cut by its 1251 bytes.
    QCOMPARE(PasswordFile::loginKey(QStringLiteral("ёлка"), 0), CodePage::toCp1251(QStringLiteral("ЁЛКА")));
    // Stored logins keep their first 20 characters, upper-cased.
    QCOMPARE(PasswordFile::storedLogin(QStringLiteral("abcdefghijklmnopqrstuvwxy")), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    // The digest is taken over the Windows-1251 bytes of the upper-cased password, which is why
    // passwords match in any case.
    QCOMPARE(PasswordFile::passwordDigest(QStringLiteral("пароль")), md5(CodePage::toCp1251(QStringLiteral("ПАРОЛЬ"))));
}

void PasswordFileTest::checkUserName_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("rights");
    // Stored: ADMIN/SECRET 7FF, ОПЕРАТОР/ПАРОЛЬ 004, the 25-letter login cut to 20, and TWIN twice
    // with different passwords and rights.
    QTest::newRow("as stored") << "ADMIN" << "SECRET" << true << 0x7FF;
    QTest::newRow("lower case") << "admin" << "secret" << true << 0x7FF;
    QTest::newRow("mixed case") << "AdMiN" << "sEcReT" << true << 0x7FF;
    QTest::newRow("cyrillic lower case") << "оператор" << "пароль" << true << 0x004;
    QTest::newRow("wrong password") << "admin" << "secrets" << false << 0;
    QTest::newRow("unknown user") << "nobody" << "secret" << false << 0;
    // Only the first 20 letters are stored, so typing all 25 fails and typing the first 20
    // succeeds.
    QTest::newRow("25 characters fail") << "abcdefghijklmnopqrstuvwxy" << "long" << false << 0;
    QTest::newRow("first 20 succeed") << "abcdefghijklmnopqrst" << "long" << true << 0x001;
    // Two records share one login; the check picks the one whose password matches, with that
    // record's own rights.
    QTest::newRow("first twin") << "twin" << "one" << true << 0x010;
    QTest::newRow("second twin") << "twin" << "two" << true << 0x020;
}

void PasswordFileTest::checkUserName()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(bool, ok);
    QFETCH(int, rights);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelvar.psw"));
    // A mask other than 0xA5, so that the check below under another installation's mask fails.
    const quint8 mask = 0x3C;
    QVERIFY(PasswordFile::write(path, {PasswordFile::makeRecord(QStringLiteral("ADMIN"), QStringLiteral("SECRET"), 0x7FF, mask),
                                       PasswordFile::makeRecord(QStringLiteral("ОПЕРАТОР"), QStringLiteral("ПАРОЛЬ"), 0x004, mask),
                                       PasswordFile::makeRecord(QStringLiteral("abcdefghijklmnopqrstuvwxy"), QStringLiteral("long"), 0x001, mask),
                                       PasswordFile::makeRecord(QStringLiteral("TWIN"), QStringLiteral("ONE"), 0x010, mask),
                                       PasswordFile::makeRecord(QStringLiteral("TWIN"), QStringLiteral("TWO"), 0x020, mask)}));
    AccessRights flags;
    // 0x400 is not the rights value of any stored user.
    flags.setUser(QStringLiteral("before"), 0x400);
    UserAccess users(flags, path, mask);
    QCOMPARE(users.CheckUserName(login, password) == UserAccess::CheckResult::Ok, ok);
    // A failed check leaves the user and the rights as they were.
    QCOMPARE(flags.currentUser(), ok ? login : QStringLiteral("before"));
    QCOMPARE(int(flags.bits()), ok ? rights : 0x400);
    // Another installation's mask matches nobody.
    UserAccess other(flags, path, 0xA5);
    QCOMPARE(other.CheckUserName(login, password), UserAccess::CheckResult::NoMatch);
}

void PasswordFileTest::missingFileFailsEveryCheck()
{
    QTemporaryDir dir;
    AccessRights flags;
    UserAccess users(flags, dir.filePath(QStringLiteral("zelvar.psw")), 0xA5);
    QCOMPARE(users.CheckUserName(QStringLiteral("ADMIN"), QStringLiteral("DEMO")), UserAccess::CheckResult::FileMissing);
    // A password that could not be changed is never reported as changed.
    QCOMPARE(users.ChangePassword(QStringLiteral("ADMIN"), QStringLiteral("DEMO"), true, QStringLiteral("X")),
             UserAccess::ChangeResult::FileMissing);
    // Neither call creates the file.
    QVERIFY(!QFile::exists(users.path()));
}

void PasswordFileTest::changePassword_data()
{
    // A forced change skips the old password but still needs the user to exist; a refused change
    // leaves the file unchanged byte for byte.
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("result");
    QTest::newRow("right old password, other case") << "oper" << "Old" << false << int(UserAccess::ChangeResult::Changed);
    QTest::newRow("wrong old password") << "oper" << "older" << false << int(UserAccess::ChangeResult::Refused);
    QTest::newRow("wrong old password, forced") << "oper" << "older" << true << int(UserAccess::ChangeResult::Changed);
    QTest::newRow("no such user") << "nobody" << "old" << false << int(UserAccess::ChangeResult::Refused);
    QTest::newRow("no such user, forced") << "nobody" << "old" << true << int(UserAccess::ChangeResult::Refused);
}

void PasswordFileTest::changePassword()
{
    QFETCH(QString, login);
    QFETCH(QString, oldPassword);
    QFETCH(bool, force);
    QFETCH(int, result);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelvar.psw"));
    QVERIFY(PasswordFile::write(path, {PasswordFile::makeRecord(QStringLiteral("ADMIN"), QStringLiteral("A"), 0x7FF, 0xA5),
                                       PasswordFile::makeRecord(QStringLiteral("OPER"), QStringLiteral("OLD"), 0x002, 0xA5)}));
    const QByteArray before = readAll(path);
    AccessRights flags;
    UserAccess users(flags, path, 0xA5);
    QCOMPARE(int(users.ChangePassword(login, oldPassword, force, QStringLiteral("new"))), result);
    const bool changed = result == int(UserAccess::ChangeResult::Changed);
    if (!changed)
        QCOMPARE(readAll(path), before);
    // The new password "new" is checked as "NEW", and the old "OLD" as "old": both in a case other
    // than the one written.
    QCOMPARE(users.CheckUserName(QStringLiteral("OPER"), QStringLiteral("NEW")) == UserAccess::CheckResult::Ok, changed);
    QCOMPARE(users.CheckUserName(QStringLiteral("oper"), QStringLiteral("old")) == UserAccess::CheckResult::Ok, !changed);
    // Whether or not the change succeeded, the file holds two records.
    QCOMPARE(readAll(path).size(), 2 * UserRecord::kSize);
}

void PasswordFileTest::changeKeepsOtherRecordsByteForByte()
{
    // A record written elsewhere, with bytes after its login that this program would not write.
    QByteArray foreign = kAdminRecord;
    foreign[10] = char(0x5A);
    foreign[20] = char(0x77);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelvar.psw"));
    const QByteArray oper = PasswordFile::encode({PasswordFile::makeRecord(QStringLiteral("OPER"), QStringLiteral("OLD"), 0, 0xA5)});
    writeBytes(path, foreign + oper);
    AccessRights flags;
    UserAccess users(flags, path, 0xA5);
    QCOMPARE(users.ChangePassword(QStringLiteral("oper"), QStringLiteral("old"), false, QStringLiteral("new")),
             UserAccess::ChangeResult::Changed);
    const QByteArray after = readAll(path);
    QCOMPARE(after.size(), 2 * UserRecord::kSize);
    QCOMPARE(after.left(UserRecord::kSize), foreign);
    // The second record starts at kSize, and its digest follows 1 length byte and 20 login bytes,
    // hence the offset kSize + 21.
    QCOMPARE(after.mid(UserRecord::kSize + 21, 16), md5("NEW"));
    // The foreign record still logs in after the rewrite.
    QCOMPARE(users.CheckUserName(QStringLiteral("ADMIN"), QStringLiteral("demo")), UserAccess::CheckResult::Ok);
}

void PasswordFileTest::atomicRewriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelvar.psw"));
    QVERIFY(PasswordFile::write(path, {PasswordFile::makeRecord(QStringLiteral("ADMIN"), QStringLiteral("A"), 0x7FF, 0xA5),
                                       PasswordFile::makeRecord(QStringLiteral("OPER"), QStringLiteral("OLD"), 0x002, 0xA5)}));
    const QByteArray before = readAll(path);
    AccessRights flags;
    UserAccess users(flags, path, 0xA5);
    {
        // The new file breaks off after its first record, as if the disk filled up mid-write.
        FileSizeLimit limit(UserRecord::kSize);
        // With the write cut short, the change reports WriteFailed rather than Changed.
        QCOMPARE(users.ChangePassword(QStringLiteral("OPER"), QStringLiteral("OLD"), false, QStringLiteral("NEW")),
                 UserAccess::ChangeResult::WriteFailed);
        // The failure comes with a text.
        QVERIFY(!users.lastError().isEmpty());
    }
    QCOMPARE(readAll(path), before);
    // QDir::Hidden also lists dot-files, so any file left next to the password file would show up
    // here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("zelvar.psw")});
    // The old password still works, because the old file was kept.
    QCOMPARE(users.CheckUserName(QStringLiteral("OPER"), QStringLiteral("OLD")), UserAccess::CheckResult::Ok);
}

void PasswordFileTest::newFileIsOwnerOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelvar.psw"));
    QVERIFY(PasswordFile::write(path, {PasswordFile::makeRecord(QStringLiteral("ADMIN"), QStringLiteral("A"), 0x7FF, 0xA5)}));
    // Owner, group and other bits (the "user" bits describe whoever runs the test).
    auto modeOf = [](const QString &p) { return int(QFile::permissions(p)) & 0x7077; };
    // The new file is readable and writable by its owner and nobody else.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QCOMPARE(modeOf(path), int(ownerOnly));
    // A file the site made readable for a group keeps its permissions on rewrite.
    const QFileDevice::Permissions shared = ownerOnly | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, shared));
    // A rewrite with no records gives an empty file, and the group read bit stays.
    QVERIFY(PasswordFile::write(path, {}));
    QCOMPARE(modeOf(path), int(shared));
}

void PasswordFileTest::rightsFlagsAndSignals()
{
    AccessRights flags;
    QSignalSpy changed(&flags, &AccessRights::rightsChanged);
    QSignalSpy forced(&flags, &AccessRights::forcedConnectionChanged);
    QVERIFY(!flags.has(AccessRights::Right::Admin));
    QVERIFY(!flags.forcedConnection());
    flags.setUser(QStringLiteral("oper"), 0xF900); // bits 11..15 are not rights
    // Of 0xF900 only bit 8 is kept, and that bit is BlackList.
    QCOMPARE(flags.bits(), quint16(0x0100));
    QVERIFY(flags.has(AccessRights::Right::BlackList));
    QVERIFY(!flags.has(AccessRights::Right::Admin));
    QCOMPARE(changed.size(), 1);
    // Setting the same user and bits again emits nothing.
    flags.setUser(QStringLiteral("oper"), 0x0100);
    QCOMPARE(changed.size(), 1);
    flags.setUser(QStringLiteral("admin"), 0x07FF);
    QCOMPARE(changed.size(), 2);
    // 0x7FF sets bits 0 to 10, and each of the kCount rights reports as set.
    for (int r = 0; r < AccessRights::kCount; ++r)
        QVERIFY(flags.has(AccessRights::Right(r)));
    flags.setForcedConnection(true);
    flags.setForcedConnection(true);
    // Only a change of state emits the signal.
    QCOMPARE(forced.size(), 1);
    // Names are looked up by bit number: name(8) is the black list's, the bit BlackList was seen
    // on above.
    QCOMPARE(AccessRights::name(8), QStringLiteral("Изменение \"черного списка\""));
    QCOMPARE(AccessRights::name(5), QStringLiteral("Изменение классов обслуживания"));
}

void PasswordFileTest::forceCode_data()
{
    QTest::addColumn<QString>("md5");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    const QString brux = QString::fromLatin1(md5("brux").toHex());
    // The typed code matches in any letter case, but a trailing space or an empty text fails; a
    // configured hex digest may be written in upper case.
    QTest::newRow("default, lower case") << brux << "brux" << true;
    QTest::newRow("default, upper case") << brux << "BRUX" << true;
    QTest::newRow("default, wrong") << brux << "brux " << false;
    QTest::newRow("default, empty") << brux << "" << false;
    QTest::newRow("configured upper-case hex") << brux.toUpper() << "Brux" << true;
    // A configured code made from Windows-1251 bytes and typed in upper-case Cyrillic; once it is
    // configured, the default code no longer works.
    const QString own = QString::fromLatin1(md5(CodePage::toCp1251(QStringLiteral("ключ"))).toHex());
    QTest::newRow("configured cyrillic") << own << "КЛЮЧ" << true;
    QTest::newRow("configured, old code refused") << own << "brux" << false;
}

void PasswordFileTest::forceCode()
{
    QFETCH(QString, md5);
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QCOMPARE(UserAccess::matchesForceCode(typed, md5), ok);
}

void PasswordFileTest::damagedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("offset");
    // record is the 1-based number of the first bad record, offset is its byte position, (record −
    // 1) × kSize, and valid is the number of records still read.
    QTest::addColumn<int>("valid");
    const QByteArray oper = PasswordFile::encode({PasswordFile::makeRecord(QStringLiteral("OPER"), QStringLiteral("o"), 0x10, 0xA5)});
    // The third record has only 20 of its 39 bytes, so the damage is at record 3, byte 78, with
    // two records read. decode silently drops such a tail, but read reports it.
    QTest::newRow("cut last record") << kAdminRecord + oper + oper.left(20) << 3 << 78 << 2;
    QByteArray r = oper;
    r[0] = 0;
    QTest::newRow("empty login") << kAdminRecord + r << 2 << 39 << 1;
    r = oper;
    r[0] = char(21);
    // A length of 21 overflows the 20-byte login field of the first record; the ADMIN record after
    // it is still read.
    QTest::newRow("login longer than its field") << r + kAdminRecord << 1 << 0 << 1;
    r = oper;
    r[2] = char(0x0A ^ 0xA5);   // a line feed in the login
    // A bad second record does not stop the reading: the whole OPER record after it is still
    // taken, hence 2.
    QTest::newRow("control byte in a login") << kAdminRecord + r + oper << 2 << 39 << 2;
    r = oper;
    r[38] = char(0x08);         // right bit 11
    // Byte 38 is the high byte of the little-endian rights, so 0x08 there is bit 11, outside the
    // rights.
    QTest::newRow("unknown right") << kAdminRecord + r << 2 << 39 << 1;
    // Five records of fixed pseudo-random bytes, the same on every run; none of them may be read
    // as valid.
    QByteArray random(5 * UserRecord::kSize, '\0');
    for (qsizetype i = 0; i < random.size(); ++i)
        random[i] = char((i * 37 + 11) % 251);
    QTest::newRow("random bytes after ADMIN") << kAdminRecord + random << 2 << 39 << 1;
}

// Each row writes its bytes raw and reads them through PasswordFile::read with mask 0xA5. The test
// then checks that logins, the messages and the password change all respect the damage.
void PasswordFileTest::damagedFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, record);
    QFETCH(int, offset);
    QFETCH(int, valid);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelvar.psw"));
    writeBytes(path, bytes);
    QList<UserRecord> records;
    PasswordFile::Damage damage;
    QCOMPARE(PasswordFile::read(path, 0xA5, &records, nullptr, &damage), PasswordFile::ReadStatus::Damaged);
    QCOMPARE(int(damage.record), record);
    QCOMPARE(int(damage.offset), offset);
    QCOMPARE(int(records.size()), valid);
    // Only records that pass isValid are returned from a damaged file.
    for (const UserRecord &u : records)
        QVERIFY(PasswordFile::isValid(u, 0xA5));

    // The valid users still log in; anyone else is told of the damage, not of a wrong password.
    AccessRights rights;
    UserAccess users(rights, path, 0xA5);
    QCOMPARE(users.CheckUserName(QStringLiteral("admin"), QStringLiteral("demo")), UserAccess::CheckResult::Ok);
    // lastDamage is set after a check against a damaged file, even a check that succeeded.
    QVERIFY(users.lastDamage());
    QCOMPARE(users.CheckUserName(QStringLiteral("nobody"), QStringLiteral("x")), UserAccess::CheckResult::FileDamaged);
    // The message carries the record number and byte offset given in the row.
    QCOMPARE(users.damageText(), QStringLiteral("Файл zelvar.psw повреждён, первая испорченная запись: %1 (байт %2). Взяты только "
                                                "целые записи; файл не будет перезаписан, пока его не восстановят")
                                     .arg(record).arg(offset));
    // Never rewritten: the damaged records would be gone for good.
    QCOMPARE(users.ChangePassword(QStringLiteral("admin"), QStringLiteral("demo"), false, QStringLiteral("new")),
             UserAccess::ChangeResult::FileDamaged);
    // The refused change leaves the file exactly as it was written.
    QCOMPARE(readAll(path), bytes);
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(PasswordFileTest)
#include "PasswordFileTest.moc"
