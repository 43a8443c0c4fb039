#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Whole-file writes that never leave a half-written file: the bytes go to a temporary file in the
// same directory, which then replaces the target, and the directory itself is synced so that the
// rename survives a power cut. A file that existed keeps its permissions; a new file can be made
// owner-only (files holding passwords or users). A failure because the disk is full is told as
// "Нет места на диске" rather than in the library's words.
namespace SafeFile {

bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr, bool ownerOnlyIfNew = false);
// Keeps the previous content as path + ".bak" (replaced atomically as well) before writing.
bool writeWithBackup(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// Appends bytes to a file, creating it when missing; opens and closes the file for the call.
bool append(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Replaces `to` by `from` in one rename and syncs the directory.
bool replace(const QString &from, const QString &to, QString *error = nullptr);
// Flushes the directory entry of a rename or a new file to the disk.
void syncDirectory(const QString &directory);

// Moves a file that cannot be used aside, under its name with the time and ".bad" added
// ("modules.dat.26-03-02_10-20-30.bad"), so that the operator can still look at it. Returns the
// new path, empty when the file could not be renamed.
QString keepAside(const QString &path, const QDateTime &when, QString *error = nullptr);

// The text of a failed write of `needed` bytes in the directory of path: "Нет места на диске" when
// the disk is full, else the library's text.
QString failureText(const QString &path, qint64 needed, int savedErrno, const QString &libraryText);

} // namespace SafeFile
