#pragma once

#include <QAbstractTableModel>

class EventLog;

// The event table for the grid dbgEventLog: type (icon), date and time, server, module, message,
// and the hidden index and level columns.
class EventLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Type, DateTime, ServerNr, ModuleNr, Message, Index, Level, ColumnCount };

    explicit EventLogModel(EventLog &log, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The date and time as the grid shows them: the gap between date and time widened to six blanks.
    static QString widenedDateTime(const QString &text);

private:
    EventLog &log_;
};
