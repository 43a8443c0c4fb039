/*
 * Reads the servers file into one ServerConfig per named section, checking each number against its
 * range, and writes single keys back into that file. A bad value is reported as a Problem and
 * replaced by the field's default.
 */
#include "ServersFile.h"

#include <QFile>
#include <limits>

namespace ServersFile {

std::vector<ServerConfig> read(const IniFile &ini, QList<Problem> *problems)
{
    std::vector<ServerConfig> servers;
    // Sections keep the order sections() gives; a section with an empty name yields no server.
    for (const QString &section : ini.sections()) {
        if (section.isEmpty())
            continue;
        ServerConfig c;
        c.name = section;
        auto text = [&](const char *key, const QString &def) { return ini.readString(section, QLatin1String(key), def); };
        // A value that readInteger cannot parse records NotNumber, and one outside min..max
        // records OutOfRange. Both return the default already held in c, and the raw text is read
        // again only for the report. problems may be null.
        auto number = [&](const char *key, int def, int min = std::numeric_limits<int>::min(),
                          int max = std::numeric_limits<int>::max()) {
            const auto v = ini.readInteger(section, QLatin1String(key), def);
            if (!v) {
                if (problems)
                    problems->append({Problem::Kind::NotNumber, section, QLatin1String(key), text(key, {}), def});
                return def;
            }
            if (*v < min || *v > max) {
                if (problems)
                    problems->append({Problem::Kind::OutOfRange, section, QLatin1String(key), text(key, {}), def});
                return def;
            }
            return *v;
        };
        constexpr int kMaxMs = std::numeric_limits<int>::max();
        c.host = text("host", c.host);
        c.pwd = text("pwd", c.pwd);
        // For example, TermId=300 lies above 255, so it is reported as OutOfRange and c.termId
        // keeps its default.
        c.termId = number("TermId", c.termId, 0, 255);
        // Repetitions are counted in 16 bits.
        c.retryCnt = number("RetryCnt", c.retryCnt, 0, 0x7FFF);
        c.connectOnStartup = number("ConnectOnStartup", c.connectOnStartup);
        c.runAutoConn = number("RunAutoConn", c.runAutoConn);
        c.dialEnbl = number("DialEnbl", c.dialEnbl);
        c.dialName = text("DialName", c.dialName);
        c.stativFile = text("StativFile", c.stativFile);
        // A timer of 0 ms would never run: no answer would ever be missed, no silence noticed.
        c.timeout = number("Timeout", c.timeout, 1, kMaxMs);
        c.activityTimeout = number("ActivityTimeout", c.activityTimeout, 1, kMaxMs);
        c.sysSocketPort = text("SysSocketPort", c.sysSocketPort);
        servers.push_back(c);
    }
    return servers;
}

QString sysSocketPort(const IniFile &ini, const QString &section)
{
    // The port is "9022" when readString gives the default.
    return ini.readString(section, QStringLiteral("SysSocketPort"), QStringLiteral("9022"));
}

bool writeString(const QString &path, const QString &section, const QString &key, const QString &value, QString *error)
{
    QString loadError;
    IniFile ini = IniFile::load(path, &loadError);
    // If the file cannot be loaded, nothing is written and the load error is passed back through
    // error.
    if (!loadError.isEmpty()) {
        if (error)
            *error = loadError;
        return false;
    }
    ini.writeString(section, key, value);
    // The passwords are in it: a new file is made owner-only, a file that existed keeps the mode
    // its owner gave it.
    return ini.saveAs(path, error, true);
}

} // namespace ServersFile
