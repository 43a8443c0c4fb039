/*
 * Runs diagnoses through three owned lists. AddOrder parks an item in orders_ with a single-shot
 * timer due shortly after its ExecTime, and that timer moves it into diags_. Only the head of
 * diags_ is sent, guarded by timeout_timer_. Result frames reach ProcessResult, which matches them
 * to the head; a final code or the time-out hands the head to FinishDiag, which copies it into
 * results_ and lets DeleteDiag(0) send the next head. Each list keeps index equal to position, and
 * the daily files are built and read as TXMLNode trees.
 */
#include "TDiagManager.h"

#include "DiagCodec.h"
#include "DiagnosticsStrings.h"
#include "app/ModuleRegistry.h"
#include "events/EventLog.h"
#include "platform/Clock.h"
#include "xml/TXMLNode.h"
#include "xml/XmlError.h"
#include "xml/XmlFile.h"

#include <QFileInfo>

namespace {
// An order joins the queue this long after its time; "Выполнить" brings it in after 100 ms.
constexpr qint64 kDiagOrderLateMs = 1100;
constexpr qint64 kDiagExecuteMs = 100;
// Timer intervals are 32-bit: a far order is re-armed at most a day at a time.
constexpr qint64 kDiagMaxTimerMs = 24LL * 3600 * 1000;
// An order more than this far in the past is stopped rather than run.
constexpr qint64 kDiagPastLimitMs = -1000;

// Writes the order's fields and the item's list position; state, due time and findings are not
// written, so a reload decides the state afresh and resultsDocument adds the findings itself.
void diagWriteItem(TXMLNode &e, const TDiagItem &item)
{
    const TDiagOrder &o = item.order;
    e.AddAttribute(QStringLiteral("ServerName"), o.ServerName);
    e.AddAttribute(QStringLiteral("ServerNr"), o.ServerNr);
    e.AddAttribute(QStringLiteral("ModuleName"), o.ModuleName);
    e.AddAttribute(QStringLiteral("ModuleNr"), o.ModuleNr);
    e.AddAttribute(QStringLiteral("DiagView"), o.DiagView);
    e.AddAttribute(QStringLiteral("TaskCode"), o.TaskCode);
    e.AddAttribute(QStringLiteral("PacketNr"), o.PacketNr);
    e.AddAttribute(QStringLiteral("LNAinCas"), o.LNAinCas);
    e.AddAttribute(QStringLiteral("SNA"), o.SNA);
    e.AddAttribute(QStringLiteral("ExecTime"), TDiagManager::formatTime(o.ExecTime));
    e.AddAttribute(QStringLiteral("DiagType"), o.DiagType);
    e.AddAttribute(QStringLiteral("ModuleDiagType"), o.ModuleDiagType);
    e.AddAttribute(QStringLiteral("index"), item.index);
}

// Reads each field with a default and ignores the saved index, since AddOrder and LoadResults
// number by position. A missing or unreadable ExecTime becomes now, so AddOrder sees a delay near
// 0 and schedules the order about 1100 ms later instead of stopping it.
TDiagOrder diagReadItem(const TXMLNode &e, const QString &nameDefault)
{
    TDiagOrder o;
    o.ServerName = e.GetStr(u"ServerName", nameDefault);
    o.ServerNr = e.GetInt(u"ServerNr", 0);
    o.ModuleName = e.GetStr(u"ModuleName", QString());
    o.ModuleNr = e.GetInt(u"ModuleNr", 0);
    o.DiagView = quint8(e.GetInt(u"DiagView", 0));
    o.TaskCode = quint8(e.GetInt(u"TaskCode", 0));
    o.PacketNr = quint8(e.GetInt(u"PacketNr", 0));
    o.LNAinCas = qint16(e.GetInt(u"LNAinCas", 0));
    o.DiagType = DiagCodec::checkedType(e.GetInt(u"DiagType", 0));
    o.ModuleDiagType = quint8(e.GetInt(u"ModuleDiagType", 0));
    o.SNA = e.GetStr(u"SNA", QStringLiteral("*"));
    const TXMLNode *time = e.FindPath(u"ExecTime");
    o.ExecTime = time ? TDiagManager::parseTime(time->value()) : QDateTime();
    if (!o.ExecTime.isValid())
        o.ExecTime = Clock::now();
    return o;
}

// Returns the parsed document, which owns *rootNode, or null with the reason in error. rootNode
// must not be null and is left untouched when the parser throws, so callers set it to null first.
std::unique_ptr<TXMLNode> diagParse(const QString &path, const QString &root, QString *error, TXMLNode **rootNode)
{
    std::unique_ptr<TXMLNode> doc;
    try {
        doc = XmlFile::parseFile(path);
    } catch (const XmlError &e) {
        if (error)
            *error = e.message();
        return nullptr;
    }
    *rootNode = doc ? doc->FindChild(root) : nullptr;
    if (!*rootNode || (*rootNode)->kind() != TXMLNode::Kind::Element) {
        if (error)
            *error = S(diagnostics::kNotXml);
        return nullptr;
    }
    return doc;
}
} // namespace

TDiagManager::TDiagManager(ModuleRegistry &registry, EventLog *events, QObject *parent)
    : QObject(parent), registry_(registry), events_(events)
{
    // Single-shot: each start in SendDiag and ProcessResult gives the head one full time-out from
    // that moment.
    timeout_timer_.setSingleShot(true);
    connect(&timeout_timer_, &QTimer::timeout, this, &TDiagManager::timeoutTimerFired);
}

TDiagManager::~TDiagManager() = default;

QString TDiagManager::formatTime(const QDateTime &t) { return Clock::shortDateLongTime(t); }

// Tries the formats in turn on the trimmed text: two-digit day and month first, then one-digit day
// and month, then ISO 8601. An invalid QDateTime comes back when none fits, and the readers
// replace it with now.
QDateTime TDiagManager::parseTime(const QString &text)
{
    const QString t = text.trimmed();
    QDateTime d = QDateTime::fromString(t, QStringLiteral("dd.MM.yyyy H:mm:ss"));
    if (!d.isValid())
        d = QDateTime::fromString(t, QStringLiteral("d.M.yyyy H:mm:ss"));
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate);
    return d;
}

// Finds an item by address, not by its index field; -1 once the item has left the list by moving
// to the queue or being deleted.
int TDiagManager::indexOf(const ItemList &list, const TDiagItem *item) const
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == item)
            return int(i);
    return -1;
}

// Run after every erase so that each index again equals its position.
void TDiagManager::renumber(ItemList &list)
{
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->index = quint16(i);
}

void TDiagManager::stopTimer(TDiagItem &item)
{
    if (item.timer)
        item.timer->stop();
}

// The timer is made on first use and owned by the item, so deleting the item also ends the
// connection. The lambda looks the item up by address when it fires, because earlier deletions
// shift its position. The interval is the time to due clamped to 0..one day: a due three days
// ahead gives 86,400,000 ms and orderTimerFired re-arms, while a past due gives 0 and fires on the
// next event-loop pass.
void TDiagManager::armOrderTimer(TDiagItem &item)
{
    if (!item.timer) {
        item.timer = std::make_unique<QTimer>();
        item.timer->setSingleShot(true);
        TDiagItem *raw = &item;
        connect(item.timer.get(), &QTimer::timeout, this, [this, raw] {
            const int index = indexOf(orders_, raw);
            if (index >= 0)
                orderTimerFired(index);
        });
    }
    const qint64 remaining = Clock::now().msecsTo(item.due);
    item.timer->start(int(qBound<qint64>(0, remaining, kDiagMaxTimerMs)));
}

int TDiagManager::orderTimerInterval(int index) const
{
    const TDiagItem &item = *orders_[size_t(index)];
    return item.timer && item.timer->isActive() ? item.timer->interval() : -1;
}

// The reference is taken before the move into orders_, where the item keeps its address. A delay
// down to -1000 ms still runs: ExecTime 500 ms ago gives due = ExecTime + 1100, 600 ms from now.
// ExecTime 5 s ago, or an invalid one (msecsTo gives 0 for it, hence the validity test), leaves
// the order Stopped and without a timer until executeOrder.
void TDiagManager::AddOrder(const TDiagOrder &order)
{
    auto item = std::make_unique<TDiagItem>(order);
    item->state = TDiagItem::Waiting;
    item->index = quint16(orders_.size());
    TDiagItem &ref = *item;
    orders_.push_back(std::move(item));
    const qint64 delay = Clock::now().msecsTo(order.ExecTime);
    if (!order.ExecTime.isValid() || delay < kDiagPastLimitMs) {
        ref.state = TDiagItem::Stopped;
    } else {
        ref.due = order.ExecTime.addMSecs(kDiagOrderLateMs);
        armOrderTimer(ref);
    }
    Q_EMIT listsChanged();
}

void TDiagManager::orderTimerFired(int index)
{
    if (index < 0 || index >= orderCount())
        return;
    TDiagItem &item = *orders_[size_t(index)];
    // Stopped first so that both branches start from an idle timer; armOrderTimer restarts it.
    stopTimer(item);
    // A far order's timer runs a day at a time: it waits on until its time has come. An order
    // brought forward by "Выполнить" is due whatever its time.
    if (item.state == TDiagItem::Waiting && Clock::now() < item.order.ExecTime) {
        armOrderTimer(item);
        return;
    }
    MoveOrderToDiag(index);
}

// The unique_ptr is taken out before erase so the item outlives its slot. Its timer is stopped so
// it cannot fire for an item no longer in orders_, and Queued lets SendDiag run it once it is the
// head.
void TDiagManager::MoveOrderToDiag(int index)
{
    if (index < 0 || index >= orderCount())
        return;
    std::unique_ptr<TDiagItem> item = std::move(orders_[size_t(index)]);
    orders_.erase(orders_.begin() + index);
    renumber(orders_);
    stopTimer(*item);
    item->state = TDiagItem::Queued;
    AddDiag(std::move(item));
}

// Only a queue that was empty before this item starts at once; otherwise the head is running and
// this item waits until DeleteDiag(0) makes it the head.
void TDiagManager::AddDiag(std::unique_ptr<TDiagItem> item)
{
    item->index = quint16(diags_.size());
    diags_.push_back(std::move(item));
    if (diags_.size() == 1)
        SendDiag();
    Q_EMIT listsChanged();
}

void TDiagManager::DeleteOrder(int index)
{
    if (index < 0 || index >= orderCount())
        return;
    stopTimer(*orders_[size_t(index)]);
    orders_.erase(orders_.begin() + index);
    renumber(orders_);
    Q_EMIT listsChanged();
}

void TDiagManager::DeleteDiag(int index)
{
    if (index < 0 || index >= diagCount())
        return;
    stopTimer(*diags_[size_t(index)]);
    // Removing the head ends its time-out and sends the next head; removing an item behind it
    // leaves the running diagnosis alone.
    if (index == 0)
        timeout_timer_.stop();
    diags_.erase(diags_.begin() + index);
    renumber(diags_);
    if (index == 0 && !diags_.empty())
        SendDiag();
    Q_EMIT listsChanged();
}

// A Stopped head is neither sent nor timed, so the queue holds until executeDiag(0). The time-out
// starts before the module lookup, so a missing module, or one that gets no command, ends the same
// way as a silent one.
void TDiagManager::SendDiag()
{
    if (diags_.empty())
        return;
    TDiagItem &h = *diags_.front();
    if (h.state == TDiagItem::Stopped)
        return;
    timeout_timer_.start(DiagCodec::timeoutMs(h.order.DiagType));
    h.state = TDiagItem::Running;
    const int module = registry_.findModule(h.order.ServerNr, h.order.ModuleNr);
    if (module < 0) {
        // The module has left the registry since the order was made: told once, and the queue goes on.
        if (events_)
            events_->AddEvent(1, 2, h.order.ServerNr, h.order.ModuleNr,
                              S(diagnostics::kModuleGone)
                                  .arg(DiagCodec::typeName(h.order.DiagType))
                                  .arg(h.order.PacketNr, 2, 16, QLatin1Char('0'))
                                  .arg(h.order.LNAinCas, 2, 16, QLatin1Char('0'))
                                  .arg(h.order.ModuleName)
                                  .arg(h.order.ServerName));
        // Ends the head as its time-out would, through ProcessResult with the no-answer code.
        timeoutTimerFired();
        return;
    }
    const TModulesCollectionItem &m = registry_.module(module);
    // Stored in the order so the no-answer entry and the saved files carry the code actually used.
    h.order.TaskCode = DiagCodec::taskCode(m.diagType, h.order.DiagType);
    // Only modules of family 2 get the command; any other head waits out its time-out.
    if (m.family == 2 && sender_)
        sender_(module, DiagCodec::command(h.order));
    Q_EMIT listsChanged();
}

// Only the head takes frames. A frame that differs in packet, line, server or module is dropped
// and the time-out runs on. A matching frame gets now as its time. Accepted restarts the time-out
// and stores nothing. Error detected is stored, and for module diagnostics type 2 SendDiag sends
// the command again with a fresh time-out. A final code is stored and FinishDiag moves the head on
// and emits itself.
void TDiagManager::ProcessResult(const TDiagEntry &received, int moduleDiagType, int serverNr, int moduleNr)
{
    if (diags_.empty())
        return;
    TDiagItem &h = *diags_.front();
    if (received.PacketNr != h.order.PacketNr || received.LNAinCas != h.order.LNAinCas
        || serverNr != h.order.ServerNr || moduleNr != h.order.ModuleNr)
        return;
    timeout_timer_.stop();
    TDiagEntry entry = received;
    entry.ErrTime = Clock::now();
    if (entry.ErrorCode == DiagCodec::kAccepted) {
        timeout_timer_.start(DiagCodec::timeoutMs(h.order.DiagType));
    } else if (entry.ErrorCode == DiagCodec::kErrorDetected) {
        timeout_timer_.start(DiagCodec::timeoutMs(h.order.DiagType));
        h.entries.append(entry);
        if (moduleDiagType == 2)
            SendDiag();
    } else if (DiagCodec::isFinalCode(entry.ErrorCode)) {
        h.entries.append(entry);
        FinishDiag();
        return;
    } else {
        // An unknown code stores nothing; the diagnosis waits on for its time.
        timeout_timer_.start(DiagCodec::timeoutMs(h.order.DiagType));
    }
    Q_EMIT listsChanged();
}

// The entry copies the head's packet and line, and the call passes its server and module, so
// ProcessResult's match accepts it; moduleDiagType 0 prevents a resend, and Range and Value stay
// 0.
void TDiagManager::timeoutTimerFired()
{
    timeout_timer_.stop();
    if (diags_.empty())
        return;
    const TDiagItem &h = *diags_.front();
    TDiagEntry e;
    e.DiagView = h.order.DiagView;
    e.TaskCode = h.order.TaskCode;
    e.PacketNr = h.order.PacketNr;
    e.LNAinCas = h.order.LNAinCas;
    e.ErrorCode = DiagCodec::kNoAnswer;
    e.Step = 10;
    ProcessResult(e, 0, h.order.ServerNr, h.order.ModuleNr);
}

// A fresh item is built because DeleteDiag(0) destroys the head and its timer. The copy keeps
// order, findings and state, but no timer, due time or foreign flag.
void TDiagManager::FinishDiag()
{
    if (diags_.empty())
        return;
    timeout_timer_.stop();
    auto done = std::make_unique<TDiagItem>(diags_.front()->order);
    done->entries = diags_.front()->entries;
    done->state = diags_.front()->state;
    done->index = quint16(results_.size());
    results_.push_back(std::move(done));
    DeleteDiag(0);
    Q_EMIT listsChanged();
}

// Queued makes orderTimerFired skip the not-yet-due check, so even a far or Stopped order joins
// the queue 100 ms later.
void TDiagManager::executeOrder(int index)
{
    if (index < 0 || index >= orderCount())
        return;
    TDiagItem &item = *orders_[size_t(index)];
    item.state = TDiagItem::Queued;
    item.due = Clock::now().addMSecs(kDiagExecuteMs);
    armOrderTimer(item);
    Q_EMIT listsChanged();
}

// Only a Stopped item changes. Behind the head it becomes Queued and runs when it reaches the
// head.
void TDiagManager::executeDiag(int index)
{
    if (index < 0 || index >= diagCount())
        return;
    TDiagItem &item = *diags_[size_t(index)];
    if (item.state != TDiagItem::Stopped)
        return;
    item.state = TDiagItem::Queued;
    if (index == 0)
        SendDiag();
    Q_EMIT listsChanged();
}

// The order keeps its place without a timer; only executeOrder brings it to the queue.
void TDiagManager::stopOrder(int index)
{
    if (index < 0 || index >= orderCount())
        return;
    TDiagItem &item = *orders_[size_t(index)];
    stopTimer(item);
    item.state = TDiagItem::Stopped;
    Q_EMIT listsChanged();
}

void TDiagManager::stopDiag(int index)
{
    // The running head cannot be stopped; it ends by its report or its time-out.
    if (index <= 0 || index >= diagCount())
        return;
    TDiagItem &item = *diags_[size_t(index)];
    stopTimer(item);
    item.state = TDiagItem::Stopped;
    Q_EMIT listsChanged();
}

// ---- Daily files -------------------------------------------------------------------------------

std::unique_ptr<TXMLNode> TDiagManager::ordersDocument() const
{
    // Both lists are written as orders under Diag, as DiagQueue/DiagN and OrderQueue/OrderN with
    // the counts LoadOrders reads; states and findings are not kept.
    auto doc = std::make_unique<TXMLNode>(TXMLNode::Kind::Document);
    TXMLNode *root = doc->AddElement(QStringLiteral("Diag"));
    root->AddAttribute(QStringLiteral("DiagCount"), diagCount());
    root->AddAttribute(QStringLiteral("OrderCount"), orderCount());
    TXMLNode *queue = root->AddElement(QStringLiteral("DiagQueue"));
    for (int i = 0; i < diagCount(); ++i)
        diagWriteItem(*queue->AddElement(QStringLiteral("Diag%1").arg(i)), diag(i));
    TXMLNode *orders = root->AddElement(QStringLiteral("OrderQueue"));
    for (int i = 0; i < orderCount(); ++i)
        diagWriteItem(*orders->AddElement(QStringLiteral("Order%1").arg(i)), order(i));
    return doc;
}

// Must use the same filter as resultsDocument, because ResultCount tells LoadResults how many Res
// elements to read.
int TDiagManager::resultCountOn(const QDate &day) const
{
    int n = 0;
    for (const auto &r : results_)
        n += !r->foreign && r->order.ExecTime.date() == day;
    return n;
}

// Res elements are numbered over the written results only, so Res0 to ResultCount-1 have no gaps.
// Each finding's packet, line and task code are not written; LoadResults restores them from the
// order.
std::unique_ptr<TXMLNode> TDiagManager::resultsDocument(const QDate &day) const
{
    auto doc = std::make_unique<TXMLNode>(TXMLNode::Kind::Document);
    TXMLNode *root = doc->AddElement(QStringLiteral("Results"));
    root->AddAttribute(QStringLiteral("ResultCount"), resultCountOn(day));
    int n = 0;
    for (const auto &r : results_) {
        if (r->foreign || r->order.ExecTime.date() != day)
            continue;
        TXMLNode *res = root->AddElement(QStringLiteral("Res%1").arg(n++));
        diagWriteItem(*res, *r);
        res->AddAttribute(QStringLiteral("ItemCount"), qint32(r->entries.size()));
        for (int i = 0; i < r->entries.size(); ++i) {
            const TDiagEntry &e = r->entries[i];
            TXMLNode *item = res->AddElement(QStringLiteral("Item%1").arg(i));
            item->AddAttribute(QStringLiteral("ErrorCode"), e.ErrorCode);
            item->AddAttribute(QStringLiteral("Step"), e.Step);
            item->AddAttribute(QStringLiteral("Range"), e.Range);
            item->AddAttribute(QStringLiteral("Value"), e.Value);
            item->AddAttribute(QStringLiteral("ErrTime"), formatTime(e.ErrTime));
        }
    }
    return doc;
}

bool TDiagManager::SaveOrders(const QString &path, QString *error) const
{
    try {
        ordersDocument()->SaveToFile(path);
    } catch (const XmlError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}

bool TDiagManager::SaveResults(const QString &path, const QDate &day, QString *error) const
{
    try {
        resultsDocument(day)->SaveToFile(path);
    } catch (const XmlError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}

// Appends to the lists already held. Queue items are read before orders, and both go through
// AddOrder, so former queue items wait by their time again, and those more than a second past
// become Stopped. With DiagCount 3 and Diag2 absent, it returns Loaded after two items and never
// reads OrderQueue.
TDiagManager::LoadResult TDiagManager::LoadOrders(const QString &path, QString *error)
{
    if (!QFileInfo::exists(path))
        return LoadResult::Missing;
    TXMLNode *root = nullptr;
    const auto doc = diagParse(path, QStringLiteral("Diag"), error, &root);
    if (!doc)
        return LoadResult::Damaged;
    // Queued items become orders again, scheduled by their time like the orders behind them.
    const struct {
        const char16_t *list;
        const char16_t *count;
        const char *element;
        QString nameDefault;
    } parts[] = {{u"DiagQueue", u"DiagCount", "Diag%1", QString()},
                 {u"OrderQueue", u"OrderCount", "Order%1", QStringLiteral("*")}};
    for (const auto &part : parts) {
        const int count = root->GetInt(part.count, 0);
        const TXMLNode *list = root->FindChild(part.list);
        for (int i = 0; i < count; ++i) {
            const TXMLNode *e = list ? list->FindChild(QString::fromLatin1(part.element).arg(i)) : nullptr;
            if (!e)
                return LoadResult::Loaded;
            AddOrder(diagReadItem(*e, part.nameDefault));
        }
    }
    return LoadResult::Loaded;
}

// Appends to results_ without timers. A missing ResN ends the load; a missing ItemN ends only that
// result's findings and keeps the result. foreign items are left out of resultCountOn and
// resultsDocument.
TDiagManager::LoadResult TDiagManager::LoadResults(const QString &path, QString *error, bool foreign)
{
    if (!QFileInfo::exists(path))
        return LoadResult::Missing;
    TXMLNode *root = nullptr;
    const auto doc = diagParse(path, QStringLiteral("Results"), error, &root);
    if (!doc)
        return LoadResult::Damaged;
    const int count = root->GetInt(u"ResultCount", 0);
    for (int n = 0; n < count; ++n) {
        const TXMLNode *res = root->FindChild(QStringLiteral("Res%1").arg(n));
        if (!res)
            break;
        auto item = std::make_unique<TDiagItem>(diagReadItem(*res, QStringLiteral("*")));
        item->foreign = foreign;
        const int entries = res->GetInt(u"ItemCount", 0);
        for (int i = 0; i < entries; ++i) {
            const TXMLNode *it = res->FindChild(QStringLiteral("Item%1").arg(i));
            if (!it)
                break;
            TDiagEntry e;
            e.DiagView = item->order.DiagView;
            e.TaskCode = item->order.TaskCode;
            e.PacketNr = item->order.PacketNr;
            e.LNAinCas = item->order.LNAinCas;
            e.ErrorCode = quint8(it->GetInt(u"ErrorCode", 0));
            e.Step = quint8(it->GetInt(u"Step", 0));
            e.Range = quint8(it->GetInt(u"Range", 0));
            e.Value = quint8(it->GetInt(u"Value", 0));
            const TXMLNode *time = it->FindPath(u"ErrTime");
            e.ErrTime = time ? parseTime(time->value()) : QDateTime();
            if (!e.ErrTime.isValid())
                e.ErrTime = Clock::now();
            item->entries.append(e);
        }
        item->index = quint16(results_.size());
        results_.push_back(std::move(item));
    }
    Q_EMIT listsChanged();
    return LoadResult::Loaded;
}
