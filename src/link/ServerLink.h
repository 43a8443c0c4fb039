#pragma once

#include "ErrorList.h"
#include "PacketCodec.h"
#include "ServersFile.h"
#include "TSrvRecord.h"
#include "platform/IniFileCache.h"
#include "platform/ProgramDir.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class AlertTimer;
class RackFileCache;
class DialUp;
class EventLog;
class ModuleRegistry;
class QNetworkDatagram;
class TransparentRelay;
class TStativ;
struct Settings;

// The connections to the exchange's control servers: the servers table read from the servers file,
// the two UDP sockets of each server (system and command socket), the connection handshake, the
// echoes that keep a connection alive, loss of a server and reconnection, and the dispatch of every
// received command packet: status reports into the module registry, module frames to the decoders,
// terminal text to the terminal, alarms to the error list, the alert timer and the mail queue.
// Owned by the station for the whole run; the link window TLanCommForm only shows it.
class ServerLink : public QObject {
    Q_OBJECT
public:
    // Intervals that are no settings of the servers file.
    struct Timing {
        int autoConnectMs = 60000;    // tmrAutoConnect
        int alertMs = 1000;           // tmrAlert
        int dialTimeoutMs = 120000;   // limit of one nmcli call
        QString dialProgram = QStringLiteral("nmcli");
    };

    ServerLink(EventLog &events, const Settings &settings, const ProgramDir &dir, QObject *parent = nullptr);
    ServerLink(EventLog &events, const Settings &settings, const ProgramDir &dir, const Timing &timing,
               QObject *parent = nullptr);
    ~ServerLink() override;

    // The registry that status reports fill and module frames are matched in; set before load().
    void setRegistry(ModuleRegistry *registry) { registry_ = registry; }
    void setTransparentRelay(TransparentRelay *relay) { relay_ = relay; }

    // The decoder a module frame goes to.
    enum class ReplyDecoder { Mtx32, Mtx128, Lbr8 };
    Q_ENUM(ReplyDecoder)

    enum class LoadResult { Ok, NoServers, Interrupted };
    // Reads the servers file, creates a record per section (in file order) and connects the servers
    // marked "ConnectOnStartup" or "RunAutoConn". NoServers: the file has no section at all; the
    // program cannot go on (noServersText() is the message). Interrupted: the interruption check
    // said stop (a termination signal during start); the servers created so far stay.
    LoadResult load();
    // Asked before every server that load() creates.
    void setLoadInterruption(std::function<bool()> check) { interrupt_ = std::move(check); }
    QString serversFilePath() const { return servers_path_; }
    QString noServersText() const;

    int serverCount() const { return int(servers_.size()); }
    const TSrvRecord &server(int index) const { return servers_[size_t(index)]; }
    // The rack description of a server (read from its "StativFile"), or null.
    const TStativ *rack(int index) const { return servers_[size_t(index)].rack.get(); }
    // The same for the rack drawing and the board reports, which change its status bytes.
    std::shared_ptr<TStativ> rackDescription(int index) const { return servers_[size_t(index)].rack; }
    // A new rack description read from rackFile (the rack files window); replaces the old one.
    void setRack(int index, std::shared_ptr<TStativ> rack, const QString &rackFile);
    int connectedCount() const;
    // "Серверов на связи: N из M " for the status bar.
    QString serversOnlineText() const;
    QString stateName(int index) const;

    // Connecting and disconnecting.
    void ConnectToServer(int index, const QString &port = QString());
    void ConnectToServers();
    void Disconnect(int index, const QString &reason, bool sendEndOfConnection, int eventType);
    void DisconnectFromServers();
    // The server commands of the menus and the equipment tree: connect from the configured host;
    // disconnect and leave the server out of automatic reconnection.
    void connectServerCommand(int index);
    void disconnectServerCommand(int index);
    const QList<int> &reconnectionList() const { return reconnect_; }

    // Builds and sends a command packet when the server's command socket is connected.
    bool SendCmdPacket(int index, quint16 code, quint16 status, const QByteArray &data, quint8 address, quint8 kind,
                       quint16 param);
    // Sends a received 20-byte header unchanged (sequence number included) followed by data.
    bool ResendCmdPacket(int index, const QByteArray &header, const QByteArray &data);
    // Answers a system packet of another station (echo replies, relay answers).
    bool sendSystemReply(int index, const QHostAddress &to, quint16 toPort, quint16 code, quint16 status, quint16 port,
                         const QByteArray &data);

    // This computer's IPv4 addresses without loopback, and LocalIPS (the same joined with "/").
    static QStringList localAddresses();
    static QString LocalIPS();

    // Taking a busy server over from another station (forced connection, rights of the user).
    void setForcedConnection(bool on) { forced_ = on; }
    bool forcedConnection() const { return forced_; }
    // "Show Packets": the traffic log is filled only while it is on.
    void setShowPackets(bool on) { show_packets_ = on; }
    bool showPackets() const { return show_packets_; }
    // "DropoutPackets": LBR8 frames are not sent while it is on.
    void setDropOutPackets(bool on) { drop_out_ = on; }
    bool dropOutPackets() const { return drop_out_; }
    // The operator's answer to the relay question (Yes: connect through the holder).
    const QStringList &holderList() const { return holders_; }

    // A line for the traffic log (shown only while "Show Packets" is on).
    void addTrafficLine(const QString &line);

    ErrorList &errorList() { return errors_; }
    AlertTimer &alert() { return *alert_; }
    // Raises the shared alert when "Sounds" is 1 and no alert runs.
    bool raiseAlert(const QString &text);

    // Debugging tools of the link window.
    bool sendLogSwitch(bool on);
    // Hex digits (blanks ignored) sent as a module frame to a module of a server; false when the
    // text is no even number of hexadecimal digits or the server is not connected.
    bool sendHexPacket(int index, int moduleNumber, const QString &hexText);

    // Datagrams dropped as garbage (shorter than a header or without the marker).
    quint64 droppedDatagrams() const { return dropped_; }
    // How often the servers file and the rack files were actually read (each once per change).
    int serversFileReads() const { return servers_ini_.loads(); }
    int rackFileParses() const;

public Q_SLOTS:
    void SrvTimerTimer(int index);
    void ActivityTimerTimer(int index);
    void tmrAutoConnectTimer();
    void answerRelayQuestion(int index, bool yes);

Q_SIGNALS:
    void serverStateChanged(int index, int state);
    void serversOnlineChanged(const QString &text);
    void trafficLogLine(const QString &line);
    void memo1Line(const QString &line);
    // "My: " and an error text: a send failed.
    void linkError(const QString &text);
    // A busy server: ask the operator whether to connect through the holder; the answer comes back
    // through answerRelayQuestion().
    void relayQuestion(int index, const QString &text);
    // The time of this computer differs too much from the server's.
    void errorBoxRequested(const QString &text);
    // A terminal line from a module (or from the server itself), formatted with prefix and marks.
    void terminalLineReceived(int index, int moduleNumber, quint8 kind, quint8 address, const QString &line);
    // Alarm lines and alerts for the mail queue (date/time/text).
    void mailQueued(const QString &text);
    // The answer frame of a module (the reply buffer: its byte 0 is the frame's length byte) for
    // the decoder of the module's family.
    void moduleReplyReceived(int moduleIndex, ServerLink::ReplyDecoder decoder, const QByteArray &reply);
    // A server that has a rack description was disconnected and its rack file read anew: the rack
    // grid shows rack(index) (null when the file is gone).
    void rackReloaded(int index);

private:
    TSrvRecord &srv(int index) { return servers_[size_t(index)]; }
    void event(int index, int level, int type, const QString &text);
    QString quotedName(int index) const;
    void setState(int index, quint8 state);
    static void startTimer(QTimer *t);
    void stopTimers(TSrvRecord &s);
    void closeSockets(TSrvRecord &s);
    QUdpSocket *newSystemSocket(int index);
    CommandSocket *newCommandSocket(int index);

    void connectAfterDial(int index, const QString &port);
    void systemSocketConnected(int index, quint32 attempt, const QHostAddress &address);
    void systemConnectFailed(int index, int error, const QString &text);
    void commandSocketConnected(int index);
    void networkError(int index, const QObject *socket, int error, const QString &text);

    bool sendSysPacket(int index, quint16 code, const QByteArray &data, quint16 port);
    void sendOpenRequest(int index, quint16 code, const QString &hostText);
    bool transmitCommand(int index, CommandSocket *socket, const QByteArray &datagram);

    static QNetworkDatagram receiveOne(QUdpSocket *socket, qint64 maxSize);
    void systemReadyRead(int index, QUdpSocket *socket);
    void systemPacketFromServer(int index, const QByteArray &datagram, const lnk::SystemPacket &p);
    void systemPacketFromOther(int index, const QHostAddress &from, quint16 fromPort, const QByteArray &datagram,
                               const lnk::SystemPacket &p);
    void serverBusy(int index, const lnk::SystemPacket &p);
    void connectThroughHolder(int index, const QString &holder, quint16 port);
    void refused(int index, const lnk::SystemPacket &p);
    void unexpectedSystemPacket(int index, const lnk::SystemPacket &p);
    // Whether an echo request from this sender is answered: a server of this station or a station
    // relayed through it.
    bool answersEchoOf(const QHostAddress &from, quint16 fromPort) const;

    void commandReadyRead(int index, CommandSocket *socket);
    void commandPacket(int index, const QHostAddress &from, const QByteArray &datagram, const lnk::CommandPacket &p);
    void cmdEchoReply(int index, const lnk::CommandPacket &p);
    void moduleFrame(int index, const QByteArray &datagram, const lnk::CommandPacket &p);
    void terminalText(int index, const lnk::CommandPacket &p);
    void statusReport(int index, const lnk::CommandPacket &p);
    // Both machine states of every module of a server become "unknown" when it is not connected.
    void markModulesUnknown(int index);
    void dropGarbage(int index, const char *socketName, qsizetype size);
    QString stampedLine(const QString &text) const;
    // Reads the server's rack file into a new description; a faulty file keeps what was read
    // before the fault and is reported.
    void loadRack(int index);

    EventLog &events_;
    const Settings &settings_;
    ProgramDir dir_;
    Timing timing_;
    QString servers_path_;
    IniFileCache servers_ini_;
    std::unique_ptr<RackFileCache> racks_;
    std::function<bool()> interrupt_;
    TSrvArray servers_;
    QSet<quint32> server_hosts_;
    int connected_count_ = 0;     // IPv4 addresses of the servers, whose echo requests are answered
    QList<int> reconnect_;
    QStringList holders_;
    ModuleRegistry *registry_ = nullptr;
    TransparentRelay *relay_ = nullptr;
    ErrorList errors_;
    AlertTimer *alert_ = nullptr;
    DialUp *dial_ = nullptr;
    QTimer tmrAutoConnect_;
    bool forced_ = false;
    bool show_packets_ = false;
    bool drop_out_ = false;
    quint64 dropped_ = 0;
};
