#include "ModulePolling.h"

#include "ModuleRegistry.h"
#include "link/ModuleRequests.h"
#include "link/ServerLink.h"
#include "link/TSrvRecord.h"

#include <QTimer>

ModulePolling::ModulePolling(ModuleRegistry &registry, ServerLink &link, ModuleRequests &requests, QObject *parent)
    : QObject(parent), registry_(registry), link_(link), requests_(requests)
{
    connect(&registry_, &ModuleRegistry::pollingTimerExpired, this, &ModulePolling::RefreshTimerOnTimer);
}

QByteArray ModulePolling::pollingRequest(int kit)
{
    QByteArray r("\xB0\x21\x01\x00", 4);
    r.append(char(quint8(kit))).append('\0');
    return r;
}

void ModulePolling::RefreshTimerOnTimer(int index)
{
    if (!registry_.isValidIndex(index))
        return;
    TModulesCollectionItem &m = registry_.module(index);
    const bool knownServer = m.serverNr >= 0 && m.serverNr < link_.serverCount();
    // The polling requests are MTX requests: an LBR8 module (family 1) speaks its own protocol,
    // whatever blocks of its number the racks show, and is never polled.
    if (!knownServer || !link_.rack(m.serverNr) || m.family != 2) {
        if (m.pollingTimer)
            m.pollingTimer->stop();
        return;
    }
    if (link_.server(m.serverNr).state != SrvState::Connected)
        return;
    if (!m.dataQueue.isEmpty() || m.polledKits.none() || m.operationState != 1)
        return;
    if (m.mainState > 1 && m.reserveState > 1)
        return;
    // One request in flight per module: while a poll waits for its reply, that reply sends the
    // next one; a second send would be taken for the answer of whatever goes out next.
    if (m.awaitingReply)
        return;
    if (m.pollingQueue.isEmpty()) {
        for (int kit = 0; kit <= kLastPolledKit; ++kit)
            if (m.polledKits.test(size_t(kit)))
                m.pollingQueue.append(pollingRequest(kit));
        if (m.pollingQueue.isEmpty())
            return;
    }
    requests_.SendModuleRequest(index, m.pollingQueue.first());
}
