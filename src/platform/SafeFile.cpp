#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace SafeFile {

bool write(const QString &path, const QByteArray &bytes, QString *error, bool ownerOnlyIfNew)
{
    const QFileInfo info(path);
    const bool existed = info.exists();
    const QFileDevice::Permissions old = existed ? QFile::permissions(path) : QFileDevice::Permissions();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    if (existed)
        f.setPermissions(old);
    else if (ownerOnlyIfNew)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The bytes sit in the device's buffer until flushed; a failure of that flush (a full disk, a
    // size limit) is not seen by commit(), which would then put the cut file in place of the old one.
    if (f.write(bytes) != bytes.size() || !f.flush() || !f.commit()) {
        if (error)
            *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    return true;
}

bool writeWithBackup(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile current(path);
    if (current.exists()) {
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
            *error = f.errorString();
        return false;
    }
    const bool ok = f.write(bytes) == bytes.size() && f.flush();
    if (!ok && error)
        *error = f.errorString();
    f.close();
    return ok;
}

} // namespace SafeFile
