#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The rows of the audit trail as the window "Журнал изменений" shows them: the lines of
// DATA/audit.csv in file order, newest last, one column per cell.
class AuditTrailModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit AuditTrailModel(QObject *parent = nullptr);

    void setRows(QList<QStringList> rows);
    void appendRow(const QStringList &cells);
    const QStringList &row(int r) const { return rows_[r]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QStringList> rows_;
};
