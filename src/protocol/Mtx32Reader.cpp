#include "Mtx32Reader.h"

#include "Mtx128Codec.h"
#include "Mtx32Codec.h"
#include "ProtocolStrings.h"
#include "RequestNames.h"
#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "events/EventLog.h"

#include <QLoggingCategory>
#include <QTimer>
#include <chrono>
#include <ctime>

Q_LOGGING_CATEGORY(lcMtx32, "protocol.mtx32", QtWarningMsg)

using namespace mtx32;

namespace {

QString moduleTag(const TModulesCollectionItem &m)
{
    return QStringLiteral("(srv=%1 mod=%2)").arg(m.serverNr).arg(m.moduleNr);
}

// The monotonic clock and the process's CPU time, for the start and end of a full read in the log
// of this category (info level): a measurement from outside the program pairs them.
QString clockMarks()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const double cpu = double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
    return QStringLiteral("%1 ns, cpu %2 ms").arg(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()).arg(cpu, 0, 'f', 1);
}

} // namespace

Mtx32Reader::Mtx32Reader(ModuleRegistry &registry, EventLog &events, const Settings &settings, QObject *parent)
    : QObject(parent), registry_(registry), events_(events), settings_(settings)
{
    registerStrings();
}

Mtx32Reader::~Mtx32Reader() = default;

void Mtx32Reader::registerStrings()
{
    StringRegistry::instance().registerKeys(protocol::kAll, std::size(protocol::kAll));
    StringRegistry::instance().registerKeys(RequestNames::kAll, std::size(RequestNames::kAll));
}

void Mtx32Reader::sendRequest(int moduleIndex, const QByteArray &request)
{
    if (send_)
        send_(moduleIndex, request);
}

bool Mtx32Reader::isIdle(int moduleIndex) const
{
    if (!registry_.isValidIndex(moduleIndex))
        return false;
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    return m.operationState == 1 && m.dataQueue.isEmpty() && !m.awaitingReply;
}

// ---- Starting and ending a run ----------------------------------------------------------------

void Mtx32Reader::StartModuleRead(int moduleIndex, const QString &reason)
{
    if (!registry_.isValidIndex(moduleIndex))
        return;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    if (m.family != 2 || (m.mainState != 0 && m.reserveState != 0))
        return;
    if (m.operationState == 3) {
        events_.AddModuleEvent(1, 2, moduleIndex, S(protocol::kReadRefusedWriting));
        return;
    }
    events_.AddModuleEvent(1, 1, moduleIndex, S(protocol::kStartingRead) + reason);
    Q_EMIT fullReadStarted(moduleIndex);
    m.operationState = 2;
    registry_.ProgressReset(moduleIndex);
    m.dataQueue.clear();
    m.dataQueue.append(m.MTX128 ? mtx128::readPlan(settings_.isdn == 1) : readPlan(settings_.isdn == 1));
    m.progressStep = 100.0f / float(m.dataQueue.size());
    m.progressActive = true;
    qCInfo(lcMtx32).noquote() << moduleTag(m) << "full read started at" << clockMarks();
    sendRequest(moduleIndex, m.dataQueue.first());
}

Mtx32Reader::QueueResult Mtx32Reader::queueSubscriberReads(int moduleIndex, const QList<int> &lines)
{
    if (!registry_.isValidIndex(moduleIndex) || registry_.module(moduleIndex).family != 2)
        return QueueResult::NotMtx;
    if (!isIdle(moduleIndex))
        return QueueResult::Busy;
    if (lines.isEmpty())
        return QueueResult::NothingToRead;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    for (const int line : lines)
        m.dataQueue.append(subscriberRead(line));
    m.refreshFlags |= TModulesCollectionItem::kRefreshSubscribers;
    m.operationState = 2;
    registry_.ProgressReset(moduleIndex);
    m.progressStep = 100.0f / float(m.dataQueue.size());
    m.progressActive = true;
    sendRequest(moduleIndex, m.dataQueue.first());
    return QueueResult::Started;
}

Mtx32Reader::QueueResult Mtx32Reader::queueRequests(int moduleIndex, const QList<QByteArray> &requests)
{
    if (!registry_.isValidIndex(moduleIndex) || registry_.module(moduleIndex).family != 2)
        return QueueResult::NotMtx;
    if (!isIdle(moduleIndex))
        return QueueResult::Busy;
    return appendRequests(moduleIndex, requests);
}

Mtx32Reader::QueueResult Mtx32Reader::appendRequests(int moduleIndex, const QList<QByteArray> &requests)
{
    if (!registry_.isValidIndex(moduleIndex) || registry_.module(moduleIndex).family != 2)
        return QueueResult::NotMtx;
    if (requests.isEmpty())
        return QueueResult::NothingToRead;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    const bool wasEmpty = m.dataQueue.isEmpty();
    m.dataQueue.append(requests);
    m.refreshFlags |= TModulesCollectionItem::kRefreshSubscribers;
    if (m.operationState == 1) {
        m.operationState = 2;
        registry_.ProgressReset(moduleIndex);
        m.progressStep = 100.0f / float(m.dataQueue.size());
        m.progressActive = true;
    }
    // A poll in flight advances the queue with its reply; a run in progress with its own.
    if (wasEmpty && !m.awaitingReply)
        sendRequest(moduleIndex, m.dataQueue.first());
    return QueueResult::Started;
}

void Mtx32Reader::AbortModuleExchange(int moduleIndex, const QString &reason, int eventType)
{
    if (!registry_.isValidIndex(moduleIndex))
        return;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    const int state = m.operationState;
    // Outside a read or a write the request given up is named by what it was.
    QString what = state == 2 ? S(protocol::kReadingData) : state == 3 ? S(protocol::kWritingData)
                                                                       : RequestNames::describe(m.pendingRequest);
    if (what.isEmpty())
        what = S(protocol::kUnknownExchange);
    events_.AddModuleEvent(1, eventType, moduleIndex, S(protocol::kCouldNot) + what + QLatin1String(": ") + reason);
    if (state == 2)
        m.dataState = m.dataState == 0 ? 0 : 2;
    else if (state == 3)
        m.dataState = 6;
    m.operationState = 1;
    // The run is over: nothing is left to advance the progress of.
    m.progressActive = false;
    registry_.ProgressReset(moduleIndex);
    m.dataQueue.clear();
    if (m.replyTimer)
        m.replyTimer->stop();
    m.awaitingAck = false;
    m.awaitingReply = false;
    if (skipped_)
        skipped_(moduleIndex);
    Q_EMIT runEnded(moduleIndex, state, true);
}

void Mtx32Reader::finishRead(int moduleIndex)
{
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    Q_EMIT memoryImageLoaded(moduleIndex);
    m.operationState = 1;
    m.dataState = 1;
    registry_.ProgressReset(moduleIndex);
    registry_.updateModuleCbx();
    // The table is refreshed now; a refresh asked for by the queued line reads is thereby done.
    m.refreshFlags &= quint8(~TModulesCollectionItem::kRefreshSubscribers);
    Q_EMIT subscribersChanged(moduleIndex);
    Q_EMIT classesChanged(moduleIndex);
    Q_EMIT moduleBranchRebuildRequested(moduleIndex);
    events_.AddModuleEvent(1, 1, moduleIndex, S(protocol::kReadFinished));
    qCInfo(lcMtx32).noquote() << moduleTag(m) << "full read finished at" << clockMarks();
}

void Mtx32Reader::finishWrite(int moduleIndex)
{
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    m.operationState = 1;
    m.dataState = 5;
    registry_.ProgressReset(moduleIndex);
    m.refreshFlags &= quint8(~TModulesCollectionItem::kRefreshSubscribers);
    Q_EMIT subscribersChanged(moduleIndex);
    Q_EMIT classesChanged(moduleIndex);
    events_.AddModuleEvent(1, 1, moduleIndex, S(protocol::kWriteFinished));
}

void Mtx32Reader::endOfQueue(int moduleIndex, int runState)
{
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    m.progressActive = false;
    m.operationState = 1;
    registry_.ProgressReset(moduleIndex);
    // Requests skipped for want of a reply are told once per run; a write with unconfirmed
    // commands is not reported as written.
    const int skipped = skipped_ ? skipped_(moduleIndex) : 0;
    if (skipped > 0 && runState == 3)
        m.dataState = 6;
    Q_EMIT runEnded(moduleIndex, runState, false);
}

void Mtx32Reader::finishSkippedRun(int moduleIndex)
{
    if (!registry_.isValidIndex(moduleIndex))
        return;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    if (!m.dataQueue.isEmpty() || !m.progressActive)
        return;
    // The last request went unanswered and was skipped: the run ends as if its reply had come.
    const int runState = m.operationState;
    if (runState == 2)
        finishRead(moduleIndex);
    else if (runState == 3)
        finishWrite(moduleIndex);
    endOfQueue(moduleIndex, runState);
    if (m.refreshFlags & TModulesCollectionItem::kRefreshIkVk) {
        m.refreshFlags &= quint8(~TModulesCollectionItem::kRefreshIkVk);
        Q_EMIT ikVkChanged(moduleIndex);
    }
    if (m.refreshFlags & TModulesCollectionItem::kRefreshSubscribers) {
        m.refreshFlags &= quint8(~TModulesCollectionItem::kRefreshSubscribers);
        Q_EMIT subscribersChanged(moduleIndex);
    }
}

// ---- Replies ----------------------------------------------------------------------------------

void Mtx32Reader::dropReply(int moduleIndex, QByteArrayView reply, const char *why)
{
    ++dropped_;
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    // Level 4: in the debug log when it is that detailed, never in the event table.
    const QByteArray head = reply.first(qMin<qsizetype>(reply.size(), 16)).toByteArray();
    events_.AddModuleEvent(4, 0, moduleIndex,
                           S(protocol::kReplyDropped).arg(reply.size()).arg(QString::fromLatin1(head.toHex(' '))).arg(dropped_));
    qCDebug(lcMtx32).noquote() << moduleTag(m) << "dropped a reply:" << why;
}

void Mtx32Reader::DispatchModuleReply(const QByteArray &reply, int moduleIndex)
{
    if (!registry_.isValidIndex(moduleIndex))
        return;
    QByteArray r;
    if (!mtx32::replyBuffer(reply, &r)) {
        dropReply(moduleIndex, reply, "its length byte claims more than was received");
        return;
    }
    if (byteAt(r, 0) < 3) {
        dropReply(moduleIndex, reply, "too short");
        return;
    }
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    const bool mtx128 = m.MTX128;
    const quint8 group = byteAt(r, 2);
    if (group == kGroupDiagnostics) {
        // Diagnostics results come on their own and take no part in the queues.
        if (byteAt(r, 3) == 0x01)
            Q_EMIT diagnosticsResultReceived(moduleIndex, byteAt(r, 4), byteAt(r, 5), byteAt(r, 6), word(r, 7),
                                             byteAt(r, 9), byteAt(r, 10), byteAt(r, 11), byteAt(r, 12), m.diagType);
        return;
    }
    if (group != kGroupEquipment && group != kGroupData && group != kGroupIsdn && group != kGroupMonitoring) {
        // Not an MTX reply at all (an LBR8 frame, for one, carries its kind byte here).
        dropReply(moduleIndex, reply, "no group of the MTX replies");
        return;
    }

    // A subscriber record must reach its last field (r[1Eh]; the length byte counts the body less
    // two): a shorter one would make a record of zeros. It is not taken, and its request is sent
    // again when its time is up.
    if (group == kGroupData && (byteAt(r, 3) == 0x01 || byteAt(r, 3) == 0x81) && byteAt(r, 0) + 2 < 0x1E) {
        dropReply(moduleIndex, reply, "subscriber record cut short");
        return;
    }

    // The remaining count: the requests of the queue this reply answers, this one included. The
    // 128-line family counts none for call reports.
    int remaining = 0;
    if (!mtx128 || group != kGroupMonitoring) {
        if (m.dataQueue.isEmpty())
            remaining = int(m.pollingQueue.size());
        else if (m.dataQueue.first() == m.currentRequest)
            remaining = int(m.dataQueue.size());
        else
            remaining = int(m.pollingQueue.size());
    }
    if (remaining == 1)
        m.awaitingReply = false;

    if (group == kGroupEquipment || group == kGroupData) {
        m.awaitingReply = false;
        if (m.replyTimer)
            m.replyTimer->stop();
        // Module data that nothing asked for is not taken from a 32-line module; the 128-line
        // family decodes it all the same.
        if (group == kGroupData && remaining == 0 && !mtx128) {
            qCDebug(lcMtx32).noquote() << moduleTag(m) << "module data that nothing asked for";
            return;
        }
    }

    const int runState = m.operationState;
    decode(r, moduleIndex, remaining);

    // The answered request leaves its queue.
    if (m.dataQueue.isEmpty()) {
        if (!m.pollingQueue.isEmpty())
            m.pollingQueue.removeFirst();
    } else if (m.dataQueue.first() == m.currentRequest) {
        const QByteArray answered = m.dataQueue.takeFirst();
        Q_EMIT dataRequestAnswered(moduleIndex, answered, r);
    } else if (!m.pollingQueue.isEmpty()) {
        m.pollingQueue.removeFirst();
    }

    if (m.progressActive) {
        if (m.dataQueue.isEmpty())
            endOfQueue(moduleIndex, runState);
        else
            registry_.ProgressStep(moduleIndex, m.progressStep);
    }

    if (m.dataQueue.isEmpty()) {
        if (m.refreshFlags & TModulesCollectionItem::kRefreshIkVk) {
            m.refreshFlags &= quint8(~TModulesCollectionItem::kRefreshIkVk);
            Q_EMIT ikVkChanged(moduleIndex);
        }
        if (m.refreshFlags & TModulesCollectionItem::kRefreshSubscribers) {
            m.refreshFlags &= quint8(~TModulesCollectionItem::kRefreshSubscribers);
            Q_EMIT subscribersChanged(moduleIndex);
        }
        if (!m.pollingQueue.isEmpty())
            sendRequest(moduleIndex, m.pollingQueue.first());
    } else {
        sendRequest(moduleIndex, m.dataQueue.first());
    }
}

void Mtx32Reader::decode(const QByteArray &r, int moduleIndex, int remaining)
{
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    const quint8 group = byteAt(r, 2);
    const quint8 op = byteAt(r, 3);
    switch (group) {
    case kGroupEquipment:
        if (op == 0x01)
            Q_EMIT boardStateReported(moduleIndex, word(r, 5), (byteAt(r, 7) & 3) == 2 ? 1 : 2);
        else if (op == 0x07 && !m.MTX128)   // a 128-line module relays for nobody
            transit(r, moduleIndex);
        return;
    case kGroupData:
        switch (op) {
        case 0x01:
        case 0x81:
            subscriberRecord(r, moduleIndex, remaining);
            return;
        case 0x02:
            Q_EMIT statisticsSampleReceived(moduleIndex, byteAt(r, 4), word(r, 5), word(r, 9), word(r, 0x0B),
                                            256 * (byteAt(r, 0x0E) & 0x0F) + byteAt(r, 0x0D),
                                            256 * (byteAt(r, 0x10) & 0x0F) + byteAt(r, 0x0F), byteAt(r, 0x11));
            return;
        case 0x03:
            memoryData(r, moduleIndex);
            return;
        case 0x04:
        case 0x84:
            classOfService(r, moduleIndex, remaining);
            return;
        case 0x05:
            // The line swap was refused (or not done yet): it is sent again right after this reply.
            if (!(byteAt(r, 9) == 1 && byteAt(r, 10) == 0))
                m.dataQueue.insert(qMin<qsizetype>(1, m.dataQueue.size()), m.currentRequest);
            return;
        case 0x06:
            decodeIkVkValue(r, m, m.MTX128 ? mtx128::kRows : kIkVkRows);
            return;
        case 0x07:
        case 0x87: {
            // The share of the black-list exchange done: the 128-line family counts what is left
            // in the data queue, the 32-line family the remaining count.
            const int count = m.blackListCount;
            const int left = m.MTX128 ? int(m.dataQueue.size()) : remaining + 1;
            const int progress = count > 0 ? qBound(0, (count - left) * 100 / count, 100) : 0;
            Q_EMIT blackListReplyReceived(moduleIndex, r, remaining, progress);
            return;
        }
        default:
            qCDebug(lcMtx32).noquote() << moduleTag(m) << "module data reply of operation" << Qt::hex << op;
            return;
        }
    case kGroupIsdn:
        if (op == 0x02 || op == 0x82)
            Q_EMIT isdnReplyReceived(moduleIndex, r);
        // The detailed characteristics are decoded for the 128-line modules only.
        else if (m.MTX128 && op == 0x01)
            Q_EMIT characteristicsReceived(moduleIndex, r);
        else if (m.MTX128 && op == 0x81)
            Q_EMIT characteristicsWriteReplied(moduleIndex, r);
        return;
    case kGroupMonitoring:
        Q_EMIT monitoringPacketReceived(moduleIndex, r);
        return;
    default:
        return;
    }
}

void Mtx32Reader::memoryData(const QByteArray &r, int moduleIndex)
{
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    const quint16 address = word(r, 5);
    // Always 32 bytes, whatever count the request asked for.
    storeMemory(m.memoryImage, address, QByteArrayView(r).sliced(kMemoryDataOffset, kMemoryDataSize));
    if (address == addr::kLastLine) {
        analyseImage(moduleIndex);
    } else if (address == addr::kTypeSignature) {
        // Each family refuses the other's signature; nothing after it is decoded.
        if (m.MTX128 && !mtx128::signatureMatches(r))
            AbortModuleExchange(moduleIndex, S(protocol::kMtx32Found), 0);
        else if (!m.MTX128 && !(byteAt(r, 9) == 0x00 && byteAt(r, 10) == 0x6D))
            AbortModuleExchange(moduleIndex, S(protocol::kMtx128Found), 0);
    } else if (!m.MTX128 && address == addr::kServiceNibbles) {
        // Decoded when their own reply is in, so that the saved module data holds this read's values.
        decodeServiceNibbles(m.memoryImage, m);
    } else if (m.MTX128 && (address == mtx128::addr::kServiceNibbles || address == mtx128::addr::kServiceNibbles2)) {
        mtx128::decodeServiceNibbles(m.memoryImage, m);
    }
}

void Mtx32Reader::analyseImage(int moduleIndex)
{
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    const QByteArray &image = m.memoryImage;
    Q_EMIT isdnAreaRead(moduleIndex);
    int last;
    if (m.MTX128) {
        mtx128::decodeBoardTypes(image, m);
        m.prefixTable = prefixTable(image, settings_.directoryDigits);
        mtx128::decodePacketTables(image, m);
        m.blackListDigits = blackListDigits(image);
        m.blackListCode = blackListCode(image);
        if (settings_.ikVk == 1)
            m.dataQueue.append(decodeIkVkBitmaps(image, m, mtx128::kIkVkLayout));
        // The configured maximum stays: it limits the lines read.
        last = mtx128::lastLine(image, m.MaxJqNr);
    } else {
        m.prefixTable = prefixTable(image, settings_.directoryDigits);
        decodePacketTables(image, m);
        m.blackListDigits = blackListDigits(image);
        m.blackListCode = blackListCode(image);
        if (settings_.ikVk == 1)
            m.dataQueue.append(decodeIkVkBitmaps(image, m));
        m.MaxJqNr = kLastLineMax;
        last = lastLine(image);
    }

    m.imageAnalysed = true;
    for (int line = qMax(0, m.MinJqNr); line <= last; ++line)
        m.dataQueue.append(subscriberRead(line));
    if (!m.dataQueue.isEmpty())
        m.progressStep = (100.0f - m.progressValue) / float(m.dataQueue.size());
}

void Mtx32Reader::subscriberRecord(const QByteArray &r, int moduleIndex, int remaining)
{
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    // A new record gets its directory data from the subscriber directory as it is appended.
    const int pos = registry_.findOrAddSubscriber(moduleIndex, word(r, 5));
    if (pos < 0)
        return;
    if (m.MTX128)
        mtx128::decodeSubscriber(r, m, registry_.subscriber(pos), settings_.shadow);
    else
        decodeSubscriber(r, m, registry_.subscriber(pos), settings_.shadow);
    if (remaining != 1)
        return;
    if (m.operationState == 2)
        finishRead(moduleIndex);
    else if (m.operationState == 3)
        finishWrite(moduleIndex);
}

void Mtx32Reader::classOfService(const QByteArray &r, int moduleIndex, int remaining)
{
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    decodeClassOfService(r, m);
    if (byteAt(r, 3) == 0x84 && remaining == 1)
        finishWrite(moduleIndex);
}

void Mtx32Reader::transit(const QByteArray &r, int moduleIndex)
{
    if (byteAt(r, 4) != 1)
        return;
    const TModulesCollectionItem &relay = registry_.module(moduleIndex);
    // Only a module of the same server can be reached through this one.
    int target = -1;
    for (int i = 0; i < registry_.count(); ++i) {
        const TModulesCollectionItem &t = registry_.module(i);
        if (t.serverNr == relay.serverNr && t.Through == relay.moduleNr && t.Napr != 0) {
            target = i;
            break;
        }
    }
    if (target < 0) {
        qCDebug(lcMtx32).noquote() << moduleTag(relay) << "transit reply for no module";
        return;
    }
    const int length = byteAt(r, 5);
    QByteArray inner(kReplyBufferSize, '\0');
    inner[0] = char(length);
    const int n = qMin(length, kReplyBufferSize - 7);
    std::copy_n(r.constData() + 7, n, inner.data() + 1);
    // The module reached is decoded by the decoders of its own family.
    if (registry_.module(target).family == 2)
        DispatchModuleReply(inner, target);
}
