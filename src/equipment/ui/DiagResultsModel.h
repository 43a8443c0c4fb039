#pragma once

#include <QAbstractTableModel>
#include <QTimer>

class TDiagItem;
class TDiagManager;

// The results grid of the diagnostics tab (`diag4AdvSG2`): one row per finished diagnosis, its
// outcome in "Состояние": "OK" in green, "Ошибка" in red on a tinted row, or the note that nothing
// came on a green background. Sorting uses the time, the module and the outcome as values.
class DiagResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColNr, ColExecTime, ColServer, ColModule, ColType, ColPacket, ColLine, ColSna, ColState, ColMessages, ColumnCount };
    // The value a column sorts by (the time as a date-time, numbers as numbers), and the outcome
    // of a row (DiagCodec::Outcome as an int) for the filter.
    static constexpr int SortRole = Qt::UserRole + 1;
    static constexpr int OutcomeRole = Qt::UserRole + 2;

    explicit DiagResultsModel(TDiagManager &manager, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const TDiagItem &item(int row) const;

public Q_SLOTS:
    void refresh();

private:
    TDiagManager &manager_;
    QTimer refresh_timer_;
    int rows_ = 0;   // the rows the views know of
};
