#pragma once

#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>

class EquipmentTreeModel;

// What the equipment tree's view adds to the tree's data: the pictures of the tree image list,
// levels 0 and 1 in bold, and the check boxes of columns 6 and 7 ("true" checked, "gray" partly,
// anything else unchecked) on the nodes whose flag (column 8 or 9) is "true". A click on a check
// box is the tree's check-box edit, with its propagation down and up.
class EquipmentTreePresentation : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit EquipmentTreePresentation(EquipmentTreeModel &tree, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    EquipmentTreeModel &tree() { return tree_; }

private:
    bool hasCheckBox(const QModelIndex &index) const;

    EquipmentTreeModel &tree_;
};

// A header of two rows: the bands above ("Оборудование", "Номер", "Состояние", "Диагностика"),
// each spanning its columns, and the columns' captions below.
class BandedHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit BandedHeader(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

// The equipment tree `dtlEquipment`: the tree's columns 0 to 7 (the rest hidden), tree lines in the
// grey-text colour, the selection shown also without focus, no expanding by double clicks. The
// release of the left button is announced (it chooses the shown rack).
class EquipmentTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit EquipmentTreeView(QWidget *parent = nullptr);
    void setTreeModel(EquipmentTreePresentation *model);

Q_SIGNALS:
    void leftButtonReleased();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
};
