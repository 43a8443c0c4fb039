/*
 * Paints a cell that has check-state data as a style check box centred over the cell's usual
 * background and selection, and turns mouse and key events on such a cell into a flip of that
 * state through the model. checkRect gives the box's rectangle for both painting and hit testing,
 * so a click counts only where the box is drawn. editorEvent keeps one flag across events,
 * ignore_release_, so that the release after a double click on the box does not flip it a second
 * time.
 */
#include "CheckBoxDelegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

CheckBoxDelegate::CheckBoxDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// The style's check-box indicator size, measured with a default button option, centred in the cell
// and mirrored for right-to-left layouts; the style is the view's when the option carries a
// widget, else the application's.
QRect CheckBoxDelegate::checkRect(const QStyleOptionViewItem &option) const
{
    const QWidget *w = option.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    QStyleOptionButton box;
    const QRect r = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, w);
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, r.size(), option.rect);
}

void CheckBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant check = index.data(Qt::CheckStateRole);
    if (!check.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's background and selection as usual, then the box alone in the middle.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // Without these two steps the base drawing would add its own indicator and the cell's text;
    // only background, focus and selection are left.
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    cell.text.clear();
    const QWidget *w = option.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, w);

    QStyleOptionButton box;
    box.rect = checkRect(option);
    // Only the enabled bit comes from the cell's state; any state other than Checked,
    // PartiallyChecked included, is drawn as off.
    box.state = option.state & QStyle::State_Enabled;
    box.state |= check.value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    // Cells that are not user-checkable or not enabled still show their box, greyed.
    if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
        box.state &= ~QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, w);
}

bool CheckBoxDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const QVariant check = index.data(Qt::CheckStateRole);
    if (!check.isValid() || !(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
        return QStyledItemDelegate::editorEvent(event, model, option, index);

    // Uses the state read when the event arrived: Checked becomes Unchecked, Unchecked or
    // PartiallyChecked becomes Checked; the result is the model's setData answer.
    auto flip = [&] {
        const bool on = check.value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        // A double click on the box arrives as press, release (flips), double click (sets the
        // flag), release (swallowed): one flip in all.
        const bool onBox = checkRect(option).contains(me->position().toPoint());
        if (event->type() == QEvent::MouseButtonDblClick) {
            // On the box the first click of the double click has flipped it already; beside the
            // box the double click flips it.
            if (onBox) {
                ignore_release_ = true;
                return true;
            }
            return flip();
        }
        if (!onBox)
            return false;
        // The press is consumed without flipping; the flip comes with the release on the box.
        if (event->type() == QEvent::MouseButtonPress) {
            // A new click: a double click's release that never came is forgotten.
            ignore_release_ = false;
            return true;
        }
        if (ignore_release_) {
            ignore_release_ = false;
            return true;
        }
        return flip();
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Only Space and Select flip; every other key is left unhandled.
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        return flip();
    }
    default:
        return false;
    }
}
