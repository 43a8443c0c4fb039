/*
 * Runs the LBR8 exchange of each module held in the registry: a full read that fills the module's
 * image, a write of the blocks that differ from the image last read or written, and a copy of RAM
 * into ROM. Requests wait in the module's dataQueue, and each goes through an acknowledgement
 * stage and, for reads and writes, a reply stage. replyTimer watches both stages and a request is
 * sent up to RetryCnt times. DispatchLbr8Reply checks each frame and routes it by operation.
 * decodeImage turns the image into prefixes, class records and line fields, and rebuildImage
 * writes them back.
 */
#include "Lbr8Protocol.h"

#include "Lbr8Codec.h"
#include "Mtx32Codec.h"
#include "ProtocolStrings.h"
#include "app/ModuleRegistry.h"
#include "events/EventLog.h"
#include "events/OperatorLog.h"
#include "link/LinkStrings.h"
#include "link/ModuleFrameCodec.h"
#include "platform/Bytes.h"
#include "platform/HexDump.h"
#include "subscribers/DirectoryNumber.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcLbr8, "protocol.lbr8", QtWarningMsg)

using namespace lbr8;
using M = TModulesCollectionItem;

namespace {

constexpr quint8 kLinkedState = 1;   // the machine state in which the server has the module linked
constexpr quint8 kFrameKind = 0;

// The current image (what the records say) and the previous image (what was last read or written)
// sit at fixed offsets in lbr8Area, each kImageSize bytes long.
QByteArrayView imageOf(const M &m) { return QByteArrayView(reinterpret_cast<const char *>(m.lbr8Area.data()) + M::Lbr8Image, kImageSize); }
QByteArrayView previousOf(const M &m)
{
    return QByteArrayView(reinterpret_cast<const char *>(m.lbr8Area.data()) + M::Lbr8PreviousImage, kImageSize);
}
quint8 *image(M &m) { return m.lbr8Area.data() + M::Lbr8Image; }
quint8 *previous(M &m) { return m.lbr8Area.data() + M::Lbr8PreviousImage; }

QString lbr8ModuleTag(const M &m) { return QStringLiteral("(srv=%1 mod=%2)").arg(m.serverNr).arg(m.moduleNr); }

} // namespace

Lbr8Protocol::Lbr8Protocol(ModuleRegistry &registry, EventLog &events, QObject *parent)
    : QObject(parent), registry_(registry), events_(events)
{
    StringRegistry::instance().registerKeys(protocol::kAll, std::size(protocol::kAll));
    StringRegistry::instance().registerKeys(protocol::kAuditTexts, std::size(protocol::kAuditTexts));
    linkstr::registerStrings();
}

Lbr8Protocol::~Lbr8Protocol() = default;

M &Lbr8Protocol::module(int moduleIndex) { return registry_.module(moduleIndex); }

void Lbr8Protocol::event(int level, int type, int moduleIndex, const QString &text)
{
    events_.AddModuleEvent(level, type, moduleIndex, text);
}

bool Lbr8Protocol::isIdle(const M &m) const
{
    // Idle means linked and in operationState 1 (not reading, 2, nor writing, 3), with nothing
    // queued and nothing awaiting an acknowledgement or reply; a write starts only then.
    return m.family == 1 && m.mainState == kLinkedState && m.operationState == 1 && m.dataQueue.isEmpty()
        && !m.awaitingAck && !m.awaitingReply;
}

// ---- Sending ----------------------------------------------------------------------------------

bool Lbr8Protocol::sendPacket(int moduleIndex, const QByteArray &body)
{
    M &m = module(moduleIndex);
    // Refused while unlinked or while a frame still awaits its acknowledgement; the queue is left
    // as it was.
    if (m.mainState != kLinkedState || m.awaitingAck)
        return false;
    const QByteArray frame = lnk::lbr8Frame(body, m.lbr8Sequence, kFrameKind, m.SenderID);
    if (send_)
        send_(moduleIndex, frame);
    // pendingRequest keeps the framed bytes for ackTimedOut to repeat unchanged; currentRequest
    // keeps the body for replyTimedOut and romCopyResult.
    m.pendingRequest = frame;
    m.currentRequest = body;
    // One timer serves both stages: it is started here for the acknowledgement and restarted by
    // acknowledgement() for the reply; an interval of 0 leaves it off.
    if (m.replyTimer && m.replyTimer->interval() > 0)
        m.replyTimer->start();
    m.awaitingAck = true;
    event(3, 1, moduleIndex, S(protocol::kLbr8AckTimerSet));
    // A ROM copy leaves awaitingReply false, so its result is matched through currentRequest
    // instead.
    if (!body.isEmpty() && (quint8(body[0]) == kOpRead || quint8(body[0]) == kOpWrite))
        m.awaitingReply = true;
    return true;
}

void Lbr8Protocol::sendHead(int moduleIndex)
{
    M &m = module(moduleIndex);
    if (m.dataQueue.isEmpty())
        return;
    // The first transmission of a request: the count of transmissions starts anew.
    m.retryCount = 1;
    sendPacket(moduleIndex, m.dataQueue.first());
}

// ---- Starting and ending a run ----------------------------------------------------------------

bool Lbr8Protocol::StartLbr8Read(int moduleIndex, const QString &reason)
{
    if (!registry_.isValidIndex(moduleIndex))
        return false;
    M &m = module(moduleIndex);
    // A frame still waiting for its acknowledgement (a ROM copy) would hold the read's first request.
    if (m.family != 1 || m.mainState != kLinkedState || m.operationState != 1 || m.awaitingAck)
        return false;
    event(1, 1, moduleIndex, S(protocol::kStartingRead) + reason);
    Q_EMIT fullReadStarted(moduleIndex);
    // The area is cleared before the queue is built from the module's layout.
    ModuleRegistry::resetLbr8Area(m);
    m.operationState = 2;
    registry_.ProgressReset(moduleIndex);
    m.dataQueue = readPlan(Layout::of(m));
    // Example: the 58 requests of a module with imageLength 638 give a step of about 1.72 per
    // answered request.
    m.progressStep = 100.0f / float(m.dataQueue.size());
    m.progressActive = true;
    sendHead(moduleIndex);
    return true;
}

bool Lbr8Protocol::WriteLbr8ToRam(int moduleIndex) { return startWrite(moduleIndex, false); }

bool Lbr8Protocol::WriteLbr8ToRom(int moduleIndex) { return startWrite(moduleIndex, true); }

bool Lbr8Protocol::startWrite(int moduleIndex, bool toRom)
{
    if (!registry_.isValidIndex(moduleIndex))
        return false;
    M &m = module(moduleIndex);
    if (!isIdle(m))
        return false;
    event(2, 1, moduleIndex, S(protocol::kLbr8Preparing));
    // The records are written into the image first, so the plan compares the edited image with the
    // previous one.
    rebuildImage(moduleIndex);
    const WritePlan plan = writePlan(Layout::of(m), imageOf(m), previousOf(m), S(protocol::kLbr8BlockCurrent),
                                     S(protocol::kLbr8BlockPrevious), S(protocol::kLbr8BlockDiffers));
    for (const QString &line : plan.dump)
        event(2, 1, moduleIndex, line);
    event(2, 1, moduleIndex, S(protocol::kLbr8BlocksPrepared) + QString::number(plan.bodies.size()));
    // Read by writeAcknowledged, which sends the ROM copy only after the last block is confirmed.
    m.writeToRomAfter = toRom;
    if (!plan.bodies.isEmpty()) {
        logClassChanges(m);
        m.dataQueue = plan.bodies;
        m.progressStep = 100.0f / float(plan.bodies.size());
        m.operationState = 3;
        registry_.ProgressReset(moduleIndex);
        m.progressActive = true;
        // A step of the run, as the start of an MTX write is.
        event(2, 1, moduleIndex, S(toRom ? protocol::kLbr8StartingRomWrite : protocol::kLbr8StartingRamWrite));
        // Taken before the first block goes out, so endAuditValues can later record them as
        // confirmed or aborted.
        takeAuditValues(moduleIndex);
        sendHead(moduleIndex);
        return true;
    }
    if (toRom) {
        // RAM already holds the data: only the copy into ROM is asked for.
        m.retryCount = 1;
        return sendPacket(moduleIndex, copyToRomBody());
    }
    event(2, 1, moduleIndex, S(protocol::kNothingToWrite));
    // The module's RAM holds what the records say: the edits that cancelled out are written.
    if (m.dataState == 3)
        m.dataState = 4;
    registry_.UpdateModuleData(moduleIndex);
    // Returns false when no frame was sent, even if dataState moved to 4.
    return false;
}

void Lbr8Protocol::logClassChanges(const M &m)
{
    if (!op_log_)
        return;
    const Layout l = Layout::of(m);
    const QByteArrayView now = imageOf(m), before = previousOf(m);
    const QString server = server_name_ ? server_name_(m.serverNr) : QString::number(m.serverNr);
    for (int k = 0; k < kClasses; ++k) {
        const int entry = l.classTable() + 4 * k, list = l.blackListDigits() + 8 * k;
        // A class logs only when its 4-byte table entry or its 8 black-list bytes differ between
        // the image and the previous image.
        if (now.sliced(entry, 4) == before.sliced(entry, 4) && now.sliced(list, 8) == before.sliced(list, 8))
            continue;
        QString flags;
        for (int b = 0; b < 10; ++b)
            flags += QString::number(m.koRecords[size_t(k)][size_t(b)]);
        op_log_->WriteOpLog(S(protocol::kOpLogLbr8Class).arg(server, m.name, QString::number(k)) + flags);
    }
}

void Lbr8Protocol::AbortLbr8Exchange(int moduleIndex, const QString &reason, int eventType)
{
    if (!registry_.isValidIndex(moduleIndex) || module(moduleIndex).family != 1)
        return;
    M &m = module(moduleIndex);
    // The state at entry picks both the wording and the outcome. An aborted read keeps dataState 0
    // (never read) and otherwise sets 2; an aborted write sets 6. In any other state, dataState
    // and operationState stay as they are, but the wait flags, the queue and the timer are still
    // cleared.
    const int state = m.operationState;
    const QString what = state == 2 ? S(protocol::kReadingData) : state == 3 ? S(protocol::kWritingData)
                                                                             : S(protocol::kLbr8DiagnosticsPacket);
    event(1, eventType, moduleIndex, S(protocol::kCouldNot) + what + QLatin1String(": ") + reason);
    if (state == 2)
        m.dataState = m.dataState == 0 ? 0 : 2;
    else if (state == 3)
        m.dataState = 6;
    // Called before operationState changes; a pending audit is recorded as aborted and its values
    // are not taken as previous.
    endAuditValues(moduleIndex, AuditRecord::Outcome::Aborted);
    if (state == 2 || state == 3)
        m.operationState = 1;
    m.progressActive = false;
    registry_.ProgressReset(moduleIndex);
    m.dataQueue.clear();
    if (m.replyTimer)
        m.replyTimer->stop();
    m.awaitingAck = false;
    m.awaitingReply = false;
    m.writeToRomAfter = false;
    m.currentRequest.clear();
    if (state == 2 || state == 3)
        registry_.UpdateModuleData(moduleIndex);
}

// ---- Time-outs --------------------------------------------------------------------------------

void Lbr8Protocol::ackTimedOut(int moduleIndex)
{
    if (!registry_.isValidIndex(moduleIndex))
        return;
    M &m = module(moduleIndex);
    // Only a frame this protocol sent is repeated.
    if (m.family != 1 || m.mainState != kLinkedState || !m.awaitingAck || m.pendingRequest.isEmpty())
        return;
    // retryCount counts transmissions, starting at 1, so RetryCnt 3 gives the first send and two
    // repeats before the abort.
    if (m.retryCount < m.RetryCnt) {
        ++m.retryCount;
        if (m.replyTimer && m.replyTimer->interval() > 0)
            m.replyTimer->start();
        // The same frame, with the same sequence number: the module may have taken it already.
        if (send_)
            send_(moduleIndex, m.pendingRequest);
        return;
    }
    event(2, 2, moduleIndex, S(linkstr::kRetriesSpent));
    AbortLbr8Exchange(moduleIndex, S(linkstr::kNoTransferConfirmation), 2);
}

void Lbr8Protocol::replyTimedOut(int moduleIndex)
{
    if (!registry_.isValidIndex(moduleIndex))
        return;
    M &m = module(moduleIndex);
    // The queue's head during a run; otherwise the lone request kept in currentRequest.
    const QByteArray body = m.dataQueue.isEmpty() ? m.currentRequest : m.dataQueue.first();
    // Acts only in the reply stage: the acknowledgement has arrived and a reply is still awaited.
    if (m.family != 1 || m.mainState != kLinkedState || m.awaitingAck || !m.awaitingReply || body.isEmpty())
        return;
    if (m.retryCount < m.RetryCnt) {
        ++m.retryCount;
        // The request goes again as a new frame: the module acknowledged the last one.
        m.awaitingReply = false;
        // sendPacket frames the body with the sequence the acknowledgement already advanced, and
        // sets awaitingReply again for reads and writes.
        sendPacket(moduleIndex, body);
        return;
    }
    event(2, 2, moduleIndex, S(protocol::kLbr8NoReplyRetriesSpent));
    AbortLbr8Exchange(moduleIndex, S(protocol::kLbr8ReasonNoReply), 2);
}

// ---- Replies ----------------------------------------------------------------------------------

void Lbr8Protocol::dropReply(int moduleIndex, const QByteArray &reply, const char *why)
{
    ++dropped_;
    // r[0] + 1 bytes, capped at the buffer's size: a length byte of 5 shows 6 bytes, and an empty
    // reply shows none.
    const int length = qMin<int>(quint8(reply.isEmpty() ? 0 : reply[0]) + 1, int(reply.size()));
    // Level 4: in the debug log when it is that detailed, never in the event table.
    event(4, 0, moduleIndex,
          S(protocol::kReplyDropped).arg(length).arg(QString::fromLatin1(reply.first(length).toHex(' '))).arg(dropped_));
    qCDebug(lcLbr8).noquote() << lbr8ModuleTag(module(moduleIndex)) << "dropped a reply:" << why;
}

void Lbr8Protocol::DispatchLbr8Reply(const QByteArray &reply, int moduleIndex)
{
    if (!registry_.isValidIndex(moduleIndex) || module(moduleIndex).family != 1)
        return;
    QByteArray r;
    if (!mtx32::replyBuffer(reply, &r)) {
        dropReply(moduleIndex, reply, "its length byte claims more than was received");
        return;
    }
    // Frames counting fewer than three bytes are dropped before r[1] and r[2] are read.
    if (quint8(r[0]) < 3) {
        dropReply(moduleIndex, r, "too short");
        return;
    }
    if (!checksumMatches(r)) {
        dropReply(moduleIndex, r, "wrong check byte");
        return;
    }
    const quint8 sequence = quint8(r[1]);
    // A restart aborts any run and starts a full read. The abort has already cleared awaitingAck
    // and returned a read or write to operationState 1, which StartLbr8Read requires.
    if (sequence == kRestart) {
        event(1, 2, moduleIndex, S(protocol::kLbr8Restarted));
        AbortLbr8Exchange(moduleIndex, S(protocol::kLbr8ReasonRestarted), 2);
        StartLbr8Read(moduleIndex, S(protocol::kLbr8ReasonRestarted));
        return;
    }
    if (sequence >= kAckBase && sequence < kRestart) {
        acknowledgement(r, moduleIndex);
        return;
    }
    // Only 00h..3Fh go on to the kind and operation checks; 81h and above are dropped.
    if (sequence > 0x3F) {
        dropReply(moduleIndex, r, "sequence byte of no meaning");
        return;
    }
    const quint8 kind = quint8(r[2]);
    // Kind 3 is ignored without counting a drop.
    if (kind == 3)
        return;
    if (kind != 0 || quint8(r[0]) < 6) {
        dropReply(moduleIndex, r, "no reply of this protocol");
        return;
    }
    switch (quint8(r[4])) {
    case kReplyRead: readData(r, moduleIndex); return;
    case kReplyWrite: writeAcknowledged(r, moduleIndex); return;
    case kReplyCopyToRom: romCopyResult(r, moduleIndex); return;
    default: dropReply(moduleIndex, r, "unknown operation"); return;
    }
}

void Lbr8Protocol::acknowledgement(const QByteArray &r, int moduleIndex)
{
    M &m = module(moduleIndex);
    // The low six bits must equal the sequence of the frame sent; sequence 3Fh is acknowledged by
    // 7Fh, and the next frame then uses 00h.
    if ((quint8(r[1]) & 0x3F) != m.lbr8Sequence || !m.awaitingAck) {
        // An acknowledgement of nothing sent: the time-out repeats the frame if one is awaited.
        event(2, 2, moduleIndex, S(protocol::kLbr8WrongAck));
        event(3, 1, moduleIndex, hexDump(QByteArrayView(r).first(quint8(r[0]))));
        dropReply(moduleIndex, r, "acknowledgement of no frame sent");
        return;
    }
    m.awaitingAck = false;
    m.lbr8Sequence = quint8((m.lbr8Sequence + 1) % kSequenceCount);
    if (m.replyTimer)
        m.replyTimer->stop();
    event(3, 1, moduleIndex, S(protocol::kLbr8AckTimerReset));
    // After a read's or write's acknowledgement, the timer restarts to watch for the reply.
    if (m.awaitingReply && m.replyTimer && m.replyTimer->interval() > 0)
        m.replyTimer->start();
}

void Lbr8Protocol::readData(const QByteArray &r, int moduleIndex)
{
    M &m = module(moduleIndex);
    const QByteArray head = m.dataQueue.isEmpty() ? QByteArray() : m.dataQueue.first();
    const quint16 a = mtx32::word(r, 5);
    // Only the answer to the read in flight is taken, with as many bytes as it asked for.
    if (head.size() < 4 || quint8(head[0]) != kOpRead || m.awaitingAck || !m.awaitingReply || bodyAddress(head) != a
        || replyDataLength(r) < quint8(head[3])) {
        dropReply(moduleIndex, r, "read data that no read in flight asked for");
        return;
    }
    m.awaitingReply = false;
    if (m.replyTimer)
        m.replyTimer->stop();
    event(3, 1, moduleIndex, S(protocol::kLbr8ReplyTimerReset));
    const Layout layout = Layout::of(m);
    // The address decides where the data goes: the image's room, one of the 16 slot bytes at
    // 64-byte steps from 8000h, or the two further type bytes; any other address just advances the
    // queue.
    if (a >= layout.base && int(a) <= int(layout.base) + layout.imageLength()) {
        event(2, 1, moduleIndex, S(protocol::kLbr8MemoryDump) + QStringLiteral(" %1").arg(a, 0, 16));
        // Only what falls inside the image's room is kept.
        const int at = a - layout.base;
        // n = min(count, 16, 2049 - at): a block at offset 2040 keeps 9 bytes.
        const int n = qMin<int>(qMin<int>(quint8(head[3]), kBlockSize), kImageSize - at);
        for (int i = 0; i < n; ++i)
            image(m)[at + i] = quint8(r[7 + i]);
        nextAfterAnswer(moduleIndex);
    } else if (a >= kSlotTypes && a <= kSlotTypes + 15 * 64) {
        // (a - 8000h) / 64 picks the slot: 8040h gives slot 1, and an address between slot bases
        // rounds down.
        m.lbr8Area[size_t(M::Lbr8SlotTypes + (a - kSlotTypes) / 64)] = slotTypeCode(quint8(r[7]));
        nextAfterAnswer(moduleIndex);
    } else if (a == kExtraType1) {
        m.lbr8Area[M::Lbr8ExtraTypes] = slotTypeCode(quint8(r[7]));
        nextAfterAnswer(moduleIndex);
    } else if (a == kExtraType2) {
        m.lbr8Area[M::Lbr8ExtraTypes + 1] = slotTypeCode(quint8(r[7]));
        finishRead(moduleIndex);
    } else {
        nextAfterAnswer(moduleIndex);
    }
}

void Lbr8Protocol::nextAfterAnswer(int moduleIndex)
{
    M &m = module(moduleIndex);
    if (m.progressActive)
        registry_.ProgressStep(moduleIndex, m.progressStep);
    if (!m.dataQueue.isEmpty())
        m.dataQueue.removeFirst();
    // An empty queue makes sendHead do nothing, so the run's end has to come through finishRead.
    sendHead(moduleIndex);
}

void Lbr8Protocol::finishRead(int moduleIndex)
{
    M &m = module(moduleIndex);
    m.dataQueue.clear();
    // The tables are filled from the image before decodeImage, which then sets the previous image
    // from the image just read.
    copyImageToTables(m);
    m.operationState = 1;
    m.dataState = 1;
    m.imageAnalysed = true;
    m.progressActive = false;
    decodeImage(moduleIndex, true);
    registry_.ProgressReset(moduleIndex);
    event(1, 1, moduleIndex, S(protocol::kReadFinished));
}

void Lbr8Protocol::writeAcknowledged(const QByteArray &r, int moduleIndex)
{
    M &m = module(moduleIndex);
    const QByteArray head = m.dataQueue.isEmpty() ? QByteArray() : m.dataQueue.first();
    // The same match as for a read, minus the length check: a write body at the head, awaiting its
    // reply, at the acknowledged address.
    if (head.size() < 4 || quint8(head[0]) != kOpWrite || m.awaitingAck || !m.awaitingReply
        || bodyAddress(head) != mtx32::word(r, 5)) {
        dropReply(moduleIndex, r, "write acknowledgement of no write in flight");
        return;
    }
    m.awaitingReply = false;
    if (m.replyTimer)
        m.replyTimer->stop();
    event(3, 1, moduleIndex, S(protocol::kLbr8ReplyTimerReset));
    // Must run before the head is removed, since it reads the body being confirmed.
    blockWritten(m, head);
    registry_.ProgressStep(moduleIndex, m.progressStep);
    m.dataQueue.removeFirst();
    if (!m.dataQueue.isEmpty()) {
        sendHead(moduleIndex);
        return;
    }
    m.operationState = 1;
    endAuditValues(moduleIndex, AuditRecord::Outcome::Confirmed);
    // An edit made while the run went on is still to be written.
    m.dataState = hasDifferences(moduleIndex) ? 3 : 4;
    m.progressActive = false;
    registry_.ProgressReset(moduleIndex);
    if (m.writeToRomAfter) {
        event(1, 1, moduleIndex, S(protocol::kLbr8RamWrittenCopying));
        // The ROM copy follows only the last block; retryCount is reset as sendHead would do.
        m.retryCount = 1;
        sendPacket(moduleIndex, copyToRomBody());
    } else {
        event(1, 1, moduleIndex, S(protocol::kLbr8RamWritten));
    }
    registry_.UpdateModuleData(moduleIndex);
}

void Lbr8Protocol::blockWritten(M &m, const QByteArray &body)
{
    // The bytes sent, not the image as it stands now: an edit made while the run went on is still
    // to be written.
    const int at = Layout::of(m).offsetOf(bodyAddress(body));
    // Example: a body for base + 30h with count 16 copies body[4..19] into previous at offset 48.
    // An address outside the image's room gives -1 and copies nothing, and n never passes the
    // bytes the body holds.
    const int n = qMin<int>(quint8(body[3]), int(body.size()) - 4);
    for (int i = 0; at >= 0 && i < n && at + i < kImageSize; ++i)
        previous(m)[at + i] = quint8(body[4 + i]);
}

void Lbr8Protocol::romCopyResult(const QByteArray &r, int moduleIndex)
{
    M &m = module(moduleIndex);
    // Matched through currentRequest, since a ROM copy never sets awaitingReply.
    if (m.currentRequest != copyToRomBody() || m.awaitingAck) {
        dropReply(moduleIndex, r, "ROM copy result of no copy asked for");
        return;
    }
    m.awaitingReply = false;
    m.currentRequest.clear();
    if (m.replyTimer)
        m.replyTimer->stop();
    event(3, 1, moduleIndex, S(protocol::kLbr8ReplyTimerReset));
    m.writeToRomAfter = false;
    // On failure, dataState stays as writeAcknowledged left it and no commit is requested.
    if (quint8(r[5]) != kRomCopyDone) {
        event(1, 2, moduleIndex, S(protocol::kLbr8RomCopyFailed).arg(quint8(r[5]), 2, 16, QLatin1Char('0')));
        return;
    }
    event(1, 1, moduleIndex, S(protocol::kLbr8RomWritten));
    // 5 after a ROM copy, or 3 if the records changed since; hasDifferences rebuilds the image as
    // it checks.
    m.dataState = hasDifferences(moduleIndex) ? 3 : 5;
    // The module keeps its data for good now: the re-crossings made on it are done.
    Q_EMIT pendingCrossesCommitRequested(moduleIndex);
    registry_.UpdateModuleData(moduleIndex);
}

// ---- The image and the records ----------------------------------------------------------------

void Lbr8Protocol::copyImageToTables(M &m)
{
    const Layout l = Layout::of(m);
    const QByteArrayView img = imageOf(m);
    auto copy = [&m, &img](int to, int from, int n) {
        for (int i = 0; i < n && from + i < kImageSize; ++i)
            m.lbr8Area[size_t(to + i)] = quint8(img[from + i]);
    };
    // 4 * kLines = 512 bytes covers the four line arrays from offset 0: prefix index, tens-units,
    // class and CLI category. The prefix digits copied are capped at 48 bytes.
    copy(M::Lbr8PrefixIndex, 0, 4 * kLines);
    copy(M::Lbr8PrefixDigits, Layout::prefixDigits, qMin(l.prefixDigitsLength(), 48));
    copy(M::Lbr8ClassTable, l.classTable(), 32);
    copy(M::Lbr8BlackDigits, l.blackListDigits(), 64);
    copy(M::Lbr8BlackPointers, l.blackListPointers(), 16);
}

void Lbr8Protocol::decodeImage(int moduleIndex, bool report)
{
    M &m = module(moduleIndex);
    const Layout l = Layout::of(m);
    const QByteArrayView img = imageOf(m);
    if (report)
        event(2, 2, moduleIndex, S(protocol::kLbr8Processing));

    // The prefixes, one per hundred.
    m.prefixTable.clear();
    for (int h = 0; h < l.hundreds; ++h) {
        // Hundred h's digits start at 520 + h * (valency - 1), and at most valency - 2 of them
        // make the text. Valency 4 gives 3 bytes per hundred, hundred 2 at offset 526, and a text
        // of up to 2 digits.
        const QString text = prefixText(img.sliced(Layout::prefixDigits + h * (l.valency - 1)), l.valency - 2);
        m.prefixTable.append(text.isEmpty() ? QStringLiteral("-------") : text);
        // Only the first six hundreds get their text, zero-padded to 8 bytes, in lbr8Area.
        for (int i = 0; i < 8 && h < 6; ++i)
            m.lbr8Area[size_t(M::Lbr8PrefixTexts + 8 * h + i)] = i < text.size() ? quint8(text[i].unicode()) : 0;
    }

    // The classes with their black lists: a class's list runs from its pointer to the next one
    // (the last one to the pointers themselves), within the black-list area.
    if (report)
        event(2, 1, moduleIndex, S(protocol::kLbr8ProcessingClasses));
    const int pointersAt = l.blackListPointers();
    auto pointerOffset = [&](int k) {
        // Each pointer is a little-endian module address turned into an image offset and clamped
        // into the black-list area; k = 8 stands for the end of the area, at the pointers.
        const int p = k < kClasses ? int(getLe16(img, pointersAt + 2 * k)) - int(l.base) : pointersAt;
        return qBound(l.blackListDigits(), p, pointersAt);
    };
    for (int k = 0; k < kClasses; ++k) {
        KoRecord &record = m.koRecords[size_t(k)];
        std::array<quint8, 4> entry;
        for (int i = 0; i < 4; ++i)
            entry[size_t(i)] = quint8(img[l.classTable() + 4 * k + i]);
        decodeClass(entry, record);
        const int from = pointerOffset(k);
        // A next pointer below this one gives an empty list, not a negative slice.
        const int to = qMax(from, pointerOffset(k + 1));
        const BlackList list = decodeBlackList(img.sliced(from, to - from));
        if (list.bad && report)
            event(2, 2, moduleIndex, S(protocol::kLbr8BlackListError) + QString::number(k));
        setBlackListText(record, list.text.left(kBlackListChars));
        m.lbr8Area[size_t(M::Lbr8BlackLengths + k)] = quint8(qMin<qsizetype>(list.text.size(), kBlackListChars));
        // The decoded record becomes the baseline that takeAuditValues compares against.
        m.koPrevious[size_t(k)] = record;
    }

    // The lines.
    if (report)
        event(2, 1, moduleIndex, S(protocol::kLbr8StoringLines));
    for (int i = 0; i < kLines; ++i) {
        const int pos = registry_.findOrAddSubscriber(moduleIndex, i);
        // A line for which no subscriber entry exists or can be added is skipped.
        if (pos < 0)
            continue;
        TSubscrCollectionItem &s = registry_.subscriber(pos);
        s.prefixIndex = quint8(img[Layout::linePrefixIndex + i]);
        // For a line without number, the other three bytes are not read, and the subscriber keeps
        // its earlier values.
        s.equipped = s.prefixIndex != kNoNumber;
        if (s.equipped) {
            s.tensUnits = quint8(img[Layout::lineTensUnits + i]);
            int cli = quint8(img[Layout::lineCliCategory + i]);
            // A CLI category above 9 is reported and stored as 0.
            if (cli > 9) {
                if (report)
                    event(2, 2, moduleIndex, S(protocol::kLbr8BadCliCategory) + QString::number(i, 16).toUpper());
                cli = 0;
            }
            s.cliCategory = quint8(cli);
            s.classOfService = quint8(img[Layout::lineClass + i]);
        }
        mtx32::keepAsPrevious(s);
    }

    if (report)
        event(2, 1, moduleIndex, S(protocol::kLbr8LinesProcessed));
    // The image as decoded becomes the previous image, the baseline of the next write plan.
    std::copy_n(image(m), kImageSize, previous(m));
    Q_EMIT moduleBranchRebuildRequested(moduleIndex);
    registry_.updateModuleCbx();
    Q_EMIT subscribersChanged(moduleIndex);
    Q_EMIT classesChanged(moduleIndex);
    if (report)
        event(2, 1, moduleIndex, S(protocol::kLbr8LinesShown));
}

void Lbr8Protocol::rebuildImage(int moduleIndex)
{
    M &m = module(moduleIndex);
    const Layout l = Layout::of(m);
    quint8 *img = image(m);
    for (int k = 0; k < kClasses; ++k) {
        std::array<quint8, 4> held;
        for (int i = 0; i < 4; ++i)
            held[size_t(i)] = img[l.classTable() + 4 * k + i];
        const std::array<quint8, 4> entry = encodeClass(m.koRecords[size_t(k)], held);
        std::copy(entry.begin(), entry.end(), img + l.classTable() + 4 * k);
        // A fixed 8 bytes per class are written at blackListDigits + 8k.
        const std::array<quint8, 8> list = encodeBlackList(blackListText(m.koRecords[size_t(k)]));
        std::copy(list.begin(), list.end(), img + l.blackListDigits() + 8 * k);
    }
    for (int pos = 0; pos < registry_.subscriberCount(); ++pos) {
        const TSubscrCollectionItem &s = registry_.subscriber(pos);
        const int line = s.lineNumber;
        // Only this module's lines numbered 0..127 are written.
        if (s.moduleIndex != moduleIndex || line < 0 || line >= kLines)
            continue;
        // A prefixIndex outside 0..FEh writes the bytes FFh, FFh, 1 and 2 for the line.
        if (s.prefixIndex < 0 || s.prefixIndex >= kNoNumber) {
            // A line without number.
            img[Layout::linePrefixIndex + line] = kNoNumber;
            img[Layout::lineTensUnits + line] = 255;
            img[Layout::lineCliCategory + line] = 1;
            img[Layout::lineClass + line] = 2;
        } else {
            img[Layout::linePrefixIndex + line] = quint8(s.prefixIndex);
            img[Layout::lineTensUnits + line] = quint8(s.tensUnits);
            img[Layout::lineCliCategory + line] = s.cliCategory;
            img[Layout::lineClass + line] = quint8(s.classOfService);
        }
    }
    // The tables are refreshed from the rebuilt image.
    copyImageToTables(m);
}

void Lbr8Protocol::UpdateLbr8Image(int moduleIndex)
{
    if (!registry_.isValidIndex(moduleIndex) || module(moduleIndex).family != 1)
        return;
    rebuildImage(moduleIndex);
    Q_EMIT moduleBranchRebuildRequested(moduleIndex);
}

bool Lbr8Protocol::hasDifferences(int moduleIndex)
{
    if (!registry_.isValidIndex(moduleIndex) || registry_.module(moduleIndex).family != 1)
        return false;
    // The image is rebuilt first, so the answer reflects the records' current edits. Only the
    // first imageLength bytes are compared, the part a write plan covers.
    rebuildImage(moduleIndex);
    const M &m = registry_.module(moduleIndex);
    const int n = Layout::of(m).imageLength();
    return imageOf(m).first(n) != previousOf(m).first(n);
}

bool Lbr8Protocol::CancelLbr8Changes(int moduleIndex)
{
    if (!registry_.isValidIndex(moduleIndex))
        return false;
    M &m = module(moduleIndex);
    // A module never read has no image to go back to.
    if (m.family != 1 || !m.imageAnalysed || m.operationState == 2 || m.operationState == 3 || !m.dataQueue.isEmpty())
        return false;
    // Back to the image as last read or written.
    std::copy_n(previous(m), kImageSize, image(m));
    copyImageToTables(m);
    // Runs without reports; it also resets the previous image and emits the signals that refresh
    // the views.
    decodeImage(moduleIndex, false);
    event(2, 1, moduleIndex, S(protocol::kChangesCancelled));
    m.dataState = 1;
    registry_.UpdateModuleData(moduleIndex);
    return true;
}

// ---- The audit trail --------------------------------------------------------------------------

void Lbr8Protocol::takeAuditValues(int moduleIndex)
{
    M &m = module(moduleIndex);
    WrittenValues values;
    const QString server = server_name_ ? server_name_(m.serverNr) : QString::number(m.serverNr);
    auto record = [&](const QString &target, const QString &field, const QString &oldValue, const QString &newValue) {
        AuditRecord r;
        r.server = server;
        r.module = m.name;
        r.target = target;
        r.field = field;
        r.oldValue = oldValue;
        r.newValue = newValue;
        values.records << r;
    };
    for (int pos = 0; pos < registry_.subscriberCount(); ++pos) {
        const TSubscrCollectionItem &s = registry_.subscriber(pos);
        if (s.moduleIndex != moduleIndex || s.lineNumber < 0 || s.lineNumber >= kLines)
            continue;
        // A number change counts even on a line now without number, since prefixIndex differs; CLI
        // and class changes count only on equipped lines.
        const bool number = s.prefixIndex != s.prevPrefixIndex || (s.equipped && s.tensUnits != s.prevTensUnits);
        const bool cli = s.equipped && s.cliCategory != s.prevCliCategory;
        const bool cls = s.equipped && s.classOfService != s.prevClassOfService;
        if (!number && !cli && !cls)
            continue;
        const QString target = S(protocol::kAuditLine) + QString::number(s.lineNumber, 16).toUpper();
        if (number)
            record(target, S(protocol::kAuditNumber), DirectoryNumber::text(m, s.prevPrefixIndex, s.prevTensUnits),
                   DirectoryNumber::text(m, s.prefixIndex, s.tensUnits));
        if (cli)
            record(target, S(protocol::kAuditCli), QString::number(s.prevCliCategory), QString::number(s.cliCategory));
        if (cls)
            record(target, S(protocol::kAuditClass), QString::number(s.prevClassOfService), QString::number(s.classOfService));
        // Position and line number are kept so that endAuditValues can check the subscriber is
        // still the same before taking these values as previous.
        values.lines.append({pos, s.lineNumber, quint8(s.prefixIndex), quint8(s.tensUnits), quint8(s.cliCategory),
                             quint8(s.classOfService)});
    }
    // A class: its flags and direction mask byte by byte, its black list as the digits it holds.
    for (int k = 0; k < kClasses; ++k) {
        const KoRecord &now = m.koRecords[size_t(k)];
        const KoRecord &before = m.koPrevious[size_t(k)];
        if (now == before)
            continue;
        const QString target = S(protocol::kAuditStandardClass) + QString::number(k);
        // Record bytes 0..11 are compared and written as uppercase hexadecimal.
        for (int b = 0; b < 12; ++b)
            if (now[size_t(b)] != before[size_t(b)])
                record(target, S(protocol::kAuditClassByte).arg(b), QString::number(before[size_t(b)], 16).toUpper(),
                       QString::number(now[size_t(b)], 16).toUpper());
        if (blackListText(now) != blackListText(before))
            record(target, S(protocol::kAuditBlackList), blackListText(before), blackListText(now));
        values.classes.append({k, now});
    }
    // Replaces any pending values this module still had.
    written_.insert(moduleIndex, values);
}

void Lbr8Protocol::endAuditValues(int moduleIndex, AuditRecord::Outcome outcome)
{
    const auto it = written_.constFind(moduleIndex);
    if (it == written_.cend())
        return;
    // Copied before the erase invalidates the iterator.
    const WrittenValues values = it.value();
    written_.erase(it);
    if (audit_)
        for (AuditRecord r : values.records) {
            r.outcome = outcome;
            audit_->record(r);
        }
    // Only a confirmed write moves the sent values into the previous fields.
    if (outcome != AuditRecord::Outcome::Confirmed)
        return;
    // What the module holds now; an edit made while the run went on stays a change.
    M &m = module(moduleIndex);
    for (const WrittenValues::Line &l : values.lines) {
        // The position must still exist and hold the same module and line, or the entry is
        // skipped.
        if (l.position >= registry_.subscriberCount())
            continue;
        TSubscrCollectionItem &s = registry_.subscriber(l.position);
        if (s.moduleIndex != moduleIndex || s.lineNumber != l.lineNumber)
            continue;
        s.prevPrefixIndex = l.prefixIndex;
        s.prevTensUnits = l.tensUnits;
        s.prevCliCategory = l.cliCategory;
        s.prevClassOfService = l.classOfService;
    }
    // The class records as sent become the baseline; an edit made since stays a change.
    for (const auto &[k, record] : values.classes)
        m.koPrevious[size_t(k)] = record;
}
