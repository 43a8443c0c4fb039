/*
 * Draws the horizontal header of the class-of-service grid. QHeaderView paints every section
 * itself, except column 0 when the model's CornerRole gives exactly two strings. That section gets
 * one header frame with a bold, right-aligned upper line and a plain, left-aligned lower line.
 */
#include "ClassOfServiceHeader.h"

#include "ClassOfServiceModel.h"

#include <QPainter>
#include <QStyleOptionHeader>

ClassOfServiceHeader::ClassOfServiceHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setDefaultAlignment(Qt::AlignCenter);
    setSectionsClickable(false);
    setHighlightSections(false);
}

void ClassOfServiceHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QStringList corner = logicalIndex == 0 && model()
        ? model()->headerData(0, Qt::Horizontal, ClassOfServiceModel::CornerRole).toStringList()
        : QStringList();
    // No model, a different column, or a list of any other length all fall back to the standard
    // header drawing.
    if (corner.size() != 2) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The frame of an empty section, then the two paragraphs.
    painter->save();
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    // Column 0 is the leftmost section, so it takes the frame style of the first section.
    opt.position = QStyleOptionHeader::Beginning;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, &opt, this);
    const QRect inner = rect.adjusted(margin, 1, -margin, -1);
    QFont bold = font();
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(QRect(inner.left(), inner.top(), inner.width(), inner.height() / 2), Qt::AlignRight | Qt::AlignVCenter,
                      corner[0]);
    painter->setFont(font());
    // The lower half takes the remainder, so an odd inner height such as 31 splits into 15 and 16
    // and no pixel row is lost.
    painter->drawText(QRect(inner.left(), inner.top() + inner.height() / 2, inner.width(), inner.height() - inner.height() / 2),
                      Qt::AlignLeft | Qt::AlignVCenter, corner[1]);
    // Restoring the painter keeps the bold font and pen from leaking into the sections drawn after
    // this one.
    painter->restore();
}
