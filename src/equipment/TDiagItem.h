#pragma once

#include "TDiagEntry.h"
#include "TDiagOrder.h"

#include <QList>
#include <QTimer>
#include <memory>

// One diagnosis of the manager, from order to result: the order's fields, its position in its
// list, its state, the timer that brings an order due, and the findings the module reported.
// Owned by the list of TDiagManager it is in.
class TDiagItem {
public:
    enum State : quint8 { Waiting = 0, Queued = 1, Running = 2, Stopped = 3 };

    explicit TDiagItem(const TDiagOrder &order) : order(order) {}

    TDiagOrder order;
    quint16 index = 0;
    quint8 state = Waiting;
    QList<TDiagEntry> entries;
    // A result read with the results load button from another file: shown, never saved again.
    bool foreign = false;
    // When the order is due (ExecTime and a little more, or soon after "Выполнить").
    QDateTime due;
    std::unique_ptr<QTimer> timer;
};
