#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The lines of a terminal page: appended in batches, replaced whole when the page is rebuilt. The
// colour and the margin icon of a line are worked out when it is painted.
class TerminalLineModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ColourRole = Qt::UserRole + 1, IconRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(lines_.size()); }
    QVariant data(const QModelIndex &index, int role) const override;

    void append(const QStringList &lines);
    void replace(const QStringList &lines);
    const QStringList &lines() const { return lines_; }

private:
    QStringList lines_;
};
