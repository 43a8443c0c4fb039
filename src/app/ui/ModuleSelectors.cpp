/*
 * Keeps the main window's module combo boxes in step with the module registry. Each refill
 * remembers the KO and black-list picks and builds a ModuleSelectorPlan from the registry's names
 * and the settings flags. It then fills every combo it finds by object name, with signals blocked,
 * and shows the tabs the plan names. moduleOfItem maps a combo item back to a registry index.
 */
#include "ModuleSelectors.h"

#include "app/ModuleRegistry.h"
#include "app/Settings.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QWidget>

ModuleSelectors::ModuleSelectors(QWidget &window, ModuleRegistry &registry, const Settings &settings,
                                 std::function<void(const QString &)> showTab, QObject *parent)
    : QObject(parent), window_(window), registry_(registry), settings_(settings), show_tab_(std::move(showTab))
{
    // Runs refill every time the registry emits moduleSelectorsChanged, for as long as this object
    // lives.
    connect(&registry_, &ModuleRegistry::moduleSelectorsChanged, this, &ModuleSelectors::refill);
}

QComboBox *ModuleSelectors::combo(const char *name) const
{
    return window_.findChild<QComboBox *>(QLatin1String(name));
}

void ModuleSelectors::refill()
{
    // With no modules, every selector keeps the items it had.
    if (registry_.count() == 0)
        return;
    QComboBox *ko = combo("cbxKOModule");
    // Read before any box is cleared, so that the plan can select the same module again.
    const QString rememberedKo = ko ? ko->currentText() : QString();
    QComboBox *black = combo("cbxBlackModule");
    const QString rememberedBlack = black ? black->currentText() : QString();

    ModuleSelectorPlan::Options options;
    // Without a callback, the trace right counts as absent.
    options.traceRight = trace_right_ && trace_right_();
    options.isdn = settings_.isdn == 1;
    options.ikVk = settings_.ikVk == 1;
    options.blackList = settings_.blackList == 1;
    const ModuleSelectorPlan plan =
        ModuleSelectorPlan::make(registry_.moduleSelectorNames(), rememberedKo, options, rememberedBlack);

    auto fill = [](QComboBox *box, const QStringList &items, int selected) {
        if (!box)
            return;
        // Blocks change signals through clear, addItems and setCurrentIndex; the blocker lifts
        // when the lambda returns.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(selected);
    };
    fill(ko, plan.names, plan.koIndex);
    fill(combo("cbxAXModule"), plan.allItems, plan.axIndex);
    fill(combo("cbxPaintModule"), plan.names, plan.firstIndex);
    fill(black, plan.names, plan.blackIndex);
    fill(combo("cbxISDNModule"), plan.names, plan.firstIndex);
    for (const QString &tab : plan.tabsToShow)
        if (show_tab_)
            show_tab_(tab);

    if (QComboBox *ikVkModule = combo("cbxIkVkMOdule")) {
        fill(ikVkModule, plan.names, plan.firstIndex);
        if (QComboBox *ikVk = combo("cbxIkVk")) {
            const QSignalBlocker block(ikVk);
            // The first item when there is one, else no selection.
            ikVk->setCurrentIndex(ikVk->count() > 0 ? 0 : -1);
        }
        Q_EMIT ikVkViewRefreshRequested();
    }
    Q_EMIT refilled();
}

int ModuleSelectors::moduleOfItem(const ModuleRegistry &registry, int item, const QString &text)
{
    if (item < 0 || text.isEmpty())
        return -1;
    int k = 0;
    for (int m = 0; m < registry.count(); ++m) {
        // Modules without data are not among the items, so they do not advance k.
        if (registry.module(m).dataState == 0)
            continue;
        // Example: modules A (with data), B (without) and C (with data). Item 1 skips B and lands
        // on C, so the result is 2 if C's name equals text; otherwise the lookup falls back to the
        // name.
        if (k++ == item)
            return registry.module(m).name == text ? m : registry.GetModuleIndex(text);
    }
    // Reached when item lies past the last module with data.
    return registry.GetModuleIndex(text);
}
