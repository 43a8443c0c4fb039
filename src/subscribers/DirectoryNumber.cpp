/*
 * Builds a line's directory number text. Each overload hands down to the next: the registry first
 * checks the module index, then the prefix index is checked against the module's prefix table
 * before the prefix and the two-digit tens and units are joined.
 */
#include "DirectoryNumber.h"

#include "app/ModuleRegistry.h"

bool DirectoryNumber::hasNumber(const TModulesCollectionItem &m, int prefixIndex)
{
    return prefixIndex != kNoPrefix && prefixIndex >= 0 && prefixIndex < m.prefixTable.size();
}

QString DirectoryNumber::twoDigits(int tensUnits)
{
    // Pads to at least two digits and never cuts: 7 gives "07", 123 stays "123", and a negative
    // value is written plainly, so -5 gives "-5".
    return tensUnits < 0 ? QString::number(tensUnits) : QStringLiteral("%1").arg(tensUnits, 2, 10, QLatin1Char('0'));
}

QString DirectoryNumber::text(const TModulesCollectionItem &m, int prefixIndex, int tensUnits)
{
    if (!hasNumber(m, prefixIndex))
        return noNumber();
    return m.prefixTable[prefixIndex] + twoDigits(tensUnits);
}

QString DirectoryNumber::text(const TModulesCollectionItem &m, const TSubscrCollectionItem &s)
{
    return text(m, s.prefixIndex, s.tensUnits);
}

QString DirectoryNumber::text(const ModuleRegistry &r, const TSubscrCollectionItem &s)
{
    if (!r.isValidIndex(s.moduleIndex))
        return noNumber();
    return text(r.module(s.moduleIndex), s);
}
