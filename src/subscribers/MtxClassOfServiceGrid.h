#pragma once

#include "ClassOfServiceGrid.h"

// The class-of-service table of an MTX module: 18 service rows against the eight standard classes
// "СКО" 0..7 (columns 1..8, class records 0..7) and the sixteen extended classes "PКО" 0..F
// (columns 9..24, records 8..23). A standard class shows its line type (row 1, one hexadecimal
// digit, not switched), its three bans (rows 2..4), SOVA (row 5) and services (rows 6..9); an
// extended class shows SOVA and the services of rows 5..18, its bans and line type being the
// subscriber's own.
class MtxClassOfServiceGrid : public ClassOfServiceGrid {
public:
    static constexpr int kRows = 18;
    static constexpr int kStandardClasses = 8;
    static constexpr int kExtendedClasses = 16;

    MtxClassOfServiceGrid();

    QString rowCaption(int row) const override;
    QString classHeader(int column) const override;
    bool isEditable(int row, int column) const override;

    // The record byte that row `row` shows for a standard or an extended class; -1 where the row
    // shows nothing for that kind of class.
    static int standardByte(int row);
    static int extendedByte(int row);
    static bool isStandardColumn(int column) { return column >= 1 && column <= kStandardClasses; }
    // The class record of a column: k for standard class k, 8 + k for extended class k.
    static int recordOfColumn(int column) { return column - 1; }

protected:
    void loadCells(const TModulesCollectionItem &m) override;
    void saveCells(TModulesCollectionItem &m) const override;
};
