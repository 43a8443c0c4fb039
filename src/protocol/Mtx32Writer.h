#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

#include "events/AuditTrail.h"

class EventLog;
class ModuleRegistry;
class OperatorLog;
struct TModulesCollectionItem;
struct TSubscrCollectionItem;
using KoRecord = std::array<quint8, 19>;

// The change encoder of the MTX modules: turns the differences between the current and the
// previous values of a module's subscriber and class-of-service records into write commands,
// queues them as one write run on the module's data queue, writes each change to the operator log,
// and discards a module's changes on request. The replies are decoded by the reader like any other
// (a 81h reply replaces the line's current and previous values, an 84h reply the class's); the
// writer follows the run through the reader's dataRequestAnswered and runEnded, so that when the
// run ends every change the module did not confirm is still there for the next run. Owned by the
// station beside the reader; everything runs on the GUI thread.
class Mtx32Writer : public QObject {
    Q_OBJECT
public:
    // Sends a request that expects a reply (the request exchange's SendModuleRequest).
    using RequestSender = std::function<void(int moduleIndex, const QByteArray &request)>;
    // The name of a control server by its number, for the operator log.
    using ServerNameLookup = std::function<QString(int serverNr)>;

    Mtx32Writer(ModuleRegistry &registry, EventLog &events, OperatorLog *opLog, QObject *parent = nullptr);
    ~Mtx32Writer() override;

    static void registerStrings();

    void setRequestSender(RequestSender sender) { send_ = std::move(sender); }
    void setServerNameLookup(ServerNameLookup lookup) { server_name_ = std::move(lookup); }
    // Every value a run writes goes to the audit trail with the module's answer when the run ends.
    void setAuditTrail(AuditTrail *trail) { audit_ = trail; }

    enum class EncodeResult {
        Started,         // commands were queued and the write run has begun
        NothingToWrite,  // nothing was to be sent; the data state went from 3 to 5 (or stays 3, see below)
        NotReady,        // no machine in RUN, the module is busy, or it is no MTX module: nothing done
    };
    // Writes the module's changes, in this order: per subscriber record (list order) its CLI
    // category, class, number count, SOVA, line type, bans and equipped flag; then the number
    // changes as line swaps, each followed by the re-reads of both lines (second line first); then
    // the standard and the extended classes whose bytes 0..17 changed. Proceeds only when a
    // machine is in RUN, the operation state is 1 and the data queue is empty.
    EncodeResult EncodeModuleChanges(int moduleIndex);

    // Restores the previous values of every subscriber record and class-of-service record of an
    // MTX module, sets the data state to 1 and drops the module's pending re-crossings. False for
    // an index that names no MTX module.
    bool CancelModuleChanges(int moduleIndex);

    // True when a subscriber record or a class-of-service record (bytes 0..17) of the module
    // differs from its previous values.
    bool hasDifferences(int moduleIndex) const;
    // True while a write run of this writer is under way for the module.
    bool isWriting(int moduleIndex) const { return runs_.contains(moduleIndex); }

public Q_SLOTS:
    // From the reader: a request of the data queue was answered.
    void dataRequestAnswered(int moduleIndex, const QByteArray &request, const QByteArray &reply);
    // From the reader: a run ended. A write run puts back every change whose command went
    // unconfirmed (so it is written again by the next run), turns "записан в ПЗУ" back into
    // "ИЗМЕНЕН" when a difference is left, and commits the module's pending re-crossings when
    // every line swap of the run was done.
    void runEnded(int moduleIndex, int operationState, bool aborted);

Q_SIGNALS:
    // A line for the link window's message list.
    void messageLine(const QString &text);
    // The subscriber table and the class-of-service table show the module's records anew.
    void subscribersChanged(int moduleIndex);
    void classesChanged(int moduleIndex);
    // The module's pending re-crossings reached the module: commit them to the re-crossing journal.
    void pendingCrossesCommitRequested(int moduleIndex);
    // The module's changes were discarded: its pending re-crossings are void.
    void pendingCrossesDiscardRequested(int moduleIndex);

private:
    // The fields of a subscriber record that the encoder writes.
    enum Field : quint16 {
        FieldCli = 1 << 0,
        FieldClass = 1 << 1,
        FieldNumberCount = 1 << 2,
        FieldSova = 1 << 3,
        FieldLineType = 1 << 4,
        FieldBans = 1 << 5,
        FieldEquipped = 1 << 6,
        FieldNumber = 1 << 7,
    };
    // One command of a run, in queue order.
    struct Command {
        enum Kind { SubscriberField, Swap, Read, Class };
        QByteArray request;
        Kind kind = SubscriberField;
        int line = -1;           // index into WriteRun::lines (SubscriberField; first line of a Swap)
        int otherLine = -1;      // second line of a Swap
        Field field = FieldCli;  // SubscriberField
        // A Swap: the numbers the two lines have on the module once it is done.
        qint16 firstPrefix = 0, firstTens = 0, secondPrefix = 0, secondTens = 0;
        // A Class: its record (0..23) and the values written.
        int classRecord = -1;
        KoRecord wantedClass{};
        bool confirmed = false;
        // The values the command writes, for the audit trail (its outcome is filled at the end).
        QList<AuditRecord> audit;
    };
    // The values a line was meant to get in this run, and which fields had commands.
    struct LineWanted {
        int position = -1;       // in the registry's subscriber list
        quint16 fields = 0;
        qint16 prefixIndex = 0, tensUnits = 0, classOfService = 0;
        quint8 cliCategory = 0, numberCount = 0, sova = 0, lineType = 0;
        quint8 banDepartmental = 0, banLocal = 0, banLongDistance = 0, equipped = 0;
        bool hasPartner = false; // its number change got at least one line swap
    };
    struct WriteRun {
        QList<Command> commands;
        QList<LineWanted> lines;
    };
    struct SwapEntry {
        int line = -1;           // index into WriteRun::lines
        int lineNumber = 0;
        qint16 newPrefix = 0, newTens = 0, prevPrefix = 0, prevTens = 0;
    };

    QString serverName(int serverNr) const;
    void encodeLine(int position, const TModulesCollectionItem &m, const QString &server, WriteRun &run,
                    QList<SwapEntry> &swaps);
    void encodeSwaps(int moduleIndex, QList<SwapEntry> &swaps, WriteRun &run);
    void encodeClasses(const TModulesCollectionItem &m, const QString &server, WriteRun &run);
    void restoreUnconfirmed(int moduleIndex, const WriteRun &run);
    // Whether the class record as the module answered it holds what the command wrote.
    static bool classTaken(const KoRecord &answered, const Command &c);
    bool allSwapsDone(const WriteRun &run) const;
    void recordAudit(const WriteRun &run, bool aborted);
    static bool lineDiffers(const TSubscrCollectionItem &s);

    ModuleRegistry &registry_;
    EventLog &events_;
    OperatorLog *op_log_;
    RequestSender send_;
    ServerNameLookup server_name_;
    AuditTrail *audit_ = nullptr;
    QHash<int, WriteRun> runs_;
};
