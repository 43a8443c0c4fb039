#pragma once

#include <QString>

// What the build knows of itself: the version of the programs (the one version of the project,
// which is also the version of the package) and, for an installed program, where its shared
// read-only files stand relative to the directory of the executables.
namespace BuildInfo {

// "0.1"
QString version();
// Writes "<program> <version>" and a line end to standard output.
void printVersion(const char *program);
// The directory of the installed read-only files (language files, help) relative to the directory
// the programs are installed in: "../share/zelvar" for the usual layout.
QString dataDirFromBinDir();

} // namespace BuildInfo
