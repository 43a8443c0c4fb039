// The files that hold secrets (servers.ini with the servers' passwords, zelvar.psw with the users'
// digests): a file the program creates is its owner's only, and a rewrite keeps whatever mode the
// file has.

#include "access/AccessRights.h"
#include "access/PasswordFile.h"
#include "access/UserAccess.h"
#include "link/ServersFile.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class SecretFileModesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modesAfterWrite_data();
    void modesAfterWrite();
};

namespace {

constexpr int kOwnerOnly = int(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
constexpr int kGroupRead = kOwnerOnly | int(QFileDevice::ReadGroup);
constexpr int kNoFile = -1;

// Owner, group and other bits (the "user" bits describe whoever runs the test).
int modeOf(const QString &path) { return int(QFile::permissions(path)) & 0x7077; }

} // namespace

void SecretFileModesTest::modesAfterWrite_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("modeBefore");   // kNoFile: the program creates the file
    QTest::addColumn<int>("modeAfter");
    for (const char *file : {"servers.ini", "zelvar.psw"}) {
        QTest::addRow("%s created", file) << QString::fromLatin1(file) << kNoFile << kOwnerOnly;
        QTest::addRow("%s owner-only", file) << QString::fromLatin1(file) << kOwnerOnly << kOwnerOnly;
        QTest::addRow("%s readable by the group", file) << QString::fromLatin1(file) << kGroupRead << kGroupRead;
    }
}

void SecretFileModesTest::modesAfterWrite()
{
    QFETCH(QString, file);
    QFETCH(int, modeBefore);
    QFETCH(int, modeAfter);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    const bool servers = file == QLatin1String("servers.ini");
    AccessRights rights;
    UserAccess users(rights, path, 0xA5);
    if (modeBefore != kNoFile) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (servers)
            f.write("[A]\r\nhost=127.0.0.1\r\npwd=secret\r\n");
        f.close();
        if (!servers)
            QVERIFY(PasswordFile::write(path, {PasswordFile::makeRecord(QStringLiteral("ADMIN"), QStringLiteral("OLD"), 0x7FF, 0xA5)}));
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(modeBefore)));
    }

    if (servers) {
        QVERIFY(ServersFile::writeString(path, QStringLiteral("A"), QStringLiteral("StativFile"), QStringLiteral("rack.xml")));
    } else if (modeBefore == kNoFile) {
        QVERIFY(PasswordFile::write(path, {PasswordFile::makeRecord(QStringLiteral("ADMIN"), QStringLiteral("OLD"), 0x7FF, 0xA5)}));
    } else {
        // The users' own password change rewrites the whole file.
        QCOMPARE(users.ChangePassword(QStringLiteral("admin"), QStringLiteral("old"), false, QStringLiteral("new")),
                 UserAccess::ChangeResult::Changed);
        QCOMPARE(users.CheckUserName(QStringLiteral("admin"), QStringLiteral("NEW")), UserAccess::CheckResult::Ok);
    }
    QCOMPARE(modeOf(path), modeAfter);
}

QTEST_GUILESS_MAIN(SecretFileModesTest)
#include "SecretFileModesTest.moc"
