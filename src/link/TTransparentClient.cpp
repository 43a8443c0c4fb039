#include "TTransparentClient.h"

TTransparentClient::TTransparentClient(const QHostAddress &stationAddress, quint16 stationPort,
                                       const QString &serverAddress, int clientIndex, QObject *parent)
    : QObject(parent)
    , station_address_(stationAddress)
    , station_port_(stationPort)
    , server_address_(serverAddress)
    , client_index_(clientIndex)
{
    // Started at once: a client that is opened and never used would otherwise hold its place in
    // the list for good.
    watchdog_.setSingleShot(true);
    watchdog_.setInterval(kWatchdogMs);
    watchdog_.start();
}

bool TTransparentClient::open()
{
    if (!socket_.bind(QHostAddress::AnyIPv4, 0))
        return false;
    // Connected at the system level: datagrams from any other sender never reach this socket.
    socket_.connectToHost(station_address_, station_port_);
    return socket_.state() == QAbstractSocket::ConnectedState;
}

void TTransparentClient::moduleRequestSent(quint8 address)
{
    in_flight_address_ = address;
    in_flight_since_.start();
}

bool TTransparentClient::takeModuleAnswer(quint8 address, qint64 withinMs)
{
    if (in_flight_address_ != int(address) || !in_flight_since_.isValid() || in_flight_since_.elapsed() > withinMs)
        return false;
    in_flight_address_ = -1;
    return true;
}
