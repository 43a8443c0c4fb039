#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUdpSocket>

// One station that connects to a control server through this one: a UDP socket towards the
// command socket of that station and the watchdog that ends the client when the station falls
// silent. Owned by the client list (TransparentClients), which reads the socket and renumbers the
// clients.
class TTransparentClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kWatchdogMs = 255000;

    TTransparentClient(const QHostAddress &stationAddress, quint16 stationPort, const QString &serverAddress,
                       int clientIndex, QObject *parent = nullptr);

    // Binds to any local port and connects to the station's command socket; false when the system
    // refuses the socket.
    bool open();

    const QHostAddress &stationAddress() const { return station_address_; }
    quint16 stationPort() const { return station_port_; }
    const QString &serverAddress() const { return server_address_; }
    int clientIndex() const { return client_index_; }
    void setClientIndex(int index) { client_index_ = index; }
    quint16 localPort() const { return socket_.localPort(); }
    QUdpSocket &socket() { return socket_; }
    QTimer &watchdog() { return watchdog_; }

    // The station's module request of a module address in flight: its answer goes back to this
    // station, not to this station's own decoders.
    void moduleRequestSent(quint8 address);
    // True (and the request no longer in flight) when a module answer from this address is the
    // answer to this station's request, sent at most withinMs ago.
    bool takeModuleAnswer(quint8 address, qint64 withinMs);

private:
    QTimer watchdog_;
    QHostAddress station_address_;
    quint16 station_port_ = 0;
    QString server_address_;
    int client_index_ = 0;
    QUdpSocket socket_;
    int in_flight_address_ = -1;
    QElapsedTimer in_flight_since_;
};
