/*
 * Reads and writes the blacklist flags of a module's numbers through that module's data queue, one
 * exchange per module at a time. AddBlackNumbers and writeChanges check readyToStart, build
 * eight-byte requests and pass them to start. start queues them on the module and sends the first
 * one through send_. Each answer reaches replyReceived, which updates the matching entry and
 * tracks progress and confirmations in the module's Run. Every ending, whether by the last answer,
 * cancel, an aborted run, a full read or a queue emptied by skipping, goes through finish. finish
 * moves the Run out of runs_, stores an Outcome in outcomes_ and emits exchangeEnded.
 */
#include "BlackListExchange.h"

#include "SubscribersStrings.h"
#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "events/AuditTrail.h"
#include "events/OperatorLog.h"
#include "platform/StringRegistry.h"

#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>

// With QtWarningMsg as the default level, the qCDebug lines print only when this category is
// enabled.
Q_LOGGING_CATEGORY(lcBlackList, "subscribers.blacklist", QtWarningMsg)

namespace {

constexpr quint8 kBlackListOpRead = 0x07;
constexpr quint8 kBlackListOpWrite = 0x87;
constexpr int kNumbers = 100000;   // five digits

// Numbers are clamped to 0..99999 and packed two decimal digits per byte, low digits first. For
// 12345, byte 4 is 0x45, byte 5 is 0x23, byte 6 is 0x01, and byte 7 stays zero.
QByteArray numberBody(quint8 operation, quint8 operand, int number)
{
    const int n = qBound(0, number, kNumbers - 1);
    const int d1 = n / 10000, d2 = n / 1000 % 10, d3 = n / 100 % 10, d4 = n / 10 % 10, d5 = n % 10;
    QByteArray b(8, '\0');
    b[0] = char(0xB0);
    b[1] = char(0x22);
    b[2] = char(operation);
    b[3] = char(operand);
    b[4] = char(d4 << 4 | d5);
    b[5] = char(d2 << 4 | d3);
    b[6] = char(d1);
    return b;
}

// Set or clear flag A: 03h, 01h; flag B: 02h, 00h.
quint8 flagOperand(BlackListExchange::Flag flag, bool set)
{
    // Bit 1 means set and bit 0 means flag A; replyReceived decodes the repeated operand with the
    // same bits.
    return quint8((set ? 2 : 0) | (flag == BlackListExchange::Flag::A ? 1 : 0));
}

// The entry of a number, or the list's end. Every read builds the list in ascending order.
template<class List>
auto entryOf(List &list, int number)
{
    // lower_bound relies on the ascending order. A number not in the list gives end, never a
    // neighbouring entry.
    auto it = std::lower_bound(list.begin(), list.end(), number,
                               [](const BlackListEntry &e, int n) { return e.number < n; });
    return it != list.end() && it->number == number ? it : list.end();
}

QString fiveDigits(int number) { return QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')); }

} // namespace

BlackListExchange::BlackListExchange(ModuleRegistry &registry, OperatorLog *opLog, const Settings &settings,
                                     QObject *parent)
    : QObject(parent), registry_(registry), op_log_(opLog), settings_(settings)
{
}

BlackListExchange::~BlackListExchange() = default;

QByteArray BlackListExchange::readRequest(int number) { return numberBody(kBlackListOpRead, 0x00, number); }

QByteArray BlackListExchange::flagRequest(int number, Flag flag, bool set)
{
    return numberBody(kBlackListOpWrite, flagOperand(flag, set), number);
}

int BlackListExchange::replyNumber(const QByteArray &r)
{
    // A short reply gives -1, which matches no entry and no read index.
    if (r.size() < 8)
        return -1;
    const auto b = [&r](int i) { return int(quint8(r[i])); };
    // The digits sit one byte later than in the request: bytes 5 = 0x45, 6 = 0x23 and 7 = 0x01
    // give 5 + 40 + 300 + 2000 + 10000 = 12345.
    return (b(5) & 0x0F) + (b(5) >> 4) * 10 + (b(6) & 0x0F) * 100 + (b(6) >> 4) * 1000 + (b(7) & 0x0F) * 10000;
}

// Both flags come from byte 9, A in bit 1 and B in bit 0; a reply shorter than ten bytes reports
// both as clear.
bool BlackListExchange::replyFlagA(const QByteArray &r) { return r.size() > 9 && (quint8(r[9]) & 2); }
bool BlackListExchange::replyFlagB(const QByteArray &r) { return r.size() > 9 && (quint8(r[9]) & 1); }

const BlackListEntry *BlackListExchange::findEntry(const TModulesCollectionItem &m, int number)
{
    const auto it = entryOf(m.blackList, number);
    return it == m.blackList.end() ? nullptr : &*it;
}

BlackListExchange::RangeCheck BlackListExchange::checkRange(const TModulesCollectionItem &m, const QString &from,
                                                            const QString &to)
{
    // The fields take digits only; a field not filled is a number of the wrong length.
    for (const QString *t : {&from, &to}) {
        if (t->size() != 5 || !std::all_of(t->begin(), t->end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return RangeCheck::WrongLength;
    }
    // Only each number's first digit is checked against the module's blackListDigits. The checks
    // run in order, so the first one that fails is the one reported.
    if (!m.blackListDigits.contains(from[0]) || !m.blackListDigits.contains(to[0]))
        return RangeCheck::WrongFirstDigit;
    if (from.toInt() > to.toInt())
        return RangeCheck::FromAfterTo;
    if (m.family != 2)
        return RangeCheck::NotMtx;
    // At least one of the main or reserve states must be 0.
    if (m.mainState != 0 && m.reserveState != 0)
        return RangeCheck::NotRun;
    return RangeCheck::Ok;
}

BlackListExchange::StartResult BlackListExchange::readyToStart(int moduleIndex) const
{
    if (!registry_.isValidIndex(moduleIndex))
        return StartResult::NotReady;
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    // Same family and state rules as the last two checks of checkRange.
    if (m.family != 2 || (m.mainState != 0 && m.reserveState != 0))
        return StartResult::NotReady;
    // One request in flight per module: a running read or write keeps its queue to itself. A
    // polling request in flight is answered first; the queue advance then sends ours.
    if (runs_.contains(moduleIndex) || m.operationState != 1 || !m.dataQueue.isEmpty())
        return StartResult::Busy;
    return StartResult::Started;
}

void BlackListExchange::start(int moduleIndex, Run run, const QList<QByteArray> &requests)
{
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    // readyToStart has ensured there is no run and an empty queue, and requests is never empty
    // here, so dataQueue.first() is the first new request.
    run.count = int(requests.size());
    m.blackListCount = run.count;
    m.dataQueue.append(requests);
    runs_.insert(moduleIndex, std::move(run));
    // A stale outcome is dropped, so outcome() shows nothing until this run ends.
    outcomes_.remove(moduleIndex);
    Q_EMIT progressChanged(moduleIndex, 0);
    // While an answer is still awaited, the request waits for the queue advance to send it.
    if (!m.awaitingReply && send_)
        send_(moduleIndex, m.dataQueue.first());
}

BlackListExchange::StartResult BlackListExchange::AddBlackNumbers(int moduleIndex, int from, int to)
{
    const StartResult ready = readyToStart(moduleIndex);
    if (ready != StartResult::Started)
        return ready;
    // Example: 99990 to 100005 clamps to 99990..99999, which is ten reads. A from that is still
    // above to after clamping gives NothingToDo.
    from = qBound(0, from, kNumbers - 1);
    to = qBound(0, to, kNumbers - 1);
    if (from > to)
        return StartResult::NothingToDo;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    // A read replaces the whole list by the range, in ascending order.
    m.blackList.clear();
    m.blackList.reserve(size_t(to - from + 1));
    QList<QByteArray> requests;
    requests.reserve(to - from + 1);
    for (int n = from; n <= to; ++n) {
        // Each entry starts with both flags clear. Answers set them, and finish erases the entries
        // that got no answer.
        m.blackList.push_back({n, false, false});
        requests.append(readRequest(n));
    }
    Run run;
    run.kind = Kind::Read;
    run.from = from;
    // One answered mark per number, indexed by number - from.
    run.numbersAnswered.assign(size_t(to - from + 1), false);
    start(moduleIndex, std::move(run), requests);
    return StartResult::Started;
}

BlackListExchange::StartResult BlackListExchange::writeChanges(int moduleIndex, const QList<Change> &wanted)
{
    const StartResult ready = readyToStart(moduleIndex);
    if (ready != StartResult::Started)
        return ready;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    const QString server = serverName(m.serverNr);
    // Flag A changes are written only when the site's BLSecond name is set; flag B changes are
    // always written.
    const bool siteFlag = !settings_.blSecond.isEmpty();
    Run run;
    run.kind = Kind::Write;
    QList<QByteArray> requests;
    // Each write is logged to the operator log while the request list is built, before anything is
    // sent.
    auto queue = [&](int number, Flag flag, bool set) {
        requests.append(flagRequest(number, flag, set));
        run.writes.append({number, flag, set, false});
        if (op_log_)
            op_log_->WriteOpLog(S(flag == Flag::A ? subscribersText::kBlOpLogA : subscribersText::kBlOpLogB)
                                    .arg(server, m.name, fiveDigits(number),
                                         set ? StringRegistry::instance().yesWord() : StringRegistry::instance().noWord()));
    };
    for (const Change &c : wanted) {
        const BlackListEntry *e = findEntry(m, c.number);
        if (!e)
            continue;
        if (siteFlag && c.flagA != e->flagA)
            queue(c.number, Flag::A, c.flagA);
        if (c.flagB != e->flagB)
            queue(c.number, Flag::B, c.flagB);
    }
    if (requests.isEmpty())
        return StartResult::NothingToDo;
    start(moduleIndex, std::move(run), requests);
    return StartResult::Started;
}

void BlackListExchange::cancel(int moduleIndex)
{
    if (!runs_.contains(moduleIndex))
        return;
    // As an abort does: nothing is sent again, and a late answer finds nothing queued.
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    // Clearing the queue and both awaiting marks leaves the module free for its next exchange.
    m.dataQueue.clear();
    if (m.replyTimer)
        m.replyTimer->stop();
    m.awaitingReply = false;
    m.awaitingAck = false;
    finish(moduleIndex, Outcome::End::Cancelled);
}

BlackListExchange::Kind BlackListExchange::runningKind(int moduleIndex) const
{
    const auto it = runs_.constFind(moduleIndex);
    // With no run this reports Read, so the kind is meaningful only while runs_ holds the module.
    return it == runs_.cend() ? Kind::Read : it->kind;
}

int BlackListExchange::progress(int moduleIndex) const
{
    const auto it = runs_.constFind(moduleIndex);
    return it == runs_.cend() ? 0 : it->percent;
}

const BlackListExchange::Outcome &BlackListExchange::outcome(int moduleIndex) const
{
    // Modules with no stored outcome get one shared default, so the returned reference stays
    // valid.
    static const Outcome none;
    const auto it = outcomes_.constFind(moduleIndex);
    return it == outcomes_.cend() ? none : *it;
}

void BlackListExchange::replyReceived(int moduleIndex, const QByteArray &reply, int remaining)
{
    const auto it = runs_.find(moduleIndex);
    // A late answer of an exchange that has ended changes nothing.
    if (it == runs_.end())
        return;
    Run &run = *it;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    // A short reply gives -1 and both flags clear. It updates no entry and marks no read index,
    // yet still counts as answered below.
    const int number = replyNumber(reply);
    const bool a = replyFlagA(reply), b = replyFlagB(reply);
    // Numbers that are not in the list are ignored.
    auto e = entryOf(m.blackList, number);
    if (e != m.blackList.end()) {
        e->flagA = a;
        e->flagB = b;
    }
    if (run.kind == Kind::Read) {
        // Example: a read from 100 answered for 105 marks index 5.
        const int i = number - run.from;
        if (i >= 0 && size_t(i) < run.numbersAnswered.size())
            run.numbersAnswered[size_t(i)] = true;
    } else if (reply.size() > 9 && quint8(reply[3]) == kBlackListOpWrite) {
        // The answer repeats the operand of its request: which flag, and what it was to become.
        // One too short to carry the number and the flags confirms nothing.
        const quint8 operand = quint8(reply[4]);
        // The repeated operation is at byte 3 and its operand at byte 4, one byte later than in
        // the request. Operand 0x03 means flag A is to be set, and 0x00 means flag B is to be
        // cleared.
        const Flag flag = operand & 1 ? Flag::A : Flag::B;
        const bool set = operand & 2;
        // Only the first unconfirmed write with the same number, flag and target matches, so two
        // equal writes need two answers.
        for (Run::Write &w : run.writes) {
            if (w.confirmed || w.number != number || w.flag != flag || w.set != set)
                continue;
            // A write is confirmed only when the reported flag holds its target. Otherwise it
            // stays unconfirmed and ends up in notWritten.
            if ((flag == Flag::A ? a : b) == set) {
                w.confirmed = true;
                flagWritten(moduleIndex, number, flag, set);
            } else {
                qCDebug(lcBlackList) << "module" << moduleIndex << "kept flag" << int(flag) << "of" << number;
            }
            break;
        }
    }
    ++run.answered;
    // Example: 7 of 30 answered gives 23 percent. qMin caps surplus answers at 100, and
    // progressChanged fires only when the whole percent changes.
    const int percent = run.count > 0 ? qMin(100, run.answered * 100 / run.count) : 100;
    if (percent != run.percent) {
        run.percent = percent;
        Q_EMIT progressChanged(moduleIndex, percent);
    }
    // A remaining count of 1 ends the run as Finished.
    if (remaining == 1)
        finish(moduleIndex, Outcome::End::Finished);
}

void BlackListExchange::flagWritten(int moduleIndex, int number, Flag flag, bool set)
{
    qCDebug(lcBlackList) << "module" << moduleIndex << "number" << fiveDigits(number) << "flag"
                         << (flag == Flag::A ? "A" : "B") << "written:" << set;
}

void BlackListExchange::runEnded(int moduleIndex, int, bool aborted)
{
    // An end without abort is left to replyReceived or queueEmptiedBySkip; an abort ends this
    // module's run as NoAnswer.
    if (aborted && runs_.contains(moduleIndex))
        finish(moduleIndex, Outcome::End::NoAnswer);
}

void BlackListExchange::fullReadStarted(int moduleIndex)
{
    if (runs_.contains(moduleIndex))
        finish(moduleIndex, Outcome::End::Replaced);
}

void BlackListExchange::queueEmptiedBySkip(int moduleIndex)
{
    if (runs_.contains(moduleIndex))
        finish(moduleIndex, Outcome::End::Finished);
}

void BlackListExchange::finish(int moduleIndex, Outcome::End end)
{
    // take removes the run first, so any later reply or end signal for this module finds nothing.
    const Run run = runs_.take(moduleIndex);
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    Outcome o;
    o.kind = run.kind;
    o.end = end;
    if (run.kind == Kind::Read) {
        // Numbers the module gave no flags for would show as clear: they leave the list.
        for (size_t i = 0; i < run.numbersAnswered.size(); ++i)
            if (!run.numbersAnswered[i])
                o.unanswered.append(run.from + int(i));
        // Example: a read of 100..104 with 102 unanswered lists 102 and erases its entry.
        if (!o.unanswered.isEmpty()) {
            std::erase_if(m.blackList, [&run](const BlackListEntry &e) {
                const int i = e.number - run.from;
                return i >= 0 && size_t(i) < run.numbersAnswered.size() && !run.numbersAnswered[size_t(i)];
            });
        }
    } else {
        // What the module did not take stays to be written: the flags the grid asked for.
        QHash<int, Change> left;
        // order keeps numbers in the order of their first unconfirmed write, since QHash keeps
        // none.
        QList<int> order;
        for (const Run::Write &w : run.writes) {
            if (w.confirmed)
                continue;
            if (!left.contains(w.number)) {
                const BlackListEntry *e = findEntry(m, w.number);
                // Each number's change starts from the entry's current flags, or clear flags if
                // the entry is gone. Each unconfirmed write then overrides its own flag.
                left.insert(w.number, {w.number, e && e->flagA, e && e->flagB});
                order.append(w.number);
            }
            Change &c = left[w.number];
            (w.flag == Flag::A ? c.flagA : c.flagB) = w.set;
        }
        for (const int n : order)
            o.notWritten.append(left.value(n));
        recordAudit(m, run, end);
    }
    outcomes_.insert(moduleIndex, o);
    Q_EMIT exchangeEnded(moduleIndex);
}

void BlackListExchange::recordAudit(const TModulesCollectionItem &m, const Run &run, Outcome::End end) const
{
    if (!audit_)
        return;
    const StringRegistry &words = StringRegistry::instance();
    for (const Run::Write &w : run.writes) {
        AuditRecord r;
        r.server = serverName(m.serverNr);
        r.module = m.name;
        r.target = S(subscribersText::kBlNumber) + u' ' + fiveDigits(w.number);
        // The second flag is named by the site (BLSecond).
        r.field = w.flag == Flag::A ? settings_.blSecond : S(subscribersText::kBlClosedLd);
        // Only flags that differ from the module's are written.
        r.oldValue = w.set ? words.noWord() : words.yesWord();
        r.newValue = w.set ? words.yesWord() : words.noWord();
        // An unconfirmed write counts as NotConfirmed when the run finished normally. After a
        // cancel, a missing answer or a replacement it counts as Aborted.
        r.outcome = w.confirmed                  ? AuditRecord::Outcome::Confirmed
                    : end == Outcome::End::Finished ? AuditRecord::Outcome::NotConfirmed
                                                    : AuditRecord::Outcome::Aborted;
        audit_->record(r);
    }
}

QString BlackListExchange::serverName(int serverNr) const
{
    // Without a server_name_ callback the server is shown as its number.
    return server_name_ ? server_name_(serverNr) : QString::number(serverNr);
}
