#pragma once

#include <QWidget>

class EventLog;
class EventLogModel;
class QTableView;
class QMenu;

// The events tab: the grid dbgEventLog over the event table, with its popup menu ppmEventLog
// ("Очистить"). A new event becomes the current row only when the current row was the last one.
class EventLogPage : public QWidget {
    Q_OBJECT
public:
    explicit EventLogPage(EventLog &log, QWidget *parent = nullptr);

    QTableView *grid() const { return dbgEventLog_; }
    void retranslate();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void fitMessageColumn();
    void N_ClearClick();

    EventLog &log_;
    EventLogModel *model_;
    QTableView *dbgEventLog_;
    QMenu *ppmEventLog_;
    bool follow_ = false;
};
