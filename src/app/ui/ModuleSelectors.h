#pragma once

#include "app/ModuleSelectorPlan.h"

#include <QObject>
#include <functional>

class ModuleRegistry;
class QComboBox;
class QWidget;
struct Settings;

// Refills the module selectors of the main window's tabs whenever the registry asks for it
// (updateModuleCbx). Selectors are found by their object names under the main window, so each
// tab's combo box takes part as soon as it exists; tabs appear through the given callback.
// Filling does not fire the selectors' change signals, as a program change of a selection never does.
class ModuleSelectors : public QObject {
    Q_OBJECT
public:
    ModuleSelectors(QWidget &window, ModuleRegistry &registry, const Settings &settings,
                    std::function<void(const QString &tab)> showTab, QObject *parent = nullptr);

    // Whether the current user may trace (shows TabSheet4); no right until access control says so.
    void setTraceRight(std::function<bool()> traceRight) { trace_right_ = std::move(traceRight); }

    // The module an item of a selector names: items are the modules with data in registry order,
    // so the item's place decides (a name may repeat at another server) while its name still
    // matches; else the first module of that name. -1 for no item or no such module.
    static int moduleOfItem(const ModuleRegistry &registry, int item, const QString &text);

public Q_SLOTS:
    // Fills every selector that exists from the registry's modules with data.
    void refill();

Q_SIGNALS:
    // cbxIkVkMOdule and cbxIkVk got their first items: the IK/VK view shows them.
    void ikVkViewRefreshRequested();
    // Every selector was refilled (without change signals): a tab whose selector now names
    // another module than it shows draws that module.
    void refilled();

private:
    QComboBox *combo(const char *name) const;

    QWidget &window_;
    ModuleRegistry &registry_;
    const Settings &settings_;
    std::function<void(const QString &)> show_tab_;
    std::function<bool()> trace_right_;
};
