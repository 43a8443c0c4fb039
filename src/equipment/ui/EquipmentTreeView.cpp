/*
 * Shows the equipment tree model through an identity proxy that adds icons, bold top levels and
 * check boxes, with a two-row header that merges neighbouring columns sharing a band caption, in a
 * tree view that draws its own dotted branch lines. The proxy maps each view index back to the
 * source model to find its node. Check-box clicks go to the tree model's editCheck, which applies
 * its own rule instead of the state the view proposes. setTreeModel must be called after
 * construction to attach the proxy, hide the flag columns and set the widths. The view emits
 * leftButtonReleased after the base release handling.
 */
#include "EquipmentTreeView.h"

#include "EquipmentIcons.h"
#include "equipment/EquipmentTreeModel.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

using M = EquipmentTreeModel;

EquipmentTreePresentation::EquipmentTreePresentation(EquipmentTreeModel &tree, QObject *parent)
    : QIdentityProxyModel(parent), tree_(tree)
{
    setSourceModel(&tree);
}

bool EquipmentTreePresentation::hasCheckBox(const QModelIndex &index) const
{
    // Only the two check columns can carry a box, and only when the node's matching flag column
    // (ColFlagSet for ColCheckSet, ColFlagLine for ColCheckLine) reads true; a null node gets
    // none.
    if (index.column() != M::ColCheckSet && index.column() != M::ColCheckLine)
        return false;
    const M::Node *n = tree_.node(mapToSource(index));
    return n && n->isTrue(index.column() == M::ColCheckSet ? M::ColFlagSet : M::ColFlagLine);
}

QVariant EquipmentTreePresentation::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // n may be null: each role that dereferences it first checks n or goes through hasCheckBox,
    // which is false for a null node.
    const M::Node *n = tree_.node(mapToSource(index));
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // The check columns show their value as the box only.
        if (column == M::ColCheckSet || column == M::ColCheckLine)
            return {};
        break;
    case Qt::DecorationRole:
        if (column == M::ColName && n)
            return EquipmentIcons::treeIcon(n->icon);
        return {};
    case Qt::FontRole:
        // Nodes at level 0 or 1 are bold; deeper nodes get an empty variant, so the view's default
        // font applies.
        if (n && n->level() <= 1) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::CheckStateRole: {
        if (!hasCheckBox(index))
            return {};
        // The check column's own text holds the state, compared case-insensitively, so "TRUE" is
        // also checked and an empty or other text is unchecked.
        const QString &v = n->text[size_t(column)];
        if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return Qt::Checked;
        if (v.compare(QLatin1String("gray"), Qt::CaseInsensitive) == 0)
            return Qt::PartiallyChecked;
        return Qt::Unchecked;
    }
    default: break;
    }
    return QIdentityProxyModel::data(index, role);
}

bool EquipmentTreePresentation::setData(const QModelIndex &index, const QVariant &, int role)
{
    // Whatever state the view proposes, the tree's own toggle rule decides.
    if (role != Qt::CheckStateRole || !hasCheckBox(index))
        return false;
    // The proposed value is ignored; the result is whatever editCheck reports.
    return tree_.editCheck(tree_.node(mapToSource(index)), index.column());
}

Qt::ItemFlags EquipmentTreePresentation::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QIdentityProxyModel::flags(index);
    // Only cells that pass hasCheckBox become user-checkable, so the view toggles no other cell.
    if (hasCheckBox(index))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant EquipmentTreePresentation::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QIdentityProxyModel::headerData(section, orientation, role);
}

// --- header -----------------------------------------------------------------------------------------

BandedHeader::BandedHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setDefaultAlignment(Qt::AlignCenter);
    setSectionsClickable(false);
}

QSize BandedHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // Two text rows plus 12 pixels of padding: with a 15-pixel font height the header is 42 pixels
    // tall, half for the bands and half for the captions.
    s.setHeight(2 * fontMetrics().height() + 12);
    return s;
}

void BandedHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The column captions take the lower row; the bands are painted over the upper one.
    QRect lower = rect;
    // For a 42-pixel section the caption gets the rows from 21 downwards; the upper half is left
    // empty for paintEvent.
    lower.setTop(rect.top() + rect.height() / 2);
    QHeaderView::paintSection(painter, lower, logicalIndex);
}

void BandedHeader::paintEvent(QPaintEvent *e)
{
    // The base paint draws every caption through paintSection first; the bands are then drawn over
    // the empty upper half.
    QHeaderView::paintEvent(e);
    QPainter painter(viewport());
    const int bandHeight = height() / 2;
    int visual = 0;
    // Walks the sections in visual order, grouping each visible section with the following visible
    // ones that have the same band caption; hidden sections are skipped and do not split a group.
    // Visible columns with bands A, A, B give two bands, the first from the left edge of the first
    // section to the right edge of the second.
    while (visual < count()) {
        const int first = logicalIndex(visual);
        if (isSectionHidden(first)) {
            ++visual;
            continue;
        }
        const QString band = EquipmentTreeModel::bandCaption(first);
        int left = sectionViewportPosition(first);
        int right = left + sectionSize(first);
        ++visual;
        while (visual < count()) {
            const int next = logicalIndex(visual);
            if (isSectionHidden(next)) {
                ++visual;
                continue;
            }
            if (EquipmentTreeModel::bandCaption(next) != band)
                break;
            right = sectionViewportPosition(next) + sectionSize(next);
            ++visual;
        }
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = QRect(left, 0, right - left, bandHeight);
        opt.text = band;
        opt.textAlignment = Qt::AlignCenter;
        opt.section = first;
        opt.position = QStyleOptionHeader::Middle;
        // Each band is drawn as one header section carrying the group's first logical index,
        // always with the Middle position.
        style()->drawControl(QStyle::CE_Header, &opt, &painter, this);
    }
}

// --- view -------------------------------------------------------------------------------------------

EquipmentTreeView::EquipmentTreeView(QWidget *parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("dtlEquipment"));
    setHeader(new BandedHeader(this));
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Right-button presses emit customContextMenuRequested with the position instead of showing a
    // default menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setIconSize(QSize(16, 16));
    // The selection stays highlighted when the tree loses the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
}

void EquipmentTreeView::setTreeModel(EquipmentTreePresentation *model)
{
    setModel(model);
    // Columns from ColFlagSet up to ColumnCount hold the flags and stay hidden.
    for (int c = M::ColFlagSet; c < M::ColumnCount; ++c)
        setColumnHidden(c, true);
    // Pixel widths of the first eight columns in model order; any later column keeps the default
    // width.
    const int widths[] = {260, 70, 90, 110, 170, 230, 60, 60};
    for (int c = 0; c < int(std::size(widths)); ++c)
        setColumnWidth(c, widths[c]);
}

void EquipmentTreeView::mouseReleaseEvent(QMouseEvent *e)
{
    // The base handling runs first, so listeners of leftButtonReleased see the view after the
    // release was processed.
    QTreeView::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        Q_EMIT leftButtonReleased();
}

void EquipmentTreeView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    // Dotted tree lines in the grey-text colour, and a box with + or - for nodes with children.
    const int indent = indentation();
    QPen pen(palette().color(QPalette::Disabled, QPalette::Text));
    pen.setStyle(Qt::DotLine);
    painter->save();
    painter->setPen(pen);
    const int midY = rect.top() + rect.height() / 2;

    // Ancestors: a vertical line through the row where an ancestor has later siblings.
    int level = 0;
    // level counts the ancestors: 0 for a top-level row.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++level;
    // With root decoration the top level has its own indentation column, so a row at level 2 gets
    // three columns of lines, the rightmost being its own.
    const int levels = rootIsDecorated() ? level + 1 : level;
    QModelIndex at = index;
    // Goes from the row's own column leftwards, one ancestor per column: the own column gets a
    // line down to the middle (through the whole row when a later sibling follows) and a stub to
    // the right; an ancestor's column gets a full vertical line only when that ancestor has a
    // later sibling.
    for (int l = levels - 1; l >= 0 && at.isValid(); --l) {
        const int cx = rect.left() + l * indent + indent / 2;
        const bool hasNext = at.sibling(at.row() + 1, 0).isValid();
        if (at == index) {
            painter->drawLine(cx, rect.top(), cx, hasNext ? rect.bottom() : midY);
            painter->drawLine(cx, midY, cx + indent / 2, midY);
        } else if (hasNext) {
            painter->drawLine(cx, rect.top(), cx, rect.bottom());
        }
        at = at.parent();
    }

    // The 8-pixel box sits on the row's own column centred on midY; the minus stroke is always
    // drawn and the vertical stroke is added while collapsed, making a plus.
    if (model()->hasChildren(index)) {
        const int cx = rect.left() + (levels - 1) * indent + indent / 2;
        const QRect box(cx - 4, midY - 4, 8, 8);
        painter->setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter->setBrush(palette().color(QPalette::Base));
        painter->drawRect(box);
        painter->setPen(palette().color(QPalette::Text));
        painter->drawLine(box.left() + 2, midY, box.right() - 2, midY);
        if (!isExpanded(index))
            painter->drawLine(cx, box.top() + 2, cx, box.bottom() - 2);
    }
    painter->restore();
}
