#pragma once

#include <QAbstractTableModel>
#include <QTimer>

class TDiagItem;
struct TDiagOrder;
class TDiagManager;

// The queue grid of the diagnostics tab (`diag4AdvSG1`): the diagnosis queue first, then the orders,
// one row per item. Changes of the manager's lists are gathered and shown once per turn of the
// event loop.
class DiagQueueModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColNr, ColExecTime, ColServer, ColModule, ColType, ColPacket, ColLine, ColSna, ColState, ColMessages, ColumnCount };

    explicit DiagQueueModel(TDiagManager &manager, QObject *parent = nullptr);

    // The cells of the columns that show the order (time to the SNA), shared by the queue and
    // results grids; an invalid value for the other columns.
    static QVariant orderCell(const TDiagOrder &order, int column);
    // A packet or line number as the grids and the result window show it: two upper-case hex digits.
    static QString hexByte(int value);

    // The column captions shared by the queue and results grids.
    static QStringList captions();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Whether a row is an item of the diagnosis queue (else an order), and its index in its list.
    bool isQueued(int row) const;
    int listIndex(int row) const;
    const TDiagItem &item(int row) const;

public Q_SLOTS:
    void refresh();

private:
    TDiagManager &manager_;
    QTimer refresh_timer_;
    int rows_ = 0;   // the rows the views know of
};
