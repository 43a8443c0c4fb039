#include "ServersFile.h"

#include <QFile>

namespace ServersFile {

std::vector<ServerConfig> read(const IniFile &ini, QList<Problem> *problems)
{
    std::vector<ServerConfig> servers;
    for (const QString &section : ini.sections()) {
        if (section.isEmpty())
            continue;
        ServerConfig c;
        c.name = section;
        auto text = [&](const char *key, const QString &def) { return ini.readString(section, QLatin1String(key), def); };
        auto number = [&](const char *key, int def) {
            const auto v = ini.readInteger(section, QLatin1String(key), def);
            if (!v && problems)
                problems->append({section, QLatin1String(key), text(key, {})});
            return v.value_or(def);
        };
        c.host = text("host", c.host);
        c.pwd = text("pwd", c.pwd);
        c.termId = number("TermId", c.termId);
        c.retryCnt = number("RetryCnt", c.retryCnt);
        c.connectOnStartup = number("ConnectOnStartup", c.connectOnStartup);
        c.runAutoConn = number("RunAutoConn", c.runAutoConn);
        c.dialEnbl = number("DialEnbl", c.dialEnbl);
        c.dialName = text("DialName", c.dialName);
        c.stativFile = text("StativFile", c.stativFile);
        c.timeout = number("Timeout", c.timeout);
        c.activityTimeout = number("ActivityTimeout", c.activityTimeout);
        c.sysSocketPort = text("SysSocketPort", c.sysSocketPort);
        servers.push_back(c);
    }
    return servers;
}

QString sysSocketPort(const QString &path, const QString &section)
{
    return IniFile::load(path).readString(section, QStringLiteral("SysSocketPort"), QStringLiteral("9022"));
}

bool writeString(const QString &path, const QString &section, const QString &key, const QString &value, QString *error)
{
    QString loadError;
    IniFile ini = IniFile::load(path, &loadError);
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
