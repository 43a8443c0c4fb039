/*
 * Converts zelvar.psw between bytes and 39-byte user records, checks records for plausibility, and
 * derives the scrambled login keys and password digests that lookups compare. read walks the file
 * record by record, keeping valid records and noting the first bad or cut one, while decode splits
 * bytes into records without any check and write hands the encoded list to SafeFile. Logins and
 * passwords are upper-cased and turned into Windows-1251 bytes before scrambling or hashing, so
 * matches ignore case.
 */
#include "PasswordFile.h"

#include "platform/Bytes.h"
#include "platform/CodePage.h"
#include "platform/SafeFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

void UserRecord::setScrambledLogin(QByteArrayView scrambled)
{
    // A longer scrambled key is cut: a 25-byte key keeps its first 20 bytes and loginLength
    // becomes 20.
    const QByteArrayView cut = scrambled.first(qMin(scrambled.size(), kLoginSize));
    loginLength = quint8(cut.size());
    loginField = cut.toByteArray() + QByteArray(kLoginSize - cut.size(), '\0');
}

namespace PasswordFile {

QList<UserRecord> decode(QByteArrayView bytes)
{
    QList<UserRecord> records;
    ByteReader r(bytes);
    // Each pass consumes exactly 39 bytes; 80 bytes give two records and the last 2 bytes are
    // dropped.
    while (r.remaining() >= UserRecord::kSize) {
        UserRecord u;
        // A length above the field's size can only come from a damaged file: the field is all there is.
        u.loginLength = qMin<quint8>(r.u8(), quint8(UserRecord::kLoginSize));
        u.loginField = r.bytes(UserRecord::kLoginSize);
        u.digest = r.bytes(UserRecord::kDigestSize);
        u.rights = r.le16();
        records.append(u);
    }
    return records;
}

QByteArray encode(const QList<UserRecord> &records)
{
    ByteWriter w;
    for (const UserRecord &u : records) {
        w.u8(u.loginLength);
        // leftJustified with truncation pads a short field with zeros or cuts a long one, so every
        // record written is exactly 39 bytes.
        w.bytes(u.loginField.leftJustified(UserRecord::kLoginSize, '\0', true));
        w.bytes(u.digest.leftJustified(UserRecord::kDigestSize, '\0', true));
        w.le16(u.rights);
    }
    return w.take();
}

bool isValid(const UserRecord &record, quint8 mask)
{
    // A value above 0x7FF means one of bits 11..15 is set.
    if (record.loginLength < 1 || record.loginLength > UserRecord::kLoginSize || record.rights > 0x7FF)
        return false;
    for (const char c : XorString(record.scrambledLogin(), mask))
        if (quint8(c) < 0x20)
            return false;
    return true;
}

ReadStatus read(const QString &path, quint8 mask, QList<UserRecord> *records, QString *error, Damage *damage)
{
    records->clear();
    if (!QFileInfo::exists(path))
        return ReadStatus::Missing;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return ReadStatus::Unreadable;
    }
    const QByteArray bytes = f.readAll();
    Damage first;
    ByteReader r(bytes);
    // n counts records from 1 and offset is where the current record starts, so Damage names the
    // first bad one; reading goes on past an invalid record so later valid records are still kept.
    for (qsizetype n = 1; r.remaining() > 0; ++n) {
        const qsizetype offset = bytes.size() - r.remaining();
        if (r.remaining() < UserRecord::kSize) {   // a cut last record
            if (!first)
                first = {n, offset};
            break;
        }
        UserRecord u;
        // Unlike decode, the length is not clamped here: a length above 20 is left for isValid to
        // reject, so such a record counts as damage.
        u.loginLength = r.u8();
        u.loginField = r.bytes(UserRecord::kLoginSize);
        u.digest = r.bytes(UserRecord::kDigestSize);
        u.rights = r.le16();
        if (isValid(u, mask))
            records->append(u);
        else if (!first)
            first = {n, offset};
    }
    if (damage)
        *damage = first;
    return first ? ReadStatus::Damaged : ReadStatus::Ok;
}

bool write(const QString &path, const QList<UserRecord> &records, QString *error)
{
    return SafeFile::write(path, encode(records), error, true);
}

QByteArray XorString(QByteArrayView text, quint8 mask)
{
    QByteArray out = text.toByteArray();
    for (char &c : out)
        c = char(quint8(c) ^ mask);
    return out;
}

QByteArray loginKey(const QString &login, quint8 mask)
{
    return XorString(CodePage::toCp1251(CodePage::upper1251(login)), mask);
}

QString storedLogin(const QString &login)
{
    // Cut by the bytes of the file: one 1251 byte per character.
    return CodePage::fromCp1251(CodePage::toCp1251(CodePage::upper1251(login)).left(UserRecord::kLoginSize));
}

QString loginText(const UserRecord &record, quint8 mask)
{
    return CodePage::fromCp1251(XorString(record.scrambledLogin(), mask));
}

QByteArray passwordDigest(const QString &password)
{
    // The password is upper-cased like the login, so "abc" and "ABC" give the same digest.
    return QCryptographicHash::hash(CodePage::toCp1251(CodePage::upper1251(password)), QCryptographicHash::Md5);
}

UserRecord makeRecord(const QString &login, const QString &password, quint16 rights, quint8 mask)
{
    UserRecord u;
    u.setScrambledLogin(loginKey(login, mask));
    u.digest = passwordDigest(password);
    u.rights = rights;
    return u;
}

qsizetype findLogin(const QList<UserRecord> &records, const QString &login, quint8 mask)
{
    // Each record is compared by its first loginLength bytes only, so bytes kept after the length
    // in the field never affect the match.
    const QByteArray key = loginKey(login, mask);
    for (qsizetype i = 0; i < records.size(); ++i)
        if (records[i].scrambledLogin() == key)
            return i;
    return -1;
}

} // namespace PasswordFile
