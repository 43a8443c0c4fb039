// Whole-file writes: the rename that puts the new file in place is synced with its directory, so
// that the new name survives a power cut (seen with strace on a child process that writes).

#include "platform/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The test binary also serves as the child that strace runs (see main), so these slots are only
// the tracing side.
class SafeFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void renameIsSyncedWithItsDirectory_data();
    void renameIsSyncedWithItsDirectory();
    void keepAsideNamesTheTime();
};

void SafeFileTest::renameIsSyncedWithItsDirectory_data()
{
    // how is the mode flag that the child gets on its command line.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("write of a new file") << QStringLiteral("--write") << false;
    QTest::newRow("write over a file") << QStringLiteral("--write") << true;
    QTest::newRow("replace") << QStringLiteral("--replace") << true;
}

// One traced call: "1234  fsync(5)       = 0" (strace pads short calls before the result).
struct TracedCall {
    // The process id that strace -f puts at the start of each line.
    QString pid;
    QString name;
    QString arguments;
    // Kept as text. For an open call it is the new descriptor, which a later sync must name as its
    // argument.
    QString result;
};

static QList<TracedCall> tracedCalls(const QByteArray &trace)
{
    // Only whole lines ending in a numeric result match. Any other line is dropped.
    static const QRegularExpression call(QStringLiteral("^(\\d+)\\s+(\\w+)\\((.*)\\)\\s+=\\s+(-?\\d+)"));
    QList<TracedCall> calls;
    for (const QString &line : QString::fromLocal8Bit(trace).split(u'\n')) {
        const QRegularExpressionMatch m = call.match(line);
        if (m.hasMatch())
            calls.append({m.captured(1), m.captured(2), m.captured(3), m.captured(4)});
    }
    return calls;
}

void SafeFileTest::renameIsSyncedWithItsDirectory()
{
    QFETCH(QString, how);
    QFETCH(bool, targetExists);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed");
    QTemporaryDir dir;
    QTemporaryDir traceDir;
    const QString target = dir.filePath(QStringLiteral("modules.dat"));
    if (targetExists) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    const QString trace = traceDir.filePath(QStringLiteral("trace.txt"));
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    // -f follows children and threads, -qq leaves out the attach and exit messages, and -e limits
    // the trace to the calls the checks need. The child gets the mode flag and the target path.
    p.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                     QStringLiteral("trace=fsync,fdatasync,rename,renameat,renameat2,linkat,open,openat"),
                     QStringLiteral("-o"), trace, QCoreApplication::applicationFilePath(), how, target});
    QVERIFY(p.waitForFinished(60000));
    QFile t(trace);
    // A failed run that left no trace is taken to mean strace cannot work in this environment, and
    // the test is skipped rather than failed.
    if (p.exitCode() != 0 && (!t.exists() || t.size() == 0))
        QSKIP("strace cannot trace here");
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(t.open(QIODevice::ReadOnly));
    const QList<TracedCall> calls = tracedCalls(t.readAll());

    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("new content"));

    // The new file's name given (a rename, or the link of an unnamed temporary file)...
    const QString quotedTarget = u'"' + target + u'"';
    qsizetype named = -1;
    // The first successful rename-family or linkat call that names the quoted target marks the
    // moment the file gets its name. The directory sync is searched for only after that call.
    for (qsizetype i = 0; i < calls.size() && named < 0; ++i)
        if ((calls[i].name.startsWith(QLatin1String("rename")) || calls[i].name == QLatin1String("linkat"))
            && calls[i].arguments.contains(quotedTarget) && calls[i].result == QLatin1String("0"))
            named = i;
    QVERIFY2(named >= 0, "the target was never given its name");
    // ...then its directory opened read-only as a directory, and that descriptor synced.
    const QString quotedDir = u'"' + QDir(dir.path()).absolutePath() + u'"';
    bool synced = false;
    for (qsizetype i = named + 1; i < calls.size() && !synced; ++i) {
        const TracedCall &open = calls[i];
        // Only a successful open of the target's own directory, with O_DIRECTORY and O_RDONLY,
        // counts. A result starting with "-" is an error.
        if (!open.name.startsWith(QLatin1String("open")) || !open.arguments.contains(quotedDir)
            || !open.arguments.contains(QLatin1String("O_DIRECTORY")) || !open.arguments.contains(QLatin1String("O_RDONLY"))
            || open.result.startsWith(u'-'))
            continue;
        for (qsizetype j = i + 1; j < calls.size() && !synced; ++j)
            synced = calls[j].pid == open.pid && calls[j].name.endsWith(QLatin1String("sync"))
                && calls[j].arguments == open.result && calls[j].result == QLatin1String("0");
    }
    QVERIFY2(synced, "the directory was not synced after the rename");
}

void SafeFileTest::keepAsideNamesTheTime()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("subscr.dat"));
    // A fixed time makes the names of the kept files known in advance, and both files use it.
    const QDateTime when(QDate(2026, 3, 2), QTime(10, 20, 30));
    for (const char *content : {"first", "second"}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // keepAside moves the file away, so nothing is left at path, and it returns a non-empty
        // result.
        QVERIFY(!SafeFile::keepAside(path, when).isEmpty());
        QVERIFY(!QFile::exists(path));
    }
    // Two in the same second keep both.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("subscr.dat.26-03-02_10-20-30-2.bad"), QStringLiteral("subscr.dat.26-03-02_10-20-30.bad")}));
    QFile kept(dir.filePath(QStringLiteral("subscr.dat.26-03-02_10-20-30.bad")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The first file keeps the plain name.
    QCOMPARE(kept.readAll(), QByteArray("first"));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The child traced by strace: one whole-file write, or a rename into place.
    if (argc == 3 && qstrcmp(argv[1], "--write") == 0)
        return SafeFile::write(QString::fromLocal8Bit(argv[2]), "new content") ? 0 : 1;
    if (argc == 3 && qstrcmp(argv[1], "--replace") == 0) {
        const QString target = QString::fromLocal8Bit(argv[2]);
        // The new content goes to a ".new" file next to the target through plain QFile.
        // SafeFile::replace then renames it over the target.
        QFile f(target + QStringLiteral(".new"));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("new content");
        f.close();
        return SafeFile::replace(target + QStringLiteral(".new"), target) ? 0 : 1;
    }
    // Without a child flag, the normal test run starts.
    SafeFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SafeFileTest.moc"
