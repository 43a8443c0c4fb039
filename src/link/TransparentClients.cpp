/*
 * Keeps the list of relayed stations and answers the relay hooks the server link calls.
 * openRequest checks a station and admits it through Open. readClient then passes the station's
 * module, configuration and status packets to ResendCmdPacket. forwardFromServer and
 * moduleAnswerFromServer carry server packets back to the station. endClient is the only place a
 * client leaves the list. It renumbers the rest, so a client's index always equals its place,
 * which is the index shown in the traffic log.
 */
#include "TransparentClients.h"

#include "LinkStrings.h"
#include "PacketCodec.h"
#include "ServerLink.h"
#include "TTransparentClient.h"
#include "TrafficLog.h"
#include "events/EventLog.h"
#include "platform/CodePage.h"

#include <QNetworkDatagram>

TransparentClients::TransparentClients(ServerLink &link, EventLog &events, QObject *parent)
    : QObject(parent)
    , link_(link)
    , events_(events)
{
}

TransparentClients::~TransparentClients() = default;

quint16 TransparentClients::Open(const QHostAddress &stationAddress, const QString &serverAddress, quint16 stationPort)
{
    // The same station, server address and station port get the existing client's port. No second
    // socket or place is taken.
    for (const auto &c : clients_)
        if (c->stationAddress() == stationAddress && c->serverAddress() == serverAddress && c->stationPort() == stationPort)
            return c->localPort();
    // This runs after the reuse check, so a known station is still answered when the list is full.
    if (int(clients_.size()) >= kMaxClients)
        return 0;
    // The index given is the current size, which is the place the client takes after the push_back
    // below.
    auto client = std::make_unique<TTransparentClient>(stationAddress, stationPort, serverAddress, int(clients_.size()), this);
    // On failure the unique_ptr deletes the unopened client, and nothing has been connected yet.
    if (!client->open())
        return 0;
    // The lambdas capture this raw pointer. Their connections are cut in endClient before the
    // client is freed.
    TTransparentClient *raw = client.get();
    connect(&raw->socket(), &QUdpSocket::readyRead, this, [this, raw] { readClient(raw); });
    // A refused send (the station's socket is gone) is told on a later read: it ends the client,
    // after the notification has returned.
    connect(&raw->socket(), &QUdpSocket::errorOccurred, this, [this, raw] { endClient(raw); }, Qt::QueuedConnection);
    // The watchdog is restarted on every datagram in readClient, so 255 s without any datagram
    // ends the client.
    connect(&raw->watchdog(), &QTimer::timeout, this, [this, raw] { endClient(raw); });
    clients_.push_back(std::move(client));
    return raw->localPort();
}

void TransparentClients::End(int clientIndex)
{
    // An index out of range is ignored.
    if (clientIndex >= 0 && clientIndex < count())
        endClient(clients_[size_t(clientIndex)].get());
}

void TransparentClients::EndAll()
{
    // Each pass removes the last client, so the loop ends once the list is empty. The ServerDown
    // packet goes out while the client's socket still exists.
    while (!clients_.empty()) {
        TTransparentClient &c = *clients_.back();
        lnk::CommandPacket p;
        p.code = lnk::Cmd::ServerDown;
        p.address = lnk::kAddressNone;
        sendToClient(c, lnk::encodeCommandPacket(p));
        endClient(&c);
    }
}

void TransparentClients::endClient(TTransparentClient *client)
{
    // Clients are looked up by pointer. A client already ended is not found, so a second end from
    // End, the watchdog or a queued socket error does nothing.
    const auto it = std::find_if(clients_.begin(), clients_.end(), [client](const auto &c) { return c.get() == client; });
    if (it == clients_.end())
        return;
    // This can be -1 when no server's current host matches any more. The event is then logged
    // under -1.
    const int server = serverOfHost(client->serverAddress());
    events_.AddServerEvent(2, 1, server, S(linkstr::kRelayEnded).arg(client->stationAddress().toString(), client->serverAddress()));
    // The client may be ending inside a notification of its own socket: it goes once that returns.
    client->watchdog().stop();
    client->socket().disconnect(this);
    client->watchdog().disconnect(this);
    // Ownership goes to deleteLater rather than the unique_ptr, because erasing the unique_ptr
    // would delete the client at once, possibly inside its own readyRead.
    it->release()->deleteLater();
    clients_.erase(it);
    // For example, with clients 0, 1 and 2, ending client 1 makes the old client 2 into client 1.
    for (size_t i = 0; i < clients_.size(); ++i)
        clients_[i]->setClientIndex(int(i));
}

void TransparentClients::sendToClient(TTransparentClient &client, const QByteArray &datagram)
{
    // A datagram for a socket that is no longer connected is dropped without notice.
    if (client.socket().state() == QAbstractSocket::ConnectedState)
        client.socket().write(datagram);
}

// Compares against each server's host in use, which can be a relaying station's address. The first
// match wins.
int TransparentClients::serverOfHost(const QString &host) const
{
    for (int i = 0; i < link_.serverCount(); ++i)
        if (link_.server(i).host == host)
            return i;
    return -1;
}

void TransparentClients::readClient(TTransparentClient *client)
{
    QUdpSocket &socket = client->socket();
    while (socket.hasPendingDatagrams()) {
        // One byte more than a packet may have tells a datagram that is too long: it is dropped
        // whole rather than sent on cut.
        const QNetworkDatagram dg = socket.receiveDatagram(lnk::kCmdPacketMax + 1);
        if (!dg.isValid())
            continue;
        const QByteArray datagram = dg.data();
        // The packet is logged and the watchdog restarted before any check, so even a rejected
        // datagram keeps the client alive.
        link_.addTrafficLine(TrafficLog::receivedFromClient(client->clientIndex(), datagram));
        client->watchdog().start();
        lnk::CommandPacket p;
        if (datagram.size() > lnk::kCmdPacketMax || !lnk::decodeCommandPacket(datagram, &p).ok())
            continue;
        switch (p.code) {
        // Echoes are answered here and never reach the server. The reply data is the request's
        // data up to its first zero byte.
        case lnk::Cmd::EchoRequest: {
            lnk::CommandPacket reply;
            reply.termId = p.termId;
            reply.code = lnk::Cmd::EchoReply;
            reply.address = lnk::kAddressNone;
            reply.data = lnk::textUpToZero(p.data);
            sendToClient(*client, lnk::encodeCommandPacket(reply));
            break;
        }
        case lnk::Cmd::EndOfConnection: {
            // The header comes back with the status word 8000h and no data.
            QByteArray header = datagram.first(lnk::kHeaderSize);
            // Bytes 4 and 5 hold the status word low byte first, so 00h, 80h gives 8000h.
            header[4] = char(0x00);
            header[5] = char(0x80);
            sendToClient(*client, header);
            endClient(client);
            // Returns at once: the client has left the list and its socket's signals are cut.
            return;
        }
        case lnk::Cmd::ToModule:
        case lnk::Cmd::Configuration:
        case lnk::Cmd::StatusReport: {
            // Only to the one server the station asked for when it joined.
            const int server = serverOfHost(client->serverAddress());
            if (server < 0)
                break;
            // Header and body are passed separately.
            const bool sent = link_.ResendCmdPacket(server, datagram.first(lnk::kHeaderSize), datagram.sliced(lnk::kHeaderSize));
            // Only a module frame that was really sent is marked in flight. That is what lets its
            // answer come back to this client.
            if (sent && p.code == lnk::Cmd::ToModule && (p.kind & 0x0F) == lnk::kKindModuleFrame)
                client->moduleRequestSent(p.address);
            break;
        }
        default:
            break;
        }
    }
}

void TransparentClients::forwardFromServer(int serverIndex, const QHostAddress &server, const QByteArray &datagram)
{
    const QString sender = server.toString();
    const QString host = link_.server(serverIndex).host;
    // Matching either the sender's address text or the server's host in use reaches clients
    // whichever of the two they named. Every matching client gets the datagram.
    for (const auto &c : clients_)
        if (c->serverAddress() == sender || c->serverAddress() == host)
            sendToClient(*c, datagram);
}

bool TransparentClients::moduleAnswerFromServer(int serverIndex, const QHostAddress &server, quint8 address,
                                                const QByteArray &datagram)
{
    const QString sender = server.toString();
    const QString host = link_.server(serverIndex).host;
    for (const auto &c : clients_) {
        // The first client of that server with a request to this address sent within 10 s takes
        // the answer. Otherwise false leaves the answer to this station.
        if ((c->serverAddress() == sender || c->serverAddress() == host) && c->takeModuleAnswer(address, kModuleAnswerWindowMs)) {
            sendToClient(*c, datagram);
            return true;
        }
    }
    return false;
}

void TransparentClients::serverDisconnecting(int, const QString &serverHost)
{
    lnk::CommandPacket p;
    p.code = lnk::Cmd::ServerDown;
    p.address = lnk::kAddressNone;
    const QByteArray datagram = lnk::encodeCommandPacket(p);
    // The server index is not used; clients are picked by host text only.
    for (const auto &c : clients_)
        if (c->serverAddress() == serverHost)
            sendToClient(*c, datagram);
}

bool TransparentClients::openRequest(int serverIndex, const QHostAddress &station, quint16 stationPort,
                                     const QByteArray &datagram)
{
    lnk::SystemPacket p;
    // A packet that does not decode is left to the link (false).
    if (!lnk::decodeSystemPacket(datagram, &p).ok())
        return false;
    // The packet's data names the server the station wants, in code page 1251.
    const QString serverAddress = CodePage::fromCp1251(lnk::textUpToZero(p.data));
    auto answer = [&](quint16 status, quint16 port) {
        link_.sendSystemReply(serverIndex, station, stationPort, lnk::Sys::Open, status, port, {});
        return true;
    };
    auto refuse = [&](int server, quint16 status, const QString &reason) {
        events_.AddServerEvent(2, 2, server, S(linkstr::kRelayRefused).arg(station.toString(), serverAddress, reason));
        return answer(status, 0);
    };
    // The station must know the password of the server it names, that server must be connected
    // here, and the clocks must agree; a wrong clock alone is told as such (status 18).
    const int server = serverOfHost(serverAddress);
    // No server is known under that name, so the refusal is logged under the server the request
    // arrived on.
    if (server < 0)
        return refuse(serverIndex, 1, S(linkstr::kRelayNotConnected));
    const TSrvRecord &s = link_.server(server);
    if (p.check != s.checkValue)
        return refuse(server, 1, S(linkstr::kRelayBadPassword));
    if (s.state != SrvState::Connected)
        return refuse(server, 1, S(linkstr::kRelayNotConnected));
    // The check is strict: a difference of 90 s is accepted, 91 s is refused.
    if (qAbs(qint64(p.timeStamp) - qint64(lnk::currentTimeStamp())) > kMaxTimeDifferenceS)
        return refuse(server, lnk::Sys::StatusBadTime, S(linkstr::kRelayBadTime));
    // Comparing the count tells a new client from a reused one. A reused one is answered without a
    // join event.
    const int before = count();
    const quint16 port = Open(station, serverAddress, p.port);
    if (port == 0)
        events_.AddServerEvent(2, 2, server, S(linkstr::kRelayRefused).arg(station.toString(), serverAddress, S(linkstr::kRelayFull)));
    else if (count() > before)
        events_.AddServerEvent(2, 1, server, S(linkstr::kRelayJoined).arg(station.toString(), u'"' + s.name + u'"'));
    // A full list is answered as the protocol has it: accepted, with port 0.
    return answer(lnk::Sys::StatusAcceptedRelay, port);
}

// The station port is not used. A station that is already a client is answered even when no server
// is connected.
bool TransparentClients::answersEcho(const QHostAddress &station, quint16) const
{
    for (const auto &c : clients_)
        if (c->stationAddress() == station)
            return true;
    for (int i = 0; i < link_.serverCount(); ++i)
        if (link_.server(i).state == SrvState::Connected)
            return true;
    return false;
}
