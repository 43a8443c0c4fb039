#include "SafeFile.h"

#include "PlatformStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStorageInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace SafeFile {

QString failureText(const QString &path, qint64 needed, int savedErrno, const QString &libraryText)
{
    if (savedErrno == ENOSPC || savedErrno == EDQUOT)
        return S(platformText::kDiskFull);
    // The library keeps no error number; a directory with less room than the bytes is full enough.
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < needed)
        return S(platformText::kDiskFull);
    return libraryText;
}

void syncDirectory(const QString &directory)
{
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool write(const QString &path, const QByteArray &bytes, QString *error, bool ownerOnlyIfNew)
{
    const QFileInfo info(path);
    const bool existed = info.exists();
    const QFileDevice::Permissions old = existed ? QFile::permissions(path) : QFileDevice::Permissions();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = failureText(path, bytes.size(), errno, f.errorString());
        return false;
    }
    if (existed)
        f.setPermissions(old);
    else if (ownerOnlyIfNew)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The bytes sit in the device's buffer until flushed; a failure of that flush (a full disk, a
    // size limit) is not seen by commit(), which would then put the cut file in place of the old one.
    errno = 0;
    if (f.write(bytes) != bytes.size() || !f.flush() || !f.commit()) {
        const int savedErrno = errno;
        if (error)
            *error = failureText(path, bytes.size(), savedErrno, f.errorString());
        f.cancelWriting();
        return false;
    }
    syncDirectory(info.absolutePath());
    return true;
}

namespace {

// The current file becomes the backup without a copy of its bytes: a second name for it (the file
// a link points to, when it is one) is made beside the backup and then takes the backup's place
// in one rename. The temporary name ends in six letters of both cases, as the system's temporary
// files do. False, with nothing changed, where the file system keeps no second names.
bool linkAsBackup(const QString &path, const QString &backup)
{
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(backup);
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray temp = to + '.';
        for (int i = 0; i < 6; ++i) {
            const char base = i == 0 ? 'A' : i == 1 ? 'a' : QRandomGenerator::global()->bounded(2) ? 'A' : 'a';
            temp += char(base + QRandomGenerator::global()->bounded(26));
        }
        if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, temp.constData(), AT_SYMLINK_FOLLOW) == 0) {
            if (::rename(temp.constData(), to.constData()) == 0)
                return true;
            ::unlink(temp.constData());
            return false;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

bool writeWithBackup(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile current(path);
    if (current.exists() && !linkAsBackup(path, path + QLatin1String(".bak"))) {
        if (!current.open(QIODevice::ReadOnly)) {
            if (error)
                *error = current.errorString();
            return false;
        }
        if (!write(path + QLatin1String(".bak"), current.readAll(), error))
            return false;
    }
    return write(path, bytes, error);
}

bool append(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = failureText(path, bytes.size(), errno, f.errorString());
        return false;
    }
    errno = 0;
    const bool ok = f.write(bytes) == bytes.size() && f.flush();
    const int savedErrno = errno;
    if (!ok && error)
        *error = failureText(path, bytes.size(), savedErrno, f.errorString());
    f.close();
    return ok;
}

bool replace(const QString &from, const QString &to, QString *error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    syncDirectory(QFileInfo(to).absolutePath());
    return true;
}

QString keepAside(const QString &path, const QDateTime &when, QString *error)
{
    const QString stamped = path + u'.' + when.toString(QStringLiteral("yy-MM-dd_hh-mm-ss"));
    QString target = stamped + QLatin1String(".bad");
    // Two damaged files within one second keep both.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stamped + u'-' + QString::number(n) + QLatin1String(".bad");
    if (!replace(path, target, error))
        return {};
    return target;
}

} // namespace SafeFile
