/*
 * Presents the EventLog as a table without copying it: every query reads the log directly. The
 * constructor turns the log's append, head-removal and clear signals into the matching begin and
 * end notifications. Views therefore stay in step only as long as the log emits each pair around
 * its change.
 */
#include "EventLogModel.h"

#include "EventIcons.h"
#include "events/EventLog.h"
#include "events/EventsStrings.h"
#include "platform/Clock.h"

EventLogModel::EventLogModel(EventLog &log, QObject *parent) : QAbstractTableModel(parent), log_(log)
{
    // Appends arrive one row at a time, at the row the log announces.
    connect(&log_, &EventLog::rowAboutToBeAppended, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(&log_, &EventLog::rowAppended, this, [this] { endInsertRows(); });
    // Removal always takes the n oldest rows from the top, rows 0 to n-1, so n must be at least 1.
    connect(&log_, &EventLog::headAboutToBeRemoved, this, [this](int n) { beginRemoveRows({}, 0, n - 1); });
    connect(&log_, &EventLog::headRemoved, this, [this] { endRemoveRows(); });
    connect(&log_, &EventLog::aboutToBeCleared, this, [this] { beginResetModel(); });
    connect(&log_, &EventLog::cleared, this, [this] { endResetModel(); });
}

int EventLogModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : log_.count(); }
int EventLogModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString EventLogModel::widenedDateTime(const QString &text)
{
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0)
        return text;
    // Four blanks go in after the first blank, and mid(blank) keeps that blank too, so one blank
    // becomes six; text without a blank comes back unchanged.
    return text.left(blank + 1) + QLatin1String("    ") + text.mid(blank);
}

QVariant EventLogModel::data(const QModelIndex &index, int role) const
{
    // Rows the log does not (or no longer) hold give no data instead of reading out of range.
    if (!index.isValid() || index.row() >= log_.count())
        return {};
    const EventRecord &r = log_.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case DateTime: return widenedDateTime(Clock::shortDateLongTime(r.dateTime));
        case ServerNr: return r.serverNr;
        case ModuleNr: return r.moduleNr;
        case Message: return r.message;
        case Index: return r.index;
        case Level: return r.level;
        default: return {};
        }
    }
    // The Type column carries no text, only the icon for the record's type.
    if (role == Qt::DecorationRole && index.column() == Type)
        return EventIcons::forType(r.type);
    // The tooltip repeats the whole message, for text cut off by the column width.
    if (role == Qt::ToolTipRole && index.column() == Message)
        return r.message;
    return {};
}

QVariant EventLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Index and Level have no title; the page hides those columns.
    switch (section) {
    case Type: return S(events::kColType);
    case DateTime: return S(events::kColDateTime);
    case ServerNr: return S(events::kColServer);
    case ModuleNr: return S(events::kColModule);
    case Message: return S(events::kColMessage);
    default: return {};
    }
}
