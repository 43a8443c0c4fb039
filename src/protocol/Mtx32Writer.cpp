/*
 * Turns the pending changes of a family-2 module into a write run, follows that run's replies, and
 * settles the records when the run ends. EncodeModuleChanges compares each subscriber line and
 * class record of the module with its prev values. It builds one command per changed field, then
 * the line swaps with their re-reads, then the changed classes, and puts their requests on the
 * module's data queue; the run is kept in runs_ under the module index. dataRequestAnswered marks
 * the matching command confirmed, and runEnded, for a write run (state 3), writes the audit, puts
 * unconfirmed values back and sets the data state. The calls must come in that order;
 * CancelModuleChanges drops the run and returns every value to its prev one.
 */
#include "Mtx32Writer.h"

#include "Mtx32Codec.h"
#include "ProtocolStrings.h"
#include "app/ModuleRegistry.h"
#include "events/EventLog.h"
#include "events/OperatorLog.h"
#include "subscribers/DirectoryNumber.h"
#include "subscribers/NumberChange.h"
#include "subscribers/SubscribersStrings.h"
#include "subscribers/ServiceNames.h"

#include <QLoggingCategory>
#include <QTimer>

// Debug lines of the write path print only when this category is enabled above its default of
// warnings.
Q_LOGGING_CATEGORY(lcMtx32Write, "protocol.mtx32.write", QtWarningMsg)

using namespace mtx32;

namespace {

// The difference test, the audit, the restore of unconfirmed classes and the discard all stop at
// this count, so byte 18 never makes a class count as changed.
constexpr int kComparedClassBytes = 18;   // bytes 0..17 of a class record; byte 18 is never written

// True when any of bytes 0..17 differs; both records must hold at least 18 bytes.
bool classDiffers(const KoRecord &current, const KoRecord &previous)
{
    return !std::equal(current.begin(), current.begin() + kComparedClassBytes, previous.begin());
}

QString yesNo(bool value) { return value ? StringRegistry::instance().yesWord() : StringRegistry::instance().noWord(); }

// The name of byte b of an MTX class record, as the service grid names its row.
QString classByteName(int b)
{
    // Byte 0 the line type (row 1), bytes 1..3 the bans (rows 2..4), byte 8 SOVA (row 5), bytes 4..7
    // rows 6..9, bytes 9..17 rows 10..18.
    int row = 0;
    // Worked cases: b = 5 gives row 7 (b + 2), b = 8 gives row 5, b = 12 gives row 13. A byte
    // outside 0..17 keeps row 0.
    if (b == 0)
        row = 1;
    else if (b >= 1 && b <= 3)
        row = b + 1;
    else if (b == 8)
        row = 5;
    else if (b >= 4 && b <= 7)
        row = b + 2;
    else if (b >= 9 && b <= 17)
        row = b + 1;
    // The list is indexed from 0, hence row - 1. Row 0 asks for index -1, for which QList::value
    // gives an empty string, as it does for a row past the list's end; either way the generic text
    // with the byte number is used instead.
    const QString name = ServiceNames::instance().mtx().value(row - 1).trimmed();
    return name.isEmpty() ? S(protocol::kAuditClassByte).arg(b) : name;
}

// Joins the decimal values of the listed bytes in the order given, with no separator: bytes
// holding 3 and 12 give "312".
QString digitsOf(const KoRecord &record, std::initializer_list<int> bytes)
{
    QString text;
    for (const int b : bytes)
        text += QString::number(record[size_t(b)]);
    return text;
}

} // namespace

Mtx32Writer::Mtx32Writer(ModuleRegistry &registry, EventLog &events, OperatorLog *opLog, QObject *parent)
    : QObject(parent), registry_(registry), events_(events), op_log_(opLog)
{
    registerStrings();
}

Mtx32Writer::~Mtx32Writer() = default;

void Mtx32Writer::registerStrings()
{
    // Both the general protocol texts and the audit texts are registered, since the audit records
    // below use both.
    StringRegistry::instance().registerKeys(protocol::kAll, std::size(protocol::kAll));
    StringRegistry::instance().registerKeys(protocol::kAuditTexts, std::size(protocol::kAuditTexts));
}

QString Mtx32Writer::serverName(int serverNr) const
{
    // Without a name lookup set, the server is shown by its number.
    return server_name_ ? server_name_(serverNr) : QString::number(serverNr);
}

// ---- Encoding ---------------------------------------------------------------------------------

Mtx32Writer::EncodeResult Mtx32Writer::EncodeModuleChanges(int moduleIndex)
{
    // An unknown index is refused without touching anything.
    if (!registry_.isValidIndex(moduleIndex))
        return EncodeResult::NotReady;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    // Encoding needs a family-2 module, at least one of the main and reserve states at 0,
    // operation state 1 and an empty data queue; otherwise nothing is built or queued.
    if (m.family != 2 || (m.mainState != 0 && m.reserveState != 0) || m.operationState != 1
        || !m.dataQueue.isEmpty())
        return EncodeResult::NotReady;

    // The run is built locally and kept in runs_ only if it has at least one command.
    WriteRun run;
    QList<SwapEntry> swaps;
    const QString server = serverName(m.serverNr);
    // Command order: the field writes of each line in subscriber order, then the swaps with their
    // re-reads, then the class writes. Field writes thus reach the module before any line changes
    // its number.
    for (int pos = 0; pos < registry_.subscriberCount(); ++pos)
        if (registry_.subscriber(pos).moduleIndex == moduleIndex)
            encodeLine(pos, m, server, run, swaps);
    encodeSwaps(moduleIndex, swaps, run);
    encodeClasses(m, server, run);

    const int count = int(run.commands.size());
    events_.AddModuleEvent(2, 1, moduleIndex, S(protocol::kPrepared) + QString::number(count));
    if (count == 0) {
        events_.AddModuleEvent(2, 1, moduleIndex, S(protocol::kNothingToWrite));
        // A number change without a partner line is still to be written: the module stays changed,
        // and its pending re-crossings stay pending.
        if (!hasDifferences(moduleIndex)) {
            // Only when nothing differs does data state 3 move to 5, the state runEnded treats as
            // fully written.
            if (m.dataState == 3)
                m.dataState = 5;
            // No line swap was needed: the pending re-crossings cancel each other or reached the
            // module in an earlier run.
            Q_EMIT pendingCrossesCommitRequested(moduleIndex);
        }
        registry_.ProgressReset(moduleIndex);
        registry_.UpdateModuleData(moduleIndex);
        return EncodeResult::NothingToWrite;
    }

    // The queue gets the requests in command order; dataRequestAnswered later finds each command
    // by its request bytes.
    for (const Command &c : run.commands)
        m.dataQueue.append(c.request);
    runs_.insert(moduleIndex, run);
    // count is at least 1 here, so the division is defined: 4 commands give 25 per answered
    // request.
    m.progressStep = 100.0f / float(count);
    // State 3 marks a write run; runEnded acts only on runs that had it.
    m.operationState = 3;
    registry_.ProgressReset(moduleIndex);
    m.progressActive = true;
    events_.AddModuleEvent(2, 1, moduleIndex, S(protocol::kStartingWrite));
    // A polling request still in flight is answered first; the queue advance then sends the run.
    if (!m.awaitingReply && send_)
        send_(moduleIndex, m.dataQueue.first());
    return EncodeResult::Started;
}

void Mtx32Writer::encodeLine(int position, const TModulesCollectionItem &m, const QString &server, WriteRun &run,
                             QList<SwapEntry> &swaps)
{
    const TSubscrCollectionItem &s = registry_.subscriber(position);
    // The line number is taken as unsigned 16 bits, so the hex text in the audit and the operator
    // log never shows a sign.
    const int line = quint16(s.lineNumber);
    // lineIndex is this line's place in run.lines; field commands and swap entries refer to the
    // line by it.
    const int lineIndex = int(run.lines.size());
    // A snapshot of the line's current values; restoreUnconfirmed copies unconfirmed fields back
    // from it after the run.
    LineWanted wanted;
    wanted.position = position;
    wanted.prefixIndex = s.prefixIndex;
    wanted.tensUnits = s.tensUnits;
    wanted.classOfService = s.classOfService;
    wanted.cliCategory = s.cliCategory;
    wanted.numberCount = s.numberCount;
    wanted.sova = s.bit9Flag;
    wanted.lineType = s.lineType;
    wanted.banDepartmental = s.banDepartmental;
    wanted.banLocal = s.banLocal;
    wanted.banLongDistance = s.banLongDistance;
    wanted.equipped = s.equipped;

    QString text;
    const QString target = S(protocol::kAuditLine) + QString::number(line, 16).toUpper();
    auto audit = [&](const QString &field, const QString &oldValue, const QString &newValue) {
        AuditRecord r;
        r.server = server;
        r.module = m.name;
        r.target = target;
        r.field = field;
        r.oldValue = oldValue;
        r.newValue = newValue;
        return r;
    };
    // Each changed field becomes one subscriber write whose opcode carries the new value in its
    // low bits, and the field's bit is marked as wanted for the line.
    auto add = [&](quint8 op, Field field, QList<AuditRecord> values) {
        Command c;
        c.request = subscriberWrite(line, op);
        c.kind = Command::SubscriberField;
        c.line = lineIndex;
        c.field = field;
        c.audit = std::move(values);
        run.commands.append(c);
        wanted.fields |= field;
    };
    const QStringList services = ServiceNames::instance().mtx();
    auto service = [&](int row) { return services.value(row - 1).trimmed(); };
    const QStringList classes = NumberChange::classItems(false);

    if (s.cliCategory != s.prevCliCategory) {
        // Only the low four bits of the category reach the opcode.
        add(quint8(opcode::kCliCategory | (s.cliCategory & 0x0F)), FieldCli,
            {audit(S(protocol::kAuditCli), QString::number(s.prevCliCategory), QString::number(s.cliCategory))});
        text += S(protocol::kChangeCli) + QString::number(s.cliCategory) + u'/';
    }
    if (s.classOfService != s.prevClassOfService) {
        const int k = s.classOfService;
        // Classes 0..7 use the standard opcode with three value bits; 8 and up use the extended
        // one with k - 8: class 10 gives extended with 2, class 5 standard with 5.
        add(k > 7 ? quint8(opcode::kExtendedClass | ((k - 8) & 0x0F)) : quint8(opcode::kStandardClass | (k & 0x07)),
            FieldClass, {audit(S(protocol::kAuditClass), classes.value(s.prevClassOfService), classes.value(k))});
        text += S(protocol::kChangeClass) + classes.value(k) + u'/';
    }
    if (s.numberCount != s.prevNumberCount) {
        add(quint8(opcode::kNumberCount | (s.numberCount & 0x0F)), FieldNumberCount,
            {audit(service(20), QString::number(s.prevNumberCount), QString::number(s.numberCount))});
        text += S(protocol::kChangeNumberCount) + QString::number(s.numberCount) + u'/';
    }
    // Flags are compared as booleans, so two different nonzero values count as no change.
    if (bool(s.bit9Flag) != bool(s.prevBit9Flag)) {
        add(s.bit9Flag ? opcode::kSovaOn : opcode::kSovaOff, FieldSova,
            {audit(service(5), yesNo(s.prevBit9Flag), yesNo(s.bit9Flag))});
        text += S(s.bit9Flag ? protocol::kChangeSovaOn : protocol::kChangeSovaOff);
    }
    if (s.lineType != s.prevLineType) {
        add(quint8(opcode::kLineType | (s.lineType & 0x0F)), FieldLineType,
            {audit(service(1), QString::number(s.prevLineType, 16).toUpper(), QString::number(s.lineType, 16).toUpper())});
        text += S(protocol::kChangeLineType) + QString::number(s.lineType, 16) + u'/';
    }
    if (bool(s.banDepartmental) != bool(s.prevBanDepartmental) || bool(s.banLocal) != bool(s.prevBanLocal)
        || bool(s.banLongDistance) != bool(s.prevBanLongDistance)) {
        // One command sets the three bans; each ban that changes is a value of its own.
        QList<AuditRecord> bans;
        if (bool(s.banLongDistance) != bool(s.prevBanLongDistance))
            bans << audit(service(2), yesNo(s.prevBanLongDistance), yesNo(s.banLongDistance));
        if (bool(s.banLocal) != bool(s.prevBanLocal))
            bans << audit(service(3), yesNo(s.prevBanLocal), yesNo(s.banLocal));
        if (bool(s.banDepartmental) != bool(s.prevBanDepartmental))
            bans << audit(service(4), yesNo(s.prevBanDepartmental), yesNo(s.banDepartmental));
        // Departmental is bit 4, local bit 2, long distance bit 1: departmental and long distance
        // set give the ban opcode ORed with 5. The audit lists long distance, local and
        // departmental, in that order.
        add(quint8(opcode::kBans | (s.banDepartmental ? 4 : 0) | (s.banLocal ? 2 : 0) | (s.banLongDistance ? 1 : 0)),
            FieldBans, bans);
        // Only the bans that are now set are named.
        if (s.banDepartmental)
            text += S(protocol::kChangeBanDepartmental);
        if (s.banLocal)
            text += S(protocol::kChangeBanLocal);
        if (s.banLongDistance)
            text += S(protocol::kChangeBanLongDistance);
    }
    // No command is made here; the entry keeps the new and previous number for encodeSwaps.
    if (s.prefixIndex != s.prevPrefixIndex || s.tensUnits != s.prevTensUnits) {
        // The number goes to the module as a line swap, after every field of every line.
        swaps.append({lineIndex, line, s.prefixIndex, s.tensUnits, s.prevPrefixIndex, s.prevTensUnits});
        wanted.fields |= FieldNumber;
    }
    if (bool(s.equipped) != bool(s.prevEquipped)) {
        auto kit = [](bool on) { return S(on ? protocol::kAuditKitActive : protocol::kAuditKitBlocked); };
        add(s.equipped ? opcode::kEquipped : opcode::kNotEquipped, FieldEquipped,
            {audit(S(protocol::kAuditKit), kit(s.prevEquipped), kit(s.equipped))});
        text += S(s.equipped ? protocol::kChangeActivated : protocol::kChangeDeactivated);
    }

    // The operator log gets a line only when the change text holds more than one character, so a
    // line whose only change is its number is not logged here.
    if (text.size() > 1 && op_log_)
        op_log_->WriteOpLog(S(protocol::kOpLogSubscriber).arg(server, m.name, QString::number(line, 16).toUpper())
                            + text);
    // Every line of the module is appended, changed or not, so lineIndex always matches the
    // entry's place in run.lines.
    run.lines.append(wanted);
}

void Mtx32Writer::encodeSwaps(int moduleIndex, QList<SwapEntry> &swaps, WriteRun &run)
{
    for (qsizetype i = 0; i < swaps.size(); ++i) {
        SwapEntry &e = swaps[i];
        // Earlier swaps exchange previous numbers (see below), so an entry can already hold its
        // wanted number. If line A wants B's number and B wants A's, swapping A with B leaves B's
        // previous number equal to its new one, and B is skipped.
        if (e.newPrefix == e.prevPrefix && e.newTens == e.prevTens)
            continue;
        Q_EMIT messageLine(S(protocol::kSwapLooking) + QString::number(e.lineNumber));
        // The partner is the first later line that has this line's new number now.
        qsizetype j = i + 1;
        // Only later entries are searched. In a ring where A wants b, B wants c and C wants a, A
        // is swapped with B, then B (now holding a) with C, and C is skipped.
        while (j < swaps.size() && !(swaps[j].prevPrefix == e.newPrefix && swaps[j].prevTens == e.newTens))
            ++j;
        // With no partner no command is made. The line keeps FieldNumber without hasPartner, so
        // restoreUnconfirmed puts its wanted number back after the run.
        if (j == swaps.size()) {
            events_.AddModuleEvent(1, 2, moduleIndex, S(protocol::kSwapNoPartner) + QString::number(e.lineNumber));
            continue;
        }
        SwapEntry &p = swaps[j];
        Q_EMIT messageLine(S(protocol::kSwapCrossing) + QString::number(e.lineNumber) + S(protocol::kSwapAnd)
                           + QString::number(p.lineNumber));
        Command swap;
        swap.request = lineSwap(e.lineNumber, p.lineNumber);
        swap.kind = Command::Swap;
        swap.line = e.line;
        swap.otherLine = p.line;
        // Once done, each line has the number the other one had.
        swap.firstPrefix = p.prevPrefix;
        swap.firstTens = p.prevTens;
        swap.secondPrefix = e.prevPrefix;
        swap.secondTens = e.prevTens;
        // Each line's number before and after the exchange.
        if (registry_.isValidIndex(moduleIndex)) {
            const TModulesCollectionItem &m = registry_.module(moduleIndex);
            const QString server = serverName(m.serverNr);
            auto number = [&](int lineNumber, qint16 fromPrefix, qint16 fromTens, qint16 toPrefix, qint16 toTens) {
                AuditRecord r;
                r.server = server;
                r.module = m.name;
                r.target = S(protocol::kAuditLine) + QString::number(lineNumber, 16).toUpper();
                r.field = S(protocol::kAuditNumber);
                r.oldValue = DirectoryNumber::text(m, fromPrefix, fromTens);
                r.newValue = DirectoryNumber::text(m, toPrefix, toTens);
                return r;
            };
            swap.audit << number(e.lineNumber, e.prevPrefix, e.prevTens, swap.firstPrefix, swap.firstTens)
                       << number(p.lineNumber, p.prevPrefix, p.prevTens, swap.secondPrefix, swap.secondTens);
        }
        run.commands.append(swap);
        // After the swap both lines are re-read, the partner first, so their records come back as
        // the module holds them.
        Command readSecond;
        readSecond.request = subscriberRead(p.lineNumber);
        readSecond.kind = Command::Read;
        run.commands.append(readSecond);
        Command readFirst;
        readFirst.request = subscriberRead(e.lineNumber);
        readFirst.kind = Command::Read;
        run.commands.append(readFirst);
        // Marks both lines as covered by a swap; only a number change without one is restored
        // unconditionally.
        run.lines[e.line].hasPartner = true;
        run.lines[p.line].hasPartner = true;
        // Exchanging the previous numbers mirrors the module after this swap, so the searches for
        // later entries see the numbers the lines will then hold.
        std::swap(e.prevPrefix, p.prevPrefix);
        std::swap(e.prevTens, p.prevTens);
    }
}

void Mtx32Writer::encodeClasses(const TModulesCollectionItem &m, const QString &server, WriteRun &run)
{
    // Every byte of a class record that changes is a value of the audit trail.
    auto classAudit = [&](Command &c, const QString &target, const KoRecord &now, const KoRecord &before) {
        for (int b = 0; b < kComparedClassBytes; ++b) {
            if (now[size_t(b)] == before[size_t(b)])
                continue;
            AuditRecord r;
            r.server = server;
            r.module = m.name;
            r.target = target;
            r.field = classByteName(b);
            r.oldValue = QString::number(before[size_t(b)]);
            r.newValue = QString::number(now[size_t(b)]);
            c.audit << r;
        }
    };
    // Standard classes 0..7 are koRecords 0..7; extended classes 0..15 are koRecords 8..23, so the
    // module must hold at least 24 records.
    for (int k = 0; k < 8; ++k) {
        const KoRecord &r = m.koRecords[size_t(k)];
        if (!classDiffers(r, m.koPrevious[size_t(k)]))
            continue;
        Command c;
        c.request = standardClassWrite(k, r);
        c.kind = Command::Class;
        c.classRecord = k;
        c.wantedClass = r;
        classAudit(c, S(protocol::kAuditStandardClass) + QString::number(k), r, m.koPrevious[size_t(k)]);
        run.commands.append(c);
        // The standard log lists bytes 1, 2, 8 and 3..7; the extended one lists 4..7 and 9..17, as
        // bare digits in that order.
        if (op_log_)
            op_log_->WriteOpLog(S(protocol::kOpLogStandardClass).arg(server, m.name, QString::number(k))
                                + digitsOf(r, {1, 2, 8, 3, 4, 5, 6, 7}));
    }
    for (int k = 0; k < 16; ++k) {
        const KoRecord &r = m.koRecords[size_t(8 + k)];
        if (!classDiffers(r, m.koPrevious[size_t(8 + k)]))
            continue;
        Command c;
        c.request = extendedClassWrite(k, r);
        c.kind = Command::Class;
        c.classRecord = 8 + k;
        c.wantedClass = r;
        classAudit(c, S(protocol::kAuditExtendedClass) + QString::number(k, 16).toUpper(), r, m.koPrevious[size_t(8 + k)]);
        run.commands.append(c);
        if (op_log_)
            op_log_->WriteOpLog(S(protocol::kOpLogExtendedClass).arg(server, m.name, QString::number(k))
                                + digitsOf(r, {4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
    }
}

// ---- Following the run ------------------------------------------------------------------------

void Mtx32Writer::dataRequestAnswered(int moduleIndex, const QByteArray &request, const QByteArray &reply)
{
    const auto it = runs_.find(moduleIndex);
    // Only runs kept by EncodeModuleChanges are followed; a request shorter than 3 bytes is
    // ignored because bytes 1 and 2 are compared below.
    if (it == runs_.end() || request.size() < 3)
        return;
    WriteRun &run = it.value();
    // The first unconfirmed command with the same request bytes takes the reply, so identical
    // requests are confirmed one after another; each reply confirms or refuses at most one
    // command.
    for (Command &c : run.commands) {
        if (c.confirmed || c.request != request)
            continue;
        if (c.kind == Command::Swap) {
            // A refused swap is sent again; only a done one has moved the numbers.
            if (!lineSwapDone(reply))
                return;
            c.confirmed = true;
            // Each line now has the other's number on the module, whether or not the re-reads that
            // follow are answered.
            TSubscrCollectionItem &a = registry_.subscriber(run.lines[c.line].position);
            TSubscrCollectionItem &b = registry_.subscriber(run.lines[c.otherLine].position);
            // Current and prev values are both set, so lineDiffers no longer sees a number change
            // on either line.
            a.prefixIndex = a.prevPrefixIndex = c.firstPrefix;
            a.tensUnits = a.prevTensUnits = c.firstTens;
            b.prefixIndex = b.prevPrefixIndex = c.secondPrefix;
            b.tensUnits = b.prevTensUnits = c.secondTens;
            return;
        }
        // The reply of the module data group with the operation asked for.
        c.confirmed = byteAt(reply, 2) == quint8(request[1]) && byteAt(reply, 3) == quint8(request[2]);
        if (c.kind == Command::Class && c.confirmed) {
            // A class reply carries the class as the module keeps it (decoded into the record
            // already): a module that refused the change answers with its old values, and the
            // operator's change stays to be written.
            const KoRecord &answered = registry_.module(moduleIndex).koRecords[size_t(c.classRecord)];
            c.confirmed = classTaken(answered, c);
            if (c.confirmed) {
                // The one place where a class that the module confirmed as written passes.
                qCDebug(lcMtx32Write) << "module" << moduleIndex << "took class record" << c.classRecord;
            } else {
                const QString name = c.classRecord < 8
                    ? S(subscribersText::kListStandardClass) + QString::number(c.classRecord)
                    : S(subscribersText::kListExtendedClass) + QString::number(c.classRecord - 8, 16).toUpper();
                events_.AddModuleEvent(1, 2, moduleIndex, S(protocol::kClassRefused).arg(name));
            }
        }
        return;
    }
}

bool Mtx32Writer::classTaken(const KoRecord &answered, const Command &c)
{
    // The bytes the class words carry: the line type and bytes 1..8 of a standard class, bytes
    // 1..17 of an extended one.
    const bool standard = c.classRecord < 8;
    // Standard records are compared on bytes 0..8, extended on bytes 1..17: 9 and 17 bytes against
    // the values sent.
    const int first = standard ? 0 : 1;
    const int last = standard ? 8 : 17;
    return std::equal(answered.begin() + first, answered.begin() + last + 1, c.wantedClass.begin() + first);
}

void Mtx32Writer::restoreUnconfirmed(int moduleIndex, const WriteRun &run)
{
    // Collects, per line, the field bits of its commands that were never confirmed; read commands
    // add nothing.
    QList<quint16> open(run.lines.size(), 0);
    for (const Command &c : run.commands) {
        if (c.confirmed)
            continue;
        if (c.kind == Command::Class) {
            // The module keeps its values (the previous record); the grid's stay to be written.
            KoRecord &current = registry_.module(moduleIndex).koRecords[size_t(c.classRecord)];
            // The wanted bytes 0..17 go back over what the reply decoded, so the record differs
            // from koPrevious again and hasDifferences stays true.
            std::copy_n(c.wantedClass.begin(), kComparedClassBytes, current.begin());
        } else if (c.kind == Command::SubscriberField) {
            open[c.line] |= c.field;
        } else if (c.kind == Command::Swap) {
            open[c.line] |= FieldNumber;
            open[c.otherLine] |= FieldNumber;
        }
    }
    for (qsizetype i = 0; i < run.lines.size(); ++i) {
        const LineWanted &w = run.lines[i];
        quint16 fields = open[i];
        // A number change that found no partner line was never sent.
        if ((w.fields & FieldNumber) && !w.hasPartner)
            fields |= FieldNumber;
        if (!fields)
            continue;
        // The replies of the commands that were answered carried the line's record as the module
        // has it; what the module did not confirm goes back over it, for the next run.
        TSubscrCollectionItem &s = registry_.subscriber(w.position);
        // The values restored are those captured when the run was encoded.
        if (fields & FieldCli)
            s.cliCategory = w.cliCategory;
        if (fields & FieldClass)
            s.classOfService = w.classOfService;
        if (fields & FieldNumberCount)
            s.numberCount = w.numberCount;
        if (fields & FieldSova)
            s.bit9Flag = w.sova;
        if (fields & FieldLineType)
            s.lineType = w.lineType;
        if (fields & FieldBans) {
            s.banDepartmental = w.banDepartmental;
            s.banLocal = w.banLocal;
            s.banLongDistance = w.banLongDistance;
        }
        if (fields & FieldEquipped)
            s.equipped = w.equipped;
        if (fields & FieldNumber) {
            s.prefixIndex = w.prefixIndex;
            s.tensUnits = w.tensUnits;
        }
    }
}

void Mtx32Writer::recordAudit(const WriteRun &run, bool aborted)
{
    // Without an audit sink, nothing is recorded.
    if (!audit_)
        return;
    for (const Command &c : run.commands) {
        for (AuditRecord r : c.audit) {
            // Each record takes its command's outcome: an unanswered swap in an aborted run
            // records both of its number records as Aborted, and the same swap in a run that ended
            // normally as NotConfirmed.
            r.outcome = c.confirmed ? AuditRecord::Outcome::Confirmed
                      : aborted     ? AuditRecord::Outcome::Aborted
                                    : AuditRecord::Outcome::NotConfirmed;
            audit_->record(r);
        }
    }
}

bool Mtx32Writer::allSwapsDone(const WriteRun &run) const
{
    // True also for a run with no swap at all.
    return std::all_of(run.commands.begin(), run.commands.end(),
                       [](const Command &c) { return c.kind != Command::Swap || c.confirmed; });
}

void Mtx32Writer::runEnded(int moduleIndex, int operationState, bool aborted)
{
    // Only write runs are handled; read runs end here without effect.
    if (operationState != 3 || !registry_.isValidIndex(moduleIndex))
        return;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    const auto it = runs_.find(moduleIndex);
    // A run removed by CancelModuleChanges is not followed: nothing is restored or audited, and no
    // re-crossing is committed.
    const bool followed = it != runs_.end();
    bool swapsDone = false;
    if (followed) {
        // The run is copied and removed before it is processed, so it is handled only once.
        const WriteRun run = it.value();
        runs_.erase(it);
        recordAudit(run, aborted);
        restoreUnconfirmed(moduleIndex, run);
        swapsDone = allSwapsDone(run);
    }
    // "Записан в ПЗУ" only when nothing is left to write; an aborted run or one with skipped
    // requests keeps "ошибка записи".
    if (!aborted && m.dataState == 5 && hasDifferences(moduleIndex))
        m.dataState = 3;
    // The re-crossings belong in the journal once the run has ended without a fault and every line
    // swap was done; a line left without a partner is no re-crossing. After a fault they stay
    // pending for the next write.
    if (followed && swapsDone && !aborted && m.dataState != 6)
        Q_EMIT pendingCrossesCommitRequested(moduleIndex);
    qCDebug(lcMtx32Write) << "write run of module" << moduleIndex << "ended, data state" << m.dataState;
    // The views are refreshed whether or not the run was followed.
    Q_EMIT subscribersChanged(moduleIndex);
    Q_EMIT classesChanged(moduleIndex);
    registry_.refreshStatusLine();
    registry_.UpdateModuleData(moduleIndex);
}

// ---- Differences and discarding ---------------------------------------------------------------

bool Mtx32Writer::lineDiffers(const TSubscrCollectionItem &s)
{
    // The same fields that encodeLine writes, with flags compared as booleans, so a line counts as
    // changed exactly when encoding would touch it.
    return s.cliCategory != s.prevCliCategory || s.classOfService != s.prevClassOfService
        || s.numberCount != s.prevNumberCount || bool(s.bit9Flag) != bool(s.prevBit9Flag)
        || s.lineType != s.prevLineType || bool(s.banDepartmental) != bool(s.prevBanDepartmental)
        || bool(s.banLocal) != bool(s.prevBanLocal) || bool(s.banLongDistance) != bool(s.prevBanLongDistance)
        || s.prefixIndex != s.prevPrefixIndex || s.tensUnits != s.prevTensUnits
        || bool(s.equipped) != bool(s.prevEquipped);
}

bool Mtx32Writer::hasDifferences(int moduleIndex) const
{
    if (!registry_.isValidIndex(moduleIndex))
        return false;
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    // All class records of the module are checked, on bytes 0..17; then the module's lines are
    // checked.
    for (size_t k = 0; k < m.koRecords.size(); ++k)
        if (classDiffers(m.koRecords[k], m.koPrevious[k]))
            return true;
    for (int pos = 0; pos < registry_.subscriberCount(); ++pos) {
        const TSubscrCollectionItem &s = registry_.subscriber(pos);
        if (s.moduleIndex == moduleIndex && lineDiffers(s))
            return true;
    }
    return false;
}

bool Mtx32Writer::CancelModuleChanges(int moduleIndex)
{
    // Only family-2 modules are handled; anything else returns false with nothing changed.
    if (!registry_.isValidIndex(moduleIndex) || registry_.module(moduleIndex).family != 2)
        return false;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    // A run under way puts nothing back when it ends.
    runs_.remove(moduleIndex);
    for (int pos = 0; pos < registry_.subscriberCount(); ++pos) {
        TSubscrCollectionItem &s = registry_.subscriber(pos);
        if (s.moduleIndex != moduleIndex)
            continue;
        // Every written field goes back to its prev value, the number included.
        s.cliCategory = s.prevCliCategory;
        s.classOfService = s.prevClassOfService;
        s.banDepartmental = s.prevBanDepartmental;
        s.banLocal = s.prevBanLocal;
        s.banLongDistance = s.prevBanLongDistance;
        s.lineType = s.prevLineType;
        s.numberCount = s.prevNumberCount;
        s.bit9Flag = s.prevBit9Flag;
        s.prefixIndex = s.prevPrefixIndex;
        s.tensUnits = s.prevTensUnits;
        s.equipped = s.prevEquipped;
    }
    // Bytes 0..17 of every class go back to the previous record; byte 18 is left as it is.
    for (size_t k = 0; k < m.koRecords.size(); ++k)
        std::copy_n(m.koPrevious[k].begin(), kComparedClassBytes, m.koRecords[k].begin());
    events_.AddModuleEvent(2, 1, moduleIndex, S(protocol::kChangesCancelled));
    // The data state becomes 1 whatever it was, even during a run.
    m.dataState = 1;
    // The re-crossings of the discarded changes never happened.
    Q_EMIT pendingCrossesDiscardRequested(moduleIndex);
    registry_.refreshStatusLine();
    Q_EMIT subscribersChanged(moduleIndex);
    Q_EMIT classesChanged(moduleIndex);
    registry_.UpdateModuleData(moduleIndex);
    return true;
}
