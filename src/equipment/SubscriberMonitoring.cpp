/*
 * Puts subscriber lines of MTX modules on monitoring by queueing a set-class command with the
 * monitoring class through Mtx32Reader, and takes them off with a command carrying the line's own
 * class. The own class is kept in saved_, keyed by server, submodule and line, and written to the
 * state file before the module answers; requestAnswered drops it once the module confirms the own
 * class, and load reads the file back. Monitoring packets are decoded into call reports: event 3
 * adds a call to calls_, any other event removes the calls of its number A.
 */
#include "SubscriberMonitoring.h"

#include "MonitoringStrings.h"
#include "app/ModuleRegistry.h"
#include "events/EventLog.h"
#include "platform/Clock.h"
#include "platform/SafeFile.h"
#include "protocol/Mtx32Reader.h"
#include "subscribers/DirectoryNumber.h"

#include <QFile>
#include <QLocale>
#include <algorithm>

SubscriberMonitoring::SubscriberMonitoring(ModuleRegistry &registry, Mtx32Reader &reader, EventLog &events,
                                           int monitoringClass, QString stateFile, QObject *parent)
    : QObject(parent), registry_(registry), reader_(reader), events_(events), monitoring_class_(monitoringClass),
      state_file_(std::move(stateFile))
{
    connect(&reader_, &Mtx32Reader::monitoringPacketReceived, this,
            [this](int moduleIndex, const QByteArray &r) { ProcessPacket(r, moduleIndex); });
    connect(&reader_, &Mtx32Reader::dataRequestAnswered, this, &SubscriberMonitoring::requestAnswered);
}

bool SubscriberMonitoring::checkMonitoringClass()
{
    // The records hold classes 0 to 23; a monitoring class above travels with the code of a lower
    // class and never reads back as itself.
    if (monitoring_class_ >= 0 && monitoring_class_ <= 23)
        return true;
    // Class 30, for example, gets code 0x36, the same as class 6.
    events_.AddEvent(1, 2, -1, -1, S(monitoring::kClassNotReadable).arg(monitoring_class_)
                                       .arg(classCode(monitoring_class_), 2, 16, QLatin1Char('0')));
    return false;
}

quint8 SubscriberMonitoring::classCode(int cls)
{
    // Classes 0 to 7 map to 0x30..0x37 and 8 to 23 to 0x20..0x2F, e.g. class 9 gives 0x21;
    // requestAnswered relies on these high nibbles 3 and 2.
    return cls >= 0 && cls <= 7 ? quint8(0x30 + cls) : quint8(0x20 + (cls - 8));
}

QByteArray SubscriberMonitoring::setClassCommand(int cls, int line)
{
    const char b[] = {char(0xB0), 0x22, char(0x81), char(classCode(cls)), char(line & 0xFF), char((line >> 8) & 0xFF)};
    return QByteArray(b, 6);
}

QByteArray SubscriberMonitoring::rereadCommand(int line)
{
    const char b[] = {char(0xB0), 0x22, 0x01, 0x00, char(line & 0xFF), char((line >> 8) & 0xFF)};
    return QByteArray(b, 6);
}

SubscriberMonitoring::Report SubscriberMonitoring::decodeReport(const QByteArray &r)
{
    Report rep;
    // Shorter frames, or a byte 2 other than 0x25, come back with valid left false.
    if (r.size() < 8 || quint8(r[2]) != 0x25)
        return rep;
    auto hex2 = [&r](int i) { return QStringLiteral("%1").arg(quint8(r[i]), 2, 16, QLatin1Char('0')).toUpper(); };
    // Bytes 56 34 12 78 at offsets 3 to 6 give "34567812"; byte 4's high nibble 3 sets the length,
    // so number A is "812".
    const QString digits = hex2(4) + hex2(3) + hex2(6) + hex2(5);
    const int n = qMin(7, quint8(r[4]) >> 4);
    rep.numberA = digits.right(n);
    rep.event = quint8(r[7]);
    if (rep.event == 3) {
        // Number B takes its length from byte 8 and its digits from byte 9 on, low nibble first:
        // length 3 with bytes 21 43 gives "1234" cut to "123"; an 8-byte frame gives an empty B.
        const int m = r.size() > 8 ? quint8(r[8]) : 0;
        QString b;
        for (qsizetype i = 9; i < r.size(); ++i)
            b += QString::number(quint8(r[i]) & 0x0F) + QString::number(quint8(r[i]) >> 4);
        rep.numberB = b.left(m);
    }
    rep.valid = true;
    return rep;
}

SubscriberMonitoring::Key SubscriberMonitoring::keyOf(int position) const
{
    const TSubscrCollectionItem &s = registry_.subscriber(position);
    // The line is taken as 16 bits, as setClassCommand sends it and requestAnswered rebuilds it,
    // so both sides form the same key.
    return {registry_.GetModuleServerNr(s.moduleIndex), registry_.GetModuleSubModuleNr(s.moduleIndex), int(quint16(s.lineNumber))};
}

bool SubscriberMonitoring::isMonitored(int position) const
{
    if (position < 0 || position >= registry_.subscriberCount())
        return false;
    // Only MTX modules report calls; the lines of other families are never monitored.
    const TSubscrCollectionItem &s = registry_.subscriber(position);
    // Monitoring is read from the subscriber's notMonitored flag in the module data, not from
    // saved_, so a remembered class alone does not count as monitored.
    return registry_.isValidIndex(s.moduleIndex) && registry_.module(s.moduleIndex).family == 2 && s.notMonitored == 0;
}

int SubscriberMonitoring::savedClass(int position) const
{
    if (position < 0 || position >= registry_.subscriberCount())
        return -1;
    return saved_.value(keyOf(position), -1);
}

SubscriberMonitoring::Result SubscriberMonitoring::toggleMonitoring(int position)
{
    if (position < 0 || position >= registry_.subscriberCount())
        return Result::NoRecord;
    TSubscrCollectionItem &s = registry_.subscriber(position);
    if (isMonitored(position)) {
        const int own = savedClass(position);
        if (own < 0)
            return Result::OwnClassUnknown;
        return endMonitoring(position, own);
    }
    if (registry_.module(s.moduleIndex).family != 2)
        return Result::NotMtx;
    // A class remembered already (monitoring that the module's data do not show) is kept: the
    // class read now may be the monitoring class itself.
    const int remembered = savedClass(position);
    const int own = remembered >= 0 ? remembered : s.classOfService;
    // Busy is passed through and any result other than Started is reported as NotMtx; in both
    // cases nothing is remembered.
    const Mtx32Reader::QueueResult q = reader_.queueRequests(s.moduleIndex, {setClassCommand(monitoring_class_, quint16(s.lineNumber))});
    if (q == Mtx32Reader::QueueResult::Busy)
        return Result::Busy;
    if (q != Mtx32Reader::QueueResult::Started)
        return Result::NotMtx;
    // Remembered before the module answers: a crash in between keeps the class all the same.
    saved_.insert(keyOf(position), own);
    s.savedClassOfService = qint16(own);
    save();
    events_.AddModuleEvent(1, 1, s.moduleIndex, S(monitoring::kStarted).arg(DirectoryNumber::text(registry_, s)).arg(own));
    Q_EMIT monitoringChanged();
    return Result::Started;
}

SubscriberMonitoring::Result SubscriberMonitoring::endMonitoring(int position, int ownClass)
{
    if (position < 0 || position >= registry_.subscriberCount())
        return Result::NoRecord;
    TSubscrCollectionItem &s = registry_.subscriber(position);
    const Mtx32Reader::QueueResult q = reader_.queueRequests(s.moduleIndex, {setClassCommand(ownClass, quint16(s.lineNumber))});
    if (q == Mtx32Reader::QueueResult::Busy)
        return Result::Busy;
    if (q != Mtx32Reader::QueueResult::Started)
        return Result::NotMtx;
    // Kept until the module confirms the class (requestAnswered).
    if (saved_.value(keyOf(position), -1) != ownClass) {
        saved_.insert(keyOf(position), ownClass);
        save();
    }
    s.savedClassOfService = qint16(ownClass);
    events_.AddModuleEvent(1, 1, s.moduleIndex, S(monitoring::kEnded).arg(DirectoryNumber::text(registry_, s)).arg(ownClass));
    Q_EMIT monitoringChanged();
    return Result::Ended;
}

QStringList SubscriberMonitoring::RemoveShadows(const QStringList &numbers)
{
    struct Command {
        int module;
        QByteArray bytes;
    };
    QList<Command> commands;
    QStringList unknown;
    for (const QString &number : numbers) {
        // Numbers found on no module are skipped silently; those found without a remembered class
        // are returned to the caller.
        const int pos = lastPositionOf(number, -1);
        if (pos < 0)
            continue;
        const int own = savedClass(pos);
        if (own < 0) {
            unknown.append(number);
            continue;
        }
        const TSubscrCollectionItem &s = registry_.subscriber(pos);
        commands.append({s.moduleIndex, setClassCommand(own, quint16(s.lineNumber))});
    }
    // The stable sort groups commands by module while keeping the numbers' order within a module,
    // so each module gets one appendRequests call with its whole batch.
    std::stable_sort(commands.begin(), commands.end(), [](const Command &a, const Command &b) { return a.module < b.module; });
    for (qsizetype i = 0; i < commands.size();) {
        const int module = commands[i].module;
        QList<QByteArray> batch;
        for (; i < commands.size() && commands[i].module == module; ++i)
            batch.append(commands[i].bytes);
        reader_.appendRequests(module, batch);
    }
    // Emitted even when nothing was queued; saved_ entries stay until requestAnswered sees the
    // modules confirm.
    Q_EMIT monitoringChanged();
    return unknown;
}

QStringList SubscriberMonitoring::monitoredNumbers() const
{
    QStringList out;
    for (int pos = 0; pos < registry_.subscriberCount(); ++pos)
        if (isMonitored(pos))
            out.append(DirectoryNumber::text(registry_, registry_.subscriber(pos)));
    return out;
}

int SubscriberMonitoring::lastPositionOf(const QString &number, int moduleIndex) const
{
    // Scanning from the end makes the last record with the number win; a negative moduleIndex
    // searches every module, and records of invalid modules are skipped.
    for (int pos = registry_.subscriberCount() - 1; pos >= 0; --pos) {
        const TSubscrCollectionItem &s = registry_.subscriber(pos);
        if ((moduleIndex < 0 || s.moduleIndex == moduleIndex) && registry_.isValidIndex(s.moduleIndex)
            && DirectoryNumber::text(registry_, s) == number)
            return pos;
    }
    return -1;
}

QString SubscriberMonitoring::lineText(int position) const
{
    if (position < 0)
        return QStringLiteral("***");
    return QStringLiteral("%1").arg(quint8(registry_.subscriber(position).lineNumber), 2, 16, QLatin1Char('0')).toUpper();
}

void SubscriberMonitoring::ProcessPacket(const QByteArray &frame, int moduleIndex)
{
    const Report rep = decodeReport(frame);
    if (!rep.valid) {
        events_.AddModuleEvent(1, 2, moduleIndex, S(monitoring::kBadReport).arg(QString::fromLatin1(frame.toHex(' '))));
        return;
    }
    if (rep.event == 3) {
        // A repeated report of the same A and B pair is ignored, so a call is listed once.
        for (const Call &c : calls_)
            if (c.numberA == rep.numberA && c.numberB == rep.numberB)
                return;
        // Number A is looked up only on the reporting module, number B on any; the warnings below
        // do not stop the call from being listed.
        const int posA = lastPositionOf(rep.numberA, moduleIndex);
        const int posB = lastPositionOf(rep.numberB, -1);
        if (posA < 0)
            events_.AddModuleEvent(1, 2, moduleIndex, S(monitoring::kUnknownNumber).arg(rep.numberA));
        else if (!isMonitored(posA))
            events_.AddModuleEvent(1, 2, moduleIndex, S(monitoring::kNotMonitored).arg(rep.numberA));
        calls_.append({QLocale().toString(Clock::now().time(), QLocale::ShortFormat), rep.numberA, lineText(posA),
                       rep.numberB, lineText(posB)});
        Q_EMIT callsChanged();
        return;
    }
    bool removed = false;
    // Walking backwards keeps removeAt from skipping the entry after each one removed.
    for (qsizetype i = calls_.size() - 1; i >= 0; --i)
        if (calls_[i].numberA == rep.numberA) {
            calls_.removeAt(i);
            removed = true;
        }
    if (removed)
        Q_EMIT callsChanged();
}

void SubscriberMonitoring::requestAnswered(int moduleIndex, const QByteArray &request, const QByteArray &)
{
    // Only answers to the six-byte set-class command are considered; rereadCommand's frame, with
    // 0x01 in byte 2, is ignored here.
    if (request.size() != 6 || quint8(request[0]) != 0xB0 || quint8(request[1]) != 0x22 || quint8(request[2]) != 0x81)
        return;
    const quint8 code = quint8(request[3]);
    const bool classCommand = (code >> 4) == 2 || (code >> 4) == 3;
    if (!classCommand)
        return;
    const int line = quint8(request[4]) | quint8(request[5]) << 8;
    const Key key{registry_.GetModuleServerNr(moduleIndex), registry_.GetModuleSubModuleNr(moduleIndex), line};
    // The own class is back in the module: it need not be remembered any longer.
    const auto it = saved_.constFind(key);
    // The entry is dropped only when the confirmed code is the remembered class's own and differs
    // from the monitoring class's code, so the answer to the command that started monitoring never
    // removes it.
    if (it != saved_.cend() && classCode(*it) == code && code != classCode(monitoring_class_)) {
        saved_.erase(it);
        save();
    }
    Q_EMIT monitoringChanged();
}

void SubscriberMonitoring::load()
{
    QFile f(state_file_);
    if (!f.open(QIODevice::ReadOnly))
        return;
    int lineNr = 0;
    // Each line holds server, submodule, line and class separated by single spaces; a double space
    // yields an empty field and rejects the line.
    for (const QByteArray &raw : f.readAll().split('\n')) {
        ++lineNr;
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split(' ');
        bool ok[4] = {};
        int v[4] = {};
        for (int i = 0; i < 4 && i < parts.size(); ++i)
            v[i] = parts[i].toInt(&ok[i]);
        if (parts.size() != 4 || !ok[0] || !ok[1] || !ok[2] || !ok[3] || v[3] < 0 || v[3] > 23) {
            events_.AddEvent(1, 2, -1, -1, S(monitoring::kBadStateLine).arg(state_file_).arg(lineNr));
            continue;
        }
        // saved_ is not cleared first, and a later line for the same key replaces an earlier one.
        saved_.insert({v[0], v[1], v[2]}, v[3]);
    }
}

void SubscriberMonitoring::save()
{
    QByteArray bytes;
    // The whole map is rewritten each time, in QHash's unspecified order.
    for (auto it = saved_.cbegin(); it != saved_.cend(); ++it)
        bytes += QByteArray::number(it.key().server) + ' ' + QByteArray::number(it.key().module) + ' '
                 + QByteArray::number(it.key().line) + ' ' + QByteArray::number(it.value()) + '\n';
    QString why;
    if (!SafeFile::write(state_file_, bytes, &why)) {
        // Only the first failure of a run is logged; a successful write resets the flag so that
        // the next failure is logged again.
        if (!save_failing_)
            events_.AddEvent(1, 3, -1, -1, S(monitoring::kStateNotSaved).arg(state_file_, why));
        save_failing_ = true;
        return;
    }
    save_failing_ = false;
}
