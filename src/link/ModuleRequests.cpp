#include "ModuleRequests.h"

#include "LinkStrings.h"
#include "ModuleFrameCodec.h"
#include "PacketCodec.h"
#include "ServerLink.h"
#include "TrafficLog.h"
#include "app/ModuleRegistry.h"
#include "events/EventLog.h"

#include <QTimer>

using namespace lnk;

ModuleRequests::ModuleRequests(ModuleRegistry &registry, ServerLink &link, EventLog &events, QObject *parent)
    : QObject(parent), registry_(registry), link_(link), events_(events)
{
    linkstr::registerStrings();
    connect(&registry_, &ModuleRegistry::replyTimerExpired, this, &ModuleRequests::Timer1Timer);
}

void ModuleRequests::SendModuleRequest(int index, const QByteArray &request)
{
    if (!registry_.isValidIndex(index))
        return;
    registry_.module(index).retryCount = 0;
    SendModuleFrame(index, request, true);
}

void ModuleRequests::SendModuleFrame(int index, const QByteArray &request, bool counted)
{
    if (!registry_.isValidIndex(index) || request.size() <= 1)
        return;
    TModulesCollectionItem &m = registry_.module(index);
    // An uncounted send (a diagnosis command) is no request of the queues: were it taken as the
    // current request, the reply to the read or poll in flight would no longer be matched to it.
    if (counted)
        m.currentRequest = request;

    int target = m.moduleNr;
    QByteArray body = request;
    if (gvva_ && m.Through != -1) {
        body = relayedBody(request, quint8(m.Napr & 0xFF));
        target = m.Through;
    }
    const QByteArray frame = mtxFrame(body);

    if (counted) {
        if (m.replyTimer)
            m.replyTimer->stop();
        ++m.retryCount;
    }
    // RetryCnt counts the transmissions in all; 0 asks for no repetition, and the request still
    // goes once.
    if (!counted || m.retryCount <= qMax<int>(m.RetryCnt, 1)) {
        // A server that is not connected loses the packet; the time-out then runs as for any loss.
        link_.SendCmdPacket(m.serverNr, Cmd::ToModule, 0, frame, quint8(kAddressMtx + (target & 0x3F)), kKindModuleFrame, 0);
        if (counted) {
            m.pendingRequest = request;
            m.awaitingReply = true;
            if (m.replyTimer && m.replyTimer->interval() > 0)
                m.replyTimer->start();
        }
        return;
    }
    if (m.IgnoreNoReply) {
        skipRequest(index, request);
        return;
    }
    events_.AddModuleEvent(2, 2, index, S(linkstr::kRetriesSpent));
    Q_EMIT exchangeAbortRequested(index, S(linkstr::kNoTransferConfirmation), 2);
}

void ModuleRequests::skipRequest(int index, const QByteArray &request)
{
    const QString report = TrafficLog::noReply(request);
    link_.addTrafficLine(report);
    events_.AddModuleEvent(2, 2, index, report);

    // The request counts as answered: the head of the queue the advance would take goes, and the
    // exchange goes on with the next request.
    // As the reply's queue advance does, a data request leaves only when it is the one sent: a
    // polling request in flight while a run waits takes the polling head, not the run's first.
    TModulesCollectionItem &m = registry_.module(index);
    const bool fromData = !m.dataQueue.isEmpty() && m.dataQueue.first() == m.currentRequest;
    QList<QByteArray> &queue = fromData ? m.dataQueue : m.pollingQueue;
    if (!queue.isEmpty())
        queue.removeFirst();
    m.awaitingReply = false;
    if (m.replyTimer)
        m.replyTimer->stop();
    skipped_[index] += 1;
    if (m.progressActive)
        registry_.ProgressStep(index, m.progressStep);
    // The skip took the last request of the run: it ends here, also when polling requests wait.
    if (fromData && m.dataQueue.isEmpty())
        Q_EMIT queueEmptiedBySkip(index);
    const QList<QByteArray> &next = !m.dataQueue.isEmpty() ? m.dataQueue : m.pollingQueue;
    if (!next.isEmpty())
        SendModuleRequest(index, next.first());
}

int ModuleRequests::reportSkipped(int index)
{
    const int n = skipped_.take(index);
    if (n > 0)
        events_.AddModuleEvent(1, 2, index, S(linkstr::kSkippedRequests).arg(n));
    return n;
}

void ModuleRequests::Timer1Timer(int index)
{
    if (!registry_.isValidIndex(index))
        return;
    TModulesCollectionItem &m = registry_.module(index);
    if (m.family == 1) {
        if (m.awaitingAck) {
            events_.AddModuleEvent(2, 2, index, S(linkstr::kAckTimerFired));
            Q_EMIT lbr8AckTimedOut(index);
        } else if (m.awaitingReply) {
            events_.AddModuleEvent(2, 2, index, S(linkstr::kReplyTimerFired));
            Q_EMIT lbr8ReplyTimedOut(index);
        }
        return;
    }
    if (m.awaitingReply && !m.awaitingAck) {
        events_.AddModuleEvent(2, 1, index, S(linkstr::kReplyTimerFired));
        SendModuleFrame(index, m.pendingRequest, true);
    }
}
