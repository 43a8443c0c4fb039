#pragma once

#include <QStyledItemDelegate>

// Draws the check mark of a checkable cell as a check box in the middle of the cell, without text,
// and switches it with the mouse or the space key: a click on the box flips it, and a double click
// anywhere in the cell flips it once (on the box, its first click has done so). Cells without a
// check mark are drawn as usual. The view still emits doubleClicked; a view using this delegate
// must not switch the cell again on it.
class CheckBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CheckBoxDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QRect checkRect(const QStyleOptionViewItem &option) const;
    bool ignore_release_ = false;
};
