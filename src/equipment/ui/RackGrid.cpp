/*
 * Shows a rack description as a table view whose cells are all painted by a delegate. The model
 * only reports the rack's row and column counts and holds no data; the delegate asks the grid for
 * the block at each cell and draws it from RackLamps' plan. setRack swaps the shared rack and
 * resets the model's dimensions, so the view's shape follows the shown rack. repaintRack redraws
 * after block states change without resizing.
 */
#include "RackGrid.h"

#include "EquipmentIcons.h"
#include "equipment/RackLamps.h"
#include "equipment/TStativ.h"

#include <QHeaderView>
#include <QPainter>

// A dimension-only model: cells exist so they can be selected and painted, data returns nothing,
// and everything visible comes from the delegate.
class RackGrid::Model : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setDimensions(int rows, int columns)
    {
        // A full reset is used because rows and columns may both change at once; views drop their
        // current index and selection.
        beginResetModel();
        rows_ = rows;
        columns_ = columns;
        endResetModel();
    }
    // A flat table: only the invisible root has rows or columns.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : columns_; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    // One empty cell until a rack is set, the same as setRack's null case.
    int rows_ = 1;
    int columns_ = 1;
};

class RackGrid::Delegate : public QStyledItemDelegate {
public:
    Delegate(RackGrid &grid, const ModuleRegistry &registry) : QStyledItemDelegate(&grid), grid_(grid), registry_(registry) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A cell with no block gets only the default background and selection, since data is
        // empty.
        TBlock *block = grid_.blockAt(index.row(), index.column());
        if (!block) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        // The plan needs the shown rack's server index; rack() is set here because blockAt returns
        // a block only when a rack is shown.
        const RackLamps::CellPlan cell = RackLamps::plan(*block, registry_, grid_.rack()->serverIndex);
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, QColor(128, 128, 128));
        p->setPen(QPen(Qt::black, 3));
        p->setBrush(Qt::NoBrush);
        // The outline is inset by one pixel so the 3-pixel pen stays mostly inside the cell.
        p->drawRect(r.adjusted(1, 1, -1, -1));

        auto lamp = [&](RackLamps::Lamp l, int x, int y) {
            // A negative picture index means the lamp is not drawn.
            const int picture = RackLamps::lampPicture(l);
            if (picture >= 0)
                p->drawPixmap(x, y, EquipmentIcons::lamp(picture));
        };
        const int left = r.left();
        // QRect::right() is one less than the edge, so +1 gives the real edge; in a 100-wide cell
        // at x 0 the right lamp starts at 82.
        const int right = r.right() + 1;
        const int top = r.top();
        lamp(cell.left, left + 2, top + 2);
        lamp(cell.right, right - 18, top + 2);

        QFont f = option.font;
        f.setPixelSize(11);
        p->setFont(f);
        const int h = QFontMetrics(f).height();
        p->setPen(option.palette.color(QPalette::Text));
        if (!cell.leftLabel.isEmpty())
            p->drawText(QRect(left + 15, top + 15, 40, h), Qt::AlignLeft | Qt::AlignTop, cell.leftLabel);
        if (!cell.rightLabel.isEmpty())
            p->drawText(QRect(right - 35, top + 15, 40, h), Qt::AlignLeft | Qt::AlignTop, cell.rightLabel);
        // The kind's name in the main window's face colour, smaller when it would not fit the cell.
        const int room = qMax(0, right - left - 35 - 2);
        // Shrinks the font one pixel per pass while the name is too wide, stopping at 8 pixels. In
        // a 100-wide cell the room is 63, so a name 70 wide at 11 pixels tries 10, 9 and 8, then
        // stops whether or not it fits.
        for (int px = 11; px > 8 && QFontMetrics(f).horizontalAdvance(cell.kindName) > room; --px) {
            f.setPixelSize(px - 1);
            p->setFont(f);
        }
        p->setPen(option.palette.color(QPalette::Button));
        p->drawText(QRect(left + 35, top + 3, room, h), Qt::AlignLeft | Qt::AlignTop, cell.kindName);
        // Restores pen, brush and font so the next cell starts from the view's own state.
        p->restore();
    }

private:
    RackGrid &grid_;
    const ModuleRegistry &registry_;
};

RackGrid::RackGrid(const ModuleRegistry &registry, QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("dgStativ"));
    model_ = new Model(this);
    setModel(model_);
    // The delegate keeps a reference to this grid and is parented to it, so it lives exactly as
    // long as the grid.
    setItemDelegate(new Delegate(*this, registry));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(100);
    verticalHeader()->setDefaultSectionSize(30);
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTableView::doubleClicked, this, [this] {
        // The block of the current cell, as the grid's own double click sees it.
        const QModelIndex current = currentIndex();
        // Only a cell holding a block emits; double clicks on empty positions do nothing.
        if (TBlock *b = current.isValid() ? blockAt(current.row(), current.column()) : nullptr)
            Q_EMIT blockDoubleClicked(b);
    });
}

RackGrid::~RackGrid() = default;

void RackGrid::setRack(std::shared_ptr<TStativ> rack)
{
    rack_ = std::move(rack);
    // A null rack leaves one empty cell instead of an empty table.
    if (rack_)
        model_->setDimensions(rack_->rowCount, rack_->count);
    else
        model_->setDimensions(1, 1);
    // Repaints even when the shape is unchanged, since a new rack of the same size still holds
    // other blocks.
    viewport()->update();
}

// Null without a rack; otherwise whatever FindBlock returns for the position.
TBlock *RackGrid::blockAt(int row, int column) const { return rack_ ? rack_->FindBlock(row, column) : nullptr; }

// Only repaints: the model's shape stays as it is, so a rack whose dimensions changed needs
// setRack.
void RackGrid::repaintRack() { viewport()->update(); }
