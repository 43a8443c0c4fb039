#pragma once

#include <QList>
#include <functional>

class ModuleRegistry;
struct TModulesCollectionItem;

// The re-read of chosen subscriber lines ("Обновить", "Обновить диапазон"): one subscriber read per
// line on the module's data queue, the subscriber table refreshed when the queue has been worked
// off. Runs only on an idle module, so that no second request is ever in flight and a running read
// or write is never relabelled.
struct SubscriberReread {
    // Operation state 1, nothing queued and no request in flight.
    static bool isIdle(const TModulesCollectionItem &m);
    // The subscriber read of line n: B0 22 01 00 nLo nHi.
    static QByteArray request(quint16 line);
    // Appends the reads, sets refresh flag bit 4, operation state 2, resets the progress, sets its
    // step to 100 / (queue length) and makes it active, then hands the head of the queue to send.
    // False (and nothing queued) when the module is busy, there is no line or nothing can send.
    static bool start(ModuleRegistry &registry, int moduleIndex, const QList<quint16> &lines,
                      const std::function<void(int moduleIndex)> &send);
};
