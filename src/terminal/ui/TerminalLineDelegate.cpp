/*
 * Paints one terminal line as an item of the line view: it reads the text, colour index and icon
 * index from the model's roles, draws the margin with the icon, then the text. Colours come from
 * TerminalLine's palette, except when the row is selected, when the style's highlight colours are
 * used. Every row reports the same size hint.
 */
#include "TerminalLineDelegate.h"

#include "TerminalIcons.h"
#include "TerminalLineModel.h"
#include "terminal/TerminalLine.h"

#include <QApplication>
#include <QPainter>

void TerminalLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect r = option.rect;
    const QRect margin(r.left(), r.top(), kMargin, r.height());
    const QPalette &pal = option.palette;
    painter->fillRect(margin, pal.color(QPalette::Button));
    painter->setPen(pal.color(QPalette::Mid));
    // The frame line sits 3 pixels inside the margin's right edge, leaving the rest of the margin
    // for the icon.
    painter->drawLine(margin.right() - 3, r.top(), margin.right() - 3, r.bottom());
    const int icon = index.data(TerminalLineModel::IconRole).toInt();
    if (icon > 0) {
        const QPixmap &pm = TerminalIcons::line(icon);
        // The 16-pixel icon is drawn 1 pixel from the left and centred vertically in the row.
        painter->drawPixmap(margin.left() + 1, r.top() + (r.height() - pm.height()) / 2, pm);
    }
    const QRect text(r.left() + kMargin, r.top(), r.width() - kMargin, r.height());
    const bool selected = option.state & QStyle::State_Selected;
    // Unselected text always sits on the palette's background entry, whatever the line's colour.
    painter->fillRect(text, selected ? pal.color(QPalette::Highlight)
                                     : QColor::fromRgb(TerminalLine::paletteRgb(TerminalLine::kColourBackground)));
    painter->setFont(option.font);
    painter->setPen(selected ? pal.color(QPalette::HighlightedText)
                             : QColor::fromRgb(TerminalLine::paletteRgb(index.data(TerminalLineModel::ColourRole).toInt())));
    painter->drawText(text.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
}

QSize TerminalLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index);
    // Every line has the size of the longest one the link can deliver (a prefix and 142 characters
    // of text), so that the view lays out thousands of lines without measuring them.
    const QFontMetrics fm(option.font);
    // Width is the margin, 4 pixels of padding and 160 widths of 'M'; height is the font height
    // plus 2, at least 18 pixels.
    return {kMargin + 4 + fm.horizontalAdvance(QLatin1Char('M')) * kLineChars, qMax(18, fm.height() + 2)};
}
