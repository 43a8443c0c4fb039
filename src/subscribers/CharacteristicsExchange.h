#pragma once

#include "Characteristics.h"

#include <QByteArray>
#include <QObject>
#include <functional>

class EventLog;
class ModuleRegistry;
struct Settings;

// The detailed characteristics of MTX128 subscriber lines on the wire: the read request queued on
// the module's data queue (and sent when it is the only entry), the reply decoded into the record
// and the characteristics shown, and the write of an edited block with its answer. Replies for a
// line without a subscriber record, or too short for the number records, are told as events and
// shown nowhere.
class CharacteristicsExchange : public QObject {
    Q_OBJECT
public:
    using RequestSender = std::function<void(int moduleIndex, const QByteArray &request)>;

    CharacteristicsExchange(ModuleRegistry &registry, EventLog &events, const Settings &settings, QObject *parent = nullptr);

    void setRequestSender(RequestSender sender) { send_ = std::move(sender); }

    enum class Start { Started, NotMtx128, NoRecord };
    // Asks for the characteristics of the subscriber record at this position of the global list.
    Start requestRead(int position);
    // Writes a block for a line of a module; nothing is queued for a block that is too short.
    Start write(int moduleIndex, int line, const QByteArray &block);

public Q_SLOTS:
    // Group 24h, operation 01h (reply buffer, r[0] the length byte).
    void replyReceived(int moduleIndex, const QByteArray &r);
    // Group 24h, operation 81h: r[7] = 2 when the module took the block.
    void writeReplied(int moduleIndex, const QByteArray &r);

Q_SIGNALS:
    // The characteristics of a line arrived; block is the reply from r[9] on.
    void characteristicsRead(int moduleIndex, int line, const SubscriberCharacteristics &c, const QByteArray &block);
    void writeAnswered(int moduleIndex, int line, bool written);

private:
    void queue(int moduleIndex, const QByteArray &request);

    ModuleRegistry &registry_;
    EventLog &events_;
    const Settings &settings_;
    RequestSender send_;
};
