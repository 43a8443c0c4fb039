#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace sim {

// Bytes to put into a module's memory before the exchange starts. The address is the one the
// module's own protocol uses: a word address for MTX modules (byte offset 2 x address), a byte
// address for LBR8 modules.
struct MemoryPatch {
    int bank = 0;
    quint32 address = 0;
    QByteArray bytes;
};

// One switching module behind a control server, as the exchange description gives it. The whole
// JSON object stays in `json`, so module models can read keys of their own (line tables, classes,
// ISDN blocks...) without this reader knowing them.
struct ModuleDescription {
    int number = 0;            // number at the server, 0..63
    quint8 kind = 0x00;        // kind byte of the status report
    quint8 main = 0x08;        // state byte of the main machine
    quint8 reserve = 0x08;     // state byte of the reserve machine
    QString name;              // the name the station's modules file gives the module
    QString model;             // module model: "mtx" or "lbr8"; empty: chosen by the kind byte
    int through = -1;          // module that relays this module's requests, -1 none
    int napr = 0;              // direction byte under which the relaying module reaches it
    QList<MemoryPatch> memory;
    QJsonObject ini;           // extra keys of the module's section in the station's modules file
    QJsonObject json;
};

// One control server: its system port, the secret that the stations' check value is made from,
// the terminal identifier it puts into its packets, and its modules.
struct ServerDescription {
    QString name;
    quint16 sysPort = 0;       // 0: any free port
    QString password = QStringLiteral("lantern");
    QString salt = QStringLiteral("ZELVAR01");
    quint8 termId = 0xFF;
    quint16 acceptStatus = 0;      // status word of accepted open requests: 0 or 8000h
    quint16 badPasswordStatus = 1; // refusal status for a wrong check value
    QString badPasswordText = QStringLiteral("ACCESS DENIED");
    // Stations told apart by address and system port, not by address alone: two stations on one
    // computer (the tests of relaying through a station) then hold and ask as two.
    bool stationsByPort = false;
    QList<ModuleDescription> modules;
    QJsonObject json;
};

struct ExchangeDescription {
    QList<ServerDescription> servers;

    // Reads an exchange description; on failure returns nothing and says why in *error.
    static std::optional<ExchangeDescription> parse(const QByteArray &json, QString *error);
};

// Names of machine states and module kinds accepted wherever a state or kind byte is given.
std::optional<quint8> parseStateByte(const QString &text);
std::optional<quint8> parseKindByte(const QString &text);
// A number written in decimal or with the prefix 0x in hexadecimal.
std::optional<qint64> parseNumber(const QString &text);
// An integer given as a JSON number or as a text in one of those forms; nothing for anything else.
std::optional<qint64> jsonInteger(const QJsonValue &value);

} // namespace sim
