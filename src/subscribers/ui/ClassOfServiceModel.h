#pragma once

#include <QAbstractTableModel>

class ClassOfServiceGrid;

// The grid sgdClassOfService over a module's class-of-service table: column 0 the service
// captions, columns 1.. the classes; model row r is service row r + 1. Flags are check marks
// (switchable where the table allows), texts are shown as they are. The header of column 0 is the
// two-line corner "Класс обслуживания" / "Услуги" (CornerRole); class headers have two lines.
class ClassOfServiceModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The two lines of the corner header: the class line and the service line.
    enum Role { CornerRole = Qt::UserRole + 1 };

    explicit ClassOfServiceModel(QObject *parent = nullptr);

    // The table shown (not owned); nullptr shows an empty grid.
    void setGrid(ClassOfServiceGrid *grid);
    ClassOfServiceGrid *grid() const { return grid_; }
    // Flips the cell of a class column in an editable row; false for any other cell.
    bool toggle(const QModelIndex &index);
    // The captions and headers follow the string registry.
    void retranslate();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // The operator switched a cell.
    void cellToggled();

private:
    ClassOfServiceGrid *grid_ = nullptr;
};
