// The pair of saved module data files under kills: a process saves two different pairs by turns,
// as fast as it can, and is killed (SIGKILL) at random moments. After every kill the start's check
// finds one whole pair, the module file and the subscriber file of the same save, never one of
// each.

#include "app/ModuleDataFiles.h"
#include "app/ModuleDataPair.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// Pair "A" or "B": 8 modules and 3,000 subscriber lines, every byte telling the pair apart.
QByteArray modulesOf(char which)
{
    QByteArray all;
    for (int m = 0; m < 8; ++m) {
        QByteArray r(ModuleDataFile::kRecordSize, '\0');
        r.replace(780, 22044 - 780, QByteArray(22044 - 780, which));
        r[0] = char(m / 32);
        r[4] = char(m % 32);
        all += r;
    }
    return all;
}

QByteArray subscribersOf(char which)
{
    QByteArray all;
    for (int n = 0; n < 3000; ++n) {
        QByteArray r(SubscriberDataFile::kRecordSize, '\0');
        r[4] = char(n % 32);
        r[12] = char(n & 0xFF);
        r[13] = char((n >> 8) & 0x07);
        r[17] = which;   // tens and units, high byte
        all += r;
    }
    return all;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The child: saves B and A by turns, starting with the one not on disk, and says "saved" after
// each save, until it is killed.
int saveLoop(const QString &dir)
{
    const QByteArray modules[2] = {modulesOf('A'), modulesOf('B')};
    const QByteArray subscr[2] = {subscribersOf('A'), subscribersOf('B')};
    ModuleDataPair pair(dir + QStringLiteral("/modules.dat"), dir + QStringLiteral("/subscr.dat"));
    QFile current(pair.modulesPath());
    int i = current.open(QIODevice::ReadOnly) && current.readAll() == modules[0] ? 1 : 0;
    QFile out;
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    for (;; i ^= 1) {
        if (!pair.write(modules[i], subscr[i]))
            return 1;
        out.write("saved\n");
    }
}

} // namespace

class ModuleDataKillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedSavesLeaveOnePair();
};

void ModuleDataKillTest::killedSavesLeaveOnePair()
{
    QTemporaryDir dir;
    const QString modulesPath = dir.filePath(QStringLiteral("modules.dat"));
    const QString subscrPath = dir.filePath(QStringLiteral("subscr.dat"));
    const QByteArray modules[2] = {modulesOf('A'), modulesOf('B')};
    const QByteArray subscr[2] = {subscribersOf('A'), subscribersOf('B')};
    QVERIFY(ModuleDataPair(modulesPath, subscrPath).write(modules[0], subscr[0]));

    QRandomGenerator random(2026);
    int completed = 0;
    int seen[2] = {0, 0};
    for (int round = 0; round < 16; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setReadChannel(QProcess::StandardOutput);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-loop"), dir.path()});
        QVERIFY(child.waitForStarted(10000));
        // A random moment of the saves: after one to three of them, somewhere in the next one.
        const int saves = 1 + int(random.bounded(2));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).count("saved\n") >= saves, 60000);
        QTest::qWait(int(random.bounded(40)));
        QCOMPARE(child.state(), QProcess::Running);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(30000));

        // The next start's check: a save cut short after its marker is completed; no other
        // finding, in particular no mismatched pair.
        const QList<ModuleDataPair::Finding> findings = ModuleDataPair(modulesPath, subscrPath).check(QDateTime::currentDateTime());
        for (const ModuleDataPair::Finding &f : findings) {
            QVERIFY2(f.text.startsWith(QStringLiteral("Сохранение файлов modules.dat и subscr.dat было прервано")),
                     qPrintable(f.text));
            ++completed;
        }
        const QByteArray m = readFile(modulesPath);
        const QByteArray s = readFile(subscrPath);
        const int which = m == modules[0] ? 0 : m == modules[1] ? 1 : -1;
        QVERIFY2(which >= 0, qPrintable(QStringLiteral("round %1: the module file is of no save").arg(round)));
        QVERIFY2(s == subscr[which], qPrintable(QStringLiteral("round %1: the subscriber file is not of the module file's save").arg(round)));
        ++seen[which];
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.new*"), QStringLiteral("*.bad")}), QStringList());
    }
    // Both pairs came out of the kills (the saves did run between them).
    qInfo("pair A %d times, pair B %d times, %d saves completed at the check", seen[0], seen[1], completed);
    QVERIFY(seen[0] > 0 && seen[1] > 0);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--save-loop") == 0)
        return saveLoop(QString::fromLocal8Bit(argv[2]));
    ModuleDataKillTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ModuleDataKillTest.moc"
