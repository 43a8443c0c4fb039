#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>

class EventLog;
class ModuleRegistry;
class ServerLink;

// The request exchange of the MTX modules: one request in flight per module, sent as a module frame
// in a command packet, repeated by the module's reply timer until `RetryCnt` transmissions are
// spent, then given up (or, for modules marked IgnoreNoReply, skipped). Requests of a module with a
// `Through` module are relayed through it while relaying ("Gvva") is on. The reply timer of LBR8
// modules comes here too and is handed on to their own protocol. Owned by the station beside the
// server link; the replies themselves go from the link to the decoders, never through here.
class ModuleRequests : public QObject {
    Q_OBJECT
public:
    ModuleRequests(ModuleRegistry &registry, ServerLink &link, EventLog &events, QObject *parent = nullptr);

    // The main window's check box "Gvva": relaying for every module that has a Through module.
    void setGvva(bool on) { gvva_ = on; }
    bool gvva() const { return gvva_; }

    // Starts a request that expects a reply: the retry count starts at 0 and the send is counted.
    void SendModuleRequest(int index, const QByteArray &request);
    // The send itself. Uncounted sends (a diagnosis command) neither start the reply timer nor
    // change the pending request.
    void SendModuleFrame(int index, const QByteArray &request, bool counted);

    // Requests skipped for want of a reply (IgnoreNoReply) since the module's run began. The end of
    // a run asks reportSkipped(): it records the count as one event and starts the count anew.
    int skippedRequests(int index) const { return skipped_.value(index); }
    int reportSkipped(int index);

public Q_SLOTS:
    // The reply timer of a module ran out.
    void Timer1Timer(int index);

Q_SIGNALS:
    // The retries of a request are spent: the module's read or write ends (AbortModuleExchange)
    // with this reason and event type.
    void exchangeAbortRequested(int index, const QString &reason, int eventType);
    // The last request of the data queue of an IgnoreNoReply module was skipped: the run ends
    // (polling requests that wait are sent after it).
    void queueEmptiedBySkip(int index);
    // The reply timer of an LBR8 module ran out while an acknowledgement, or a reply, was awaited.
    void lbr8AckTimedOut(int index);
    void lbr8ReplyTimedOut(int index);

private:
    void skipRequest(int index, const QByteArray &request);

    ModuleRegistry &registry_;
    ServerLink &link_;
    EventLog &events_;
    bool gvva_ = false;
    QHash<int, int> skipped_;
};
