// A full disk: the writes fail with "Нет места на диске" (not the library's "Unknown error"), the
// file that was there stays whole, and at close every failure is an event before the stop line.
// The disk is a small tmpfs mounted in a mount namespace of this test process alone.

#include "StationFixture.h"

#include "app/ModuleDataFiles.h"
#include "platform/SafeFile.h"
#include "subscribers/CrossJournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

bool g_namespace = false;

bool writeProc(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// A mount namespace of this process, with mounts that do not reach the rest of the system. Must run
// before any thread exists.
bool enterMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        // Without the right to mount: a user namespace of our own gives it.
        const QByteArray uid = QByteArray::number(::getuid());
        const QByteArray gid = QByteArray::number(::getgid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        writeProc("/proc/self/setgroups", "deny");
        if (!writeProc("/proc/self/uid_map", "0 " + uid + " 1") || !writeProc("/proc/self/gid_map", "0 " + gid + " 1"))
            return false;
    }
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Mounts a tmpfs of `bytes` at path, lets `before` put files on it, and fills it up.
bool fullDisk(const QString &path, int bytes, const std::function<void()> &before = {})
{
    if (!g_namespace)
        return false;
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, options.constData()) != 0)
        return false;
    if (before)
        before();
    QFile filler(path + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    return true;
}

} // namespace

class FullDiskTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesSayTheDiskIsFull();
    void closeOnAFullDisk();
};

void FullDiskTest::writesSayTheDiskIsFull()
{
    QTemporaryDir dir;
    const QString disk = dir.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    const QString path = disk + QStringLiteral("/file.dat");
    const bool full = fullDisk(disk, 128 * 1024, [&path] {
        QFile old(path);
        if (old.open(QIODevice::WriteOnly))
            old.write("the file as it was");
    });
    if (!full)
        QSKIP("no mount namespace with a tmpfs here");

    QString error;
    QVERIFY(!SafeFile::write(path, QByteArray(64 * 1024, 'y'), &error));
    QCOMPARE(error, QStringLiteral("Нет места на диске"));
    QCOMPARE(QFile(path).size(), qint64(18));
    QVERIFY(!SafeFile::append(path, QByteArray(64 * 1024, 'z'), &error));
    QCOMPARE(error, QStringLiteral("Нет места на диске"));
    // No temporary file is left to fill the disk further.
    QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden), (QStringList{QStringLiteral("file.dat"), QStringLiteral("filler")}));
    ::umount(QFile::encodeName(disk).constData());
}

void FullDiskTest::closeOnAFullDisk()
{
    // The saved module data, the re-crossing journal and the subscriber directory all live in DATA.
    StationFixture f(QStringLiteral("SaveLastReadedModules=1\r\nModulesDataFile=DATA/modules.dat\r\nSubscrDataFile=DATA/subscr.dat\r\n"),
                     QStringLiteral("[0:1]\r\nName=Узел\r\n"));
    const QString data = f.dir.filePath(QStringLiteral("DATA"));
    f.station.reset();
    if (!fullDisk(data, 256 * 1024))
        QSKIP("no mount namespace with a tmpfs here");
    f.start();

    ModuleRegistry &r = f.modules();
    const int i = r.AddModule(0, 1, 2);
    r.module(i).imageAnalysed = true;
    r.module(i).dataState = 1;
    for (int line = 0; line < 50; ++line)
        r.subscriber(r.findOrAddSubscriber(i, line)).editDirectory().lastName = QStringLiteral("Абонент %1").arg(line);
    CrossRecord cross;
    cross.moduleName = r.module(i).name;
    cross.LNA1 = 1;
    cross.LNA2 = 2;
    f.station->crossJournal().setJournal({cross});
    f.station->close();

    const QStringList events = f.told;
    const qsizetype stop = events.lastIndexOf(QStringLiteral("---------- Программа Векса закрыта ----------"));
    QCOMPARE(stop, events.size() - 1);
    QStringList failures;
    for (const QString &e : events)
        if (e.startsWith(QStringLiteral("Не удалось записать")))
            failures << e;
    // The module data, the journal and the directory: each told with the reason, before the stop line.
    QCOMPARE(failures.size(), 3);
    for (const QString &e : failures)
        QVERIFY2(e.endsWith(QStringLiteral(": Нет места на диске")), qPrintable(e));
    QVERIFY(failures[0].contains(QStringLiteral("/DATA/subscr.dat")) || failures[0].contains(QStringLiteral("/DATA/modules.dat")));
    QVERIFY(failures[1].contains(QStringLiteral("журнал перекроссировки")));
    QVERIFY(failures[2].contains(QStringLiteral("справочник абонентов")));
    f.station->destroy();
    QCOMPARE(f.told.size(), events.size());   // nothing after the stop line
    f.station.reset();
    ::umount(QFile::encodeName(data).constData());
}

int main(int argc, char **argv)
{
    // Before Qt starts any thread.
    g_namespace = enterMountNamespace();
    QCoreApplication app(argc, argv);
    FullDiskTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FullDiskTest.moc"
