#pragma once

#include <QHostAddress>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

class CommandSocket;
class QTimer;
class QUdpSocket;
class TStativ;

// What the server timer of a server waits for.
enum class WaitKind : quint8 { wstNone = 0, wstSysEcho = 1, wstCmdEcho = 2, wstRoutineCmdEcho = 3, wstConfig = 4 };
const char *waitKindName(WaitKind w);

// Connection states of a server; names in the string registry (SSS0..SSS7).
namespace SrvState {
inline constexpr quint8 NoLink = 0;
inline constexpr quint8 SysConnected = 1;      // waiting for the system echo
inline constexpr quint8 SysEchoed = 2;         // waiting for the open reply
inline constexpr quint8 TakingOver = 3;        // taking over from this computer's earlier connection
inline constexpr quint8 Opened = 4;            // connecting the command socket
inline constexpr quint8 CmdConnected = 5;      // waiting for the command echo
inline constexpr quint8 Connected = 6;
inline constexpr quint8 Error = 7;
} // namespace SrvState

// One control server of the servers file with its two sockets, its timers and the state of its
// connection. Held by the server link (the servers table, indexed by server index); the sockets
// live from a connection attempt to its end, the timers for the whole run.
struct TSrvRecord {
    QString name;                   // section name
    QString host;                   // address in use: the relaying station's during a transparent connection
    QString configuredHost;         // "host" as configured; restored when the server goes down
    QString password;               // "pwd": source of the check value; never shown or logged
    quint8 termId = 0xFF;
    quint8 state = SrvState::NoLink;
    quint16 seq = 0;                // counter of sent command packets
    WaitKind wait = WaitKind::wstNone;
    qint16 attempts = 0;            // attempts made in the current handshake step
    qint16 retryLimit = 3;          // "RetryCnt"
    qint32 index = 0;
    QUdpSocket *sysSocket = nullptr;
    CommandSocket *cmdSocket = nullptr;
    QTimer *srvTimer = nullptr;     // interval "Timeout"
    QTimer *activityTimer = nullptr; // interval "ActivityTimeout"
    bool dialEnabled = false;
    QString dialName;
    QString rackFile;               // "StativFile" (in the station directory), when the file exists
    std::shared_ptr<TStativ> rack;  // the rack description read from it, or none

    // The connection in progress.
    QHostAddress hostAddress;       // host, resolved
    quint16 sysPort = 0;            // remote port of the system socket (the holder's on a relayed connection)
    quint16 cmdPort = 0;            // remote port of the command socket, from the open reply
    quint32 checkValue = 0;         // password check value of every system packet
    quint32 attempt = 0;            // number of the connection attempt; late answers of an old one are dropped
    bool disconnecting = false;     // socket errors raised while closing are not a second failure
    bool dialling = false;
    // The relay question in progress (server busy): the holder's address and port.
    QString pendingHolder;
    quint16 pendingHolderPort = 0;
};

using TSrvArray = std::vector<TSrvRecord>;
