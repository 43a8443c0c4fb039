/*
 * Queues one six-byte subscriber read per chosen line on an idle module and starts its progress;
 * draining the queue is left to the send callback and to whatever works off dataQueue afterwards.
 */
#include "SubscriberReread.h"

#include "app/ModuleRegistry.h"

bool SubscriberReread::isIdle(const TModulesCollectionItem &m)
{
    return m.operationState == 1 && m.dataQueue.isEmpty() && !m.awaitingReply;
}

QByteArray SubscriberReread::request(quint16 line)
{
    // The explicit length 4 is needed because the literal holds a zero byte, which would otherwise
    // end it; the line number follows low byte first.
    QByteArray r("\xB0\x22\x01\x00", 4);
    r.append(char(line & 0xFF));
    r.append(char(line >> 8));
    return r;
}

bool SubscriberReread::start(ModuleRegistry &registry, int moduleIndex, const QList<quint16> &lines,
                             const std::function<void(int)> &send)
{
    if (!send || !registry.isValidIndex(moduleIndex) || lines.isEmpty())
        return false;
    TModulesCollectionItem &m = registry.module(moduleIndex);
    if (!isIdle(m))
        return false;
    for (quint16 line : lines)
        m.dataQueue.append(request(line));
    m.refreshFlags |= TModulesCollectionItem::kRefreshSubscribers;
    m.operationState = 2;
    registry.ProgressReset(moduleIndex);
    // The step is taken after the whole queue is built, so three lines give 33.3 per read.
    m.progressStep = 100.0f / float(m.dataQueue.size());
    m.progressActive = true;
    send(moduleIndex);
    return true;
}
