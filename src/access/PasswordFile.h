#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// One user of the password file zelvar.psw, 39 bytes on disk, no header, no padding:
//   offset  0, 1 byte    length of the login, 0..20
//   offset  1, 20 bytes  the login's Windows-1251 bytes, upper-cased and scrambled (XorString);
//                        the bytes after the length are undefined and are kept as found
//   offset 21, 16 bytes  MD5 of the 1251 bytes of the upper-cased password
//   offset 37, 2 bytes   rights, little-endian, bit i = right i (bits 11..15 zero)
struct UserRecord {
    static constexpr qsizetype kSize = 39;
    static constexpr qsizetype kLoginSize = 20;
    static constexpr qsizetype kDigestSize = 16;

    quint8 loginLength = 0;
    QByteArray loginField = QByteArray(kLoginSize, '\0');
    QByteArray digest = QByteArray(kDigestSize, '\0');
    quint16 rights = 0;

    // The stored login: scrambled bytes, loginLength of them.
    QByteArray scrambledLogin() const { return loginField.left(loginLength); }
    // Stores scrambled bytes cut to 20; the rest of the field becomes zero.
    void setScrambledLogin(QByteArrayView scrambled);

    friend bool operator==(const UserRecord &, const UserRecord &) = default;
};

// Reading, writing and the scrambling rules of zelvar.psw. Every reader and writer of the file (the
// workstation and zelvar-users) goes through here, with the station's login mask.
namespace PasswordFile {

inline constexpr quint8 kDefaultMask = 0xA5;

// The records in file order; a trailing part shorter than a record is not read.
QList<UserRecord> decode(QByteArrayView bytes);
QByteArray encode(const QList<UserRecord> &records);

// Whether a record can have been written by a program: a login of 1 to 20 characters without
// control bytes (descrambled with the mask), no right beyond the eleven.
bool isValid(const UserRecord &record, quint8 mask);
// The first record of a file that is not whole or not valid: its number from 1 and its offset.
struct Damage {
    qsizetype record = 0;   // 0: the file is whole
    qsizetype offset = 0;
    explicit operator bool() const { return record > 0; }
};

// Damaged: the file holds a record that is not valid or a cut last record; *records gets the
// valid records and *damage the first bad one. Such a file is never rewritten.
enum class ReadStatus { Ok, Missing, Unreadable, Damaged };
ReadStatus read(const QString &path, quint8 mask, QList<UserRecord> *records, QString *error = nullptr,
                Damage *damage = nullptr);
// Rewrites the whole file atomically: a temporary file in the same directory replaces it, so a
// failure at any point leaves the previous file whole. A new file is readable by its owner only.
bool write(const QString &path, const QList<UserRecord> &records, QString *error = nullptr);

// Every byte combined with the mask by exclusive or; the same call descrambles.
QByteArray XorString(QByteArrayView text, quint8 mask);
// The 1251 bytes of the upper-cased login, scrambled; not cut, so that a longer login matches no
// stored one.
QByteArray loginKey(const QString &login, quint8 mask);
// The upper-cased login as it is stored: cut to 20 characters.
QString storedLogin(const QString &login);
// The stored login, descrambled.
QString loginText(const UserRecord &record, quint8 mask);
// MD5 of the 1251 bytes of the upper-cased password.
QByteArray passwordDigest(const QString &password);
// A new record: login upper-cased, cut to 20 and scrambled; digest of the password.
UserRecord makeRecord(const QString &login, const QString &password, quint16 rights, quint8 mask);

// The first record whose stored login equals the login (upper-cased, scrambled), or -1.
qsizetype findLogin(const QList<UserRecord> &records, const QString &login, quint8 mask);

} // namespace PasswordFile
