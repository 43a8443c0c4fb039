/*
 * Looks up board and line names by type code in the registry tables, truncated to 20 characters,
 * and reports line counts and test flags for LBR8 boards.
 */
#include "BoardTypes.h"

#include "EquipmentStrings.h"

namespace BoardTypes {

namespace {
constexpr int kNameLength = 20;

template<size_t N>
QString tableName(const StringKey (&table)[N], int code)
{
    // A code outside the table yields an empty name, for example code 38 or -1.
    return code >= 0 && size_t(code) < N ? S(table[code]).left(kNameLength) : QString();
}
} // namespace

void registerStrings()
{
    auto &reg = StringRegistry::instance();
    reg.registerKeys(equipment::kBoardNames, std::size(equipment::kBoardNames));
    reg.registerKeys(equipment::kLineNames, std::size(equipment::kLineNames));
}

QString boardName(int code) { return tableName(equipment::kBoardNames, code); }
QString lineName(int code) { return tableName(equipment::kLineNames, code); }

bool isEmptySlot(int code) { return code == 0 || code == 37; }

Lbr8Board lbr8Board(int code)
{
    switch (code) {
    case 1:
    case 2: return {8, true, true};
    case 3: return {16, true, true};
    case 12: return {8, false, false};
    case 14: return {0, true, false};
    case 36: return {32, true, true};
    // Codes not listed give no lines and no tests; code 12, for example, has 8 lines but allows no
    // test.
    default: return {};
    }
}

} // namespace BoardTypes
