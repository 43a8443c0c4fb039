#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// Dial-up before connecting, through NetworkManager: the names of the active connections come
// from "nmcli -t -f NAME connection show --active", and an entry is dialled with
// "nmcli connection up id NAME". The program is started with an argument list (never a shell) and
// runs asynchronously; it is stopped after the time limit, and a non-zero exit is a failure.
class DialUp : public QObject {
    Q_OBJECT
public:
    explicit DialUp(QString program = QStringLiteral("nmcli"), int timeoutMs = 120000, QObject *parent = nullptr);

    // Calls done(true) when a connection of that name (compared without regard to case) is active.
    void isActive(const QString &name, std::function<void(bool)> done);
    // Brings the connection up; done(true) on success.
    void dial(const QString &name, std::function<void(bool)> done);

    // The names of a terse nmcli listing, one a line, with nmcli's escapes removed.
    static QStringList parseNames(const QByteArray &terseOutput);

private:
    void run(const QStringList &args, std::function<void(bool ok, const QByteArray &out)> done);

    QString program_;
    int timeout_ms_;
};
