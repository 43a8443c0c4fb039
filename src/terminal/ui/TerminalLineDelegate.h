#pragma once

#include <QStyledItemDelegate>

// Paints a terminal line: the 20-pixel margin in the button-face colour with a frame line 3 pixels
// from its right edge and the line's icon, then the text in its colour on the white background.
class TerminalLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kMargin = 20;
    static constexpr int kLineChars = 160;
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
