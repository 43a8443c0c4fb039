// zelvar-users as a real process on a station directory: the records it writes are the records the
// workstation reads, byte for byte, and the other way round.

#include "FileSizeLimit.h"
#include "access/AccessRights.h"
#include "access/PasswordFile.h"
#include "access/UserAccess.h"
#include "platform/CodePage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

// exitCode stays -1 when the tool does not start or finish in time, and runTool sets -2 when it
// does not exit normally.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// A fileSizeLimit of 0 means no limit. Any other value is applied inside the child before the tool
// runs, so only the tool's writes are cut short.
Run runTool(const QStringList &args, rlim_t fileSizeLimit = 0)
{
    QProcess p;
    p.setProgram(qEnvironmentVariable("ZELVAR_BIN_DIR") + QLatin1String("/zelvar-users"));
    p.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // ZELVAR_HOME is removed so that a value in the test's own environment cannot reach the tool.
    // Every test names the home or the file by arguments.
    env.remove(QStringLiteral("ZELVAR_HOME"));
    p.setProcessEnvironment(env);
    if (fileSizeLimit)
        p.setChildProcessModifier([fileSizeLimit] { FileSizeLimit::applyInChild(fileSizeLimit); });
    p.start();
    Run r;
    // If the tool does not start within 30 s or finish within 60 s, the returned Run keeps
    // exitCode -1.
    if (!p.waitForStarted(30000) || !p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    // The tool's output is read as UTF-8, so Cyrillic logins compare as text.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray md5(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5); }

// A station directory whose zelvar.ini (Windows-1251, CR LF) sets the login mask.
void writeIni(const QString &dir, const QByteArray &options)
{
    // The options are written as raw bytes. The file is closed when f goes out of scope, before
    // any tool runs.
    QFile f(dir + QLatin1String("/zelvar.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Options]\r\n" + options + "\r\n");
}

} // namespace

class UsersToolTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void freshStation();
    void toolAndProgramReadEachOther();
    void loginCutTo20();
    void deleteLastUserButAdmin();
    void maskOption();
    void errors_data();
    void errors();
    void failedWriteKeepsOldFile();
    void damagedFileIsNeverRewritten();
};

// Fails the whole run at once when the tool binary is missing, instead of failing every test
// separately.
void UsersToolTest::initTestCase()
{
    QVERIFY2(QFile::exists(qEnvironmentVariable("ZELVAR_BIN_DIR") + QLatin1String("/zelvar-users")),
             "zelvar-users is not built");
}

void UsersToolTest::freshStation()
{
    QTemporaryDir home;
    writeIni(home.path(), "LoginMask=3C");
    const QString psw = home.filePath(QStringLiteral("zelvar.psw"));

    // The login and the password are given in mixed case. The file below holds both in capitals.
    Run r = runTool({QStringLiteral("--home"), home.path(), QStringLiteral("add"), QStringLiteral("admin"),
                     QStringLiteral("Secret"), QStringLiteral("7ff")});
    QCOMPARE(r.exitCode, 0);
    // One record is 1 length byte, a 20-byte login field, a 16-byte digest and 2 rights bytes with
    // the low byte first: 39 bytes. For example, 'A' (0x41) xor 0x3C = 0x7D.
    QCOMPARE(readAll(psw), QByteArray::fromHex(
        "05"                                           // login length 5
        "7d78717572" "000000000000000000000000000000"  // "ADMIN" xor 3C (the station's mask), 15 unused
        "4429f4957975726cf7a2a77bfdf40e07"             // MD5 of "SECRET"
        "ff07"));                                      // rights 07FF
    // The mask 0x7077 ignores Qt's "user" bits. The new file is readable and writable by its owner
    // only.
    QCOMPARE(int(QFile::permissions(psw)) & 0x7077, int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // No rights argument gives 000, as the list below shows.
    r = runTool({QStringLiteral("--home"), home.path(), QStringLiteral("add"), QStringLiteral("Оператор"), QStringLiteral("пароль")});
    QCOMPARE(r.exitCode, 0);
    // "--home=path" is accepted as well as "--home path".
    r = runTool({QStringLiteral("--home=") + home.path(), QStringLiteral("list")});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // simplified() collapses the padding between the login and rights columns.
    QCOMPARE(lines[0].simplified(), QStringLiteral("ADMIN 7FF"));
    QCOMPARE(lines[1].simplified(), QStringLiteral("ОПЕРАТОР 000"));
    QVERIFY(!r.out.contains(QLatin1String("44c7be48"), Qt::CaseInsensitive)); // digests are never shown

    // The workstation logs in with them in any letter case.
    AccessRights flags;
    // The same mask, 0x3C, as the station's LoginMask, so the workstation decodes the tool's
    // logins.
    UserAccess users(flags, psw, 0x3C);
    QCOMPARE(users.CheckUserName(QStringLiteral("Admin"), QStringLiteral("sEcReT")), UserAccess::CheckResult::Ok);
    QCOMPARE(flags.bits(), quint16(0x7FF));
    QCOMPARE(users.CheckUserName(QStringLiteral("оПЕРАТОР"), QStringLiteral("ПАРОЛЬ")), UserAccess::CheckResult::Ok);
    // A successful login replaces the flags, so OPER's 0 overwrites ADMIN's 0x7FF.
    QCOMPARE(flags.bits(), quint16(0));

    // A second user of the same name is refused and the file stays as it was.
    const QByteArray before = readAll(psw);
    // A duplicate login fails with exit code 1 and leaves the file untouched.
    r = runTool({QStringLiteral("--home"), home.path(), QStringLiteral("add"), QStringLiteral("ADMIN"), QStringLiteral("x")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(readAll(psw), before);
}

void UsersToolTest::toolAndProgramReadEachOther()
{
    QTemporaryDir home;
    writeIni(home.path(), "LoginMask=A5");
    const QString psw = home.filePath(QStringLiteral("zelvar.psw"));
    // Written by the program, with bytes after a login that the program itself would not write.
    QList<UserRecord> records{PasswordFile::makeRecord(QStringLiteral("ADMIN"), QStringLiteral("demo"), 0x7FF, 0xA5),
                              PasswordFile::makeRecord(QStringLiteral("oper"), QStringLiteral("oper"), 0x120, 0xA5)};
    // A byte past the five letters of "ADMIN" that the tool must carry over unchanged in every
    // rewrite.
    records[0].loginField[12] = char(0x99);
    QVERIFY(PasswordFile::write(psw, records));
    AccessRights flags;
    UserAccess users(flags, psw, 0xA5);
    QCOMPARE(users.ChangePassword(QStringLiteral("Oper"), QStringLiteral("OPER"), false, QStringLiteral("new")),
             UserAccess::ChangeResult::Changed);

    Run r = runTool({QStringLiteral("--home"), home.path(), QStringLiteral("list")});
    QCOMPARE(r.exitCode, 0);
    // The tool lists the users in file order, in capitals, with their rights in hex.
    QCOMPARE(r.out.simplified(), QStringLiteral("ADMIN 7FF OPER 120"));

    // The tool changes one record; every other byte stays as the program wrote it.
    const QByteArray before = readAll(psw);
    r = runTool({QStringLiteral("--home"), home.path(), QStringLiteral("rights"), QStringLiteral("oper"), QStringLiteral("3")});
    QCOMPARE(r.exitCode, 0);
    QByteArray expected = before;
    // OPER's rights sit at offsets 37 and 38 of the second record, low byte first, so 3 becomes 03
    // 00.
    expected[UserRecord::kSize + 37] = char(0x03);
    expected[UserRecord::kSize + 38] = char(0x00);
    QCOMPARE(readAll(psw), expected);

    r = runTool({QStringLiteral("--home"), home.path(), QStringLiteral("passwd"), QStringLiteral("admin"), QStringLiteral("Новый")});
    QCOMPARE(r.exitCode, 0);
    // Bytes 21 to 36 are ADMIN's digest, the MD5 of the capitalised password in Windows-1251.
    QCOMPARE(readAll(psw).mid(21, 16), md5(CodePage::toCp1251(QStringLiteral("НОВЫЙ"))));
    // The length byte and the login field, including the 0x99 set above, stay as they were.
    QCOMPARE(readAll(psw).left(21), before.left(21));
    // This UserAccess was built before the tool ran, and it still accepts the new password. Its
    // check therefore goes by the file as it is now.
    QCOMPARE(users.CheckUserName(QStringLiteral("admin"), QStringLiteral("новый")), UserAccess::CheckResult::Ok);
    QCOMPARE(users.CheckUserName(QStringLiteral("OPER"), QStringLiteral("NEW")), UserAccess::CheckResult::Ok);
    // Logging in as OPER loads the rights 0x003 that the tool wrote.
    QCOMPARE(flags.bits(), quint16(0x003));
}

void UsersToolTest::loginCutTo20()
{
    QTemporaryDir home;
    const QString psw = home.filePath(QStringLiteral("zelvar.psw"));
    // --file with no zelvar.ini beside it, so the tool uses its default mask. The 25-letter login
    // is cut to its first 20 letters.
    Run r = runTool({QStringLiteral("--file"), psw, QStringLiteral("add"), QStringLiteral("abcdefghijklmnopqrstuvwxy"),
                     QStringLiteral("pw"), QStringLiteral("1")});
    QCOMPARE(r.exitCode, 0);
    // The tool reports the cut login on stderr.
    QVERIFY(r.err.contains(QLatin1String("ABCDEFGHIJKLMNOPQRST")));
    QCOMPARE(readAll(psw).size(), UserRecord::kSize);
    // The length byte holds 20.
    QCOMPARE(quint8(readAll(psw)[0]), quint8(20));
    r = runTool({QStringLiteral("--file"), psw, QStringLiteral("list")});
    QCOMPARE(r.out.simplified(), QStringLiteral("ABCDEFGHIJKLMNOPQRST 001"));
    AccessRights flags;
    UserAccess users(flags, psw, PasswordFile::kDefaultMask);
    // The full 25-letter name no longer matches; only its first 20 letters do.
    QCOMPARE(users.CheckUserName(QStringLiteral("abcdefghijklmnopqrstuvwxy"), QStringLiteral("pw")), UserAccess::CheckResult::NoMatch);
    QCOMPARE(users.CheckUserName(QStringLiteral("abcdefghijklmnopqrst"), QStringLiteral("pw")), UserAccess::CheckResult::Ok);
}

void UsersToolTest::deleteLastUserButAdmin()
{
    QTemporaryDir home;
    const QString psw = home.filePath(QStringLiteral("zelvar.psw"));
    QVERIFY(PasswordFile::write(psw, {PasswordFile::makeRecord(QStringLiteral("ADMIN"), QStringLiteral("a"), 0x7FF, 0xA5),
                                      PasswordFile::makeRecord(QStringLiteral("OPER"), QStringLiteral("o"), 0, 0xA5)}));
    const QByteArray admin = readAll(psw).left(UserRecord::kSize);
    // "Admin" is matched regardless of case and refused with exit code 1.
    Run r = runTool({QStringLiteral("--file"), psw, QStringLiteral("delete"), QStringLiteral("Admin")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(QLatin1String("ADMIN")));
    r = runTool({QStringLiteral("--file"), psw, QStringLiteral("delete"), QStringLiteral("oper")});
    QCOMPARE(r.exitCode, 0);
    // After OPER is deleted, the file is ADMIN's record alone, byte for byte.
    QCOMPARE(readAll(psw), admin);
}

void UsersToolTest::maskOption()
{
    QTemporaryDir home;
    writeIni(home.path(), "LoginMask=3C");
    const QString psw = home.filePath(QStringLiteral("zelvar.psw"));
    // --mask wins over the station's LoginMask.
    Run r = runTool({QStringLiteral("--home"), home.path(), QStringLiteral("--mask"), QStringLiteral("5a"), QStringLiteral("add"),
                     QStringLiteral("oper"), QStringLiteral("pw")});
    QCOMPARE(r.exitCode, 0);
    // Byte 1 is the first login byte, the capital 'O' xor the --mask value 0x5A.
    QCOMPARE(quint8(readAll(psw)[1]), quint8('O' ^ 0x5A));
    AccessRights flags;
    QCOMPARE(UserAccess(flags, psw, 0x5A).CheckUserName(QStringLiteral("oper"), QStringLiteral("pw")), UserAccess::CheckResult::Ok);
    // Under the station's own mask 0x3C, the login no longer decodes to OPER.
    QCOMPARE(UserAccess(flags, psw, 0x3C).CheckUserName(QStringLiteral("oper"), QStringLiteral("pw")), UserAccess::CheckResult::NoMatch);
    // --file alone takes the default mask A5.
    r = runTool({QStringLiteral("--file"), psw, QStringLiteral("list")});
    // Reading with the default mask A5 bytes that were written with 5A gives each letter xor (0x5A
    // ^ 0xA5) = 0xFF, shown as Windows-1251 text.
    QCOMPARE(r.out.simplified(), CodePage::fromCp1251(PasswordFile::XorString("OPER", 0x5A ^ 0xA5)) + QStringLiteral(" 000"));
}

void UsersToolTest::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Every row runs on a station with ADMIN and OPER (mask A5) unless it names another file.
    QTest::newRow("list, missing file") << QStringList{"--file", "@/none.psw", "list"} << 1 << "no such file";
    QTest::newRow("passwd, missing file") << QStringList{"--file", "@/none.psw", "passwd", "a", "b"} << 1 << "no such file";
    QTest::newRow("passwd, unknown user") << QStringList{"passwd", "nobody", "pw"} << 1 << "no user NOBODY";
    QTest::newRow("rights, unknown user") << QStringList{"rights", "nobody", "1"} << 1 << "no user NOBODY";
    QTest::newRow("delete, unknown user") << QStringList{"delete", "nobody"} << 1 << "no user NOBODY";
    QTest::newRow("delete ADMIN") << QStringList{"delete", "admin"} << 1 << "ADMIN cannot be deleted";
    QTest::newRow("rights, not hex") << QStringList{"rights", "oper", "GG"} << 2 << "bad rights";
    // 800 is bit 11, past the eleven bits 0 to 10 that the rights use.
    QTest::newRow("rights, beyond bit 10") << QStringList{"rights", "oper", "800"} << 2 << "bad rights";
    QTest::newRow("rights, prefixed") << QStringList{"rights", "oper", "0x1"} << 2 << "bad rights";
    QTest::newRow("add, bad rights") << QStringList{"add", "new", "pw", "-1"} << 2 << "bad rights";
    QTest::newRow("add, empty password") << QStringList{"add", "new", ""} << 2 << "empty password";
    QTest::newRow("add, blank login") << QStringList{"add", " ", "pw"} << 2 << "empty login";
    // 1FF does not fit in one byte.
    QTest::newRow("bad mask") << QStringList{"--mask", "1FF", "list"} << 2 << "bad mask";
    QTest::newRow("home and file") << QStringList{"--file", "@/zelvar.psw", "list"} << 2 << "exclude each other";
    QTest::newRow("unknown command") << QStringList{"show"} << 2 << "bad command";
    QTest::newRow("missing argument") << QStringList{"rights", "oper"} << 2 << "bad command";
    QTest::newRow("no command") << QStringList{} << 2 << "no command";
}

void UsersToolTest::errors()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir home;
    const QString psw = home.filePath(QStringLiteral("zelvar.psw"));
    QVERIFY(PasswordFile::write(psw, {PasswordFile::makeRecord(QStringLiteral("ADMIN"), QStringLiteral("a"), 0x7FF, 0xA5),
                                      PasswordFile::makeRecord(QStringLiteral("OPER"), QStringLiteral("o"), 0, 0xA5)}));
    const QByteArray before = readAll(psw);
    // Every "@" is replaced by the temporary directory's path.
    for (QString &a : args)
        a.replace(QLatin1String("@"), home.path());
    // Rows without a file of their own work on the station; "home and file" gives both.
    if (!args.contains(QLatin1String("--file")) || QTest::currentDataTag() == QLatin1String("home and file"))
        args = QStringList{QStringLiteral("--home"), home.path()} + args;
    const Run r = runTool(args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // No failing command may change the station's file.
    QCOMPARE(readAll(psw), before);
    // A command on a missing file must not create it.
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("none.psw"))));
}

void UsersToolTest::failedWriteKeepsOldFile()
{
    QTemporaryDir home;
    const QString psw = home.filePath(QStringLiteral("zelvar.psw"));
    QVERIFY(PasswordFile::write(psw, {PasswordFile::makeRecord(QStringLiteral("ADMIN"), QStringLiteral("a"), 0x7FF, 0xA5)}));
    const QByteArray before = readAll(psw);
    // The new file of two records breaks off after the first: the tool fails and the old file stays.
    const Run r = runTool({QStringLiteral("--home"), home.path(), QStringLiteral("add"), QStringLiteral("oper"), QStringLiteral("pw")},
                          UserRecord::kSize);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1String("cannot write")), qPrintable(r.err));
    QCOMPARE(readAll(psw), before);
    // Only zelvar.psw is left in the directory, hidden files included, so no partial copy remains.
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("zelvar.psw")});
}

void UsersToolTest::damagedFileIsNeverRewritten()
{
    QTemporaryDir home;
    const QString psw = home.filePath(QStringLiteral("zelvar.psw"));
    // ADMIN, a record whose login holds control bytes, OPER, and a cut tail.
    UserRecord broken = PasswordFile::makeRecord(QStringLiteral("X"), QStringLiteral("x"), 0, 0xA5);
    // The login field is replaced by control bytes scrambled with the station's mask.
    broken.setScrambledLogin(PasswordFile::XorString(QByteArray("\x1b[2J"), 0xA5));
    const QByteArray damaged = PasswordFile::encode({PasswordFile::makeRecord(QStringLiteral("ADMIN"), QStringLiteral("a"), 0x7FF, 0xA5),
                                                     broken,
                                                     PasswordFile::makeRecord(QStringLiteral("OPER"), QStringLiteral("o"), 1, 0xA5)})
        + QByteArray("\x04OP");
    QFile f(psw);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(damaged);
    f.close();

    // The list shows the valid users only (no control bytes reach the terminal) and names the damage.
    Run r = runTool({QStringLiteral("--home"), home.path(), QStringLiteral("list")});
    // The list still prints the valid records but exits with 1 because of the damage.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QStringLiteral("ADMIN                7FF\nOPER                 001\n"));
    // Record 2, counted from 1, starts at byte 39: one 39-byte record precedes it.
    QVERIFY2(r.err.contains(QStringLiteral("damaged at record 2 (byte 39)")), qPrintable(r.err));
    // Every output character is a newline or at least 0x20, so no control byte from the damaged
    // login is printed.
    for (const QChar c : r.out + r.err)
        QVERIFY(c == u'\n' || c.unicode() >= 0x20);
    // Every command that would rewrite the file refuses.
    for (const QStringList &cmd : {QStringList{"add", "new", "pw"}, QStringList{"passwd", "oper", "pw"},
                                   QStringList{"rights", "oper", "7"}, QStringList{"delete", "oper"}}) {
        // Each command that would write the file exits with 1 and leaves the damaged bytes exactly
        // as they were.
        r = runTool(QStringList{QStringLiteral("--home"), home.path()} + cmd);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("the file is not rewritten")), qPrintable(r.err));
        QCOMPARE(readAll(psw), damaged);
    }
}

QTEST_GUILESS_MAIN(UsersToolTest)
#include "UsersToolTest.moc"
