#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class AuditTrail;
class ModuleRegistry;
class OperatorLog;
struct BlackListEntry;
struct Settings;
struct TModulesCollectionItem;

// The black list of the MTX modules: the two permission flags of five-digit numbers (flag A the
// site-named permission, flag B "Закрыт выход на МГ"). Reads the flags of a range of numbers into
// the module's black-list entries and writes changed flags back, each as an exchange of requests
// on the module's data queue; the replies reach it from the module reader. The entries change only
// through the replies. One exchange per module at a time, and only on a module that runs no read
// or write. Owned by the station; the black-list page drives it and shows its progress.
class BlackListExchange : public QObject {
    Q_OBJECT
public:
    // Sends a request that expects a reply (the request exchange's SendModuleRequest).
    using RequestSender = std::function<void(int moduleIndex, const QByteArray &request)>;
    // The name of a control server by its number, for the operator log.
    using ServerNameLookup = std::function<QString(int serverNr)>;

    enum class Flag { A, B };
    enum class Kind { Read, Write };

    // The flags a number is meant to have (both, as the grid shows them).
    struct Change {
        int number = 0;
        bool flagA = false;
        bool flagB = false;
        bool operator==(const Change &) const = default;
    };

    // How an exchange ended, kept until the module's next exchange starts.
    struct Outcome {
        enum class End { Finished, NoAnswer, Cancelled, Replaced };
        Kind kind = Kind::Read;
        End end = End::Finished;
        // A read: the numbers the module gave no flags for (left out of the entries).
        QList<int> unanswered;
        // A write: the numbers whose changes the module did not take or did not confirm, with
        // the flags they were meant to get.
        QList<Change> notWritten;
    };

    BlackListExchange(ModuleRegistry &registry, OperatorLog *opLog, const Settings &settings, QObject *parent = nullptr);
    ~BlackListExchange() override;

    void setRequestSender(RequestSender sender) { send_ = std::move(sender); }
    // Every flag a write sends is recorded there with the module's answer when the write ends.
    void setAuditTrail(AuditTrail *audit) { audit_ = audit; }
    void setServerNameLookup(ServerNameLookup lookup) { server_name_ = std::move(lookup); }

    // Request bodies. A number's five digits d1..d5 (d1 the ten-thousands) travel as x = d4d5,
    // y = d2d3, z = d1, one digit per nibble.
    static QByteArray readRequest(int number);                 // B0 22 07 00 x y z 00
    static QByteArray flagRequest(int number, Flag flag, bool set); // B0 22 87 op x y z 00
    // The number and the flags of a reply buffer (07h and 87h): r[5..7], bits 1 (A) and 0 (B) of r[9].
    static int replyNumber(const QByteArray &r);
    static bool replyFlagA(const QByteArray &r);
    static bool replyFlagB(const QByteArray &r);

    // The check of a range typed by the operator, in this order.
    enum class RangeCheck {
        Ok,
        WrongLength,      // not two numbers of five digits
        WrongFirstDigit,  // a first digit the module's black-list digits do not hold
        FromAfterTo,      // the first number above the last
        NotMtx,           // no MTX module: nothing to read
        NotRun,           // neither machine in "RUN"
    };
    static RangeCheck checkRange(const TModulesCollectionItem &m, const QString &from, const QString &to);

    enum class StartResult {
        Started,      // requests are queued; the first one is sent (or follows the one in flight)
        NothingToDo,  // a write with no flag changed: nothing sent
        Busy,         // the module reads or writes, or runs a black-list exchange: nothing queued
        NotReady,     // no MTX module, or neither machine in "RUN": nothing queued
    };
    // Replaces the module's entries by the numbers from..to (0..99999, from <= to), each with
    // both flags clear, and reads their flags (AddBlackNumbers).
    StartResult AddBlackNumbers(int moduleIndex, int from, int to);
    // Writes the flags that differ from the module's entries: flag A only when the site names it
    // (BLSecond); one operator-log line per flag queued.
    StartResult writeChanges(int moduleIndex, const QList<Change> &wanted);
    // The operator's cancel: the module's data queue is emptied, its reply timer stopped and
    // nothing is awaited any more; the exchange ends as Cancelled.
    void cancel(int moduleIndex);

    bool isRunning(int moduleIndex) const { return runs_.contains(moduleIndex); }
    // The kind of the running exchange (Read when none runs).
    Kind runningKind(int moduleIndex) const;
    // Per cent of the requests of the running exchange answered.
    int progress(int moduleIndex) const;
    const Outcome &outcome(int moduleIndex) const;

    // The entry of a number in the module's list, or nullptr.
    static const BlackListEntry *findEntry(const TModulesCollectionItem &m, int number);

public Q_SLOTS:
    // A black-list reply of the module (from the reader): remaining 1 says it answers the last
    // request of the queue.
    void replyReceived(int moduleIndex, const QByteArray &reply, int remaining);
    // An exchange of the module was aborted (no answer, the module left "RUN").
    void runEnded(int moduleIndex, int operationState, bool aborted);
    // A full read of the module took its data queue over.
    void fullReadStarted(int moduleIndex);
    // The last request of the queue was skipped for want of a reply (IgnoreNoReply).
    void queueEmptiedBySkip(int moduleIndex);

Q_SIGNALS:
    // The share of the exchange answered changed (whole per cent).
    void progressChanged(int moduleIndex, int percent);
    // The module's exchange ended; outcome() tells how. The entries show the module's flags.
    void exchangeEnded(int moduleIndex);

private:
    struct Run {
        Kind kind = Kind::Read;
        int count = 0;
        int answered = 0;
        int percent = 0;
        // A read: the range and which of its numbers were answered.
        int from = 0;
        std::vector<bool> numbersAnswered;
        // A write: per request (its body), the change it carries and whether the module took it.
        struct Write {
            int number = 0;
            Flag flag = Flag::B;
            bool set = false;
            bool confirmed = false;
        };
        QList<Write> writes;
    };

    StartResult readyToStart(int moduleIndex) const;
    void start(int moduleIndex, Run run, const QList<QByteArray> &requests);
    void finish(int moduleIndex, Outcome::End end);
    void recordAudit(const TModulesCollectionItem &m, const Run &run, Outcome::End end) const;
    // The one place where a flag that the module confirmed as written passes.
    void flagWritten(int moduleIndex, int number, Flag flag, bool set);
    QString serverName(int serverNr) const;

    ModuleRegistry &registry_;
    OperatorLog *op_log_;
    AuditTrail *audit_ = nullptr;
    const Settings &settings_;
    RequestSender send_;
    ServerNameLookup server_name_;
    QHash<int, Run> runs_;
    QHash<int, Outcome> outcomes_;
};
