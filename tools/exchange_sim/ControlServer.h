#pragma once

#include <QObject>

class QTcpServer;
class QTcpSocket;

namespace sim {

class Exchange;

// The control interface: a line protocol over TCP on 127.0.0.1. Every line received is one
// command for the exchange and gets exactly one answer line. Several clients may be connected.
class ControlServer : public QObject {
    Q_OBJECT
public:
    ControlServer(Exchange &exchange, QObject *parent = nullptr);

    bool listen(quint16 port, QString *error);
    quint16 port() const;

private:
    void accept();
    void readLines(QTcpSocket *client);

    Exchange &exchange_;
    QTcpServer *server_;
};

} // namespace sim
