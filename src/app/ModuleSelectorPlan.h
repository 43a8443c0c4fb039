#pragma once

#include <QString>
#include <QStringList>

// How the module selectors of the main window are refilled (updateModuleCbx), worked out without
// widgets: the items of every selector, what each selects afterwards and which tabs appear.
// A refilled selector starts without a selection; the rules below then choose one.
struct ModuleSelectorPlan {
    // Items of cbxKOModule, cbxIkVkMOdule, cbxPaintModule, cbxBlackModule and cbxISDNModule: the
    // names of the modules whose data has been read, in registry order.
    QStringList names;
    // Items of cbxAXModule: "-все-" (all modules), then the names.
    QStringList allItems;
    // Selection of cbxKOModule: the only item, else the text it showed before when still listed.
    int koIndex = -1;
    // Selection of cbxAXModule, cbxPaintModule, cbxBlackModule, cbxISDNModule and cbxIkVkMOdule:
    // their first item when they have one.
    int axIndex = -1;
    int firstIndex = -1;
    // Selection of cbxBlackModule: the text it showed before when still listed (an operator who
    // works on one module's black list keeps it while other modules are read), else the first item.
    int blackIndex = -1;
    // Tabs to show (never hidden here): object names in the main page control.
    QStringList tabsToShow;

    struct Options {
        bool traceRight = false;   // the user may trace (TabSheet4)
        bool isdn = false;         // "ISDN" is 1 (TabSheet9)
        bool ikVk = false;         // "IkVk" is 1 (tsIKVK)
        bool blackList = false;    // "BlackList" is 1 (TabSheet3)
    };
    static ModuleSelectorPlan make(const QStringList &names, const QString &rememberedKoText, const Options &options,
                                   const QString &rememberedBlackText = {});
};
