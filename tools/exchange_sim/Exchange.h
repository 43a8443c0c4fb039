#pragma once

#include "ExchangeDescription.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QRandomGenerator>

namespace sim {

class SimServer;

// The simulated exchange: its control servers, and the one place where control commands are
// read and routed to the server they name.
class Exchange : public QObject {
    Q_OBJECT
public:
    Exchange(const ExchangeDescription &description, const QHostAddress &bindAddress, bool verbose,
             QObject *parent = nullptr);
    ~Exchange() override;

    // Makes the servers and their module models: false, with the reason, when the description's
    // module data cannot be used.
    bool build(QString *error);
    // Binds the servers' sockets: false, with the reason, when a port cannot be had.
    bool start(QString *error);
    const QList<SimServer *> &servers() const { return servers_; }

    // Runs one control command line; the answer is one line beginning with "ok" or "error".
    QString execute(const QString &line);

Q_SIGNALS:
    void quitRequested();

private:
    ExchangeDescription description_;
    QHostAddress bind_;
    bool verbose_;
    QRandomGenerator random_;
    QList<SimServer *> servers_;
};

} // namespace sim
