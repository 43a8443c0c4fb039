#include "Lbr8ClassOfServiceGrid.h"

#include "ServiceNames.h"
#include "app/TModulesCollectionItem.h"
#include "protocol/Lbr8Codec.h"

Lbr8ClassOfServiceGrid::Lbr8ClassOfServiceGrid() : ClassOfServiceGrid(kRows, kClasses) {}

QString Lbr8ClassOfServiceGrid::rowCaption(int row) const { return ServiceNames::instance().lbr8().value(row - 1); }

QString Lbr8ClassOfServiceGrid::classHeader(int column) const
{
    return column >= 1 && column <= kClasses ? QString::number(column - 1, 16).toUpper() : QString();
}

bool Lbr8ClassOfServiceGrid::isEditable(int row, int column) const
{
    return column >= 1 && column <= kClasses && flagByte(row) >= 0;
}

void Lbr8ClassOfServiceGrid::loadCells(const TModulesCollectionItem &m)
{
    for (int column = 1; column <= kClasses; ++column) {
        const KoRecord &r = m.koRecords[size_t(column - 1)];
        for (int row = 1; row <= kFlagRows; ++row)
            setFlag(row, column, r[size_t(flagByte(row))]);
        setText(kMaskRow, column, lbr8::maskText(r));
        setText(kBlackListRow, column, lbr8::blackListText(r));
    }
}

void Lbr8ClassOfServiceGrid::saveCells(TModulesCollectionItem &m) const
{
    for (int column = 1; column <= kClasses; ++column) {
        KoRecord &r = m.koRecords[size_t(column - 1)];
        for (int row = 1; row <= kFlagRows; ++row)
            r[size_t(flagByte(row))] = flag(row, column) ? 1 : 0;
        // The mask and the black list are not typed here: their texts go back as they stand, cut
        // to what the record holds. A text the record could not hold leaves the record as it was.
        lbr8::setMaskText(r, cell(kMaskRow, column).text.left(1));
        lbr8::setBlackListText(r, cell(kBlackListRow, column).text.left(lbr8::kBlackListChars));
    }
}
