/*
 * Keeps one UDP link per control server named in the servers file and takes each through a fixed
 * handshake. A link may first dial up. Its system socket then learns the host's address
 * (SysConnected), gets the system echo back (SysEchoed) and has an open request answered with a
 * command port (Opened). The command socket then connects to that port (CmdConnected), and its
 * first echo reply makes the link Connected, after which configuration and log-on requests follow.
 * Each record's srvTimer repeats whatever is awaited up to retryLimit times, and its activityTimer
 * sends routine echoes when the server is quiet. System packets from other addresses come from
 * stations connecting through this one, and command packets feed echoes, terminal text, module
 * frames and status reports to the registry and to signals.
 */
#include "ServerLink.h"

#include "AlertTimer.h"
#include "CommandSocket.h"
#include "DialUp.h"
#include "LinkLog.h"
#include "LinkStrings.h"
#include "ModuleFrameCodec.h"
#include "TerminalText.h"
#include "TrafficLog.h"
#include "TransparentRelay.h"
#include "app/Settings.h"
#include "app/ModuleRegistry.h"
#include "equipment/RackFileCache.h"
#include "equipment/TStativ.h"
#include "events/EventLog.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "xml/XmlError.h"

#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QUdpSocket>

using namespace lnk;

// Gives the name written into the server-timer event; a value outside the enum gets an empty name.
const char *waitKindName(WaitKind w)
{
    switch (w) {
    case WaitKind::wstNone: return "wstNone";
    case WaitKind::wstSysEcho: return "wstSysEcho";
    case WaitKind::wstCmdEcho: return "wstCmdEcho";
    case WaitKind::wstRoutineCmdEcho: return "wstRoutineCmdEcho";
    case WaitKind::wstConfig: return "wstConfig";
    }
    return "";
}

// Delegates to the full constructor with default timing values.
ServerLink::ServerLink(EventLog &events, const Settings &settings, const ProgramDir &dir, QObject *parent)
    : ServerLink(events, settings, dir, Timing{}, parent)
{
}

// Creates the alert timer, the dial-up helper and the auto-connect timer; the auto-connect timer
// is only started by load().
ServerLink::ServerLink(EventLog &events, const Settings &settings, const ProgramDir &dir, const Timing &timing,
                       QObject *parent)
    : QObject(parent), events_(events), settings_(settings), dir_(dir), timing_(timing),
      racks_(std::make_unique<RackFileCache>())
{
    // Called first, before any S(linkstr::...) text in this class is built.
    linkstr::registerStrings();
    alert_ = new AlertTimer(timing_.alertMs, this);
    dial_ = new DialUp(timing_.dialProgram, timing_.dialTimeoutMs, this);
    tmrAutoConnect_.setObjectName(QStringLiteral("tmrAutoConnect"));
    tmrAutoConnect_.setInterval(timing_.autoConnectMs);
    connect(&tmrAutoConnect_, &QTimer::timeout, this, &ServerLink::tmrAutoConnectTimer);
}

// closeSockets disconnects each socket from this object before closing it, so nothing queued from
// a socket reaches a half-destroyed link.
ServerLink::~ServerLink()
{
    for (TSrvRecord &s : servers_)
        closeSockets(s);
}

QString ServerLink::noServersText() const { return S(linkstr::kNoServers).arg(settings_.serversIniFile); }

// Returns NoServers, with servers_ untouched, when the file yields no server. Records are set up
// first; file problems and default-password warnings are reported after all of them exist.
// Connections are started last, for servers with connectOnStartup or runAutoConn equal to 1.
ServerLink::LoadResult ServerLink::load()
{
    servers_path_ = dir_.file(settings_.serversIniFile);
    servers_ini_.setPath(servers_path_);
    const IniFile &ini = servers_ini_.get();
    QList<ServersFile::Problem> problems;
    const std::vector<ServerConfig> configs = ServersFile::read(ini, &problems);
    if (configs.empty())
        return LoadResult::NoServers;

    // Sized once before the loop, so the record references taken inside it stay valid while later
    // records are filled.
    servers_.resize(configs.size());
    for (size_t i = 0; i < configs.size(); ++i) {
        // A termination signal during a long start ends it here; the servers so far are closed in order.
        if (interrupt_ && interrupt_()) {
            // Only the records already set up (each with both timers) are kept; the rest are
            // dropped before returning.
            servers_.resize(i);
            return LoadResult::Interrupted;
        }
        const ServerConfig &c = configs[i];
        TSrvRecord &s = servers_[i];
        const int index = int(i);
        s.index = index;
        s.name = c.name;
        s.host = c.host;
        s.configuredHost = c.host;
        // A host given as an IPv4 literal is known at once for answersEchoOf; a host name is added
        // after its look-up in systemSocketConnected.
        if (const QHostAddress literal(c.host); literal.protocol() == QAbstractSocket::IPv4Protocol)
            server_hosts_.insert(literal.toIPv4Address());
        s.password = c.pwd;
        s.termId = quint8(c.termId);
        s.retryLimit = qint16(c.retryCnt);
        // Dial-up is enabled only by the exact value 1.
        s.dialEnabled = c.dialEnbl == 1;
        s.dialName = c.dialName;
        // A rack file that does not exist is ignored: rackFile stays empty and loadRack leaves no
        // rack.
        if (!c.stativFile.isEmpty()) {
            const QString rack = dir_.file(c.stativFile);
            if (QFileInfo::exists(rack))
                s.rackFile = rack;
        }
        loadRack(index);
        s.srvTimer = new QTimer(this);
        s.srvTimer->setInterval(c.timeout);
        // The lambda captures the index, not the record, so the handler always looks the record up
        // anew.
        connect(s.srvTimer, &QTimer::timeout, this, [this, index] { SrvTimerTimer(index); });
        s.activityTimer = new QTimer(this);
        s.activityTimer->setInterval(c.activityTimeout);
        connect(s.activityTimer, &QTimer::timeout, this, [this, index] { ActivityTimerTimer(index); });
        // Also emits the state signals and marks the server's modules as unknown.
        setState(index, SrvState::NoLink);
    }
    for (const ServersFile::Problem &p : problems) {
        if (p.kind == ServersFile::Problem::Kind::NotNumber)
            events_.AddEvent(1, 2, -1, -1, S(linkstr::kBadServersKey).arg(settings_.serversIniFile, p.section, p.key, p.value));
        else
            events_.AddEvent(1, 2, -1, -1, S(linkstr::kServersValueOutOfRange)
                                               .arg(settings_.serversIniFile, p.section, p.key, p.value)
                                               .arg(p.defaultValue));
    }
    for (size_t i = 0; i < configs.size(); ++i) {
        if (configs[i].usesDefaultPassword())
            event(int(i), 1, 2, S(linkstr::kDefaultPassword).arg(configs[i].name));
    }
    for (size_t i = 0; i < configs.size(); ++i) {
        if (configs[i].connectOnStartup == 1 || configs[i].runAutoConn == 1)
            ConnectToServer(int(i));
    }
    // Started only when the servers loaded; a zero interval leaves it stopped (see startTimer).
    startTimer(&tmrAutoConnect_);
    return LoadResult::Ok;
}

// --- small helpers --------------------------------------------------------------------------------

void ServerLink::event(int index, int level, int type, const QString &text) { events_.AddServerEvent(level, type, index, text); }

QString ServerLink::quotedName(int index) const { return u'"' + server(index).name + u'"'; }

// QTimer::start restarts a timer that is already running, so every call here also resets the
// countdown to the full interval.
void ServerLink::startTimer(QTimer *t)
{
    // A timer of interval 0 does not run, as a window timer would not.
    if (t->interval() > 0)
        t->start();
}

void ServerLink::stopTimers(TSrvRecord &s)
{
    s.srvTimer->stop();
    s.activityTimer->stop();
}

int ServerLink::connectedCount() const { return connected_count_; }

QString ServerLink::serversOnlineText() const
{
    return S(linkstr::kServersOnline) + QStringLiteral(" %1 ").arg(connectedCount()) + S(linkstr::kOf)
        + QStringLiteral(" %1 ").arg(serverCount());
}

QString ServerLink::stateName(int index) const { return linkstr::stateName(server(index).state); }

// Example: Connected to NoLink adds 0 − 1 = −1; NoLink to Connected adds 1 − 0 = 1; Connected to
// Connected adds 0. Setting any state other than Connected also marks the server's modules
// unknown.
void ServerLink::setState(int index, quint8 state)
{
    // Counted as it changes: a status line per change must not walk every server.
    connected_count_ += int(state == SrvState::Connected) - int(srv(index).state == SrvState::Connected);
    srv(index).state = state;
    Q_EMIT serverStateChanged(index, state);
    Q_EMIT serversOnlineChanged(serversOnlineText());
    if (state != SrvState::Connected)
        markModulesUnknown(index);
}

// Gives date/time/text, with the date and time formatted by Clock.
QString ServerLink::stampedLine(const QString &text) const
{
    const QDateTime now = Clock::now();
    return Clock::shortDate(now.date()) + u'/' + Clock::longTime(now.time()) + u'/' + text;
}

// Starts the alert only when sounds are on (exactly 1) and no alert is running. The result tells
// callers whether their text was the one shown, and statusReport stores and mails an alarm only
// then.
bool ServerLink::raiseAlert(const QString &text)
{
    if (settings_.sounds != 1 || !alert_->idle())
        return false;
    alert_->start(text);
    return true;
}

// Gives the non-loopback IPv4 addresses of this computer; serverBusy compares a busy server's
// holder against them.
QStringList ServerLink::localAddresses()
{
    QStringList out;
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            out << a.toString();
    }
    return out;
}

void ServerLink::addTrafficLine(const QString &line)
{
    if (show_packets_)
        Q_EMIT trafficLogLine(line);
}

QString ServerLink::LocalIPS() { return localAddresses().join(u'/'); }

// The rack is cleared first, so an empty rackFile leaves the server with no rack. A parse error is
// reported as an event, and whatever the cache returned is then installed.
void ServerLink::loadRack(int index)
{
    TSrvRecord &s = srv(index);
    s.rack.reset();
    if (s.rackFile.isEmpty())
        return;
    // Parsed once per change of the file; a fault is told when the file is read, not at every copy.
    RackFileCache::Result r = racks_->load(s.rackFile, index);
    if (!r.error.isEmpty())
        event(index, 1, 3, S(linkstr::kRackFileError).arg(QFileInfo(s.rackFile).fileName(), r.error));
    s.rack = std::move(r.rack);
}

int ServerLink::rackFileParses() const { return racks_->parses(); }

// Installs a rack and its file as given, with no parsing and no event.
void ServerLink::setRack(int index, std::shared_ptr<TStativ> rack, const QString &rackFile)
{
    TSrvRecord &s = srv(index);
    s.rack = std::move(rack);
    s.rackFile = rackFile;
}

// --- sockets --------------------------------------------------------------------------------------

QUdpSocket *ServerLink::newSystemSocket(int index)
{
    // Tags the socket with its server's index.
    auto *socket = new QUdpSocket(this);
    socket->setProperty("serverIndex", index);
    connect(socket, &QUdpSocket::readyRead, this, [this, index, socket] { systemReadyRead(index, socket); });
    // Temporary errors are ignored. Other errors go to networkError, which also drops errors from
    // sockets that are no longer the record's.
    connect(socket, &QUdpSocket::errorOccurred, this, [this, index, socket](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::TemporaryError)
            networkError(index, socket, int(e), socket->errorString());
    });
    return socket;
}

// Its readyRead handler checks that the socket is still the record's before reading.
CommandSocket *ServerLink::newCommandSocket(int index)
{
    auto *socket = new CommandSocket(this);
    connect(socket, &CommandSocket::readyRead, this, [this, index, socket] { commandReadyRead(index, socket); });
    return socket;
}

// Each socket is disconnected from this object before close(), so signals raised while closing
// reach no handler. deleteLater lets this run from inside the socket's own signal. The null
// pointers then tell senders and handlers that there is no socket.
void ServerLink::closeSockets(TSrvRecord &s)
{
    if (s.sysSocket) {
        disconnect(s.sysSocket, nullptr, this, nullptr);
        s.sysSocket->close();
        s.sysSocket->deleteLater();
        s.sysSocket = nullptr;
    }
    if (s.cmdSocket) {
        disconnect(s.cmdSocket, nullptr, this, nullptr);
        s.cmdSocket->close();
        s.cmdSocket->deleteLater();
        s.cmdSocket = nullptr;
    }
}

// --- connecting -----------------------------------------------------------------------------------

void ServerLink::ConnectToServer(int index, const QString &port)
{
    // Ignored for an index out of range, for a link already past NoLink/Error (a handshake in
    // progress or a live link) and while a dial is pending. An empty port means the port is read
    // from the servers file.
    if (index < 0 || index >= serverCount())
        return;
    TSrvRecord &s = srv(index);
    if ((s.state != SrvState::NoLink && s.state != SrvState::Error) || s.dialling)
        return;
    if (!s.dialEnabled) {
        connectAfterDial(index, port);
        return;
    }
    // Blocks a second ConnectToServer while the asynchronous dial callbacks are pending; each
    // callback path clears it.
    s.dialling = true;
    const QString name = s.dialName;
    // An active dial-up connection skips dialling; otherwise the link is dialled and, on failure,
    // is left in its current state with only an event.
    dial_->isActive(name, [this, index, port, name](bool active) {
        if (active) {
            srv(index).dialling = false;
            connectAfterDial(index, port);
            return;
        }
        event(index, 1, 1, S(linkstr::kDialing));
        dial_->dial(name, [this, index, port, name](bool ok) {
            srv(index).dialling = false;
            if (!ok) {
                event(index, 1, 1, S(linkstr::kDialFailed) + name);
                return;
            }
            connectAfterDial(index, port);
        });
    });
}

// The state is checked again because this may run from a dial callback, after the link has already
// changed.
void ServerLink::connectAfterDial(int index, const QString &portText)
{
    TSrvRecord &s = srv(index);
    if (s.state != SrvState::NoLink && s.state != SrvState::Error)
        return;
    event(index, 1, 1, S(linkstr::kConnectCommand) + quotedName(index));
    s.attempts = 0;
    s.wait = WaitKind::wstNone;
    s.srvTimer->stop();
    closeSockets(s);
    // Each connection attempt gets a new number; the queued connect and the host look-up below
    // carry it, so answers from an earlier attempt are dropped.
    ++s.attempt;
    s.pendingHolder.clear();
    // Worked out anew for every connection from the current password and the salt in the settings.
    s.checkValue = passwordCheckValue(s.password, settings_.linkSalt);

    // The command socket is bound before any open request is sent, because that request carries
    // its local port.
    s.cmdSocket = newCommandSocket(index);
    const bool cmdBound = s.cmdSocket->bind();
    event(index, 3, 1, S(linkstr::kCmdSocketOpened) + QString::number(s.cmdSocket->localPort()));

    const QString port = portText.isEmpty() ? ServersFile::sysSocketPort(servers_ini_.get(), s.name) : portText;
    s.sysSocket = newSystemSocket(index);
    const bool sysBound = s.sysSocket->bind(QHostAddress::AnyIPv4, 0);
    event(index, 3, 1, S(linkstr::kSysSocketConnecting) + QString::number(s.sysSocket->localPort()));
    // Added once; tmrAutoConnectTimer retries every index in this list while its link is down.
    if (!reconnect_.contains(index))
        reconnect_.append(index);

    // A failed bind ends the attempt at once: the sockets are closed and the state becomes Error.
    if (!cmdBound || !sysBound) {
        if (!cmdBound)
            systemConnectFailed(index, s.cmdSocket->error(), s.cmdSocket->errorString());
        else
            systemConnectFailed(index, int(s.sysSocket->error()), s.sysSocket->errorString());
        return;
    }
    bool portOk = false;
    // Example: "abc", "0" and "70000" all fail here and put the link into Error; " 5000 " is
    // trimmed and accepted.
    const uint sysPort = port.trimmed().toUInt(&portOk);
    if (!portOk || sysPort == 0 || sysPort > 65535) {
        systemConnectFailed(index, int(QAbstractSocket::UnsupportedSocketOperationError), QStringLiteral("invalid port \"%1\"").arg(port));
        return;
    }
    s.sysPort = quint16(sysPort);

    // The system socket is "connected" once the host's address is known: at once for an address,
    // after the look-up for a name. A late answer of an earlier attempt is dropped.
    const quint32 attempt = s.attempt;
    // An IPv4 literal needs no look-up. The call is still queued, so in both cases the handshake
    // begins from the event loop after this method has returned.
    QHostAddress literal;
    if (literal.setAddress(s.host) && literal.protocol() == QAbstractSocket::IPv4Protocol) {
        QMetaObject::invokeMethod(this, [this, index, attempt, literal] { systemSocketConnected(index, attempt, literal); },
                                  Qt::QueuedConnection);
        return;
    }
    QHostInfo::lookupHost(s.host, this, [this, index, attempt](const QHostInfo &info) {
        // Dropped when a newer attempt has started or the system socket was closed meanwhile.
        if (srv(index).attempt != attempt || !srv(index).sysSocket)
            return;
        for (const QHostAddress &a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                systemSocketConnected(index, attempt, a);
                return;
            }
        }
        // A look-up that succeeded but found no IPv4 address is reported as HostNotFound, not as
        // NoError.
        systemConnectFailed(index, info.error() == QHostInfo::NoError ? int(QHostInfo::HostNotFound) : int(info.error()),
                            info.errorString());
    });
}

// Ends the attempt with state Error; with reconnect enabled, the auto-connect timer may later try
// again.
void ServerLink::systemConnectFailed(int index, int error, const QString &text)
{
    TSrvRecord &s = srv(index);
    event(index, 1, 3, S(linkstr::kSocketError).arg(error).arg(text));
    closeSockets(s);
    setState(index, SrvState::Error);
    stopTimers(s);
    event(index, 1, 3, S(linkstr::kConnectionClosed) + quotedName(index) + S(linkstr::kClosedColon));
}

// Ignores a call from an earlier attempt. The resolved address is remembered for answersEchoOf and
// becomes the only address from which system packets count as the server's.
void ServerLink::systemSocketConnected(int index, quint32 attempt, const QHostAddress &address)
{
    TSrvRecord &s = srv(index);
    if (s.attempt != attempt || !s.sysSocket)
        return;
    s.hostAddress = address;
    server_hosts_.insert(address.toIPv4Address());
    event(index, 2, 1, S(linkstr::kSysConnected));
    setState(index, SrvState::SysConnected);
    s.wait = WaitKind::wstSysEcho;
    startTimer(s.srvTimer);
    s.attempts = 0;
    // First system echo; srvTimer repeats it under wstSysEcho.
    sendSysPacket(index, Sys::EchoRequest, systemEchoText(index), 0);
}

// Called once the command socket is connected to the port from the open answer. It sends the first
// command echo, and srvTimer repeats it under wstCmdEcho.
void ServerLink::commandSocketConnected(int index)
{
    TSrvRecord &s = srv(index);
    event(index, 2, 1, S(linkstr::kCmdConnected));
    setState(index, SrvState::CmdConnected);
    s.wait = WaitKind::wstCmdEcho;
    event(index, 2, 1, S(linkstr::kCmdEchoRequest));
    SendCmdPacket(index, Cmd::EchoRequest, 0, commandEchoText(index), kAddressNone, 0, 0);
    startTimer(s.srvTimer);
    s.attempts = 0;
}

void ServerLink::ConnectToServers()
{
    for (int i = 0; i < serverCount(); ++i)
        ConnectToServer(i);
}

// Restores the configured host, in case connectThroughHolder had pointed the link at another
// station.
void ServerLink::connectServerCommand(int index)
{
    if (index < 0 || index >= serverCount())
        return;
    srv(index).host = srv(index).configuredHost;
    ConnectToServer(index);
}

// --- disconnecting --------------------------------------------------------------------------------

void ServerLink::Disconnect(int index, const QString &reason, bool sendEndOfConnection, int eventType)
{
    // Does nothing for an index out of range or a link already down. The end-of-connection packets
    // are sent before the sockets close: the command one only on a live link, the system one only
    // when asked.
    if (index < 0 || index >= serverCount())
        return;
    TSrvRecord &s = srv(index);
    if (s.state == SrvState::NoLink || s.state == SrvState::Error)
        return;
    // A send that fails while closing is no second failure.
    s.disconnecting = true;
    if (s.state == SrvState::Connected)
        SendCmdPacket(index, Cmd::EndOfConnection, 0, {}, kAddressNone, 0, 0);
    if (sendEndOfConnection && s.sysSocket)
        sendSysPacket(index, Sys::EndOfConnection, {}, 0);
    // The relay is told while the host is still the one in use.
    if (relay_)
        relay_->serverDisconnecting(index, s.host);
    closeSockets(s);
    s.disconnecting = false;
    s.pendingHolder.clear();
    setState(index, SrvState::NoLink);
    stopTimers(s);
    event(index, 1, eventType, S(linkstr::kConnectionClosed) + quotedName(index) + S(linkstr::kClosedColon) + reason);
    // The rack is read anew (the file may have changed meanwhile) and shown again.
    if (s.rack) {
        loadRack(index);
        Q_EMIT rackReloaded(index);
    }
}

// Clearing reconnect_ afterwards keeps the auto-connect timer from reopening the links.
void ServerLink::DisconnectFromServers()
{
    for (int i = 0; i < serverCount(); ++i)
        Disconnect(i, S(linkstr::kUserDisconnect), true, 1);
    reconnect_.clear();
}

// The index is replaced by −1 rather than removed; tmrAutoConnectTimer skips such entries, and a
// later connect appends the index again.
void ServerLink::disconnectServerCommand(int index)
{
    Disconnect(index, S(linkstr::kUserDisconnect), true, 1);
    for (int &entry : reconnect_) {
        if (entry == index)
            entry = -1;
    }
}

// Ignores errors during Disconnect and errors from sockets that have already been replaced or
// closed.
void ServerLink::networkError(int index, const QObject *socket, int error, const QString &text)
{
    TSrvRecord &s = srv(index);
    if (s.disconnecting || !socket || (socket != s.sysSocket && socket != s.cmdSocket))
        return;
    closeSockets(s);
    setState(index, SrvState::Error);
    stopTimers(s);
    event(index, 1, 3, S(linkstr::kNetworkError) + QStringLiteral(" %1, (%2)").arg(error).arg(text));
}

// Runs only with reconnect set to 1.
void ServerLink::tmrAutoConnectTimer()
{
    if (settings_.reconnect != 1)
        return;
    // Iterates over a copy, because ConnectToServer can append to reconnect_ during the loop.
    const QList<int> list = reconnect_;
    for (int index : list) {
        if (index < 0 || index >= serverCount())
            continue;
        const quint8 state = server(index).state;
        if (state == SrvState::NoLink || state == SrvState::Error)
            ConnectToServer(index);
    }
}

// --- sending --------------------------------------------------------------------------------------

bool ServerLink::transmitCommand(int index, CommandSocket *socket, const QByteArray &datagram)
{
    // Logged before sending, so a failed send still shows in the traffic log.
    if (show_packets_)
        Q_EMIT trafficLogLine(TrafficLog::sentCommand(index, datagram));
    if (socket->send(datagram) != datagram.size()) {
        Q_EMIT linkError(S(linkstr::kMy) + socket->errorString());
        return false;
    }
    return true;
}

// Fails with no error signal when the index is out of range or the command socket is missing or
// not connected. Data over kCmdDataMax bytes fails with an error signal instead of being encoded
// empty.
bool ServerLink::SendCmdPacket(int index, quint16 code, quint16 status, const QByteArray &data, quint8 address,
                               quint8 kind, quint16 param)
{
    if (index < 0 || index >= serverCount())
        return false;
    TSrvRecord &s = srv(index);
    CommandSocket *socket = s.cmdSocket;
    if (!socket || !socket->isConnected())
        return false;
    if (data.size() > kCmdDataMax) {
        Q_EMIT linkError(S(linkstr::kMy) + QStringLiteral("%1 > %2").arg(data.size()).arg(kCmdDataMax));
        return false;
    }
    CommandPacket p;
    p.termId = s.termId;
    p.code = code;
    p.status = status;
    p.param = param;
    // The sequence number is advanced for every packet encoded, even when the send then fails.
    p.seq = ++s.seq;
    p.kind = kind;
    p.address = address;
    p.data = data;
    return transmitCommand(index, socket, encodeCommandPacket(p));
}

// Sends a ready-made 20-byte header unchanged, with no new sequence number, followed by its data.
bool ServerLink::ResendCmdPacket(int index, const QByteArray &header, const QByteArray &data)
{
    if (index < 0 || index >= serverCount() || header.size() != kHeaderSize || data.size() > kCmdDataMax)
        return false;
    CommandSocket *socket = srv(index).cmdSocket;
    if (!socket || !socket->isConnected())
        return false;
    return transmitCommand(index, socket, header + data);
}

// Always goes to the server's address and system port. Status is left 0, and data past kSysDataMax
// (64) bytes is cut off.
bool ServerLink::sendSysPacket(int index, quint16 code, const QByteArray &data, quint16 port)
{
    TSrvRecord &s = srv(index);
    QUdpSocket *socket = s.sysSocket;
    if (!socket)
        return false;
    SystemPacket p;
    p.termId = s.termId;
    p.code = code;
    p.port = port;
    p.check = s.checkValue;
    p.timeStamp = currentTimeStamp();
    p.data = data.left(kSysDataMax);
    const QByteArray datagram = encodeSystemPacket(p);
    if (show_packets_)
        Q_EMIT trafficLogLine(TrafficLog::sentSystem(index, datagram));
    if (socket->writeDatagram(datagram, s.hostAddress, s.sysPort) != datagram.size()) {
        Q_EMIT linkError(S(linkstr::kMy) + socket->errorString());
        return false;
    }
    return true;
}

// Answers any peer through the server's system socket; a failed send is only returned, with no
// error signal.
bool ServerLink::sendSystemReply(int index, const QHostAddress &to, quint16 toPort, quint16 code, quint16 status,
                                 quint16 port, const QByteArray &data)
{
    if (index < 0 || index >= serverCount())
        return false;
    TSrvRecord &s = srv(index);
    QUdpSocket *socket = s.sysSocket;
    if (!socket)
        return false;
    SystemPacket p;
    p.termId = s.termId;
    p.code = code;
    p.status = status;
    p.port = port;
    p.check = s.checkValue;
    p.timeStamp = currentTimeStamp();
    p.data = data.left(kSysDataMax);
    const QByteArray datagram = encodeSystemPacket(p);
    if (show_packets_)
        Q_EMIT trafficLogLine(TrafficLog::sentSystem(index, datagram));
    return socket->writeDatagram(datagram, to, toPort) == datagram.size();
}

// The port field carries the command socket's local port, or 0 when there is none.
void ServerLink::sendOpenRequest(int index, quint16 code, const QString &hostText)
{
    TSrvRecord &s = srv(index);
    const quint16 localPort = s.cmdSocket ? s.cmdSocket->localPort() : 0;
    sendSysPacket(index, code, CodePage::toCp1251(hostText), localPort);
}

// Only the first server gets the log switch, and only while it is Connected.
bool ServerLink::sendLogSwitch(bool on)
{
    if (serverCount() == 0 || server(0).state != SrvState::Connected)
        return false;
    return SendCmdPacket(0, Cmd::Log, 0, {}, kAddressNone, 0, on ? 1 : 0);
}

// Whitespace is removed; the rest must be pairs of hex digits, and an empty text passes as an
// empty frame. Example: module 5 gives address 0xC0 + 5 = 0xC5; module 70 gives 0xC0 + (70 & 0x3F)
// = 0xC6.
bool ServerLink::sendHexPacket(int index, int moduleNumber, const QString &hexText)
{
    QString digits = hexText;
    digits.remove(QRegularExpression(QStringLiteral("\\s")));
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    if (!hex.match(digits).hasMatch())
        return false;
    return SendCmdPacket(index, Cmd::ToModule, 0, QByteArray::fromHex(digits.toLatin1()),
                         quint8(kAddressMtx + (moduleNumber & 0x3F)), kKindModuleFrame, 0);
}

// --- timers ---------------------------------------------------------------------------------------

void ServerLink::SrvTimerTimer(int index)
{
    TSrvRecord &s = srv(index);
    event(index, 2, 2, S(linkstr::kSrvTimerFired) + QLatin1String(waitKindName(s.wait)));
    switch (s.wait) {
    case WaitKind::wstNone:
        break;
    case WaitKind::wstSysEcho:
        if (s.attempts < s.retryLimit) {
            ++s.attempts;
            event(index, 3, 1, S(linkstr::kSysEchoAttempt) + QString::number(s.attempts) + u'.');
            startTimer(s.srvTimer);
            sendSysPacket(index, Sys::EchoRequest, systemEchoText(index), 0);
        } else {
            Disconnect(index, S(linkstr::kNoSysEcho), true, 2);
        }
        break;
    case WaitKind::wstCmdEcho:
    case WaitKind::wstRoutineCmdEcho: {
        const bool routine = s.wait == WaitKind::wstRoutineCmdEcho;
        if (s.attempts < s.retryLimit) {
            ++s.attempts;
            event(index, 3, 1, S(linkstr::kCmdEchoAttempt) + QString::number(s.attempts) + u'.');
            startTimer(s.srvTimer);
            SendCmdPacket(index, Cmd::EchoRequest, 0, routine ? routineEchoText(index) : commandEchoText(index),
                          kAddressNone, 0, 0);
        } else {
            // Only a missed routine echo raises the audible alert; a missed handshake echo just
            // disconnects.
            if (routine)
                raiseAlert(S(linkstr::kNoAnswerAlert));
            Disconnect(index, S(linkstr::kNoCmdEcho), true, 2);
        }
        break;
    }
    case WaitKind::wstConfig:
        if (s.attempts < s.retryLimit) {
            ++s.attempts;
            event(index, 2, 1, S(linkstr::kConfigAgain));
            startTimer(s.srvTimer);
            SendCmdPacket(index, Cmd::Configuration, 0, {}, kAddressNone, 0, 0);
        } else {
            event(index, 1, 2, S(linkstr::kNoConfigEvent));
            Disconnect(index, S(linkstr::kNoConfig), true, 2);
        }
        break;
    }
    // The open request is repeated by the state, whatever the wait kind.
    if (s.state == SrvState::SysEchoed || s.state == SrvState::TakingOver) {
        if (s.attempts >= s.retryLimit) {
            Disconnect(index, S(linkstr::kNoOpen), true, 2);
        } else {
            ++s.attempts;
            event(index, 2, 1, S(linkstr::kOpenRequest));
            startTimer(s.srvTimer);
            sendOpenRequest(index, forced_ ? Sys::OpenForced : Sys::Open, s.configuredHost);
        }
    }
}

// Fires after activityTimeout with no command packet, because commandPacket restarts the timer on
// each packet. The routine echo is then awaited under srvTimer. Restarting the activity timer
// keeps sending echoes at that interval while the server stays quiet.
void ServerLink::ActivityTimerTimer(int index)
{
    TSrvRecord &s = srv(index);
    s.wait = WaitKind::wstRoutineCmdEcho;
    event(index, 4, 1, S(linkstr::kRoutineEchoRequest));
    SendCmdPacket(index, Cmd::EchoRequest, 0, routineEchoText(index), kAddressNone, 0, 0);
    // Missed routine echoes count over the whole connection: attempts are not reset here.
    startTimer(s.activityTimer);
    startTimer(s.srvTimer);
}

// --- received system packets ----------------------------------------------------------------------

// One datagram per notification of the socket, read without asking first whether one waits (that
// question is a system call of its own); the socket notifies again while more wait. A refusal that
// the system reports on the read instead of a datagram (the answer to an earlier send to a port
// nobody listened on) is dropped here, as the question before the read dropped it.
QNetworkDatagram ServerLink::receiveOne(QUdpSocket *socket, qint64 maxSize)
{
    const QSignalBlocker quiet(socket);
    return socket->receiveDatagram(maxSize);
}

// dropped_ counts dropped datagrams over all servers and both kinds of socket.
void ServerLink::dropGarbage(int index, const char *socketName, qsizetype size)
{
    ++dropped_;
    // Level 4: in the debug log when it is that detailed, never in the event table.
    event(index, 4, 0, S(linkstr::kDatagramDropped).arg(size).arg(dropped_));
    qCDebug(lcLink).noquote() << QStringLiteral("(srv=%1)").arg(index) << "dropped a" << size << "byte datagram on the"
                              << socketName << "socket";
}

// Reads at most kSysPacketMax bytes of one datagram. Undecodable datagrams are dropped before the
// traffic log.
void ServerLink::systemReadyRead(int index, QUdpSocket *socket)
{
    if (srv(index).sysSocket != socket)
        return;
    const QNetworkDatagram dg = receiveOne(socket, kSysPacketMax);
    if (!dg.isValid())
        return;
    const QByteArray datagram = dg.data();
    SystemPacket p;
    if (!decodeSystemPacket(datagram, &p).ok()) {
        dropGarbage(index, "system", datagram.size());
        return;
    }
    if (show_packets_)
        Q_EMIT trafficLogLine(TrafficLog::receivedSystem(index, datagram));
    const TSrvRecord &s = server(index);
    // The sender is rebuilt from its IPv4 value so that it compares equal to hostAddress.
    const QHostAddress from(dg.senderAddress().toIPv4Address());
    // Only the host in use and the port the system socket talks to answer for the server.
    if (from == s.hostAddress && dg.senderPort() == s.sysPort)
        systemPacketFromServer(index, datagram, p);
    else
        systemPacketFromOther(index, from, quint16(dg.senderPort()), datagram, p);
}

// Accepted answers drive the handshake. A busy or refusing answer is acted on only while an open
// request is awaited; anything else is just logged.
void ServerLink::systemPacketFromServer(int index, const QByteArray &, const SystemPacket &p)
{
    TSrvRecord &s = srv(index);
    // Both accepted statuses, plain and relay, are handled alike.
    if (p.status == Sys::StatusAccepted || p.status == Sys::StatusAcceptedRelay) {
        if (p.code == Sys::EchoReply) {
            // The echo counts only while it is awaited; a late or repeated one changes nothing.
            if (s.wait != WaitKind::wstSysEcho || s.state != SrvState::SysConnected
                || textUpToZero(p.data) != systemEchoText(index))
                return;
            event(index, 2, 1, S(linkstr::kSysEchoCaught));
            s.srvTimer->stop();
            setState(index, SrvState::SysEchoed);
            event(index, 2, 1, S(linkstr::kOpenRequest));
            // The server timer now repeats the open request by the state alone.
            s.wait = WaitKind::wstNone;
            sendOpenRequest(index, forced_ ? Sys::OpenForced : Sys::Open, s.configuredHost);
            startTimer(s.srvTimer);
            s.attempts = 0;
        } else if (p.code == Sys::Open || p.code == Sys::OpenForced) {
            // Only an open request in flight is answered; a repeated answer would reconnect the
            // command socket.
            if (s.state != SrvState::SysEchoed && s.state != SrvState::TakingOver)
                return;
            // Stops repeating the open request; the answer's port is where the command socket
            // connects.
            s.srvTimer->stop();
            event(index, 2, 1, S(linkstr::kOpened) + QString::number(p.port));
            s.cmdPort = p.port;
            setState(index, SrvState::Opened);
            event(index, 2, 1, S(linkstr::kCmdConnecting));
            // Anything that reached the command socket before it is connected is not the server's.
            if (!s.cmdSocket)
                return;
            // Datagrams that arrived before the connect are thrown away.
            s.cmdSocket->discardPending();
            if (s.cmdSocket->connectTo(s.hostAddress, s.cmdPort))
                commandSocketConnected(index);
            else
                networkError(index, s.cmdSocket, s.cmdSocket->error(), s.cmdSocket->errorString());
        }
        return;
    }
    // A refusal or a busy answer is the answer to this station's own open request only while it
    // waits for it; a late one, or any packet with an unexpected status, leaves the connection.
    const bool awaitingOpen = (p.code == Sys::Open || p.code == Sys::OpenForced)
        && (s.state == SrvState::SysEchoed || s.state == SrvState::TakingOver);
    if (!awaitingOpen) {
        unexpectedSystemPacket(index, p);
        return;
    }
    // A busy answer to the forced open sent while TakingOver is not acted on.
    if (p.status == Sys::StatusBusy) {
        if (s.state == SrvState::SysEchoed)
            serverBusy(index, p);
        else
            unexpectedSystemPacket(index, p);
        return;
    }
    refused(index, p);
}

void ServerLink::unexpectedSystemPacket(int index, const SystemPacket &p)
{
    event(index, 2, 2, S(linkstr::kUnexpectedSystemPacket).arg(p.code).arg(p.status).arg(server(index).state));
    qCDebug(lcLink).noquote() << QStringLiteral("(srv=%1)").arg(index) << "dropped system packet code" << p.code
                              << "status" << p.status << "in state" << server(index).state;
}

// Relayed stations are asked of the relay by address and port.
bool ServerLink::answersEchoOf(const QHostAddress &from, quint16 fromPort) const
{
    // The servers of this station (every address configured or connected to during the run), and
    // the stations the relay would take as clients.
    return server_hosts_.contains(from.toIPv4Address()) || (relay_ && relay_->answersEcho(from, fromPort));
}

// Other codes are ignored. An unanswered echo is logged at level 4. An open request the relay does
// not take is answered with code Open and status 1.
void ServerLink::systemPacketFromOther(int index, const QHostAddress &from, quint16 fromPort, const QByteArray &datagram,
                                       const SystemPacket &p)
{
    // Another station connecting through this one.
    if (p.code == Sys::EchoRequest) {
        if (answersEchoOf(from, fromPort))
            sendSystemReply(index, from, fromPort, Sys::EchoReply, 0, 0, textUpToZero(p.data));
        else
            event(index, 4, 2, S(linkstr::kEchoNotAnswered).arg(from.toString()));
    } else if (p.code == Sys::Open || p.code == Sys::OpenForced) {
        if (!relay_ || !relay_->openRequest(index, from, fromPort, datagram))
            sendSystemReply(index, from, fromPort, Sys::Open, 1, 0, {});
    }
}

// The holder is the busy answer's address field in dotted form. When it is another computer and
// the open was not forced, the timers stop. An address of 0 ends in Error, a holder already used
// connects through it at once, and any other holder is asked about through relayQuestion.
void ServerLink::serverBusy(int index, const SystemPacket &p)
{
    TSrvRecord &s = srv(index);
    const QString holder = addressText(p.address);
    const quint16 port = p.port;
    if (!forced_ && !localAddresses().contains(holder)) {
        stopTimers(s);
        if (p.address == 0) {
            closeSockets(s);
            setState(index, SrvState::Error);
            return;
        }
        if (holders_.contains(holder)) {
            connectThroughHolder(index, holder, port);
            return;
        }
        s.pendingHolder = holder;
        s.pendingHolderPort = port;
        const QString text = S(linkstr::kQuestionTo) + u' ' + s.host + u' ' + S(linkstr::kQuestionConnected) + u' '
            + holder + u'.' + QLatin1String("\r\n") + S(linkstr::kQuestionThrough);
        Q_EMIT relayQuestion(index, text);
        return;
    }
    // Held by this computer itself (an earlier connection of ours), or taken over by right.
    sendSysPacket(index, Sys::EndOfConnection, {}, 0);
    setState(index, SrvState::TakingOver);
    event(index, 2, 1, S(linkstr::kOpenRequest));
    s.wait = WaitKind::wstNone;
    sendOpenRequest(index, Sys::OpenForced, s.host);
    startTimer(s.srvTimer);
}

// Acts only on a question still pending while the link is SysEchoed; the pending holder is cleared
// before acting, so one question is answered once.
void ServerLink::answerRelayQuestion(int index, bool yes)
{
    if (index < 0 || index >= serverCount())
        return;
    TSrvRecord &s = srv(index);
    // The question is void when the connection moved on meanwhile.
    if (s.pendingHolder.isEmpty() || s.state != SrvState::SysEchoed)
        return;
    const QString holder = s.pendingHolder;
    const quint16 port = s.pendingHolderPort;
    s.pendingHolder.clear();
    if (!yes) {
        closeSockets(s);
        setState(index, SrvState::Error);
        return;
    }
    connectThroughHolder(index, holder, port);
}

// Closes the link without a system end-of-connection. The server's address moves to
// configuredHost, and the link reconnects to the holder's host and port. Holders are remembered so
// a later busy answer naming one connects without asking.
void ServerLink::connectThroughHolder(int index, const QString &holder, quint16 port)
{
    Disconnect(index, S(linkstr::kClosingConnection), false, 2);
    TSrvRecord &s = srv(index);
    s.configuredHost = s.host;
    s.host = holder;
    event(index, 2, 1, S(linkstr::kTransparentOpen));
    ConnectToServer(index, QString::number(port));
    startTimer(s.srvTimer);
    startTimer(s.activityTimer);
    if (!holders_.contains(holder))
        holders_.append(holder);
}

// Keeps data bytes above 0x1F except ';' for the event text. The link then goes to Error.
void ServerLink::refused(int index, const SystemPacket &p)
{
    TSrvRecord &s = srv(index);
    QString text;
    for (const char c : p.data) {
        if (quint8(c) > 0x1F && c != ';')
            text += CodePage::fromCp1251Char(c);
    }
    event(index, 1, 2, S(linkstr::kRefused) + QString::number(p.status) + QLatin1String(": ") + text);
    closeSockets(s);
    setState(index, SrvState::Error);
    stopTimers(s);
    // Example: clock 1000 and server stamp 1090 give a shown difference of 90 seconds; the sign is
    // dropped.
    if (p.status == Sys::StatusBadTime && settings_.showBadTimeError == 1) {
        const qint64 diff = qAbs(qint64(currentTimeStamp()) - qint64(p.timeStamp));
        Q_EMIT errorBoxRequested(S(linkstr::kBadTime) + u' ' + QString::number(diff) + u' ' + S(linkstr::kSeconds)
                                 + QLatin1String("\r\n") + S(linkstr::kMaxInterval));
    }
}

// --- received command packets ---------------------------------------------------------------------

// One datagram per notification (the notifier comes again while more wait). The socket is connected
// to the server's command port, so whatever it reads is the server's; before that nothing is.
void ServerLink::commandReadyRead(int index, CommandSocket *socket)
{
    if (srv(index).cmdSocket != socket)
        return;
    // A datagram longer than kCmdPacketMax is cut to that size here.
    char buffer[kCmdPacketMax];
    const qint64 size = socket->receive(buffer, kCmdPacketMax);
    // Skipped when the read failed or the socket is no longer connected.
    if (size < 0 || !socket->isConnected())
        return;
    const QHostAddress &from = server(index).hostAddress;
    const QByteArray datagram(buffer, size);
    CommandPacket p;
    if (!decodeCommandPacket(datagram, &p).ok()) {
        // Every datagram of the server goes to the traffic log, also one that is then dropped.
        if (show_packets_)
            Q_EMIT trafficLogLine(TrafficLog::receivedCommand(index, datagram));
        dropGarbage(index, "command", datagram.size());
        return;
    }
    commandPacket(index, from, datagram, p);
}

// Each decoded packet restarts the activity timer, which delays the next routine echo. Packets the
// relay forwards still reach the handling below, unless the relay claims a module answer.
void ServerLink::commandPacket(int index, const QHostAddress &from, const QByteArray &datagram, const CommandPacket &p)
{
    TSrvRecord &s = srv(index);
    if (show_packets_)
        Q_EMIT trafficLogLine(TrafficLog::receivedCommand(index, datagram));
    startTimer(s.activityTimer);
    if (relay_ && TransparentRelay::forwarded(p.code, p.kind))
        relay_->forwardFromServer(index, from, datagram);
    // A module answer to a relayed station's request is that station's alone.
    if (relay_ && p.code == Cmd::FromModule && (p.kind & 0x0F) == kKindModuleFrame
        && relay_->moduleAnswerFromServer(index, from, p.address, datagram))
        return;

    switch (p.code) {
    case Cmd::EchoRequest:
        // Replies with the same text up to its first zero byte, with address 0.
        SendCmdPacket(index, Cmd::EchoReply, 0, textUpToZero(p.data), 0, 0, 0);
        break;
    case Cmd::EchoReply:
        cmdEchoReply(index, p);
        break;
    case Cmd::ServerDown:
        event(index, 2, 2, S(linkstr::kPacketFrom) + S(linkstr::kServerDown));
        // After closing, the link reconnects at once to the configured host, even if it ran
        // through a holder.
        Disconnect(index, S(linkstr::kServerWentOff), true, 2);
        srv(index).host = srv(index).configuredHost;
        ConnectToServer(index);
        break;
    case Cmd::FromModule:
        // Only the low four bits of the kind decide between a module frame and terminal text.
        if ((p.kind & 0x0F) == kKindModuleFrame)
            moduleFrame(index, datagram, p);
        else
            terminalText(index, p);
        break;
    case Cmd::Configuration:
    case Cmd::StatusReport:
        statusReport(index, p);
        break;
    case Cmd::Log:
        // The log request is confirmed by status 0x8000; any other status is ignored.
        if (p.status == 0x8000)
            event(index, 2, 1, S(linkstr::kLogConfirmed));
        break;
    case Cmd::TakenOver:
        Disconnect(index, S(linkstr::kTakenOver), true, 1);
        break;
    default:
        break;
    }
}

// The echo text tells which echo is answered: the handshake one moves CmdConnected to Connected
// and sends the configuration and log-on requests; the routine one ends the routine wait. Any
// other text is ignored.
void ServerLink::cmdEchoReply(int index, const CommandPacket &p)
{
    TSrvRecord &s = srv(index);
    const QByteArray text = textUpToZero(p.data);
    if (text == commandEchoText(index)) {
        // The handshake ends once; a repeated echo reply changes nothing.
        if (s.state != SrvState::CmdConnected)
            return;
        event(index, 2, 1, S(linkstr::kCmdEchoCame));
        setState(index, SrvState::Connected);
        event(index, 1, 1, S(linkstr::kEstablished) + quotedName(index));
        s.srvTimer->stop();
        event(index, 2, 1, S(linkstr::kConfigRequest));
        // srvTimer now waits for the status report and repeats this request; the log request below
        // is not repeated.
        SendCmdPacket(index, Cmd::Configuration, 0, {}, kAddressNone, 0, 0);
        s.wait = WaitKind::wstConfig;
        startTimer(s.srvTimer);
        s.attempts = 0;
        Q_EMIT memo1Line(QString::number(index) + QLatin1String(": ") + S(linkstr::kLogRequest));
        SendCmdPacket(index, Cmd::Log, 0, {}, 0x00, 0, 1);
    } else if (text == routineEchoText(index)) {
        event(index, 4, 1, S(linkstr::kRoutineEchoCame));
        s.wait = WaitKind::wstNone;
        s.srvTimer->stop();
    }
}

void ServerLink::terminalText(int index, const CommandPacket &p)
{
    // The module number sent with the line is the low six bits of the address.
    const QString line = TerminalText::line(index, p.kind, p.address, TerminalText::decodeText(p.data));
    Q_EMIT terminalLineReceived(index, p.address & 0x3F, p.kind, p.address, line);
    const bool alarm = TerminalText::isAlarm(p.kind);
    // Alarm lines are stored in errors_ and mailed with a date and time; alarms and lines
    // containing "!!" also try to raise the alert.
    if (alarm) {
        const QString stamped = stampedLine(line);
        errors_.add(stamped);
        Q_EMIT mailQueued(stamped);
    }
    if (alarm || line.contains(QLatin1String("!!")))
        raiseAlert(line + QLatin1String("\n\r") + S(linkstr::kMoreInfoIn) + u'"' + S(linkstr::kTerminalWord) + u'"');
}

// --- the module registry --------------------------------------------------------------------------

void ServerLink::moduleFrame(int index, const QByteArray &datagram, const CommandPacket &p)
{
    QByteArray reply;
    if (!replyBuffer(datagram, &reply)) {
        dropGarbage(index, "command (module frame)", datagram.size());
        return;
    }
    if (!registry_)
        return;
    const int module = registry_->findModule(index, p.address & 0x3F);
    if (module < 0)
        return;
    const TModulesCollectionItem &m = registry_->module(module);
    const ReplyDecoder decoder = m.family == 1 ? ReplyDecoder::Lbr8 : m.MTX128 ? ReplyDecoder::Mtx128 : ReplyDecoder::Mtx32;
    Q_EMIT moduleReplyReceived(module, decoder, reply);
}

// Any report ends the wait for the configuration. Unknown modules are added, and each entry sets
// the module's type and both states.
void ServerLink::statusReport(int index, const CommandPacket &p)
{
    TSrvRecord &s = srv(index);
    if (s.wait == WaitKind::wstConfig) {
        s.srvTimer->stop();
        s.wait = WaitKind::wstNone;
    }
    if (!registry_)
        return;
    for (const StatusEntry &e : decodeStatusReport(p.data)) {
        if (e.module > kMaxReportedModule)
            continue;
        const int kind = ModuleRegistry::kindCodeFromByte(e.kind);
        int module = registry_->findModule(index, e.module);
        if (module < 0)
            module = registry_->AddModule(index, e.module, kind);
        registry_->SetModuleType(module, kind);
        const int mainState = ModuleRegistry::machineStateFromByte(e.main);
        const int reserveState = ModuleRegistry::machineStateFromByte(e.reserve);
        registry_->SetModuleState(module, mainState, reserveState);
        // Example: server 3, module 7 gives "[03:07]" before the text. The line is stored and
        // mailed only when this alert is the one started.
        if ((kind == 1 || kind == 2) && mainState > 1 && reserveState > 1) {
            const QString text = QStringLiteral("[%1:%2]").arg(index, 2, 10, QLatin1Char('0')).arg(e.module, 2, 10, QLatin1Char('0'))
                + S(linkstr::kAllControlOff);
            if (raiseAlert(text)) {
                const QString stamped = stampedLine(text);
                errors_.add(stamped);
                Q_EMIT mailQueued(stamped);
            }
        }
    }
}

// Every module of this server gets state 6 for main and reserve; setState calls this for each
// state other than Connected.
void ServerLink::markModulesUnknown(int index)
{
    if (!registry_)
        return;
    for (int m = 0; m < registry_->count(); ++m) {
        if (registry_->GetModuleServerNr(m) == index)
            registry_->SetModuleState(m, 6, 6);
    }
}
