/*
 * Sends read and write requests for the characteristics of MTX128 subscriber lines through each
 * module's data queue and turns the module's replies into signals. requestRead and write check the
 * module and the subscriber record before anything is queued. replyReceived finds the record by
 * module and the reply's line, and logs an event and stops when there is no record or the block is
 * too short. Otherwise it updates the record and emits characteristicsRead. writeReplied only
 * reports whether the module accepted a block.
 */
#include "CharacteristicsExchange.h"

#include "CardStrings.h"
#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "events/EventLog.h"
#include "protocol/Mtx128Codec.h"
#include "subscribers/SubscriberTable.h"

CharacteristicsExchange::CharacteristicsExchange(ModuleRegistry &registry, EventLog &events, const Settings &settings,
                                                 QObject *parent)
    : QObject(parent), registry_(registry), events_(events), settings_(settings)
{
}

void CharacteristicsExchange::queue(int moduleIndex, const QByteArray &request)
{
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    m.dataQueue.append(request);
    // A request is sent at once only when it is the sole entry of the queue. A request queued
    // behind others, or queued before a sender is set, stays in the queue unsent.
    if (m.dataQueue.size() == 1 && send_)
        send_(moduleIndex, request);
}

CharacteristicsExchange::Start CharacteristicsExchange::requestRead(int position)
{
    if (position < 0 || position >= registry_.subscriberCount())
        return Start::NoRecord;
    const TSubscrCollectionItem &s = registry_.subscriber(position);
    if (!registry_.isValidIndex(s.moduleIndex) || !registry_.module(s.moduleIndex).MTX128)
        return Start::NotMtx128;
    // The line number is cut to 16 bits, since the request carries it as a low and a high byte.
    queue(s.moduleIndex, SubscriberCharacteristics::readRequest(quint16(s.lineNumber)));
    return Start::Started;
}

CharacteristicsExchange::Start CharacteristicsExchange::write(int moduleIndex, int line, const QByteArray &block)
{
    if (!registry_.isValidIndex(moduleIndex) || !registry_.module(moduleIndex).MTX128)
        return Start::NotMtx128;
    // Both the block length (kMinBlock, 126 bytes) and the record of this line are checked before
    // queueing, so a refused write leaves the queue untouched.
    if (block.size() < SubscriberCharacteristics::kMinBlock || registry_.findSubscriber(moduleIndex, line) < 0)
        return Start::NoRecord;
    queue(moduleIndex, SubscriberCharacteristics::writeRequest(line, block));
    return Start::Started;
}

void CharacteristicsExchange::replyReceived(int moduleIndex, const QByteArray &r)
{
    if (!registry_.isValidIndex(moduleIndex))
        return;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    const int line = SubscriberCharacteristics::lineOfReply(r);
    const int pos = registry_.findSubscriber(moduleIndex, line);
    // Identifies the reply in event texts by module name and line, the line as two hex digits.
    const QString where = QStringLiteral("%1 %2").arg(registry_.moduleName(moduleIndex), SubscriberTable::hex(line, 2));
    if (pos < 0) {
        events_.AddEvent(1, 3, m.serverNr, m.moduleNr, S(cardText::kCharNoRecord).arg(where));
        return;
    }
    const QByteArray block = SubscriberCharacteristics::blockOfReply(r);
    const std::optional<SubscriberCharacteristics> c = SubscriberCharacteristics::decode(block);
    if (!c) {
        events_.AddEvent(1, 3, m.serverNr, m.moduleNr, S(cardText::kCharShort).arg(where).arg(block.size()));
        return;
    }
    // The block begins with the subscriber record's own fields: the record takes them.
    mtx128::decodeSubscriber(r, m, registry_.subscriber(pos), settings_.shadow);
    // The signal comes after decodeSubscriber has updated the record, so receivers already see the
    // refreshed record.
    Q_EMIT characteristicsRead(moduleIndex, line, *c, block);
}

void CharacteristicsExchange::writeReplied(int moduleIndex, const QByteArray &r)
{
    if (!registry_.isValidIndex(moduleIndex))
        return;
    // A reply of 7 bytes or fewer counts as not written, because r[7] is read only when it exists.
    Q_EMIT writeAnswered(moduleIndex, SubscriberCharacteristics::lineOfReply(r), r.size() > 7 && quint8(r[7]) == 2);
}
