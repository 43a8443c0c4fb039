/*
 * Puts the tracing page on the main window's sheet "TabSheet4", ties it to the module selectors
 * and enables that tab. Without tracing, modules or that sheet it does nothing, and page() stays
 * null.
 */
#include "TracingUi.h"

#include "TracingPage.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/ui/ModuleSelectors.h"
#include "app/ui/TMainForm.h"

#include <QLayout>
#include <QTabWidget>

TracingUi::TracingUi(TMainForm &main, Station &station) : QObject(&main)
{
    if (!station.hasTracing() || !station.hasModules())
        return;
    QWidget *sheet = main.tabSheet(QStringLiteral("TabSheet4"));
    if (!sheet)
        return;
    page_ = new TracingPage(station.tracing(), station.modules(), sheet);
    // The sheet must already have a layout.
    sheet->layout()->addWidget(page_);
    if (ModuleSelectors *selectors = main.moduleSelectors()) {
        connect(selectors, &ModuleSelectors::refilled, page_, &TracingPage::selectorsRefilled);
        // Modules reported before this tab came are in the box already.
        selectors->refill();
    }
    QTabWidget *pc = main.pageControl();
    pc->setTabEnabled(pc->indexOf(sheet), true);
}
