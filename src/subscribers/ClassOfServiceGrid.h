#pragma once

#include <QString>
#include <memory>
#include <vector>

struct TModulesCollectionItem;

// The class-of-service table of one module as the grid "Классы обслуживания" shows it: service
// rows 1..rowCount() against class columns 1..classCount() (row 0 and column 0 of the grid are its
// headers), every cell a flag, a short text or empty, with the rules of which cells the operator
// may switch. It is loaded from the module's current class records and saved back into them; a
// module family gives its own layout as a subclass (forModule). Plain data for the class-of-service
// page; rows and columns are counted as the grid counts them, so hidden rows shift nothing.
class ClassOfServiceGrid {
public:
    enum class CellKind { Empty, Flag, Text };
    struct Cell {
        CellKind kind = CellKind::Empty;
        bool on = false;    // a flag: "Y" (true) or "N"
        QString text;       // a text
    };

    virtual ~ClassOfServiceGrid();

    // The table of the module's family; none (nullptr) for a family whose classes are not edited
    // here. MTX modules: MtxClassOfServiceGrid; LBR8 modules: Lbr8ClassOfServiceGrid.
    static std::unique_ptr<ClassOfServiceGrid> forModule(const TModulesCollectionItem &m);

    int rowCount() const { return rows_; }
    int classCount() const { return classes_; }
    // The caption of service row `row` (1..rowCount()).
    virtual QString rowCaption(int row) const = 0;
    // The header of class column `column` (1..classCount()); its lines are separated by "\n".
    virtual QString classHeader(int column) const = 0;
    // Whether the operator may switch the cell (a flag of an editable row).
    virtual bool isEditable(int row, int column) const = 0;

    // A cell; an empty cell outside the grid.
    const Cell &cell(int row, int column) const;
    // Flips an editable cell between "Y" and "N" and sets the modified mark; false, with nothing
    // changed, for any other cell.
    bool toggle(int row, int column);
    bool isModified() const { return modified_; }
    // Row `row` is hidden when bit row - 1 of the module's KoMask is 0.
    bool isRowHidden(int row) const;

    // Fills every cell from the module's current class records and clears the modified mark.
    void load(const TModulesCollectionItem &m);
    // Copies the cells into the module's current class records (bytes the grid does not show keep
    // their values) and clears the modified mark. The caller marks the module's data changed.
    void save(TModulesCollectionItem &m);

protected:
    ClassOfServiceGrid(int rows, int classes);
    Cell &at(int row, int column);
    void setFlag(int row, int column, int value);
    void setText(int row, int column, const QString &text);
    bool flag(int row, int column) const { return cell(row, column).on; }

    virtual void loadCells(const TModulesCollectionItem &m) = 0;
    virtual void saveCells(TModulesCollectionItem &m) const = 0;

private:
    int rows_;
    int classes_;
    quint32 ko_mask_ = 0xFFFFFFFF;
    bool modified_ = false;
    std::vector<Cell> cells_;
};
