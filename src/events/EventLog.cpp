/*
 * Records events. AddEvent announces every event first. For level 1 and below it then appends a
 * row to the in-memory table, prunes the table's head by age and by row cap, and appends a line to
 * the dated day file. Events up to the debug level also go to the debug log. Each table change is
 * bracketed by an about-to/done signal pair so that a view can follow it. loadDayFile replaces the
 * table from a day file, reading the same quoted, semicolon-ended cells the writer produces.
 */
#include "EventLog.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEvents, "events", QtWarningMsg)

namespace {

// Negative numbers mean no server or module and are written as "-"; for example -1 gives "-" and 3
// gives "3".
QString numberText(int n) { return n < 0 ? QStringLiteral("-") : QString::number(n); }

// Doubles inner quotes and always appends the semicolon, also after the last cell, so a line ends
// like the header; a"b becomes "a""b";.
QString quoted(const QString &s)
{
    QString q = s;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + QLatin1String("\";");
}

// Splits one line of the day file: quoted values, each followed by a semicolon.
QStringList splitDayLine(const QString &line)
{
    QStringList out;
    QString cur;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Inside quotes a doubled quote is one literal quote, a single quote closes the cell, and
        // semicolons are kept as text.
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < line.size() && line[i + 1] == u'"') {
                    cur += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                cur += c;
            }
        } else if (c == u'"') {
            inQuotes = true;
        } else if (c == u';') {
            // Only a semicolon outside quotes ends a cell; "x";"1"; yields x and 1.
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // Text after the last semicolon becomes a cell only when non-empty, so the writer's closing
    // semicolon adds no empty cell.
    if (!cur.isEmpty())
        out << cur;
    return out;
}

// Shared by dayFileLine and loadDayFile so that a written time reads back; seconds are the finest
// unit kept.
const QString kDayTimeFormat = QStringLiteral("dd/MM/yyyy hh:mm:ss");

} // namespace

EventLog::EventLog(const ProgramDir &dir, QObject *parent) : QObject(parent), dir_(dir) {}

QString EventLog::dayFilePath(const QDate &date) const
{
    // The name comes from the date, and AddEvent passes the event's own date, so events after
    // midnight start a new file.
    return dir_.root() + QLatin1String("LOG/") + Clock::dailyStamp(date) + QLatin1String(".log");
}

QString EventLog::debugLogPath() const { return dir_.root() + QLatin1String("DATA/zelvar.log"); }

QByteArray EventLog::dayFileHeader()
{
    return QByteArrayLiteral("\"DateTime\";\"Level\";\"ServerNr\";\"ModuleNr\";\"Message\";\"Type\";\"Index\";\r\n");
}

QByteArray EventLog::dayFileLine(const QDateTime &t, int level, const QString &server, const QString &module,
                                 const QString &message, int type)
{
    const QString line = quoted(t.toString(kDayTimeFormat)) + quoted(QString::number(level)) + quoted(server)
        + quoted(module) + quoted(message) + quoted(QString::number(type));
    // The full message goes to the file; only the table row is cut to kMaxTableMessage.
    return CodePage::toCp1251(line) + "\r\n";
}

QByteArray EventLog::debugLogLine(const QDateTime &t, int level, int server, int module, const QString &message)
{
    // Plain text, not quoted: level, date and time, then server and module as plain numbers, so -1
    // stays -1 here rather than "-".
    const QString line = QString::number(level) + QLatin1String(", ") + Clock::shortDateLongTime(t) + QLatin1String(", ")
        + QString::number(server) + QLatin1String(": ") + QString::number(module) + QLatin1String(": ") + message;
    return CodePage::toCp1251(line) + "\r\n";
}

void EventLog::AddEvent(int level, int type, int serverNr, int moduleNr, const QString &message)
{
    // One time stamp serves the row, the pruning limit and both files, so they agree even across
    // midnight.
    const QDateTime now = Clock::now();
    // Emitted before any level filter, so listeners also see debug-level events that never reach
    // the table.
    Q_EMIT eventAdded(level, type, serverNr, moduleNr, message);
    if (level <= 1) {
        EventRecord r;
        r.dateTime = now;
        r.level = qint16(level);
        r.serverNr = numberText(serverNr);
        r.moduleNr = numberText(moduleNr);
        r.message = message.left(kMaxTableMessage);
        r.type = qint16(type);
        r.index = next_index_++;
        const int row = count();
        Q_EMIT rowAboutToBeAppended(row);
        records_.push_back(std::move(r));
        Q_EMIT rowAppended(row);

        // The table keeps 24 hours; only the head is examined, the first row inside the window
        // ends the pruning.
        int old = 0;
        const QDateTime limit = now.addSecs(-24 * 3600);
        while (old < count() && records_[size_t(old)].dateTime < limit)
            ++old;
        // Removes whichever is larger, the stale rows or the excess over the cap. With 10001 rows,
        // a cap of 10000 and 3 rows older than 24 hours, 3 go; with none stale, 1 goes.
        removeHead(qMax(old, count() - max_rows_));

        appendToFile(dayFilePath(now.date()),
                     dayFileLine(now, level, numberText(serverNr), numberText(moduleNr), message, type), true);
    }
    // This is independent of the table branch. With debug level 2, a level-1 event reaches the
    // table, the day file and the debug log, while a level-2 event reaches only the debug log.
    if (level <= debug_level_)
        appendToFile(debugLogPath(), debugLogLine(now, level, serverNr, moduleNr, message), false);
}

void EventLog::removeHead(int rows)
{
    // Zero or negative does nothing and emits no signals; setMaxRows relies on this when the table
    // is under the cap.
    if (rows <= 0)
        return;
    Q_EMIT headAboutToBeRemoved(rows);
    records_.erase(records_.begin(), records_.begin() + rows);
    Q_EMIT headRemoved(rows);
}

void EventLog::setMaxRows(int rows)
{
    // At least one row is kept; 0 or a negative value becomes 1.
    max_rows_ = qMax(1, rows);
    removeHead(count() - max_rows_);
}

void EventLog::AddServerEvent(int level, int type, int serverNr, const QString &message)
{
    AddEvent(level, type, serverNr, -1, message);
}

void EventLog::AddModuleEvent(int level, int type, int moduleIndex, const QString &message)
{
    if (moduleIndex < 0)
        return;
    int server = -1, module = -1;
    // The event is dropped without a report when no resolver is set or it cannot map the index.
    if (!resolver_ || !resolver_(moduleIndex, &server, &module))
        return;
    AddEvent(level, type, server, module, message);
}

void EventLog::appendToFile(const QString &path, const QByteArray &bytes, bool withHeader)
{
    QByteArray out = bytes;
    // The header is prepended to the same append, so a new day file gets the header and its first
    // line together.
    if (withHeader && !QFileInfo::exists(path))
        out.prepend(dayFileHeader());
    QString reason;
    if (SafeFile::append(path, out, &reason)) {
        // failure_reported_ is one flag for both the day file and the debug log, so a success on
        // either announces recovery.
        if (failure_reported_) {
            failure_reported_ = false;
            Q_EMIT fileWriteRecovered();
        }
        return;
    }
    // The event stays in the table; the failure is announced once, not for every event.
    qCWarning(lcEvents).noquote() << "cannot write" << path << reason;
    // The stored path and reason are those of the first failure in a run of failures.
    if (!failure_reported_) {
        failure_reported_ = true;
        failed_path_ = path;
        failed_reason_ = reason;
        Q_EMIT fileWriteFailed(path, reason);
    }
}

void EventLog::clear()
{
    Q_EMIT aboutToBeCleared();
    records_.clear();
    Q_EMIT cleared();
}

bool EventLog::loadDayFile(const QString &path)
{
    QFile f(path);
    // Returns false with the table untouched when the file cannot be opened.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString text = CodePage::fromCp1251(f.readAll());
    QStringList lines = text.split(u'\n');
    bool header = true;
    std::deque<EventRecord> loaded;
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (header) {
            // Only the first non-empty line may be the header; if it does not start with the
            // DateTime cell, it is read as data.
            header = false;
            if (line.startsWith(QLatin1String("\"DateTime\"")))
                continue;
        }
        const QStringList v = splitDayLine(line);
        // Lines with fewer than six cells or an unreadable time are skipped without a report.
        if (v.size() < 6)
            continue;
        EventRecord r;
        r.dateTime = QDateTime::fromString(v[0], kDayTimeFormat);
        if (!r.dateTime.isValid())
            continue;
        r.level = qint16(v[1].toInt());
        r.serverNr = v[2];
        r.moduleNr = v[3];
        r.message = v[4].left(kMaxTableMessage);
        r.type = qint16(v[5].toInt());
        loaded.push_back(std::move(r));
        // Keeps only the newest max_rows_ lines; rows older than 24 hours stay until the next
        // AddEvent prunes them.
        if (int(loaded.size()) > max_rows_)
            loaded.pop_front();
    }
    // The whole table is replaced, so views get the clear pair rather than per-row signals; rows
    // are then numbered from 1 in file order.
    Q_EMIT aboutToBeCleared();
    records_ = std::move(loaded);
    next_index_ = 1;
    for (EventRecord &r : records_)
        r.index = next_index_++;
    Q_EMIT cleared();
    return true;
}
