/*
 * Accepts control clients on the loopback address and passes each complete text line they send to
 * the exchange. The one-line answer is written straight back on the same socket. Each socket has
 * its own readyRead handler, so clients do not wait on one another, and a socket deletes itself
 * once it disconnects.
 */
#include "ControlServer.h"

#include "Exchange.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace sim {

namespace {
constexpr qint64 kMaxLine = 16384; // a longer line is no command: the client is dropped
}

ControlServer::ControlServer(Exchange &exchange, QObject *parent)
    : QObject(parent), exchange_(exchange), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &ControlServer::accept);
}

bool ControlServer::listen(quint16 port, QString *error)
{
    // Port 0 lets the system choose a free port; port() then reports the one that was bound.
    if (server_->listen(QHostAddress::LocalHost, port))
        return true;
    *error = QStringLiteral("cannot listen for control connections on 127.0.0.1:%1: %2")
                 .arg(port)
                 .arg(server_->errorString());
    return false;
}

quint16 ControlServer::port() const
{
    return server_->serverPort();
}

void ControlServer::accept()
{
    // One newConnection signal may stand for several queued clients, so the loop takes all of
    // them.
    while (QTcpSocket *client = server_->nextPendingConnection()) {
        connect(client, &QTcpSocket::readyRead, this, [this, client] { readLines(client); });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}

void ControlServer::readLines(QTcpSocket *client)
{
    while (client->canReadLine()) {
        QByteArray line = client->readLine(kMaxLine);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        const QString answer = exchange_.execute(QString::fromUtf8(line));
        client->write(answer.toUtf8() + '\n');
    }
    // Every complete line has been answered by now, so what is left has no newline; more than
    // kMaxLine of it is already an over-long line, and the client is dropped.
    if (client->bytesAvailable() > kMaxLine) {
        client->write("error line too long\n");
        client->disconnectFromHost();
    }
}

} // namespace sim
