#pragma once

#include <QByteArray>
#include <QString>

// Whole-file writes that never leave a half-written file: the bytes go to a temporary file in the
// same directory, which then replaces the target. A file that existed keeps its permissions; a new
// file can be made owner-only (files holding passwords or users).
namespace SafeFile {

bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr, bool ownerOnlyIfNew = false);
// Keeps the previous content as path + ".bak" (replaced atomically as well) before writing.
bool writeWithBackup(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// Appends bytes to a file, creating it when missing; opens and closes the file for the call.
bool append(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace SafeFile
