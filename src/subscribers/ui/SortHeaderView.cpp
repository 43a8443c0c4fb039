/*
 * A horizontal header that draws the style's sort indicator only on the sections last given to
 * setArrowSections.
 */
#include "SortHeaderView.h"

#include <QStyleOptionHeader>

SortHeaderView::SortHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

void SortHeaderView::setArrowSections(const QList<int> &sections)
{
    arrows_ = sections;
    // The viewport is repainted so the changed arrows show at once.
    viewport()->update();
}

void SortHeaderView::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // Always ascending; the style draws "ascending" as SortDown.
    option->sortIndicator = arrows_.contains(logicalIndex) ? QStyleOptionHeader::SortDown : QStyleOptionHeader::None;
}
