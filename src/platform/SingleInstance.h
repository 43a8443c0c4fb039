#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// Keeps to one running copy per user and station directory. The first copy listens on a local
// socket; a later copy connects to it, hands over its arguments and the "show yourself" message and
// ends. A lock file serialises the check, so two copies started together cannot both become the
// first, and a socket left behind by a crashed copy is removed only when nothing answers on it.
//
// Messages on the socket: a 4-byte little-endian identifier, a 4-byte little-endian length, then
// the data. Identifier 0 with no data asks the first copy to show itself; identifier 123 carries
// the 264-byte argument record (two 32-bit integers, then a length-prefixed text of at most 255
// characters in a 256-byte field).
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 kShowMessage = 0;
    static constexpr quint32 kCopyDataMessage = 123;
    static constexpr int kCopyDataSize = 264;

    explicit SingleInstance(const QString &serverName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket name for a user and a station directory; program tells the programs apart.
    static QString serverNameFor(const QString &stationRoot, const QString &program = QStringLiteral("Zelvar programm is RUN"));

    // True when another copy answers on the socket. Takes the start-up lock, held until listen().
    bool anotherCopyRuns();
    // Sends the argument record (when given) and the show message to the running copy.
    bool notifyRunningCopy(const std::optional<QByteArray> &copyData);
    // Starts listening (same user only); releases the start-up lock.
    bool listen();
    // Releases the start-up lock without listening (a further copy beside a running one), so that
    // later starts are not held up.
    void releaseStartLock();

    // The 264-byte record from exactly three arguments, or nothing when there are not three or a
    // number does not convert.
    static std::optional<QByteArray> buildCopyData(const QStringList &arguments);
    struct CopyData {
        qint32 first = 0;
        qint32 second = 0;
        QString text;
    };
    static std::optional<CopyData> parseCopyData(const QByteArray &record);

Q_SIGNALS:
    void showRequested();
    void copyDataReceived(qint32 first, qint32 second, const QString &text);

private:
    void acceptConnections();
    void readMessages(class QLocalSocket *socket);

    QString name_;
    QLocalServer server_;
    class QLockFile *lock_ = nullptr;
};
