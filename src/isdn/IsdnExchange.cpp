/*
 * Drives the ISDN block reads and writes of each module over its request queue. startRead and
 * startWrite record one Run per module and queue the first request. replyReceived accepts only a
 * reply that matches that run's packet and kind, then passes it to readReply or writeReply. Those
 * queue the next request, update the status text and finally end the run with readFinished or
 * writeFinished. Blocks are held per module in objects_ and are created from the first read reply
 * of a packet. Runs also end when the module's own exchange is aborted, skips its last request or
 * starts a full read.
 */
#include "IsdnExchange.h"

#include "IsdnBlockCheck.h"
#include "IsdnStrings.h"
#include "TISDNBRI.h"
#include "TISDNPRI.h"
#include "TISDNTemp.h"
#include "EISDNException.h"
#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "events/EventLog.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcIsdn, "isdn.exchange", QtWarningMsg)

namespace {

// Word addresses in the module's memory image. decodeArea doubles them to get byte offsets, so
// 0x94E0 becomes byte 0x129C0.
constexpr int kIsdnCountWord = 0x94E0;
constexpr int kIsdnListWord = 0x95E0;
constexpr quint8 kIsdnGroup = 0x24;
constexpr quint8 kIsdnOpRead = 0x02;
constexpr quint8 kIsdnOpWrite = 0x82;

// Positions past the reply's end read as 0, so a short reply fails the group test instead of
// indexing beyond the buffer.
quint8 isdnReplyByte(const QByteArray &r, int i) { return i < r.size() ? quint8(r[i]) : 0; }

QString isdnPacketHex(int packet) { return QStringLiteral("%1").arg(packet & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

// The request head is eight bytes: operation at byte 2, packet at byte 4, index at byte 5, and the
// rest fixed or zero. A write appends at most one portion of data after it.
QByteArray isdnRequestHead(quint8 op, quint8 packet, quint8 index)
{
    QByteArray b(8, '\0');
    b[0] = char(0xB0);
    b[1] = char(kIsdnGroup);
    b[2] = char(op);
    b[4] = char(packet);
    b[5] = char(index);
    return b;
}

} // namespace

IsdnExchange::IsdnExchange(ModuleRegistry &registry, EventLog &events, const Settings &settings, QObject *parent)
    : QObject(parent), registry_(registry), events_(events), settings_(settings)
{
    isdnText::registerStrings();
}

IsdnExchange::~IsdnExchange() = default;

QByteArray IsdnExchange::readRequest(quint8 packet, quint8 index) { return isdnRequestHead(kIsdnOpRead, packet, index); }

QByteArray IsdnExchange::writeRequest(quint8 packet, quint8 index, const QByteArray &portion)
{
    return isdnRequestHead(kIsdnOpWrite, packet, index) + portion.left(kPortion);
}

void IsdnExchange::decodeArea(int moduleIndex)
{
    if (!registry_.isValidIndex(moduleIndex))
        return;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    const QByteArray &image = m.memoryImage;
    const qsizetype countAt = 2 * qsizetype(kIsdnCountWord);
    if (countAt < image.size()) {
        const int byte = quint8(image[countAt]);
        // A byte of 0xFF leaves the stored count as it was. Any other byte n means n + 1 packets:
        // 0x27 gives 40, while 0x31 gives 50, which is cut to 40 and logged once as an event.
        if (byte != 0xFF) {
            int count = byte + 1;
            if (count > kListBytes) {
                events_.AddModuleEvent(1, 2, moduleIndex, S(isdnText::kCountClamped).arg(count).arg(kListBytes));
                count = kListBytes;
            }
            m.isdnCount = qint16(count);
        }
    }
    // The count above is decoded whatever the setting; the packet list is copied only when the
    // isdn setting is 1.
    if (settings_.isdn != 1)
        return;
    // Never more than the stretch holds, nor more than the list has room for.
    const int n = qBound(0, int(m.isdnCount), kListBytes);
    const qsizetype listAt = 2 * qsizetype(kIsdnListWord);
    // List bytes that would lie past the image's end are stored as 0.
    for (int k = 0; k < n; ++k)
        m.isdnBytes[size_t(k)] = listAt + k < image.size() ? quint8(image[listAt + k]) : 0;
}

bool IsdnExchange::isBusy(int moduleIndex) const
{
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    // A module is busy while this class runs an exchange on it, while its own operation state is
    // not 1, or while its data queue still holds requests.
    return runs_.contains(moduleIndex) || m.operationState != 1 || !m.dataQueue.isEmpty();
}

TISDNObject *IsdnExchange::object(int moduleIndex, int packet) const
{
    if (!registry_.isValidIndex(moduleIndex) || packet < 0 || packet > 255)
        return nullptr;
    const auto blocks = objects_.constFind(moduleIndex);
    // A module with no stored blocks gives nullptr, and no array is created for it.
    return blocks == objects_.constEnd() ? nullptr : (*blocks)[size_t(packet)].get();
}

void IsdnExchange::replaceObject(int moduleIndex, int packet, std::shared_ptr<TISDNObject> object)
{
    if (!registry_.isValidIndex(moduleIndex) || packet < 0 || packet > 255)
        return;
    // slot creates the module's 256-entry array on first use, so even a nullptr replacement leaves
    // an empty array behind.
    slot(moduleIndex, packet) = std::move(object);
}

void IsdnExchange::setStatusText(int moduleIndex, const QString &text)
{
    status_.insert(moduleIndex, text);
    Q_EMIT statusChanged(moduleIndex, text);
}

void IsdnExchange::queue(int moduleIndex, const QByteArray &request)
{
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    m.dataQueue.append(request);
    // Sent now only when nothing is in flight; otherwise the queue advance sends it in turn.
    if (m.dataQueue.size() == 1 && !m.awaitingReply && send_)
        send_(moduleIndex, request);
}

IsdnExchange::Start IsdnExchange::startRead(int moduleIndex, quint8 packet, quint8 index)
{
    last_error_.clear();
    if (!registry_.isValidIndex(moduleIndex) || registry_.module(moduleIndex).family != 2)
        return Start::NoModule;
    if (isBusy(moduleIndex)) {
        last_error_ = S(isdnText::kBusy).arg(registry_.module(moduleIndex).name);
        return Start::Busy;
    }
    // A re-read starts from an empty block. Data and part counter are reset, and basic-rate
    // subscribers are cleared, so arriving parts are not appended to stale bytes.
    if (TISDNObject *o = object(moduleIndex, packet)) {
        o->clear();
        o->setPartCounter(0);
        if (auto *bri = dynamic_cast<TISDNBRI *>(o))
            bri->resetSubscribers();
    }
    // replyReceived later accepts replies only for a recorded run with this packet and kind.
    runs_.insert(moduleIndex, Run{RunKind::Read, packet});
    queue(moduleIndex, readRequest(packet, index));
    return Start::Started;
}

IsdnExchange::Start IsdnExchange::startWrite(int moduleIndex, quint8 packet)
{
    last_error_.clear();
    if (!registry_.isValidIndex(moduleIndex) || registry_.module(moduleIndex).family != 2)
        return Start::NoModule;
    if (isBusy(moduleIndex)) {
        last_error_ = S(isdnText::kBusy).arg(registry_.module(moduleIndex).name);
        return Start::Busy;
    }
    TISDNObject *o = object(moduleIndex, packet);
    const auto refuse = [&](Start why, const QString &text) {
        last_error_ = text;
        setStatusText(moduleIndex, text);
        return why;
    };
    if (!o)
        return refuse(Start::NoData, S(isdnText::kNoData).arg(isdnPacketHex(packet)));
    if (o->length() < TISDNObject::kHeaderSize)
        return refuse(Start::TooShort, S(isdnText::kTooShort).arg(isdnPacketHex(packet)).arg(o->length()));
    auto *bri = dynamic_cast<TISDNBRI *>(o);
    if (bri && !bri->complete())
        return refuse(Start::NotAnalysed, S(isdnText::kNotAnalysed).arg(isdnPacketHex(packet)).arg(bri->subscriberCount()));
    // The block is rebuilt from its fields and its checksum renewed before the check, so the check
    // sees exactly the bytes that will be sent.
    o->BuildData();
    o->updateChecksum();
    if (const QString fault = IsdnBlockCheck::check(o->data()); !fault.isEmpty())
        return refuse(Start::Invalid, S(isdnText::kBlockInvalid).arg(isdnPacketHex(packet), fault));
    if (o->length() < kPortion)
        return refuse(Start::OutOfRange, S(isdnText::kIndexOutOfRange));
    setStatusText(moduleIndex, QString());
    runs_.insert(moduleIndex, Run{RunKind::Write, packet});
    // A part counter of 1 means one portion has gone out. writeReply uses the counter as the
    // offset of the next portion, in 128-byte units.
    o->setPartCounter(1);
    queue(moduleIndex, writeRequest(packet, o->packetIndex(), o->data().left(kPortion)));
    return Start::Started;
}

void IsdnExchange::endRun(int moduleIndex) { runs_.remove(moduleIndex); }

void IsdnExchange::runEnded(int moduleIndex, int operationState, bool aborted)
{
    Q_UNUSED(operationState);
    // Only an abort clears the run here. A read run ends silently; a write run reports
    // writeFinished with false.
    if (!aborted || !runs_.contains(moduleIndex))
        return;
    const Run run = runs_.take(moduleIndex);
    if (run.kind == RunKind::Write)
        Q_EMIT writeFinished(moduleIndex, run.packet, false);
}

// A full read takes the data queue over, so the run ends exactly as when its last request is
// skipped.
void IsdnExchange::fullReadStarted(int moduleIndex) { queueEmptiedBySkip(moduleIndex); }

void IsdnExchange::queueEmptiedBySkip(int moduleIndex)
{
    if (!runs_.contains(moduleIndex))
        return;
    // The request skipped for want of an answer was the run's last: nothing follows it.
    const Run run = runs_.take(moduleIndex);
    if (run.kind == RunKind::Write)
        Q_EMIT writeFinished(moduleIndex, run.packet, false);
}

void IsdnExchange::replyReceived(int moduleIndex, const QByteArray &r)
{
    // Byte 2 of the reply is the group, byte 3 the operation and byte 5 the packet.
    if (!registry_.isValidIndex(moduleIndex) || isdnReplyByte(r, 2) != kIsdnGroup)
        return;
    const quint8 op = isdnReplyByte(r, 3);
    const auto run = runs_.constFind(moduleIndex);
    const int packet = isdnReplyByte(r, 5);
    // A reply that no running exchange of ours asked for would start requests of its own.
    if (run == runs_.constEnd() || run->packet != packet
        || (op == kIsdnOpRead ? run->kind != RunKind::Read : run->kind != RunKind::Write)) {
        qCDebug(lcIsdn) << "module" << moduleIndex << "ISDN reply that nothing asked for, packet" << packet;
        return;
    }
    // A reply with any other operation that passes the filter against a write run is dropped
    // without effect.
    if (op == kIsdnOpRead)
        readReply(moduleIndex, r);
    else if (op == kIsdnOpWrite)
        writeReply(moduleIndex, r);
}

void IsdnExchange::readReply(int moduleIndex, const QByteArray &r)
{
    const quint8 packet = isdnReplyByte(r, 5);
    const quint8 index = isdnReplyByte(r, 6);
    const quint8 status = isdnReplyByte(r, 7);
    // The block is created on its packet's first reply, of the kind named by byte 9: 1 basic-rate,
    // 2 primary-rate, anything else generic. It takes the packet and index from that reply, and
    // later replies reuse it.
    const auto objectOf = [&]() -> TISDNObject * {
        std::shared_ptr<TISDNObject> &held = slot(moduleIndex, packet);
        if (!held) {
            switch (isdnReplyByte(r, 9)) {
            case 1: held = std::make_shared<TISDNBRI>(packet, index); break;
            case 2: held = std::make_shared<TISDNPRI>(packet, index); break;
            default: held = std::make_shared<TISDNTemp>(packet, index); break;
            }
        }
        return held.get();
    };
    // Status byte 7 decides the outcome: 0 is a part with more to come, 1 means no such packet, 2
    // is the last part, and anything else ends the read with no data added.
    switch (status) {
    case 0: {
        TISDNObject *o = objectOf();
        o->AddData(r);
        o->setPartCounter(quint8(o->partCounter() + 1));
        // Each part asks for the next using the packet and index the block holds. The run goes on
        // until a status other than 0 arrives.
        queue(moduleIndex, readRequest(o->packetNumber(), o->packetIndex()));
        setStatusText(moduleIndex, S(isdnText::kReceiving).arg(o->kindName(), isdnPacketHex(packet)).arg(index));
        return;
    }
    case 1:
        endRun(moduleIndex);
        setStatusText(moduleIndex, S(isdnText::kPacketMissing).arg(isdnPacketHex(packet)));
        Q_EMIT readFinished(moduleIndex, packet, false, QString());
        return;
    case 2: {
        endRun(moduleIndex);
        TISDNObject *o = objectOf();
        o->AddData(r);
        setStatusText(moduleIndex, S(isdnText::kReadDone).arg(o->length()));
        bool analysed = false;
        QString error;
        if (auto *bri = dynamic_cast<TISDNBRI *>(o)) {
            try {
                // Only basic-rate blocks are analysed. An EISDNException becomes the error text
                // with analysed false, and the received bytes stay in the block.
                bri->analyse();
                analysed = true;
            } catch (const EISDNException &e) {
                error = e.message();
            }
        }
        Q_EMIT readFinished(moduleIndex, packet, analysed, error);
        return;
    }
    default:
        endRun(moduleIndex);
        setStatusText(moduleIndex, QString());
        Q_EMIT readFinished(moduleIndex, packet, false, QString());
        return;
    }
}

void IsdnExchange::writeReply(int moduleIndex, const QByteArray &r)
{
    const quint8 packet = isdnReplyByte(r, 5);
    const quint8 index = isdnReplyByte(r, 6);
    const quint8 status = isdnReplyByte(r, 7);
    TISDNObject *o = object(moduleIndex, packet);
    if (!o) {
        endRun(moduleIndex);
        setStatusText(moduleIndex, S(isdnText::kStrayWriteReply).arg(isdnPacketHex(packet)));
        Q_EMIT writeFinished(moduleIndex, packet, false);
        return;
    }
    switch (status) {
    case 0: {
        // Worked example for a 256-byte block: k=1 sends bytes 128..255, k=2 sends an empty
        // portion at 256, and at k=3 the test 384 ≥ 384 ends the write unconfirmed.
        const int k = o->partCounter();
        // One portion past the block's end (with no bytes) is the most that is sent: a module that
        // takes that one too has nothing more to ask for.
        if (kPortion * k >= o->length() + kPortion) {
            endRun(moduleIndex);
            Q_EMIT writeFinished(moduleIndex, packet, false);
            return;
        }
        o->setPartCounter(quint8(k + 1));
        // The next portion reuses the index from the module's reply, not the block's own index.
        queue(moduleIndex, writeRequest(packet, index, o->data().mid(kPortion * k, kPortion)));
        setStatusText(moduleIndex, S(isdnText::kSending));
        return;
    }
    // Status 3 cancels and status 4 confirms the whole block. Both reset the part counter, but
    // only 4 reports written true.
    case 3:
        endRun(moduleIndex);
        o->setPartCounter(0);
        setStatusText(moduleIndex, S(isdnText::kWriteCancelled));
        Q_EMIT writeFinished(moduleIndex, packet, false);
        return;
    case 4:
        endRun(moduleIndex);
        o->setPartCounter(0);
        setStatusText(moduleIndex, S(isdnText::kWritten));
        Q_EMIT writeFinished(moduleIndex, packet, true);
        return;
    default:
        endRun(moduleIndex);
        Q_EMIT writeFinished(moduleIndex, packet, false);
        return;
    }
}
