#pragma once

#include "platform/ProgramDir.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>

// One row of the event table.
struct EventRecord {
    QDateTime dateTime;
    qint16 level = 1;
    QString serverNr;   // "-" for none
    QString moduleNr;   // "-" for none
    QString message;    // cut to 100 characters; the files keep the whole text
    qint16 type = 0;    // 0 notice, 1 information, 2 warning, 3 error
    int index = 0;      // running number given when the row is added
};

// The event log: the in-memory table of the last 24 hours (at most the newest "EventTableMax" rows
// of them, so that a flood of events cannot grow the program) shown on the events tab, the day file
// LOG/yy-MM-dd.log that keeps operator-level events for good, and the debug log DATA/zelvar.log.
// Owned by the station and created before everything that records events. Level 1 events go to
// the table and the day file; any level up to DebugLogLevel also goes to the debug log.
class EventLog : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxTableMessage = 100;
    static constexpr int kDefaultMaxRows = 10000;

    explicit EventLog(const ProgramDir &dir, QObject *parent = nullptr);

    void setDebugLogLevel(int level) { debug_level_ = level; }
    // The most rows the table keeps; older rows leave it (they stay in the day files).
    void setMaxRows(int rows);
    int maxRows() const { return max_rows_; }
    int debugLogLevel() const { return debug_level_; }
    // Maps a module index of the registry to its server number and module number.
    void setModuleResolver(std::function<bool(int index, int *server, int *module)> resolver) { resolver_ = std::move(resolver); }

    void AddEvent(int level, int type, int serverNr, int moduleNr, const QString &message);
    void AddServerEvent(int level, int type, int serverNr, const QString &message);
    void AddModuleEvent(int level, int type, int moduleIndex, const QString &message);

    int count() const { return int(records_.size()); }
    const EventRecord &at(int row) const { return records_[size_t(row)]; }
    void clear();

    // Whether the last write of a log file failed (already announced), and which file and why.
    bool fileWriteFailing() const { return failure_reported_; }
    QString failedFilePath() const { return failed_path_; }
    QString failedFileReason() const { return failed_reason_; }

    QString dayFilePath(const QDate &date) const;
    QString debugLogPath() const;
    // Loads a day file into the table (at start, today's file); a missing file leaves it empty.
    bool loadDayFile(const QString &path);

    // The day file's lines, exactly as written (Windows-1251, CR LF).
    static QByteArray dayFileHeader();
    static QByteArray dayFileLine(const QDateTime &t, int level, const QString &server, const QString &module,
                                  const QString &message, int type);
    static QByteArray debugLogLine(const QDateTime &t, int level, int server, int module, const QString &message);

Q_SIGNALS:
    // Every event as it is recorded, whatever its level (before the table and the files).
    void eventAdded(int level, int type, int serverNr, int moduleNr, const QString &message);
    void rowAboutToBeAppended(int row);
    void rowAppended(int row);
    void headAboutToBeRemoved(int count);
    void headRemoved(int count);
    void aboutToBeCleared();
    void cleared();
    // A log file could not be written; announced once until a write succeeds again.
    void fileWriteFailed(const QString &path, const QString &reason);
    void fileWriteRecovered();

private:
    void appendToFile(const QString &path, const QByteArray &bytes, bool withHeader);
    void removeHead(int rows);

    ProgramDir dir_;
    int debug_level_ = 0;
    int max_rows_ = kDefaultMaxRows;
    std::function<bool(int, int *, int *)> resolver_;
    std::deque<EventRecord> records_;
    int next_index_ = 1;
    bool failure_reported_ = false;
    QString failed_path_;
    QString failed_reason_;
};
