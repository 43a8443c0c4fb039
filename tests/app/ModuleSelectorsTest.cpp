/*
 * Tests how the module selectors on the main window are planned and refilled from the module
 * registry. planRules calls ModuleSelectorPlan::make directly over a table of module names and the
 * previously shown selection, and checks every index and the list of tabs it returns.
 * selectorsFollowTheRegistry builds a station with registry settings and three named modules,
 * changes each module's dataState and calls updateModuleCbx, then checks box contents, kept
 * selections, visible tabs and emitted signals. statusPanelShowsProgress checks that a progress
 * step appears in the read/write status panel and that a refresh clears it.
 */
#include "StationFixture.h"

#include "access/AccessRights.h"
#include "app/ModuleSelectorPlan.h"
#include "app/ui/ModuleSelectors.h"
#include "app/ui/TMainForm.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTabWidget>

// The module selectors refilled on the main window with the combo boxes the tabs will carry.
class ModuleSelectorsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void planRules_data();
    void planRules();
    void selectorsFollowTheRegistry();
    void statusPanelShowsProgress();
};

void ModuleSelectorsTest::planRules_data()
{
    // Each row gives the names, the remembered selection and the expected KO and black-list
    // indices. koIndex is -1 when the remembered name is absent and there is more than one name.
    // blackIndex falls back to 0 whenever any name exists.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<int>("koIndex");
    QTest::addColumn<int>("blackIndex");
    QTest::newRow("none") << QStringList() << QString() << -1 << -1;
    QTest::newRow("one is selected whatever was shown") << QStringList{"1 - A"} << "9 - Z" << 0 << 0;
    QTest::newRow("the one shown before") << QStringList{"1 - A", "2 - B", "3 - C"} << "2 - B" << 1 << 1;
    QTest::newRow("the one shown before is gone") << QStringList{"1 - A", "3 - C"} << "2 - B" << -1 << 0;
    QTest::newRow("nothing shown before") << QStringList{"1 - A", "3 - C"} << "" << -1 << 0;
}

void ModuleSelectorsTest::planRules()
{
    QFETCH(QStringList, names);
    QFETCH(QString, remembered);
    QFETCH(int, koIndex);
    QFETCH(int, blackIndex);
    ModuleSelectorPlan::Options o;
    o.isdn = true;
    // The same remembered text goes in as both the second and the fourth argument, so the KO rule
    // and the black-list rule are checked against one earlier selection.
    const ModuleSelectorPlan p = ModuleSelectorPlan::make(names, remembered, o, remembered);
    // The black list keeps the module it shows, else it takes the first.
    QCOMPARE(p.blackIndex, blackIndex);
    QCOMPARE(p.names, names);
    QCOMPARE(p.koIndex, koIndex);
    // For {"1 - A", "3 - C"}, allItems is {"-все-", "1 - A", "3 - C"}, and axIndex 0 picks the
    // "-все-" entry.
    QCOMPARE(p.allItems, QStringList{QStringLiteral("-все-")} + names);
    QCOMPARE(p.axIndex, 0);
    QCOMPARE(p.firstIndex, names.isEmpty() ? -1 : 0);
    // Any non-empty name list shows exactly TabSheet1, TabSheet2 and TabSheet9, and an empty one
    // shows no tabs.
    const QStringList tabs = names.isEmpty() ? QStringList()
                                             : QStringList{QStringLiteral("TabSheet1"), QStringLiteral("TabSheet2"),
                                                           QStringLiteral("TabSheet9")};
    QCOMPARE(p.tabsToShow, tabs);
}

void ModuleSelectorsTest::selectorsFollowTheRegistry()
{
    // The settings switch on ISDN and BlackList and switch off IkVk. The sections name modules 1:1
    // to 1:3, which the boxes list as "number - name", e.g. "2 - Юг".
    StationFixture f(QStringLiteral("ISDN=1\r\nIkVk=0\r\nBlackList=1\r\n"),
                     QStringLiteral("[1:1]\r\nName=Север\r\n[1:2]\r\nName=Юг\r\n[1:3]\r\nName=Запад\r\n"));
    TMainForm form(*f.station);
    QWidget *page = form.tabSheet(QStringLiteral("TabSheet1"));
    QHash<QString, QComboBox *> boxes;
    // The tabs that exist bring their own selectors; the others are stood in for.
    for (const char *name : {"cbxKOModule", "cbxAXModule", "cbxPaintModule", "cbxBlackModule", "cbxISDNModule",
                             "cbxIkVkMOdule", "cbxIkVk"}) {
        auto *box = form.findChild<QComboBox *>(QLatin1String(name));
        // A box the form lacks is created on the TabSheet1 page under the expected object name, so
        // every name maps to a box.
        if (!box) {
            box = new QComboBox(page);
            box->setObjectName(QLatin1String(name));
        }
        boxes.insert(QLatin1String(name), box);
    }
    boxes[QStringLiteral("cbxIkVk")]->addItems({QStringLiteral("Исходящие"), QStringLiteral("Входящие")});
    // Index 1 is set so the check below can show that a refill puts cbxIkVk back to 0.
    boxes[QStringLiteral("cbxIkVk")]->setCurrentIndex(1);
    QSignalSpy koChanged(boxes[QStringLiteral("cbxKOModule")], &QComboBox::currentIndexChanged);
    QSignalSpy ikVkRefresh(form.moduleSelectors(), &ModuleSelectors::ikVkViewRefreshRequested);

    ModuleRegistry &r = f.modules();
    const int north = r.AddModule(1, 1, 2);
    const int south = r.AddModule(1, 2, 2);
    const int west = r.AddModule(1, 3, 2);
    // No module has data yet: empty lists, no tabs.
    QCOMPARE(boxes[QStringLiteral("cbxKOModule")]->count(), 0);
    // Even with no data, the AX box holds its one "-все-" entry.
    QCOMPARE(boxes[QStringLiteral("cbxAXModule")]->count(), 1);
    QVERIFY(!form.tabShown(QStringLiteral("TabSheet1")));

    // South becomes the only listed module, so by the single-name rule it is selected.
    r.module(south).dataState = 1;
    r.updateModuleCbx();
    QComboBox *ko = boxes[QStringLiteral("cbxKOModule")];
    QCOMPARE(ko->count(), 1);
    QCOMPARE(ko->currentText(), QStringLiteral("2 - Юг"));
    QVERIFY(form.tabShown(QStringLiteral("TabSheet1")));
    QVERIFY(form.tabShown(QStringLiteral("TabSheet2")));
    QVERIFY(form.tabShown(QStringLiteral("TabSheet3")));
    QVERIFY(!form.tabShown(QStringLiteral("tsIKVK")));
    QVERIFY(!form.tabShown(QStringLiteral("TabSheet4")));   // no trace right

    // A dataState of 3 still puts north in the lists, and it sorts first.
    r.module(north).dataState = 3;
    r.module(west).dataState = 1;
    r.updateModuleCbx();
    QCOMPARE(ko->count(), 3);
    QCOMPARE(ko->itemText(0), QStringLiteral("1 - Север"));
    QCOMPARE(ko->currentText(), QStringLiteral("2 - Юг"));      // kept
    QComboBox *ax = boxes[QStringLiteral("cbxAXModule")];
    QCOMPARE(ax->count(), 4);
    QCOMPARE(ax->itemText(0), QStringLiteral("-все-"));
    QCOMPARE(ax->currentIndex(), 0);
    // These boxes restart at index 0 rather than keeping their selection.
    for (const char *name : {"cbxPaintModule", "cbxISDNModule", "cbxIkVkMOdule"}) {
        QCOMPARE(boxes[QLatin1String(name)]->count(), 3);
        QCOMPARE(boxes[QLatin1String(name)]->currentIndex(), 0);
    }
    // The black list keeps the module it showed.
    QCOMPARE(boxes[QStringLiteral("cbxBlackModule")]->count(), 3);
    QCOMPARE(boxes[QStringLiteral("cbxBlackModule")]->currentText(), QStringLiteral("2 - Юг"));
    QCOMPARE(boxes[QStringLiteral("cbxIkVk")]->currentIndex(), 0);
    QVERIFY(ikVkRefresh.count() >= 1);
    // Filling is no operator's choice: the selectors' own change handlers do not run.
    QCOMPARE(koChanged.count(), 0);

    // Granting the user the Trace bit makes TabSheet4 appear on the next refill.
    f.station->rights().setUser(QStringLiteral("operator"), quint16(1u << int(AccessRights::Right::Trace)));
    r.updateModuleCbx();
    QVERIFY(form.tabShown(QStringLiteral("TabSheet4")));
}

void ModuleSelectorsTest::statusPanelShowsProgress()
{
    StationFixture f({}, QStringLiteral("[1:1]\r\n"));
    TMainForm form(*f.station);
    ModuleRegistry &r = f.modules();
    const int i = r.AddModule(1, 1, 2);
    r.module(i).operationState = 2;
    // The panel text appears only while operationState is 2.
    r.ProgressReset(i);
    r.ProgressStep(i, 42.0f);
    QCOMPARE(form.statusPanel(TMainForm::PanelReadWrite), QStringLiteral("Чтение/запись, 42% выполнено"));
    // With operationState 1, refreshStatusLine leaves the panel empty.
    r.module(i).operationState = 1;
    r.refreshStatusLine();
    QCOMPARE(form.statusPanel(TMainForm::PanelReadWrite), QString());
}

QTEST_MAIN(ModuleSelectorsTest)
#include "ModuleSelectorsTest.moc"
