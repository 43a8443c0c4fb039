#pragma once

#include "platform/IniFile.h"

#include <QList>
#include <QString>
#include <vector>

// One section of the servers file: one control server, in file order (the order gives the server
// indexes 0, 1, 2, ...).
struct ServerConfig {
    static constexpr const char *kDefaultPassword = "lantern";

    QString name;                                   // section name
    QString host = QStringLiteral("127.0.0.1");
    QString pwd = QLatin1String(kDefaultPassword);  // never shown or logged
    int termId = 255;                               // lowest 8 bits go into byte 1 of every packet
    int retryCnt = 3;                               // repetitions of a handshake step after its first sending
    int connectOnStartup = 0;
    int runAutoConn = 0;
    int dialEnbl = 0;
    QString dialName;
    QString stativFile;
    int timeout = 5000;                             // ms: server timer
    int activityTimeout = 15000;                    // ms: silence before a routine echo
    QString sysSocketPort = QStringLiteral("9022");

    bool usesDefaultPassword() const { return pwd == QLatin1String(kDefaultPassword); }
};

// The servers file (name from "ServersIniFile", in the station directory). It holds the servers'
// passwords in clear, so whenever the program writes it the file is left readable by its owner only.
namespace ServersFile {

// An integer key whose value is no number, or a number that makes no sense for the key (a time of
// 0 ms or less, a negative retry count, a terminal identifier beyond 8 bits): the key's default is
// taken and the problem reported once.
struct Problem {
    enum class Kind { NotNumber, OutOfRange };
    Kind kind = Kind::NotNumber;
    QString section;
    QString key;
    QString value;
    int defaultValue = 0;
};

std::vector<ServerConfig> read(const IniFile &ini, QList<Problem> *problems = nullptr);
// "SysSocketPort" of one section (the servers file is read anew at every connection attempt when it
// changed).
QString sysSocketPort(const IniFile &ini, const QString &section);
// Writes one key (for instance "StativFile") and leaves the file owner-only.
bool writeString(const QString &path, const QString &section, const QString &key, const QString &value,
                 QString *error = nullptr);

} // namespace ServersFile
