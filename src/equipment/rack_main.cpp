// zelvar-rack FILE: a check for technicians preparing a station. Reads a rack file exactly as the
// workstation does and prints the rack description it gets, or the reader's error.

#include "RackFile.h"
#include "RackFileStrings.h"
#include "platform/BuildInfo.h"
#include "xml/XmlError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {

void put(FILE *stream, const QString &line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 2 && args[1] == QLatin1String("--version")) {
        BuildInfo::printVersion("zelvar-rack");
        return 0;
    }
    if (args.size() != 2) {
        put(stderr, QStringLiteral("usage: zelvar-rack FILE | --version"));
        return 2;
    }
    // Unlike the workstation, which simply has no racks then, a missing file is an error here.
    if (!QFileInfo(args[1]).isFile()) {
        put(stderr, S(rackfile::kFileNotFound));
        return 1;
    }
    TStativ stativ;
    try {
        RackFile::LoadRackFile(stativ, args[1]);
    } catch (const XmlError &e) {
        put(stderr, e.message());
        return 1;
    }
    const QByteArray bytes = RackFile::describe(stativ).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return 0;
}
