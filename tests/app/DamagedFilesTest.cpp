// Every station file that can be found damaged, with the program started on it as a process: the
// damage is told (an event of the day's log), the original is kept aside under its name and the
// time where the file is replaced, nothing of the damage goes into what the program writes, and the
// program starts and closes in order.

#include "access/PasswordFile.h"
#include "app/ModuleDataFiles.h"
#include "app/ModuleDataPair.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

QByteArray moduleRecord(int server, int module, char fill)
{
    QByteArray r(ModuleDataFile::kRecordSize, '\0');
    r.replace(780, 22044 - 780, QByteArray(22044 - 780, fill));
    r[0] = char(server);
    r[4] = char(module);
    return r;
}

QByteArray subscriberRecord(int server, int module, int line)
{
    QByteArray r(SubscriberDataFile::kRecordSize, '\0');
    r[0] = char(server);
    r[4] = char(module);
    r[12] = char(line & 0xFF);
    r[13] = char(line >> 8);
    r[57] = 1;   // equipped
    return r;
}

QByteArray randomBytes(int n)
{
    QRandomGenerator random(26);
    QByteArray b(n, '\0');
    for (char &c : b)
        c = char(random.bounded(256));
    return b;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class DamagedFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void damagedFile_data();
    void damagedFile();

private:
    static QString dayLog(const QString &dir);
};

QString DamagedFilesTest::dayLog(const QString &dir)
{
    QString all;
    const QDir logs(dir + QStringLiteral("/LOG"));
    for (const QString &name : logs.entryList({QStringLiteral("*.log")})) {
        QFile f(logs.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all += CodePage::fromCp1251(f.readAll());
    }
    return all;
}

void DamagedFilesTest::damagedFile_data()
{
    QTest::addColumn<QString>("file");          // the damaged file, relative to the station
    QTest::addColumn<QByteArray>("bytes");      // its damaged content
    QTest::addColumn<QString>("extraFile");     // a second file written beside it
    QTest::addColumn<QByteArray>("extraBytes");
    QTest::addColumn<QString>("told");          // what the day's log says
    QTest::addColumn<QStringList>("keptAside"); // files kept aside with their original bytes
    QTest::addColumn<QByteArray>("afterwards"); // the file's content after the run; "same": unchanged

    const QByteArray same("same");
    const QByteArray m27 = moduleRecord(2, 7, '\x27');
    QTest::newRow("modules.dat cut mid-record")
        << QStringLiteral("modules.dat") << m27 + moduleRecord(2, 8, 1).left(1000) << QString() << QByteArray()
        << QStringLiteral("Файл modules.dat повреждён, первая испорченная запись: 2 (байт 27537); файл сохранён как modules.dat.")
        << QStringList{QStringLiteral("modules.dat")} << m27;
    QTest::newRow("modules.dat of random bytes")
        << QStringLiteral("modules.dat") << randomBytes(2 * ModuleDataFile::kRecordSize) << QString() << QByteArray()
        << QStringLiteral("Файл modules.dat повреждён, первая испорченная запись: 1 (байт 0)")
        << QStringList{QStringLiteral("modules.dat")} << QByteArray();
    const QByteArray s1 = subscriberRecord(2, 7, 1);
    QTest::newRow("subscr.dat cut mid-record")
        << QStringLiteral("subscr.dat") << s1 + s1.left(20) << QString() << QByteArray()
        << QStringLiteral("Файл subscr.dat повреждён, первая испорченная запись: 2 (байт 61)")
        << QStringList{QStringLiteral("subscr.dat")} << s1;
    QTest::newRow("subscr.dat of random bytes")
        << QStringLiteral("subscr.dat") << randomBytes(10 * SubscriberDataFile::kRecordSize) << QString() << QByteArray()
        << QStringLiteral("Файл subscr.dat повреждён, первая испорченная запись: 1 (байт 0)")
        << QStringList{QStringLiteral("subscr.dat")} << QByteArray();
    // The marker names the pair of one save; the subscriber file is of another.
    const QByteArray s9 = subscriberRecord(2, 7, 9);
    QTest::newRow("modules.dat and subscr.dat of two saves")
        << QStringLiteral("subscr.dat") << s9 << QStringLiteral("modules.dat") << m27
        << QStringLiteral("Файлы modules.dat и subscr.dat не составляют пару (их сохранение было прервано) и не взяты")
        << QStringList{QStringLiteral("modules.dat"), QStringLiteral("subscr.dat")} << QByteArray();

    // The password file stays in place (its valid users can still log in) and is never rewritten.
    const QByteArray psw = readFile(qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/demo/zelvar.psw"));
    QTest::newRow("zelvar.psw cut mid-record")
        << QStringLiteral("zelvar.psw") << psw + psw.left(11) << QString() << QByteArray()
        << QStringLiteral("Файл zelvar.psw повреждён, первая испорченная запись: 2 (байт 39)") << QStringList() << same;
    UserRecord control = PasswordFile::makeRecord(QStringLiteral("OPER"), QStringLiteral("x"), 0, 0xA5);
    control.setScrambledLogin(PasswordFile::XorString(QByteArray("OP\x01R"), 0xA5));
    QTest::newRow("zelvar.psw with control bytes in a login")
        << QStringLiteral("zelvar.psw") << PasswordFile::encode({control}) + psw << QString() << QByteArray()
        << QStringLiteral("Файл zelvar.psw повреждён, первая испорченная запись: 1 (байт 0)") << QStringList() << same;

    // The re-crossing journal that cannot be read is left as it is at close.
    QTest::newRow("DATA/Cross.dat with an unknown header")
        << QStringLiteral("DATA/Cross.dat") << QByteArray("Module|When|Lines\r\nx|y|z\r\n") << QString() << QByteArray()
        << QStringLiteral("/DATA/Cross.dat прочитан не полностью (неизвестный заголовок): он не будет перезаписан")
        << QStringList() << same;
    // A rack file far beyond any exchange's.
    QByteArray rack = "<stativ count='1' rowCount='1'>";
    while (rack.size() < 9 * 1024 * 1024)
        rack += "<block row='0' col='0' type='1' numbL='1' numbR='-1' statusL='0' statusR='0'/>\r\n";
    rack += "</stativ>";
    QTest::newRow("rack file too large")
        << QStringLiteral("big.xml") << rack << QString() << QByteArray()
        << QStringLiteral("Ошибка в файле стативов \"\"big.xml\"\": Файл слишком велик для описания стативов: %1 байт").arg(rack.size())
        << QStringList() << same;
    // Settings that make no sense.
    QTest::newRow("servers.ini with times and numbers that make no sense")
        << QStringLiteral("servers.ini")
        << QByteArray("[A]\r\nhost=127.0.0.1\r\npwd=x\r\nTimeout=0\r\nActivityTimeout=-5\r\nRetryCnt=-1\r\nTermId=99999\r\n")
        << QString() << QByteArray()
        << QStringLiteral("сервер \"\"A\"\": значение \"\"99999\"\" ключа TermId не имеет смысла, взято значение по умолчанию 255")
        << QStringList() << same;
}

void DamagedFilesTest::damagedFile()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, extraFile);
    QFETCH(QByteArray, extraBytes);
    QFETCH(QString, told);
    QFETCH(QStringList, keptAside);
    QFETCH(QByteArray, afterwards);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("DATA")));
    writeFile(dir.filePath(QStringLiteral("zelvar.ini")),
              "[Options]\r\nSaveLastReadedModules=1\r\nDefaultUser=ADMIN\r\nDefaultPassw=demo\r\nAutoLogin=1\r\n");
    writeFile(dir.filePath(QStringLiteral("servers.ini")), "[A]\r\nhost=127.0.0.1\r\npwd=x\r\nStativFile=big.xml\r\n");
    writeFile(dir.filePath(QStringLiteral("result.csv")), "");
    QVERIFY(QFile::copy(qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/demo/zelvar.psw"),
                        dir.filePath(QStringLiteral("zelvar.psw"))));
    if (!extraFile.isEmpty()) {
        // A pair saved together, then one file replaced by that of another save.
        QVERIFY(ModuleDataPair(dir.filePath(QStringLiteral("modules.dat")), dir.filePath(QStringLiteral("subscr.dat")))
                    .write(extraBytes, subscriberRecord(2, 7, 1)));
    }
    writeFile(dir.filePath(file), bytes);
    QMap<QString, QByteArray> originals{{file, bytes}};
    if (!extraFile.isEmpty())
        originals.insert(extraFile, extraBytes);

    QProcess zelvar;
    zelvar.setProcessChannelMode(QProcess::ForwardedChannels);
    zelvar.start(qEnvironmentVariable("ZELVAR_BIN_DIR") + QStringLiteral("/zelvar"), {QStringLiteral("--home"), dir.path()});
    QVERIFY(zelvar.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(dayLog(dir.path()).contains(told), 60000);
    // The damage ended nothing: the program runs until it is told to close.
    QCOMPARE(zelvar.state(), QProcess::Running);
    ::kill(pid_t(zelvar.processId()), SIGTERM);
    QVERIFY(zelvar.waitForFinished(60000));
    QCOMPARE(zelvar.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zelvar.exitCode(), 0);

    // Told once, before the stop line, in a run that started and closed in order.
    const QString log = dayLog(dir.path());
    QCOMPARE(log.count(told), 1);
    const qsizetype started = log.indexOf(QStringLiteral("---------- Программа Векса запущена ----------"));
    const qsizetype stopped = log.indexOf(QStringLiteral("---------- Программа Векса закрыта ----------"));
    QVERIFY(started >= 0 && started < log.indexOf(told) && log.indexOf(told) < stopped);

    for (const QString &name : keptAside) {
        const QStringList aside = QDir(dir.path()).entryList({QFileInfo(name).fileName() + QStringLiteral(".*.bad")});
        QCOMPARE(aside.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("\\.\\d\\d-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.bad$")).match(aside[0]).hasMatch());
        QCOMPARE(readFile(dir.filePath(aside[0])), originals.value(name));
    }
    if (keptAside.isEmpty())
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.bad")}), QStringList());
    if (afterwards == "same")
        QCOMPARE(readFile(dir.filePath(file)), bytes);
    else
        QCOMPARE(readFile(dir.filePath(file)), afterwards);
    // Nothing was written back over the password file or the journal from what could be read.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("DATA/Cross.dat.bak"))));
}

QTEST_GUILESS_MAIN(DamagedFilesTest)
#include "DamagedFilesTest.moc"
