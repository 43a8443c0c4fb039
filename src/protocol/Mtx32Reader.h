#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class EventLog;
class ModuleRegistry;
struct Settings;
struct TModulesCollectionItem;
struct TSubscrCollectionItem;

// The reader of the MTX modules, of both families: builds the read plan of a module, hands its
// requests one at a time to the request exchange, decodes every reply into the module record and
// the subscriber records, advances the module's data and polling queues, and says when the module
// is read. The two families share the requests, the replies, the queue advance and the abort; a
// module marked MTX128 takes the 128-line read plan, type signature, image analysis and subscriber
// decoder (Mtx128Codec), and its own rules for unsolicited data and detailed characteristics.
// Replies that are not module data (board states, statistics, diagnostics, ISDN, characteristics,
// call reports, black-list entries) are handed to their owners through signals. Owned by the
// station beside the module registry; everything runs on the GUI thread.
class Mtx32Reader : public QObject {
    Q_OBJECT
public:
    // Sends a request that expects a reply (the request exchange's SendModuleRequest).
    using RequestSender = std::function<void(int moduleIndex, const QByteArray &request)>;
    // Requests skipped for want of a reply since the module's run began; the call records their
    // count as one event and starts the count anew (0 when none was skipped).
    using SkippedReporter = std::function<int(int moduleIndex)>;

    Mtx32Reader(ModuleRegistry &registry, EventLog &events, const Settings &settings, QObject *parent = nullptr);
    ~Mtx32Reader() override;

    // Registers the reader's texts with the string registry.
    static void registerStrings();

    void setRequestSender(RequestSender sender) { send_ = std::move(sender); }
    void setSkippedReporter(SkippedReporter reporter) { skipped_ = std::move(reporter); }

    // Starts a full read of the module by the plan of its family (also the 128-line twin): nothing
    // unless one of its machines is in "RUN"; otherwise the event "Начинаем чтение данных: " +
    // reason, operation state 2 and the read plan queued and started. A module whose changes are
    // being written is not read: the read would take over the write's queue and replies and lose
    // its unconfirmed changes.
    void StartModuleRead(int moduleIndex, const QString &reason);

    // One reply buffer of a module (byte 0 the frame's length byte): checked, decoded by the
    // decoders of the module's family and the module's queues advanced. Also called by the transit
    // decoder for the unwrapped reply. A reply no decoder can take is dropped and counted.
    void DispatchModuleReply(const QByteArray &reply, int moduleIndex);
    // Replies dropped so far (of every MTX module).
    int droppedReplies() const { return dropped_; }

    // Ends the module's read or write with an error: the event "Не удалось произвести ...: " +
    // reason, the data state of a failed read or write, operation state 1 and an empty data queue.
    void AbortModuleExchange(int moduleIndex, const QString &reason, int eventType);

    // What queueSubscriberReads did.
    enum class QueueResult {
        Started,        // the reads are queued and the first one is sent
        Busy,           // the module reads, writes or waits for a reply: nothing was queued
        NothingToRead,  // no line given: nothing was queued
        NotMtx,         // no such module, or not an MTX module
    };
    // Re-reads single subscriber lines of an idle MTX module ("Обновить", "Обновить диапазон"):
    // appends a subscriber read (B0 22 01 00 nLo nHi) per line, in the order given, marks the
    // subscriber table for refreshing when the queue is worked off, and starts the exchange. A
    // module that is not idle is refused (Busy) and keeps its queue, so that one request stays in
    // flight and a running read or write keeps its course; the caller tells the operator.
    QueueResult queueSubscriberReads(int moduleIndex, const QList<int> &lines);
    // The same for requests of another kind (a class change of subscriber monitoring).
    QueueResult queueRequests(int moduleIndex, const QList<QByteArray> &requests);
    // Appends requests to the module's data queue without disturbing a run in progress: they are
    // worked off after what is queued; only a module with nothing in flight is sent the head now.
    QueueResult appendRequests(int moduleIndex, const QList<QByteArray> &requests);

    // The run of a module whose last request was skipped (IgnoreNoReply) ends without a reply:
    // the same end as when the last reply arrives.
    void finishSkippedRun(int moduleIndex);

    // True when the module is idle: operation state 1, empty data queue, no request in flight.
    bool isIdle(int moduleIndex) const;

Q_SIGNALS:
    // Views to refresh. The subscriber table (with the service data of the selected line) and the
    // class-of-service table after a read or write of the module, or after re-read lines.
    void subscribersChanged(int moduleIndex);
    void classesChanged(int moduleIndex);
    // The IK/VK view, when re-read IK/VK values have arrived.
    void ikVkChanged(int moduleIndex);
    // The module's branch of the equipment tree is to be rebuilt from its subscriber records.
    void moduleBranchRebuildRequested(int moduleIndex);
    // The memory view of the link window shows the module's memory image.
    void memoryImageLoaded(int moduleIndex);
    // A read or write run of the module ended (its data queue was worked off or the run was
    // aborted); operationState is the state the run had (2 read, 3 write).
    void runEnded(int moduleIndex, int operationState, bool aborted);
    // A full read started: the module's records are about to be replaced by what it holds.
    void fullReadStarted(int moduleIndex);
    // A request of the data queue was answered and leaves the queue (after its reply was decoded,
    // before the run's end is told): the request and the reply buffer. A refused line swap is
    // answered too; its repetition is queued again behind it.
    void dataRequestAnswered(int moduleIndex, const QByteArray &request, const QByteArray &reply);

    // Replies for other owners.
    // Board state report: the board of this packet number is in service (status 1) or not (2).
    void boardStateReported(int moduleIndex, int packetNumber, int status);
    // Statistics sample of the kit tracing tab: kind, kit, the two words and the three fields.
    void statisticsSampleReceived(int moduleIndex, int kind, int kit, int word9, int word11, int address,
                                  int otherKit, int direction);
    // Diagnostics result entry, with the module's diagnostics type.
    void diagnosticsResultReceived(int moduleIndex, int diagView, int taskCode, int packetNr, int lnaInCas,
                                   int errorCode, int step, int range, int value, int diagType);
    // Black-list entry (operations 07h and 87h); remaining tells the decoder whether this reply
    // answers the last queued request (1); progress is the percentage of the black-list exchange
    // done, by the rule of the module's family.
    void blackListReplyReceived(int moduleIndex, const QByteArray &reply, int remaining, int progress);
    // Detailed subscriber characteristics of an MTX128 module (group 24h, operation 01h), and the
    // reply to their write (operation 81h).
    void characteristicsReceived(int moduleIndex, const QByteArray &reply);
    void characteristicsWriteReplied(int moduleIndex, const QByteArray &reply);
    // ISDN configuration data (group 24h, operations 02h and 82h).
    void isdnReplyReceived(int moduleIndex, const QByteArray &reply);
    // The ISDN area of the memory image (94E0h, 95E0h, 95F4h of the ISDN bank) was read.
    void isdnAreaRead(int moduleIndex);
    // Subscriber monitoring packet (group 25h): a call report.
    void monitoringPacketReceived(int moduleIndex, const QByteArray &reply);

private:
    void sendRequest(int moduleIndex, const QByteArray &request);
    void decode(const QByteArray &r, int moduleIndex, int remaining);
    void memoryData(const QByteArray &r, int moduleIndex);
    void analyseImage(int moduleIndex);
    void subscriberRecord(const QByteArray &r, int moduleIndex, int remaining);
    void classOfService(const QByteArray &r, int moduleIndex, int remaining);
    void transit(const QByteArray &r, int moduleIndex);
    void finishRead(int moduleIndex);
    void finishWrite(int moduleIndex);
    void endOfQueue(int moduleIndex, int runState);
    void dropReply(int moduleIndex, QByteArrayView reply, const char *why);

    ModuleRegistry &registry_;
    EventLog &events_;
    const Settings &settings_;
    RequestSender send_;
    SkippedReporter skipped_;
    int dropped_ = 0;
};
