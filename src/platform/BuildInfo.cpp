#include "BuildInfo.h"

// Written by CMake from the project's version and install directories.
#include "ZelvarBuildInfo.h"

#include <cstdio>

namespace BuildInfo {

QString version() { return QStringLiteral(ZELVAR_VERSION); }

void printVersion(const char *program)
{
    std::printf("%s %s\n", program, ZELVAR_VERSION);
    std::fflush(stdout);
}

QString dataDirFromBinDir() { return QStringLiteral(ZELVAR_DATA_DIR_FROM_BIN_DIR); }

} // namespace BuildInfo
