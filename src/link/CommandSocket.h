#pragma once

#include <QObject>
#include <QString>

class QHostAddress;
class QSocketNotifier;

// The command socket of a server connection: a UDP socket bound to a free port and, once the
// server's open reply names its command port, connected to that port, so that the system itself
// drops every datagram from another sender. The replies of a module read arrive here one at a time
// with a request waiting on each, so the receive path is kept to one plain read per datagram (no
// sender or packet-information control messages, no datagram object) on a read notifier of the
// event loop.
class CommandSocket : public QObject {
    Q_OBJECT
public:
    explicit CommandSocket(QObject *parent = nullptr);
    ~CommandSocket() override;
    CommandSocket(const CommandSocket &) = delete;
    CommandSocket &operator=(const CommandSocket &) = delete;

    // Any IPv4 address, a port the system chooses. False with errorString() when it fails.
    bool bind();
    quint16 localPort() const { return local_port_; }
    // From now on only this sender's datagrams arrive, and send() goes to it.
    bool connectTo(const QHostAddress &host, quint16 port);
    bool isConnected() const { return connected_; }
    // Drops every datagram waiting.
    void discardPending();
    // The datagram's size, or -1 (errorString() tells why) when it was not sent.
    qint64 send(const QByteArray &datagram);
    // One waiting datagram into buffer, cut at size; -1 when none waits or the read reported an
    // error instead (a refusal from an earlier send to a port nobody listened on).
    qint64 receive(char *buffer, qint64 size);
    // The last failure as a socket error of the network library (the events show its number), and
    // the system's text of it.
    int error() const;
    QString errorString() const;
    void close();

Q_SIGNALS:
    // A datagram waits; the signal comes again while one is left unread.
    void readyRead();

private:
    void fail();

    int fd_ = -1;
    quint16 local_port_ = 0;
    bool connected_ = false;
    int error_ = 0;
    QSocketNotifier *notifier_ = nullptr;
};
