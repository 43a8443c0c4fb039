#pragma once

#include <QString>

struct TModulesCollectionItem;
struct TSubscrCollectionItem;
class ModuleRegistry;

// The directory number of a subscriber line: the module's prefix text at the line's prefix index
// followed by the tens and units written with two digits, or "-------" for a line without number
// (prefix index 255, or an index beyond the module's prefix table).
struct DirectoryNumber {
    static constexpr int kMaxLength = 7;
    static constexpr int kNoPrefix = 255;
    static QString noNumber() { return QStringLiteral("-------"); }

    static bool hasNumber(const TModulesCollectionItem &m, int prefixIndex);
    static QString text(const TModulesCollectionItem &m, int prefixIndex, int tensUnits);
    static QString text(const TModulesCollectionItem &m, const TSubscrCollectionItem &s);
    static QString text(const ModuleRegistry &r, const TSubscrCollectionItem &s);
    // Tens and units as the grids and dialogs write them ("%.2d").
    static QString twoDigits(int tensUnits);
};
