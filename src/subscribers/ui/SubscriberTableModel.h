#pragma once

#include <QAbstractTableModel>
#include <QFont>

class SubscriberTable;

// The subscriber grid sgdSubscrTbl over the subscriber table's visible rows: nine columns, the last
// one (the record's position in the global list) empty on screen and given by PositionRole. An
// equipped line shows its directory number in bold, a line that is not equipped shows every
// column in italics. Cells are formatted from the record when the view asks.
class SubscriberTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { PositionRole = Qt::UserRole + 1 };

    explicit SubscriberTableModel(SubscriberTable &table, QObject *parent = nullptr);

    SubscriberTable &table() { return table_; }
    // Sorts and filters the table anew and tells the view (one reset).
    void rebuild();
    // The font the view shows, from which the bold and italic fonts are made.
    void setBaseFont(const QFont &font);
    // The header captions follow the string registry.
    void retranslate();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    SubscriberTable &table_;
    QFont bold_;
    QFont italic_;
};
