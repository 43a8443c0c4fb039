/*
 * Wraps a non-blocking IPv4 UDP socket built on POSIX calls and reports errors as Qt socket codes.
 * bind must come first: it opens the socket on any address with a port the system picks, records
 * that port, and emits readyRead through a read notifier. connectTo then fixes the peer, and send
 * works only after that. Each failure stores errno for error() and errorString().
 */
#include "CommandSocket.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

CommandSocket::CommandSocket(QObject *parent) : QObject(parent) {}

CommandSocket::~CommandSocket()
{
    close();
}

void CommandSocket::fail()
{
    error_ = errno;
}

// Maps the stored errno to a QAbstractSocket::SocketError value. Both 0 and unlisted codes give
// UnknownSocketError.
int CommandSocket::error() const
{
    switch (error_) {
    case 0:
        return int(QAbstractSocket::UnknownSocketError);
    case EADDRINUSE:
        return int(QAbstractSocket::AddressInUseError);
    case EACCES:
    case EPERM:
        return int(QAbstractSocket::SocketAccessError);
    case ECONNREFUSED:
        return int(QAbstractSocket::ConnectionRefusedError);
    case EMSGSIZE:
        return int(QAbstractSocket::DatagramTooLargeError);
    case ENOMEM:
    case ENOBUFS:
    case EMFILE:
    case ENFILE:
        return int(QAbstractSocket::SocketResourceError);
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
        return int(QAbstractSocket::NetworkError);
    default:
        return int(QAbstractSocket::UnknownSocketError);
    }
}

QString CommandSocket::errorString() const
{
    return error_ ? QString::fromLocal8Bit(std::strerror(error_)) : QString();
}

bool CommandSocket::bind()
{
    // Any earlier socket is closed first, so calling bind again gives a new socket and usually a
    // new port.
    close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        fail();
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // The zeroed port lets the system choose one, and getsockname reads the chosen port back.
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof local;
    if (::bind(fd_, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0
        || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&local), &length) != 0) {
        fail();
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    local_port_ = ntohs(local.sin_port);
    notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CommandSocket::readyRead);
    return true;
}

bool CommandSocket::connectTo(const QHostAddress &host, quint16 port)
{
    if (fd_ < 0 || host.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(host.toIPv4Address());
    peer.sin_port = htons(port);
    // On UDP, connect only fixes the default peer. Later refusals from that peer show up as
    // ECONNREFUSED on recv.
    if (::connect(fd_, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) != 0) {
        fail();
        connected_ = false;
        return false;
    }
    connected_ = true;
    return true;
}

void CommandSocket::discardPending()
{
    char byte;
    // Each one-byte recv on a datagram socket drops the rest of that datagram, so every pass
    // discards one whole datagram. Refusals and interrupts keep the loop going; an empty queue
    // ends it with EAGAIN.
    while (fd_ >= 0 && (::recv(fd_, &byte, 1, 0) >= 0 || errno == ECONNREFUSED || errno == EINTR)) {
    }
}

qint64 CommandSocket::send(const QByteArray &datagram)
{
    if (fd_ < 0 || !connected_) {
        error_ = ENOTCONN;
        return -1;
    }
    ssize_t sent;
    // MSG_NOSIGNAL stops a failed send from raising SIGPIPE, and an interrupted call is retried.
    do
        sent = ::send(fd_, datagram.constData(), size_t(datagram.size()), MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
        fail();
    return sent;
}

qint64 CommandSocket::receive(char *buffer, qint64 size)
{
    if (fd_ < 0)
        return -1;
    ssize_t n;
    do
        n = ::recv(fd_, buffer, size_t(size), 0);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        fail();
    return n;
}

void CommandSocket::close()
{
    // The notifier is deleted before the descriptor is closed. The function can run repeatedly:
    // once fd is -1, nothing is closed again.
    delete notifier_;
    notifier_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    connected_ = false;
    local_port_ = 0;
}
