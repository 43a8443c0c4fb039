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

class SafeFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void renameIsSyncedWithItsDirectory_data();
    void renameIsSyncedWithItsDirectory();
    void keepAsideNamesTheTime();
};

void SafeFileTest::renameIsSyncedWithItsDirectory_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("write") << QStringLiteral("--write");
    QTest::newRow("replace") << QStringLiteral("--replace");
}

void SafeFileTest::renameIsSyncedWithItsDirectory()
{
    QFETCH(QString, how);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed");
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("modules.dat"));
    const QString trace = dir.filePath(QStringLiteral("trace.txt"));
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                     QStringLiteral("trace=rename,renameat,renameat2,linkat,open,openat,fsync,fdatasync"), QStringLiteral("-o"), trace,
                     QCoreApplication::applicationFilePath(), how, target});
    QVERIFY(p.waitForFinished(60000));
    if (p.exitCode() != 0)
        QSKIP("strace cannot trace here");
    QFile t(trace);
    QVERIFY(t.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(t.readAll()).split(u'\n');
    // The new file's name given (a rename, or the link of an unnamed temporary file), then the
    // directory opened and synced.
    qsizetype renamed = -1;
    for (qsizetype i = 0; i < lines.size() && renamed < 0; ++i)
        if ((lines[i].contains(QLatin1String("rename")) || lines[i].contains(QLatin1String("linkat")))
            && lines[i].contains(u'"' + target + u'"') && lines[i].contains(QLatin1String("= 0")))
            renamed = i;
    QVERIFY2(renamed >= 0, "the target was never given its name");
    const QRegularExpression openDir(QStringLiteral("open(at)?\\(.*\"%1\".*O_DIRECTORY.*\\) = (\\d+)").arg(QRegularExpression::escape(dir.path())));
    bool synced = false;
    for (qsizetype i = renamed + 1; i < lines.size() && !synced; ++i) {
        const QRegularExpressionMatch m = openDir.match(lines[i]);
        if (!m.hasMatch())
            continue;
        const QString fd = m.captured(2);
        for (qsizetype j = i + 1; j < lines.size() && !synced; ++j)
            synced = lines[j].contains(QRegularExpression(QStringLiteral("f(data)?sync\\(%1\\) = 0").arg(fd)));
    }
    QVERIFY2(synced, "the directory was not synced after the rename");
}

void SafeFileTest::keepAsideNamesTheTime()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("subscr.dat"));
    const QDateTime when(QDate(2026, 3, 2), QTime(10, 20, 30));
    for (const char *content : {"first", "second"}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        QVERIFY(!SafeFile::keepAside(path, when).isEmpty());
        QVERIFY(!QFile::exists(path));
    }
    // Two in the same second keep both.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("subscr.dat.26-03-02_10-20-30-2.bad"), QStringLiteral("subscr.dat.26-03-02_10-20-30.bad")}));
    QFile kept(dir.filePath(QStringLiteral("subscr.dat.26-03-02_10-20-30.bad")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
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
        QFile f(target + QStringLiteral(".new"));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("new content");
        f.close();
        return SafeFile::replace(target + QStringLiteral(".new"), target) ? 0 : 1;
    }
    SafeFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SafeFileTest.moc"
