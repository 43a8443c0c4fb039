// The servers file reader: any bytes as servers.ini, read as the link reads it at start (one
// server per section, in file order, with the problems of keys that hold no number) and at every
// connection attempt (the system port of each section); the password check value of every server.

#include "FuzzSupport.h"

#include "link/PacketCodec.h"
#include "link/ServersFile.h"
#include "platform/IniFile.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::ScratchStation station;
    const QString path = station.path(QStringLiteral("servers.ini"));
    fuzz::check(station.write(QStringLiteral("servers.ini"), fuzz::bytes(data, size)), "cannot write servers.ini");
    const IniFile ini = IniFile::load(path);
    QList<ServersFile::Problem> problems;
    const std::vector<ServerConfig> servers = ServersFile::read(ini, &problems);
    fuzz::check(servers.size() == size_t(ini.sections().size()), "a section that is no server");
    for (const ServerConfig &s : servers) {
        (void)ServersFile::sysSocketPort(path, s.name);
        (void)lnk::passwordCheckValue(s.pwd, QStringLiteral("ZELVAR01"));
        (void)lnk::addressValue(s.host);
        (void)s.usesDefaultPassword();
    }
    for (const ServersFile::Problem &p : problems)
        fuzz::check(ini.hasKey(p.section, p.key), "a problem with a key the file does not have");
    return 0;
}
