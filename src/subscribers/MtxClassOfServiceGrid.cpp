/*
 * Maps each cell of an MTX class-of-service grid to one byte of the module's class records, and
 * loads and saves cells through the two row-to-byte tables below. Standard columns 1..8 use
 * kStandardBytes and extended columns 9..24 use kExtendedBytes; a -1 entry makes both loadCells
 * and saveCells skip that cell. Row 1 of a standard column is the one exception to flag handling:
 * it carries the low hexadecimal digit of byte 0 as text.
 */
#include "MtxClassOfServiceGrid.h"

#include "ServiceNames.h"
#include "SubscribersStrings.h"
#include "app/TModulesCollectionItem.h"

namespace {

// Record byte shown in rows 1..18 (index row - 1); -1: nothing.
constexpr int kStandardBytes[MtxClassOfServiceGrid::kRows] = {0, 1, 2, 3, 8, 4, 5, 6, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// Extended classes map nothing to rows 1..4, because line type and bans come from the subscriber.
// Rows 5..9 match the standard table, so SOVA always reads byte 8, and rows 10..18 read bytes
// 9..17.
constexpr int kExtendedBytes[MtxClassOfServiceGrid::kRows] = {-1, -1, -1, -1, 8, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17};

} // namespace

MtxClassOfServiceGrid::MtxClassOfServiceGrid() : ClassOfServiceGrid(kRows, kStandardClasses + kExtendedClasses) {}

// Rows outside 1..18 return -1, so callers skip them instead of indexing past the tables.
int MtxClassOfServiceGrid::standardByte(int row) { return row >= 1 && row <= kRows ? kStandardBytes[row - 1] : -1; }
int MtxClassOfServiceGrid::extendedByte(int row) { return row >= 1 && row <= kRows ? kExtendedBytes[row - 1] : -1; }

QString MtxClassOfServiceGrid::rowCaption(int row) const { return ServiceNames::instance().mtx().value(row - 1); }

QString MtxClassOfServiceGrid::classHeader(int column) const
{
    if (isStandardColumn(column))
        return S(subscribersText::kListStandardClass).trimmed() + u'\n' + QString::number(column - 1);
    if (column > kStandardClasses && column <= classCount())
        return S(subscribersText::kListExtendedClass).trimmed() + u'\n'
            + QString::number(column - 1 - kStandardClasses, 16).toUpper();
    return {};
}

bool MtxClassOfServiceGrid::isEditable(int row, int column) const
{
    // Standard classes: the bans, SOVA and the four services; extended classes: SOVA and every service.
    if (isStandardColumn(column))
        return row >= 2 && row <= 9;
    // Row 1 of a standard column is never editable, so its line-type digit only changes through
    // what loadCells put there.
    return column > kStandardClasses && column <= classCount() && row >= 5 && row <= kRows;
}

void MtxClassOfServiceGrid::loadCells(const TModulesCollectionItem &m)
{
    for (int column = 1; column <= classCount(); ++column) {
        // recordOfColumn is column - 1, so column 9 reads record 8 (extended class 0). koRecords
        // must therefore hold at least 24 records.
        const KoRecord &r = m.koRecords[size_t(recordOfColumn(column))];
        const bool standard = isStandardColumn(column);
        for (int row = 1; row <= kRows; ++row) {
            const int b = standard ? standardByte(row) : extendedByte(row);
            if (b < 0)
                continue;
            if (standard && row == 1)
                setText(row, column, QString::number(r[0] & 0x0F, 16).toUpper());
            else
                setFlag(row, column, r[size_t(b)]);
        }
    }
}

void MtxClassOfServiceGrid::saveCells(TModulesCollectionItem &m) const
{
    for (int column = 1; column <= classCount(); ++column) {
        KoRecord &r = m.koRecords[size_t(recordOfColumn(column))];
        const bool standard = isStandardColumn(column);
        for (int row = 1; row <= kRows; ++row) {
            const int b = standard ? standardByte(row) : extendedByte(row);
            if (b < 0)
                continue;
            if (standard && row == 1) {
                // The line type is shown, not switched: its digit goes back as it stands.
                bool ok = false;
                // Text that is not hexadecimal leaves byte 0 as it was. "A" stores 0x0A, and
                // because the whole byte is overwritten, its upper four bits are cleared.
                const int type = cell(row, column).text.toInt(&ok, 16);
                if (ok)
                    r[0] = quint8(type & 0x0F);
            } else {
                // Any set flag is stored as 1 and a cleared one as 0, whatever value the byte held
                // before.
                r[size_t(b)] = flag(row, column) ? 1 : 0;
            }
        }
    }
}
