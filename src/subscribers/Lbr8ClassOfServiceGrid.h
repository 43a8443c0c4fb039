#pragma once

#include "ClassOfServiceGrid.h"

// The class-of-service table of an LBR8 module: its eight classes 0..7 (columns 1..8, class
// records 0..7) against twelve rows: the ten permissions of rows 1..10 (record bytes 0..9, each a
// bit of the class's entry in the module's class table), the direction mask (row 11, one
// hexadecimal digit) and the black list (row 12, up to six digits and commas). The ten permissions
// switch; the mask and the black list are shown and saved back as they stand.
class Lbr8ClassOfServiceGrid : public ClassOfServiceGrid {
public:
    static constexpr int kRows = 12;
    static constexpr int kClasses = 8;
    static constexpr int kFlagRows = 10;
    static constexpr int kMaskRow = 11;
    static constexpr int kBlackListRow = 12;

    Lbr8ClassOfServiceGrid();

    QString rowCaption(int row) const override;
    QString classHeader(int column) const override;
    bool isEditable(int row, int column) const override;

    // The record byte of permission row `row` (1..10): row - 1; -1 for any other row.
    static int flagByte(int row) { return row >= 1 && row <= kFlagRows ? row - 1 : -1; }

protected:
    void loadCells(const TModulesCollectionItem &m) override;
    void saveCells(TModulesCollectionItem &m) const override;
};
