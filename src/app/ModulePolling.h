#pragma once

#include <QByteArray>
#include <QObject>

class ModuleRegistry;
class ModuleRequests;
class ServerLink;

// The polling of an MTX module's line kits for the rack picture: at every tick of the module's
// polling timer (owned by the registry), an idle module of a connected server that has kits to
// poll gets its polling queue filled, one state request per kit in ascending kit order, and its
// head sent; the replies (decoded by the module's reader) take the queue on request by request.
// A module whose server has no rack description has nothing to show the states on: its timer
// stops for good. Owned by the station beside the server link and the request exchange.
class ModulePolling : public QObject {
    Q_OBJECT
public:
    static constexpr int kLastPolledKit = 254;

    ModulePolling(ModuleRegistry &registry, ServerLink &link, ModuleRequests &requests, QObject *parent = nullptr);

    // The kit state request B0 21 01 00 kit 00.
    static QByteArray pollingRequest(int kit);

public Q_SLOTS:
    // One tick of the module's polling timer.
    void RefreshTimerOnTimer(int index);

private:
    ModuleRegistry &registry_;
    ServerLink &link_;
    ModuleRequests &requests_;
};
