#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class EventLog;
class QTimer;
class ModuleRegistry;
class TalkCodeTable;
struct Settings;

// One record of a watched kit's history: when its row changed, and the row's cells joined.
struct LogElement {
    QDateTime time;
    QString text;
};
// The history of one watched kit; element 0 is a blank placeholder, the records start at 1.
using TraceLine = QList<LogElement>;

// Kit tracing: for a range of kits of one module (subscriber kits "Jq", outgoing trunk kits "Ик",
// incoming trunk kits "Вк"), the connection each kit takes part in, polled with one statistics
// request per kit and filled from the module's statistics samples. Up to eight kits are watched:
// they stay polled whatever range is shown, and every change of a watched kit's row becomes a
// time-stamped record of its trace line (and an event). The state of the tab "Трассировка" lives
// here: the module, kind, start and count boxes, the rows of both grids, the repeat list and the
// trace lines; the tab only shows it. Owned by the station; everything runs on the GUI thread.
class KitTracing : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxWatched = 8;
    static constexpr int kMaxCount = 16;
    // A refill of the polling queue waits until it holds fewer requests than this.
    static constexpr int kRefillBelow = 10;
    enum Column { ColKit, ColKind, ColAddress, ColState, ColOwnTrunk, ColPartner, ColDirection, ColumnCount };
    // Indexes of the kind box.
    enum Kind { KindSubscriber = 0, KindOutgoing = 1, KindIncoming = 2 };
    enum class WatchResult { Added, AlreadyWatched, Full, NoKit };

    // Sends a request that expects a reply (the request exchange's SendModuleRequest).
    using RequestSender = std::function<void(int moduleIndex, const QByteArray &request)>;
    // Whether a server (by its index) is in the state "Соединились".
    using ServerConnected = std::function<bool(int serverNr)>;

    KitTracing(ModuleRegistry &registry, const Settings &settings, const TalkCodeTable &codes, EventLog *events,
               QObject *parent = nullptr);

    void setRequestSender(RequestSender sender) { send_ = std::move(sender); }
    // Starts the poll timer (tmrPaint) with the interval [Options] StativRePaint; 0 leaves it off.
    void startTimer(int intervalMs);
    QTimer *timer() const { return tmrPaint_; }
    void setServerConnected(ServerConnected connected) { connected_ = std::move(connected); }

    // Kind code of the statistics request (2, 6, 7) and kind name of the grids ("Jq", "Ик", "Вк")
    // of a kind box index; the code of a kind name, 0 for a text that is none of the three.
    static int kindCode(int kind);
    static QString kindName(int kind);
    static int kindCodeOfName(const QString &name);
    // The statistics request B0 22 02 kind kitLo kitHi.
    static QByteArray statisticsRequest(int kindCode, int kit);
    // Upper-case hexadecimal with at least `digits` digits.
    static QString hex(int value, int digits);
    // The text of a watched row's record: its cells joined by "; ", followed by ";".
    static QString recordText(const QStringList &cells);

    // The boxes of the tab.
    int chosenModule() const { return module_; }
    int kind() const { return kind_; }
    const QStringList &startItems() const { return start_items_; }
    int startIndex() const { return start_index_; }
    int count() const { return count_; }
    // The module the poll timer serves: the one whose range or watched kits were last set up.
    int tracingModule() const { return tracing_module_; }

    // The kit grid's data rows (ColumnCount cells each); hidden while no start kit is chosen.
    bool kitGridShown() const { return kit_grid_shown_; }
    const QList<QStringList> &kitRows() const { return kit_rows_; }
    // The watched kits' rows, in the order they were added, and one trace line per row.
    const QList<QStringList> &watchedRows() const { return watched_rows_; }
    const QList<TraceLine> &traceLines() const { return trace_lines_; }
    // The requests the poll timer hands to the module again and again: the shown range first,
    // then the watched kits.
    QList<QByteArray> repeatList() const { return range_requests_ + watched_requests_; }
    // Whether the shown range is polled (the tab is shown); watched kits are polled regardless.
    bool rangePolled() const { return range_polled_; }

public Q_SLOTS:
    // Another module was chosen: kind box to "Абонентские", the watched kits cleared, then the
    // kind change.
    void setModule(int moduleIndex);
    // Another kind: the start box refilled ("None", then the kits of the kind), "None" chosen.
    void setKind(int kind);
    // Another start kit (index into startItems()): a range of one kit from it.
    void setStart(int index);
    // Another number of kits (clamped to 1..16, and to the kits left after the start kit).
    void setCount(int count);
    // The module's subscriber records changed (a read ended): the start box of subscriber kits
    // lists them anew, the chosen start kit kept.
    void subscribersChanged(int moduleIndex);
    // "Очистить": every watched kit and its trace line removed; the range set up again.
    void clearWatched();
    // One tick of the poll timer.
    void tmrPaintTimer();
    // The tab was shown or hidden: a hidden tab polls only the watched kits.
    void setRangePolled(bool polled);

    // One statistics sample of a module, as the reader decodes it; samples of other modules than
    // the tracing module are not this tab's. The state code is the low byte of the state word.
    void sampleReceived(int moduleIndex, int kind, int kit, int address, int stateWord, int ownTrunk, int partner,
                        int direction);
    // The sample itself: the kit grid's row and the watched row of the kit filled, and a record
    // added to the watched kit's trace line when its row changed.
    void ShowPaint(int kit, int address, int stateCode, int ownTrunk, int partner, int direction, int kind);
    // The request exchange gave up the module's request in flight for want of a reply. A
    // statistics request of the tracing module marks its kit's rows and leaves the polling queue,
    // so that the other kits go on being polled.
    void requestGivenUp(int moduleIndex);

public:
    // A kit dropped on the watched grid (from a row of the kit grid). Full: eight kits are watched
    // already (the operator is told); AlreadyWatched: the same kit of the same kind is; NoKit: the
    // drag did not begin on a data row.
    WatchResult watch(int kit, const QString &kindName);

Q_SIGNALS:
    // The start box's items or selection, the count or the set of rows changed: the tab rebuilds.
    void layoutChanged();
    // Cells of the rows changed (many samples come in a burst: the tab repaints once a frame).
    void cellsChanged();
    // A record was added to trace line `line` (1-based, the watched row's number).
    void recordAdded(int line);

private:
    void rangeRebuild();
    void fillStartItems();
    void appendRequest(int moduleIndex, const QByteArray &request);
    void sendHead(int moduleIndex);
    static void fillCells(QStringList &row, int address, const QString &state, int ownTrunk, int partner, int direction);
    int findRow(const QList<QStringList> &rows, int kindCode, int kit) const;

    ModuleRegistry &registry_;
    const Settings &settings_;
    const TalkCodeTable &codes_;
    EventLog *events_;
    RequestSender send_;
    QTimer *tmrPaint_;
    ServerConnected connected_;

    int module_ = -1;
    int kind_ = KindSubscriber;
    QStringList start_items_;
    int start_index_ = -1;
    int count_ = 1;
    int tracing_module_ = -1;
    bool kit_grid_shown_ = false;
    bool range_polled_ = true;
    QList<QStringList> kit_rows_;
    QList<QStringList> watched_rows_;
    QList<TraceLine> trace_lines_;
    QList<QByteArray> range_requests_;
    QList<QByteArray> watched_requests_;
};
