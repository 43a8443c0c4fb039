/*
 * Polls per-kit call statistics of one chosen module and keeps the text rows that a view shows: a
 * range grid of consecutive kits from a chosen start, and a list of watched kits, each with a
 * history of trace records. Each kit becomes a six-byte statistics request appended to the
 * module's polling queue. sendHead sends only the queue's first request, and only when the module
 * awaits no reply and its data queue is empty. A paint timer refills the queue with the range and
 * watched requests when it runs low, and replies arrive through sampleReceived to fill the
 * matching rows, while a request given up clears them. Choosing a module, kind, start or count
 * rebuilds the range and queues it again.
 */
#include "KitTracing.h"

#include "TalkCodeTable.h"
#include "TracingStrings.h"
#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "events/EventLog.h"
#include "platform/Clock.h"

#include <QTimer>

namespace {
// Kinds 0, 1 and 2 map to these codes by position; kindCode, kindName and kindCodeOfName share
// that order.
constexpr int kTracingKindCodes[] = {2, 6, 7};
// The cell text of a kit with no connection (address 0).
const QString kTracingNoConnection = QStringLiteral("----");
} // namespace

KitTracing::KitTracing(ModuleRegistry &registry, const Settings &settings, const TalkCodeTable &codes, EventLog *events,
                       QObject *parent)
    : QObject(parent), registry_(registry), settings_(settings), codes_(codes), events_(events), tmrPaint_(new QTimer(this))
{
    tracing::registerStrings();
    tmrPaint_->setObjectName(QStringLiteral("tmrPaint"));
    connect(tmrPaint_, &QTimer::timeout, this, &KitTracing::tmrPaintTimer);
    // The start list begins with one entry meaning no start, at index 0, and no range is shown
    // until a later entry is chosen.
    start_items_ << S(tracing::kNoStart);
    start_index_ = 0;
}

void KitTracing::startTimer(int intervalMs)
{
    // A zero or negative interval leaves the timer as it was.
    if (intervalMs <= 0)
        return;
    tmrPaint_->start(intervalMs);
}

int KitTracing::kindCode(int kind)
{
    // Any kind outside 0 to 2 gives code 0.
    return kind >= 0 && kind < 3 ? kTracingKindCodes[kind] : 0;
}

QString KitTracing::kindName(int kind)
{
    switch (kind) {
    case KindSubscriber:
        return QStringLiteral("Jq");
    case KindOutgoing:
        return QStringLiteral("Ик");
    case KindIncoming:
        return QStringLiteral("Вк");
    default:
        return QString();
    }
}

int KitTracing::kindCodeOfName(const QString &name)
{
    // The inverse of kindName; an unknown name gives 0.
    for (int k = 0; k < 3; ++k)
        if (name == kindName(k))
            return kTracingKindCodes[k];
    return 0;
}

QByteArray KitTracing::statisticsRequest(int kindCode, int kit)
{
    // Three fixed header bytes, then the kind code, then the kit number as two bytes, low byte
    // first. For example, code 6 and kit 0x123 append 06 23 01.
    QByteArray r("\xB0\x22\x02", 3);
    r.append(char(quint8(kindCode))).append(char(quint8(kit & 0xFF))).append(char(quint8((kit >> 8) & 0xFF)));
    return r;
}

QString KitTracing::hex(int value, int digits)
{
    // Zero-padded upper-case hex of at least the given width; wider values are not cut, so 0x1A3
    // with 2 digits gives 1A3.
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

QString KitTracing::recordText(const QStringList &cells)
{
    // Cells past ColumnCount are dropped; the cells a and b give "a; b;".
    return cells.mid(0, ColumnCount).join(QLatin1String("; ")) + u';';
}

void KitTracing::setModule(int moduleIndex)
{
    module_ = moduleIndex;
    kind_ = KindSubscriber;
    // The watched kits are the old module's: they go, with their trace lines.
    watched_rows_.clear();
    trace_lines_.clear();
    watched_requests_.clear();
    // This also refills the start list and rebuilds the range for the new module.
    setKind(KindSubscriber);
}

void KitTracing::setKind(int kind)
{
    // An out-of-range kind is clamped to 0 or 2.
    kind_ = qBound(0, kind, 2);
    fillStartItems();
    setStart(0);
}

void KitTracing::fillStartItems()
{
    start_items_.clear();
    start_items_ << S(tracing::kNoStart);
    if (!registry_.isValidIndex(module_))
        return;
    if (kind_ == KindSubscriber) {
        // For the subscriber kind, the list holds only this module's subscribers, by line number,
        // in the subscriber list order.
        for (const int i : registry_.subscriberListOrder()) {
            const TSubscrCollectionItem &s = registry_.subscriber(i);
            if (s.moduleIndex == module_)
                start_items_ << hex(s.lineNumber, 2);
        }
        return;
    }
    // Other kinds list every kit number: 0 to 4095 on an MTX128 module, 0 to 1023 otherwise. The
    // reserve also counts the no-start entry.
    const int last = registry_.module(module_).MTX128 ? 4095 : 1023;
    start_items_.reserve(last + 2);
    for (int kit = 0; kit <= last; ++kit)
        start_items_ << hex(kit, 2);
}

void KitTracing::setStart(int index)
{
    // An out-of-range index falls back to 0, the no-start entry, which hides the grid.
    start_index_ = index >= 0 && index < start_items_.size() ? index : 0;
    // A new start kit shows a range of one kit.
    count_ = 1;
    rangeRebuild();
}

void KitTracing::setCount(int count)
{
    // The count is kept between 1 and kMaxCount; rangeRebuild may cut it further at the end of the
    // list.
    count_ = qBound(1, count, kMaxCount);
    rangeRebuild();
}

void KitTracing::subscribersChanged(int moduleIndex)
{
    if (moduleIndex != module_ || kind_ != KindSubscriber)
        return;
    // The chosen start is kept by its text across the refill; when its line is gone, indexOf gives
    // -1 and the choice drops to 0. The range itself is not rebuilt here.
    const QString chosen = start_items_.value(start_index_);
    fillStartItems();
    start_index_ = qMax<int>(0, int(start_items_.indexOf(chosen)));
    Q_EMIT layoutChanged();
}

void KitTracing::clearWatched()
{
    watched_rows_.clear();
    trace_lines_.clear();
    watched_requests_.clear();
    // Rebuilds the range with the count reset to 1 and no watched requests left.
    setStart(start_index_);
}

void KitTracing::appendRequest(int moduleIndex, const QByteArray &request)
{
    if (registry_.isValidIndex(moduleIndex))
        registry_.module(moduleIndex).pollingQueue.append(request);
}

void KitTracing::sendHead(int moduleIndex)
{
    // Without a send function, nothing goes out.
    if (!registry_.isValidIndex(moduleIndex) || !send_)
        return;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    // One request in flight per module: the reply to the one in flight sends the next.
    if (m.pollingQueue.isEmpty() || m.awaitingReply || !m.dataQueue.isEmpty())
        return;
    // The request is not taken off the queue here.
    send_(moduleIndex, m.pollingQueue.first());
}

void KitTracing::rangeRebuild()
{
    const int moduleIndex = module_;
    // The poll timer serves the chosen module from now on, also when only watched kits are polled.
    tracing_module_ = moduleIndex;
    // Requests already appended to the module's queue stay there; only the lists used by later
    // refills are replaced.
    range_requests_.clear();
    if (start_index_ <= 0 || start_index_ >= start_items_.size() || !registry_.isValidIndex(moduleIndex)) {
        kit_grid_shown_ = false;
        kit_rows_.clear();
    } else {
        // The start text and the last list entry are parsed back from hex. For the subscriber kind
        // these are line numbers, so the range runs over consecutive numbers up to the last listed
        // line.
        const int first = start_items_[start_index_].toInt(nullptr, 16);
        const int last = start_items_.last().toInt(nullptr, 16);
        // For example, start 0x3F8 with count 20 and last 0x3FF gives an end of 0x3FF and a count
        // of 8.
        const int end = qMin(first + count_ - 1, last);
        count_ = qBound(1, end - first + 1, kMaxCount);
        kit_grid_shown_ = true;
        kit_rows_.clear();
        const int code = kindCode(kind_);
        for (int kit = first; kit < first + count_; ++kit) {
            QStringList row(ColumnCount);
            row[ColKit] = hex(kit, 2);
            row[ColKind] = kindName(kind_);
            kit_rows_.append(row);
            const QByteArray request = statisticsRequest(code, kit);
            appendRequest(moduleIndex, request);
            range_requests_.append(request);
        }
    }
    watched_requests_.clear();
    // Watched kits are queued again too; a row whose kind name has no code ends the loop, so rows
    // after it send no request.
    for (const QStringList &row : std::as_const(watched_rows_)) {
        const int code = kindCodeOfName(row[ColKind]);
        if (code == 0)
            break;
        const QByteArray request = statisticsRequest(code, row[ColKit].toInt(nullptr, 16));
        appendRequest(moduleIndex, request);
        watched_requests_.append(request);
    }
    // Sends at once when the module is free; otherwise the queued requests wait.
    sendHead(moduleIndex);
    Q_EMIT layoutChanged();
}

KitTracing::WatchResult KitTracing::watch(int kit, const QString &kindName)
{
    // A full list is reported before the kit is checked; NoKit comes for an empty kind name or a
    // negative kit.
    if (watched_rows_.size() >= kMaxWatched)
        return WatchResult::Full;
    const int code = kindCodeOfName(kindName);
    if (kindName.isEmpty() || kit < 0)
        return WatchResult::NoKit;
    // A kit counts as already watched when the kind code and the kit both match.
    if (findRow(watched_rows_, code, kit) >= 0)
        return WatchResult::AlreadyWatched;
    QStringList row(ColumnCount);
    row[ColKit] = hex(kit, 2);
    row[ColKind] = kindName;
    watched_rows_.append(row);
    trace_lines_.append(TraceLine());
    // Nothing goes out at once: the next tick or queue advance sends it.
    const QByteArray request = statisticsRequest(code == 0 ? 7 : code, kit);
    appendRequest(module_, request);
    watched_requests_.append(request);
    Q_EMIT layoutChanged();
    return WatchResult::Added;
}

void KitTracing::setRangePolled(bool polled)
{
    // Takes effect at the next refill; range requests already queued stay.
    range_polled_ = polled;
}

void KitTracing::tmrPaintTimer()
{
    // Polling goes on only when settings_.stativ is 1, the server reports connected, the data
    // queue is empty, the operation state is 1, and the main or reserve state is 0.
    if (!registry_.isValidIndex(tracing_module_) || settings_.stativ != 1)
        return;
    TModulesCollectionItem &m = registry_.module(tracing_module_);
    if (!connected_ || !connected_(m.serverNr))
        return;
    if (!m.dataQueue.isEmpty() || m.operationState != 1 || (m.mainState != 0 && m.reserveState != 0))
        return;
    // A refill happens only below kRefillBelow entries, so one refill adds a single round of range
    // and watched requests.
    if (m.pollingQueue.size() < kRefillBelow) {
        // A hidden tab shows no range: only the watched kits go on being polled.
        if (range_polled_)
            m.pollingQueue.append(range_requests_);
        m.pollingQueue.append(watched_requests_);
    }
    sendHead(tracing_module_);
}

int KitTracing::findRow(const QList<QStringList> &rows, int kindCode, int kit) const
{
    for (int i = 0; i < rows.size(); ++i) {
        bool ok = false;
        // A kit cell that does not parse as hex never matches.
        if (kindCodeOfName(rows[i][ColKind]) == kindCode && rows[i][ColKit].toInt(&ok, 16) == kit && ok)
            return i;
    }
    return -1;
}

void KitTracing::fillCells(QStringList &row, int address, const QString &state, int ownTrunk, int partner, int direction)
{
    // Address 0 puts the no-connection text into every cell from the address column to the
    // direction column.
    if (address == 0) {
        for (int c = ColAddress; c <= ColDirection; ++c)
            row[c] = kTracingNoConnection;
        return;
    }
    row[ColAddress] = hex(address, 4);
    row[ColState] = state;
    row[ColOwnTrunk] = hex(ownTrunk, 4);
    row[ColPartner] = hex(partner, 4);
    row[ColDirection] = hex(direction, 4);
}

void KitTracing::sampleReceived(int moduleIndex, int kind, int kit, int address, int stateWord, int ownTrunk,
                                int partner, int direction)
{
    // Samples for any other module are dropped.
    if (moduleIndex != tracing_module_)
        return;
    // The byte after the state code is not part of it.
    ShowPaint(kit, address, stateWord & 0xFF, ownTrunk, partner, direction, kind);
}

void KitTracing::ShowPaint(int kit, int address, int stateCode, int ownTrunk, int partner, int direction, int kind)
{
    // No state text is looked up for address 0, because fillCells then overwrites those cells.
    const QString state = address != 0 ? codes_.text(stateCode) : QString();
    bool changed = false;
    // A kit can be both in the range grid and watched, and both rows take the sample.
    const int row = kit_grid_shown_ ? findRow(kit_rows_, kind, kit) : -1;
    if (row >= 0) {
        fillCells(kit_rows_[row], address, state, ownTrunk, partner, direction);
        changed = true;
    }
    const int i = findRow(watched_rows_, kind, kit);
    if (i >= 0) {
        QStringList &w = watched_rows_[i];
        fillCells(w, address, state, ownTrunk, partner, direction);
        changed = true;
        // A connection that ends is shown, not recorded: the next one is compared with the last record.
        if (address != 0) {
            TraceLine &line = trace_lines_[i];
            // A new trace line starts with a default element, so the first record is compared with
            // that.
            if (line.isEmpty())
                line.append(LogElement());
            const QString text = recordText(w);
            // A record is added only when the whole record text changes; it is stamped with
            // Clock::now and logged as a module event when an event log was given.
            if (text != line.last().text) {
                line.append(LogElement{Clock::now(), text});
                if (events_)
                    events_->AddModuleEvent(1, 1, tracing_module_, S(tracing::kTraceRecord).arg(text));
                // The signal carries the watched row number counted from 1.
                Q_EMIT recordAdded(i + 1);
            }
        }
    }
    if (changed)
        Q_EMIT cellsChanged();
}

void KitTracing::requestGivenUp(int moduleIndex)
{
    if (moduleIndex != tracing_module_ || !registry_.isValidIndex(moduleIndex))
        return;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    const QByteArray request = m.pendingRequest;
    // Only requests of statisticsRequest's form, six bytes with its header, are handled here.
    if (request.size() != 6 || !request.startsWith(QByteArrayView("\xB0\x22\x02", 3)))
        return;
    // The request leaves the queue: the next refill asks again, and the kits after it are polled
    // meanwhile.
    if (m.dataQueue.isEmpty() && !m.pollingQueue.isEmpty() && m.pollingQueue.first() == request)
        m.pollingQueue.removeFirst();
    // The kind code and the kit are read back from the request bytes, kit low byte first, as
    // statisticsRequest wrote them.
    const int code = quint8(request[3]);
    const int kit = quint8(request[4]) | quint8(request[5]) << 8;
    bool changed = false;
    for (QList<QStringList> *rows : {&kit_rows_, &watched_rows_}) {
        const int row = findRow(*rows, code, kit);
        if (row < 0)
            continue;
        QStringList &r = (*rows)[row];
        // The connection cells are cleared, and then the state cell shows the no-reply text.
        for (int c = ColAddress; c <= ColDirection; ++c)
            r[c].clear();
        r[ColState] = S(tracing::kNoReply);
        changed = true;
    }
    if (changed)
        Q_EMIT cellsChanged();
}
