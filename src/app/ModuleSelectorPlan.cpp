/*
 * Turns the names of the read modules, the remembered selector texts and the option flags into a
 * plan of selector items, selections and tabs to show, without touching any widget.
 */
#include "ModuleSelectorPlan.h"

#include "RegistryStrings.h"

ModuleSelectorPlan ModuleSelectorPlan::make(const QStringList &names, const QString &rememberedKoText, const Options &options,
                                            const QString &rememberedBlackText)
{
    ModuleSelectorPlan p;
    p.names = names;
    // With no names, no tab is added to the list.
    if (!names.isEmpty()) {
        p.tabsToShow << QStringLiteral("TabSheet1") << QStringLiteral("TabSheet2");
        if (options.traceRight)
            p.tabsToShow << QStringLiteral("TabSheet4");
        if (options.isdn)
            p.tabsToShow << QStringLiteral("TabSheet9");
        if (options.ikVk)
            p.tabsToShow << QStringLiteral("tsIKVK");
        if (options.blackList)
            p.tabsToShow << QStringLiteral("TabSheet3");
    }
    p.allItems = QStringList{u'-' + S(registry::kAllModules) + u'-'} + names;
    if (names.size() == 1)
        p.koIndex = 0;
    else if (names.size() > 1)
        p.koIndex = int(names.indexOf(rememberedKoText));
    p.axIndex = 0;
    p.firstIndex = names.isEmpty() ? -1 : 0;
    const int black = rememberedBlackText.isEmpty() ? -1 : int(names.indexOf(rememberedBlackText));
    p.blackIndex = black >= 0 ? black : p.firstIndex;
    return p;
}
