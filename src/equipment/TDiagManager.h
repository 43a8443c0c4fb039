#pragma once

#include "TDiagEntry.h"
#include "TDiagItem.h"
#include "TDiagOrder.h"

#include <QDate>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class EventLog;
class ModuleRegistry;
class TXMLNode;

// The diagnostics engine: orders wait for their time, then join the diagnosis queue, which runs
// one diagnosis at a time: the head's command goes to its module, the module's result frames come
// back through ProcessResult, and the finished diagnosis moves to the results. A module that does
// not report within the time of its kind of test gives the entry "no answer". The lists are kept
// in the daily order and result files. One per station, created with the link; everything runs on
// the user-interface thread.
class TDiagManager : public QObject {
    Q_OBJECT
public:
    // Sends a diagnosis command to the module of a registry index (no reply bookkeeping).
    using Sender = std::function<void(int moduleIndex, const QByteArray &command)>;

    TDiagManager(ModuleRegistry &registry, EventLog *events, QObject *parent = nullptr);
    ~TDiagManager() override;

    void setSender(Sender sender) { sender_ = std::move(sender); }

    // The three lists: orders waiting for their time, the diagnosis queue (its head runs) and the
    // finished diagnoses.
    int orderCount() const { return int(orders_.size()); }
    int diagCount() const { return int(diags_.size()); }
    int resultCount() const { return int(results_.size()); }
    const TDiagItem &order(int index) const { return *orders_[size_t(index)]; }
    const TDiagItem &diag(int index) const { return *diags_[size_t(index)]; }
    const TDiagItem &result(int index) const { return *results_[size_t(index)]; }

    void AddOrder(const TDiagOrder &order);
    void MoveOrderToDiag(int index);
    void AddDiag(std::unique_ptr<TDiagItem> item);
    void DeleteOrder(int index);
    void DeleteDiag(int index);
    void SendDiag();
    // A result frame of the module (serverNr, moduleNr) with that module's diagnostics type.
    // Frames of another module, packet or line than the running diagnosis are dropped.
    void ProcessResult(const TDiagEntry &entry, int moduleDiagType, int serverNr, int moduleNr);
    void FinishDiag();

    // The operator's commands on the queue grid. "Выполнить": an order joins the queue 100 ms later;
    // a stopped queued item runs in its turn (the head at once). "Остановить": an order or a queued
    // item behind the head stops. Both do nothing where they do not apply.
    void executeOrder(int index);
    void executeDiag(int index);
    void stopOrder(int index);
    void stopDiag(int index);

    // The order timer's interval in milliseconds, -1 when it does not run (tests and the grid).
    int orderTimerInterval(int index) const;
    bool timeoutRunning() const { return timeout_timer_.isActive(); }
    int timeoutInterval() const { return timeout_timer_.interval(); }

    // The daily files. A file that cannot be parsed, or holds no diagnostics element, is Damaged
    // (with the parser's message) and nothing of it is taken; an element missing further on ends
    // the load, keeping what was taken.
    enum class LoadResult { Loaded, Missing, Damaged };
    LoadResult LoadOrders(const QString &path, QString *error = nullptr);
    // foreign: results of another file chosen by the operator, shown but never saved again.
    LoadResult LoadResults(const QString &path, QString *error = nullptr, bool foreign = false);
    // False with the reason when the file cannot be written.
    bool SaveOrders(const QString &path, QString *error = nullptr) const;
    // The results whose ExecTime falls on day (loaded from other files excepted).
    bool SaveResults(const QString &path, const QDate &day, QString *error = nullptr) const;
    int resultCountOn(const QDate &day) const;
    std::unique_ptr<TXMLNode> ordersDocument() const;
    std::unique_ptr<TXMLNode> resultsDocument(const QDate &day) const;

    // The date-time of the files: short date and long time, ISO 8601 also read.
    static QString formatTime(const QDateTime &t);
    static QDateTime parseTime(const QString &text);

public Q_SLOTS:
    // An order's timer ran out: it joins the queue, or waits on when it is not due yet.
    void orderTimerFired(int index);
    // The running diagnosis had no report in time: it ends with "no answer".
    void timeoutTimerFired();

Q_SIGNALS:
    // Any of the three lists changed.
    void listsChanged();

private:
    using ItemList = std::vector<std::unique_ptr<TDiagItem>>;
    void armOrderTimer(TDiagItem &item);
    void stopTimer(TDiagItem &item);
    void renumber(ItemList &list);
    int indexOf(const ItemList &list, const TDiagItem *item) const;

    ModuleRegistry &registry_;
    EventLog *events_;
    Sender sender_;
    ItemList orders_, diags_, results_;
    QTimer timeout_timer_;
};
