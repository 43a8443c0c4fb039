#pragma once

#include "TransparentRelay.h"

#include <QObject>
#include <memory>
#include <vector>

class EventLog;
class ServerLink;
class TTransparentClient;

// The stations that connect to a control server through this one (transparent clients), at most
// 33, numbered by their place in the list. A station is taken only when it proves the server's
// password, its clock agrees with this station's and the server is connected here; its command
// packets then go to that one server, and the server's packets of the relayed kinds come back to
// it.
class TransparentClients : public QObject, public TransparentRelay {
    Q_OBJECT
public:
    static constexpr int kMaxClients = 33;
    static constexpr int kMaxTimeDifferenceS = 90;
    // How long a relayed module request waits for its answer before a module answer is taken for
    // this station's own again.
    static constexpr qint64 kModuleAnswerWindowMs = 10000;

    TransparentClients(ServerLink &link, EventLog &events, QObject *parent = nullptr);
    ~TransparentClients() override;

    // The client of this station, server address and station port (an existing one is reused);
    // the local port of its socket, or 0 when the list is full or no socket can be had.
    quint16 Open(const QHostAddress &stationAddress, const QString &serverAddress, quint16 stationPort);
    // Frees a client; the later ones move up.
    void End(int clientIndex);
    // Tells every client the connection is over (command code 3), last first, and ends it.
    void EndAll();

    int count() const { return int(clients_.size()); }
    const TTransparentClient &client(int index) const { return *clients_[size_t(index)]; }

    void forwardFromServer(int serverIndex, const QHostAddress &server, const QByteArray &datagram) override;
    bool moduleAnswerFromServer(int serverIndex, const QHostAddress &server, quint8 address,
                                const QByteArray &datagram) override;
    void serverDisconnecting(int serverIndex, const QString &serverHost) override;
    bool openRequest(int serverIndex, const QHostAddress &station, quint16 stationPort,
                     const QByteArray &datagram) override;
    bool answersEcho(const QHostAddress &station, quint16 stationPort) const override;

private:
    void readClient(TTransparentClient *client);
    void endClient(TTransparentClient *client);
    void sendToClient(TTransparentClient &client, const QByteArray &datagram);
    int serverOfHost(const QString &host) const;

    ServerLink &link_;
    EventLog &events_;
    std::vector<std::unique_ptr<TTransparentClient>> clients_;
};
