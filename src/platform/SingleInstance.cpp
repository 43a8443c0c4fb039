/*
 * Runs the handshake between copies. A starting copy calls anotherCopyRuns(), which takes the
 * start-up lock and probes the socket, then either notifyRunningCopy() and releaseStartLock(), or
 * listen(). The listening copy accepts clients in acceptConnections(), where readMessages() splits
 * the stream into framed messages and emits the matching signal. buildCopyData() and
 * parseCopyData() convert between three arguments and the 264-byte record.
 */
#include "SingleInstance.h"

#include "CodePage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <QProcessEnvironment>
#include <QtEndian>

namespace {

// Puts the 8-byte header of identifier and length, both little-endian, before the data; the show
// message is just the header of id 0 and length 0.
QByteArray message(quint32 id, const QByteArray &data)
{
    QByteArray out(8, '\0');
    qToLittleEndian<quint32>(id, out.data());
    qToLittleEndian<quint32>(quint32(data.size()), out.data() + 4);
    return out + data;
}

// The first copy drops a client that has not sent a whole message in this time.
constexpr int kClientTimeoutMs = 5000;
constexpr quint32 kMaxMessageSize = 4096;

} // namespace

SingleInstance::SingleInstance(const QString &serverName, QObject *parent)
    : QObject(parent), name_(serverName)
{
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() { delete lock_; }

QString SingleInstance::serverNameFor(const QString &stationRoot, const QString &program)
{
    const auto env = QProcessEnvironment::systemEnvironment();
    QString user = env.value(QStringLiteral("USER"), env.value(QStringLiteral("LOGNAME")));
    if (user.isEmpty())
        user = QStringLiteral("user");
    // The station part is the first 12 hex digits of the MD5 of the cleaned path, so "/srv/st/"
    // and "/srv/st" give the same name and copies for different directories never meet.
    const QByteArray station = QCryptographicHash::hash(QDir::cleanPath(stationRoot).toUtf8(), QCryptographicHash::Md5).toHex().left(12);
    return program + u'-' + user + u'-' + QString::fromLatin1(station);
}

bool SingleInstance::anotherCopyRuns()
{
    if (!lock_) {
        // The lock is made once per object; later calls only probe again. tryLock waits up to 10 s
        // for a copy starting at the same moment to reach listen() or releaseStartLock().
        lock_ = new QLockFile(QDir::tempPath() + u'/' + name_ + QLatin1String(".lock"));
        lock_->setStaleLockTime(30000);
        lock_->tryLock(10000); // a lock left by a crashed copy is taken over once stale
    }
    QLocalSocket probe;
    probe.connectToServer(name_);
    const bool answered = probe.waitForConnected(2000);
    probe.abort();
    return answered;
}

bool SingleInstance::notifyRunningCopy(const std::optional<QByteArray> &copyData)
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(2000))
        return false;
    QByteArray out;
    // The argument record goes ahead of the show message in the same write, so the running copy
    // has the arguments before it is asked to show itself.
    if (copyData)
        out += message(kCopyDataMessage, *copyData);
    out += message(kShowMessage, {});
    socket.write(out);
    const bool ok = socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    return ok;
}

bool SingleInstance::listen()
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    bool ok = server_.listen(name_);
    if (!ok && server_.serverError() == QAbstractSocket::AddressInUseError) {
        // Nothing answered before, so the name is left over from a copy that crashed.
        QLocalServer::removeServer(name_);
        ok = server_.listen(name_);
    }
    // Released whether or not listening succeeded, so a failed listen never holds up later starts.
    releaseStartLock();
    return ok;
}

void SingleInstance::releaseStartLock()
{
    if (lock_)
        lock_->unlock();
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessages(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The guard is a child of the socket and is never restarted, so a client still connected 5
        // s after being accepted is aborted, and the timer goes with the socket.
        QTimer *guard = new QTimer(socket);
        guard->setSingleShot(true);
        connect(guard, &QTimer::timeout, socket, &QLocalSocket::abort);
        guard->start(kClientTimeoutMs);
        // Reads at once in case data arrived before readyRead was connected.
        readMessages(socket);
    }
}

void SingleInstance::readMessages(QLocalSocket *socket)
{
    for (;;) {
        if (socket->bytesAvailable() < 8)
            return;
        // The header is peeked, not read, so an incomplete message stays buffered until more bytes
        // arrive and the next readyRead retries.
        QByteArray header = socket->peek(8);
        const quint32 id = qFromLittleEndian<quint32>(header.constData());
        const quint32 size = qFromLittleEndian<quint32>(header.constData() + 4);
        const bool known = (id == kShowMessage && size == 0) || (id == kCopyDataMessage && size == kCopyDataSize);
        if (!known || size > kMaxMessageSize) {
            socket->abort(); // only the two known messages, of their exact sizes, are taken
            return;
        }
        if (socket->bytesAvailable() < qint64(8 + size))
            return;
        socket->read(8);
        const QByteArray data = socket->read(size);
        if (id == kShowMessage) {
            Q_EMIT showRequested();
        } else if (const auto cd = parseCopyData(data)) {
            Q_EMIT copyDataReceived(cd->first, cd->second, cd->text);
        }
    }
}

std::optional<QByteArray> SingleInstance::buildCopyData(const QStringList &arguments)
{
    if (arguments.size() != 3)
        return std::nullopt;
    bool ok1 = false, ok2 = false;
    const qint32 a = arguments[0].trimmed().toInt(&ok1);
    const qint32 b = arguments[1].trimmed().toInt(&ok2);
    if (!ok1 || !ok2)
        return std::nullopt;
    QByteArray record(kCopyDataSize, '\0');
    qToLittleEndian<qint32>(a, record.data());
    qToLittleEndian<qint32>(b, record.data() + 4);
    // Encoded in code page 1251 and cut to 255 bytes, so the length fits the byte at offset 8 and
    // the text fits bytes 9 to 263. Example: " 5", "7", "abc" give 5 at offset 0, 7 at offset 4, 3
    // at offset 8 and "abc" from offset 9, the rest zero.
    const QByteArray text = CodePage::toCp1251(arguments[2]).left(255);
    record[8] = char(quint8(text.size()));
    std::copy(text.begin(), text.end(), record.begin() + 9);
    return record;
}

std::optional<SingleInstance::CopyData> SingleInstance::parseCopyData(const QByteArray &record)
{
    if (record.size() != kCopyDataSize)
        return std::nullopt;
    CopyData cd;
    cd.first = qFromLittleEndian<qint32>(record.constData());
    cd.second = qFromLittleEndian<qint32>(record.constData() + 4);
    // The length byte is at most 255, so the slice from offset 9 ends by byte 264 and stays inside
    // the record.
    const int len = quint8(record[8]);
    cd.text = CodePage::fromCp1251(QByteArrayView(record).sliced(9, len));
    return cd;
}
