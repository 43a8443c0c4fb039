#pragma once

#include "subscribers/BlackListExchange.h"

#include <QAbstractTableModel>
#include <vector>

struct BlackListEntry;

// The grid acgBlackList over a module's black-list entries: the number ("%.5d"), a check box for
// flag B ("Закрыт выход на МГ") and, when the site names flag A (BLSecond), one for flag A. The
// check boxes are the grid's own copy of the flags until they are written; the filter keeps a list
// of the rows shown, so that a list of tens of thousands of numbers filters at once.
class BlackListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColNumber, ColFlagB, ColFlagA };
    // Filter items: all, flag B set, flag B clear, flag A set, flag A clear.
    enum Filter { FilterAll, FilterClosedLd, FilterOpenLd, FilterAllowedA, FilterNotAllowedA };

    explicit BlackListModel(QObject *parent = nullptr);

    // The name of flag A's column; empty: no such column.
    void setSiteFlagName(const QString &name);
    const QString &siteFlagName() const { return site_; }
    // Shows the entries anew (the filter applied); every check box as the entry has it.
    void load(const std::vector<BlackListEntry> &entries);
    // Puts flags that are still to be written over the rows of their numbers.
    void overlay(const QList<BlackListExchange::Change> &changes);
    void setFilter(int filter);
    int filter() const { return filter_; }
    // Every row (shown or not) with the flags its check boxes hold.
    QList<BlackListExchange::Change> rows() const;
    int allRowCount() const { return int(rows_.size()); }
    // The entry number shown in a row.
    int numberAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // The operator switched a check box.
    void flagChanged();

private:
    void applyFilter();

    std::vector<BlackListExchange::Change> rows_;
    std::vector<int> visible_;
    QString site_;
    int filter_ = FilterAll;
};
