// The pair of saved module data files under kills (SIGKILL). A save changes the directory only at
// its system calls, so a child that saves once is killed on entry to each call that can matter (a
// link, a rename, a sync of data or of the directory) in turn, then killed at random moments of
// saves run back to back. After every kill the start's check finds one whole pair, the module file
// and the subscriber file of the same save, never one of each, and leaves no stray file.

#include "app/ModuleDataFiles.h"
#include "app/ModuleDataPair.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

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

// Said straight to the pipe: the parent must see each line as soon as it is written.
void say(const char *line)
{
    const ssize_t ignored = ::write(STDOUT_FILENO, line, qstrlen(line));
    Q_UNUSED(ignored);
}

// The child of the stepped kills: saves pair A once over pair B.
int saveOnce(const QString &dir)
{
    ModuleDataPair pair(dir + QStringLiteral("/modules.dat"), dir + QStringLiteral("/subscr.dat"));
    const QByteArray modules = modulesOf('A');
    const QByteArray subscr = subscribersOf('A');
    say("saving\n");
    if (!pair.write(modules, subscr))
        return 1;
    say("saved\n");
    return 0;
}

// The child of the random kills: saves B and A by turns, starting with the one not on disk, and
// says "saved" after each save, until it is killed.
int saveLoop(const QString &dir)
{
    const QByteArray modules[2] = {modulesOf('A'), modulesOf('B')};
    const QByteArray subscr[2] = {subscribersOf('A'), subscribersOf('B')};
    ModuleDataPair pair(dir + QStringLiteral("/modules.dat"), dir + QStringLiteral("/subscr.dat"));
    QFile current(pair.modulesPath());
    int i = current.open(QIODevice::ReadOnly) && current.readAll() == modules[0] ? 1 : 0;
    for (;; i ^= 1) {
        if (!pair.write(modules[i], subscr[i]))
            return 1;
        say("saved\n");
    }
}

// The system calls of a save that change what a kill leaves behind.
const QStringList kSaveCalls = {QStringLiteral("linkat"), QStringLiteral("rename"), QStringLiteral("renameat"),
                                QStringLiteral("renameat2"), QStringLiteral("unlink"), QStringLiteral("unlinkat"),
                                QStringLiteral("fsync"), QStringLiteral("fdatasync")};

} // namespace

class ModuleDataKillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void killAtEveryStepOfASave();
    void killAtRandomMomentsOfSaves();

private:
    // The start's check after a kill: the pair on disk is whole (A or B, returned as 0 or 1) and a
    // second start finds nothing more.
    int checkedPair(const QString &when);

    std::unique_ptr<QTemporaryDir> dir_;
    QString modules_path_;
    QString subscr_path_;
    QByteArray modules_[2];
    QByteArray subscr_[2];
};

void ModuleDataKillTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    modules_path_ = dir_->filePath(QStringLiteral("modules.dat"));
    subscr_path_ = dir_->filePath(QStringLiteral("subscr.dat"));
    modules_[0] = modulesOf('A');
    modules_[1] = modulesOf('B');
    subscr_[0] = subscribersOf('A');
    subscr_[1] = subscribersOf('B');
}

int ModuleDataKillTest::checkedPair(const QString &when)
{
    // A save cut short after its marker is completed; no other finding, in particular no
    // mismatched pair.
    for (const ModuleDataPair::Finding &f : ModuleDataPair(modules_path_, subscr_path_).check(QDateTime::currentDateTime())) {
        if (!f.text.startsWith(QStringLiteral("Сохранение файлов modules.dat и subscr.dat было прервано"))) {
            QTest::qFail(qPrintable(when + QStringLiteral(": ") + f.text), __FILE__, __LINE__);
            return -1;
        }
    }
    const QByteArray m = readFile(modules_path_);
    const QByteArray s = readFile(subscr_path_);
    const int which = m == modules_[0] ? 0 : m == modules_[1] ? 1 : -1;
    if (which < 0) {
        QTest::qFail(qPrintable(when + QStringLiteral(": the module file is of no save")), __FILE__, __LINE__);
        return -1;
    }
    if (s != subscr_[which]) {
        QTest::qFail(qPrintable(when + QStringLiteral(": the subscriber file is not of the module file's save")), __FILE__, __LINE__);
        return -1;
    }
    const QStringList left = QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden);
    const QStringList expected{QStringLiteral("modules.dat"), QStringLiteral("modules.dat.pair"), QStringLiteral("subscr.dat")};
    if (left != expected) {
        QTest::qFail(qPrintable(when + QStringLiteral(": files left: ") + left.join(u' ')), __FILE__, __LINE__);
        return -1;
    }
    if (!ModuleDataPair(modules_path_, subscr_path_).check(QDateTime::currentDateTime()).isEmpty()) {
        QTest::qFail(qPrintable(when + QStringLiteral(": a second start still finds something")), __FILE__, __LINE__);
        return -1;
    }
    return which;
}

void ModuleDataKillTest::killAtEveryStepOfASave()
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed");
    const QString traceDir = dir_->path() + QStringLiteral("-trace");
    QVERIFY(QDir().mkpath(traceDir));
    auto cleanTrace = qScopeGuard([&] { QDir(traceDir).removeRecursively(); });
    auto runChild = [&](const QStringList &straceArguments, QByteArray *said) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(strace, straceArguments + QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("--save-once"), dir_->path()});
        if (!child.waitForStarted(10000) || !child.waitForFinished(60000))
            return -2;
        *said = child.readAllStandardOutput();
        return child.exitStatus() == QProcess::CrashExit ? -1 : child.exitCode();
    };
    auto startFromB = [&] {
        return ModuleDataPair(modules_path_, subscr_path_).write(modules_[1], subscr_[1])
            && ModuleDataPair(modules_path_, subscr_path_).check(QDateTime::currentDateTime()).isEmpty();
    };

    // One whole save, traced: how many of each call it makes.
    QVERIFY(startFromB());
    const QString trace = traceDir + QStringLiteral("/trace.txt");
    QByteArray said;
    const int traced = runChild({QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                                 QStringLiteral("trace=") + kSaveCalls.join(u','), QStringLiteral("-o"), trace}, &said);
    if (traced != 0 && said.isEmpty())
        QSKIP("strace cannot trace here");
    QCOMPARE(traced, 0);
    QCOMPARE(said, QByteArray("saving\nsaved\n"));
    QCOMPARE(checkedPair(QStringLiteral("whole save")), 0);
    QFile t(trace);
    QVERIFY(t.open(QIODevice::ReadOnly));
    static const QRegularExpression callName(QStringLiteral("^\\d+\\s+(\\w+)\\("));
    QMap<QString, int> calls;
    for (const QString &line : QString::fromLocal8Bit(t.readAll()).split(u'\n')) {
        const QRegularExpressionMatch m = callName.match(line);
        if (m.hasMatch())
            ++calls[m.captured(1)];
    }
    QVERIFY2(calls.value(QStringLiteral("fsync")) + calls.value(QStringLiteral("fdatasync")) > 0, "the save syncs nothing");

    // Killed on entry to each of them in turn: the call never happens, nor anything after it.
    int seen[2] = {0, 0};
    for (auto it = calls.cbegin(); it != calls.cend(); ++it) {
        for (int n = 1; n <= it.value(); ++n) {
            const QString when = QStringLiteral("killed at %1 #%2").arg(it.key()).arg(n);
            QVERIFY(startFromB());
            const int result = runChild({QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                         QStringLiteral("-e"), QStringLiteral("trace=") + it.key(),
                                         QStringLiteral("-e"), QStringLiteral("inject=%1:signal=KILL:when=%2").arg(it.key()).arg(n)},
                                        &said);
            QVERIFY2(result == -1, qPrintable(when + QStringLiteral(": the child was not killed")));
            QVERIFY2(!said.contains("saved"), qPrintable(when + QStringLiteral(": the save was not cut")));
            const int which = checkedPair(when);
            if (QTest::currentTestFailed())
                return;
            ++seen[which];
        }
    }
    // Cut before its marker the save leaves the old pair; after it, the new one.
    qInfo("%d kills: old pair %d times, new pair %d times", seen[0] + seen[1], seen[1], seen[0]);
    QVERIFY(seen[0] > 0 && seen[1] > 0);
}

void ModuleDataKillTest::killAtRandomMomentsOfSaves()
{
    QVERIFY(ModuleDataPair(modules_path_, subscr_path_).write(modules_[0], subscr_[0]));
    QRandomGenerator random(2026);
    int seen[2] = {0, 0};
    for (int round = 0; round < 8; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-loop"), dir_->path()});
        QVERIFY(child.waitForStarted(10000));
        // A random moment of the saves: after one or two of them, somewhere in the next ones.
        const int saves = 1 + int(random.bounded(2));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).count("saved\n") >= saves, 60000);
        QTest::qWait(int(random.bounded(20)));
        QCOMPARE(child.state(), QProcess::Running);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(30000));
        const int which = checkedPair(QStringLiteral("round %1").arg(round));
        if (QTest::currentTestFailed())
            return;
        ++seen[which];
    }
    qInfo("pair A %d times, pair B %d times", seen[0], seen[1]);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--save-loop") == 0)
        return saveLoop(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--save-once") == 0)
        return saveOnce(QString::fromLocal8Bit(argv[2]));
    ModuleDataKillTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ModuleDataKillTest.moc"
