/*
 * Holds one module's class-of-service table as a flat row-major vector of cells, addressed with
 * 1-based rows and columns. load resets every cell to Empty, takes the module's KoMask and lets
 * the family subclass fill cells through setFlag and setText. toggle is the only operator edit and
 * the only thing that sets the modified mark. save hands the cells back to the subclass.
 */
#include "ClassOfServiceGrid.h"

#include "Lbr8ClassOfServiceGrid.h"
#include "MtxClassOfServiceGrid.h"
#include "ServiceGrid.h"
#include "app/TModulesCollectionItem.h"

#include <algorithm>

ClassOfServiceGrid::ClassOfServiceGrid(int rows, int classes)
    : rows_(rows), classes_(classes), cells_(size_t(rows * classes))
{
}

ClassOfServiceGrid::~ClassOfServiceGrid() = default;

std::unique_ptr<ClassOfServiceGrid> ClassOfServiceGrid::forModule(const TModulesCollectionItem &m)
{
    if (m.family == 2)
        return std::make_unique<MtxClassOfServiceGrid>();
    if (m.family == 1)
        return std::make_unique<Lbr8ClassOfServiceGrid>();
    return nullptr;
}

const ClassOfServiceGrid::Cell &ClassOfServiceGrid::cell(int row, int column) const
{
    // Out-of-range lookups return this shared empty cell, which is never written.
    static const Cell none;
    if (row < 1 || row > rows_ || column < 1 || column > classes_)
        return none;
    // With 5 classes, row 2 column 3 is index (2-1)*5 + 3-1 = 7.
    return cells_[size_t((row - 1) * classes_ + column - 1)];
}

ClassOfServiceGrid::Cell &ClassOfServiceGrid::at(int row, int column)
{
    // The range is checked only by Q_ASSERT, so subclasses must pass 1-based indices inside the
    // grid.
    Q_ASSERT(row >= 1 && row <= rows_ && column >= 1 && column <= classes_);
    return cells_[size_t((row - 1) * classes_ + column - 1)];
}

void ClassOfServiceGrid::setFlag(int row, int column, int value)
{
    Cell &c = at(row, column);
    c.kind = CellKind::Flag;
    c.on = value != 0;
    c.text.clear();
}

void ClassOfServiceGrid::setText(int row, int column, const QString &text)
{
    Cell &c = at(row, column);
    c.kind = CellKind::Text;
    c.on = false;
    c.text = text;
}

bool ClassOfServiceGrid::toggle(int row, int column)
{
    // Editability comes from the subclass; a Text or Empty cell is refused even in an editable
    // row.
    if (!isEditable(row, column) || cell(row, column).kind != CellKind::Flag)
        return false;
    Cell &c = at(row, column);
    c.on = !c.on;
    modified_ = true;
    return true;
}

bool ClassOfServiceGrid::isRowHidden(int row) const { return ServiceGrid::rowHidden(ko_mask_, row); }

void ClassOfServiceGrid::load(const TModulesCollectionItem &m)
{
    // Cells the subclass does not set stay Empty rather than keeping values from an earlier
    // module.
    std::fill(cells_.begin(), cells_.end(), Cell());
    ko_mask_ = m.KoMask;
    loadCells(m);
    // loadCells uses setFlag/setText, which never set the mark; clearing it here makes a fresh
    // load count as unmodified.
    modified_ = false;
}

void ClassOfServiceGrid::save(TModulesCollectionItem &m)
{
    saveCells(m);
    modified_ = false;
}
