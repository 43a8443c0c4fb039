// The operator's view of the MTX128 and LBR8 families, on the main window against the simulated
// exchange: both modules are read at their first connection, the subscriber table shows their lines
// (the board type of the 128-line family, the LBR8 service rows), the equipment tree their
// branches; a line of each is changed in the number-change dialog and written from the tree (LBR8
// into ROM), "Прочитать все модули" reads every module by its family again, and the new values
// come back. The windows are grabbed to PNG files beside the test for a look.

#include "access/AccessRights.h"
#include "access/ModalDriver.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "events/AuditTrail.h"
#include "app/ui/TMainForm.h"
#include "equipment/EquipmentTree.h"
#include "equipment/ui/EquipmentActions.h"
#include "equipment/ui/EquipmentPage.h"
#include "equipment/ui/EquipmentTreeView.h"
#include "equipment/ui/EquipmentUi.h"
#include "link/ServerLink.h"
#include "protocol/Lbr8Protocol.h"
#include "protocol/ui/TfrmNotWritedData.h"
#include "subscribers/SubscriberTable.h"
#include "subscribers/ui/SubscriberTableModel.h"
#include "subscribers/ui/SubscribersPage.h"
#include "support/SimProcess.h"

#include <QAction>
#include <QComboBox>
#include <QJsonDocument>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

constexpr int kWait = 180000;

const char *kExchange = R"({
  "servers": [
    { "name": "АТС-2 Северная", "password": "orsen-demo",
      "modules": [
        { "number": 0, "model": "mtx128", "name": "МТХ128 Северная",
          "lines": [ { "from": 0, "to": 699, "number": "5300000", "cli": [0, 4], "class": [0, 1, 8] } ],
          "boards": [1, 1, 1, 1, 1, 3],
          "ini": { "MTX128": "1", "Timeout": 1000 } },
        { "number": 4, "kind": "lbr8", "main": "monitor", "name": "ЛБР8 пос. Лесной",
          "prefixes": ["532", "533"],
          "lines": [ { "from": 0, "to": 29, "number": "53210", "class": [0, 1], "cli": 1 } ],
          "classes": [ { "flags": "0111110000" }, { "flags": "0111111100", "blackList": "8" } ],
          "slots": [8, 8, 84],
          "ini": { "BaseAddr": "1000", "HndCount": 2, "NumValency": 5, "Timeout": 1000 } }
      ] }
  ]
})";

QComboBox *combo(QWidget *w, const char *name)
{
    auto *c = w->findChild<QComboBox *>(QLatin1String(name));
    if (!c)
        qFatal("no combo box %s", name);
    return c;
}

void grab(QWidget *w, const char *file)
{
    QCoreApplication::processEvents();
    w->grab().save(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(file));
}

} // namespace

class OtherFamiliesUiSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readChangeWriteReadBack();
};

void OtherFamiliesUiSimTest::readChangeWriteReadBack()
{
    SimProcess sim(QJsonDocument::fromJson(kExchange).object());
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QTemporaryDir dir;
    QVERIFY2(sim.writeStation(dir.path()), qPrintable(sim.errorString()));
    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    QVERIFY(station.initialize() == Station::StartResult::Ok);
    station.rights().setUser(QStringLiteral("ADMIN"), AccessRights::kAllRights);
    TMainForm form(station);
    QVERIFY(station.createLink() == Station::LinkResult::Ok);
    auto *equipment = new EquipmentUi(form, station);
    form.resize(1200, 760);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ModuleRegistry &modules = station.modules();

    station.link().ConnectToServer(0);
    QTRY_VERIFY_WITH_TIMEOUT(modules.findModule(0, 0) >= 0 && modules.findModule(0, 4) >= 0, kWait);
    const int mtx = modules.findModule(0, 0);
    const int lbr = modules.findModule(0, 4);
    QTRY_VERIFY_WITH_TIMEOUT(modules.module(mtx).dataState == 1 && modules.module(lbr).dataState == 1, kWait);

    // The subscriber table: the lines of both modules; a line of a 640-line group shows its board.
    SubscribersPage *page = form.subscribersPage();
    form.pageControl()->setCurrentWidget(form.tabSheet(QStringLiteral("TabSheet1")));
    QCOMPARE(page->table().totalCount(), 700 + 128);
    const int line330 = modules.findSubscriber(mtx, 330);
    QCOMPARE(page->model()->index(page->table().rowOf(line330), SubscriberTable::ColBoard).data().toString(),
             QStringLiteral("GMV640-E"));
    QCOMPARE(page->model()->index(page->table().rowOf(line330), SubscriberTable::ColNumber).data().toString(),
             QStringLiteral("5300330"));
    const int lbr5 = modules.findSubscriber(lbr, 5);
    QCOMPARE(page->model()->index(page->table().rowOf(lbr5), SubscriberTable::ColNumber).data().toString(),
             QStringLiteral("53215"));
    page->selectRow(page->table().rowOf(lbr5));
    auto *services = form.findChild<QTableWidget *>(QStringLiteral("sgdSubscrServiceData"));
    QVERIFY(services);
    // The twelve LBR8 service rows (under the header), two columns; class 1 has the black list "8".
    QCOMPARE(services->rowCount(), 12);
    QCOMPARE(services->columnCount(), 2);
    QCOMPARE(services->item(11, 0)->text(), QStringLiteral(" Черный список"));
    QCOMPARE(services->item(11, 1)->text(), QStringLiteral("8"));
    grab(&form, "other-families-subscribers.png");

    // The equipment tree: the MTX128 module's 640-line blocks, the LBR8 module's boards.
    form.pageControl()->setCurrentWidget(form.tabSheet(QStringLiteral("TabSheet7")));
    const EquipmentTreeModel::Node *mtxNode = station.equipment().moduleNode(mtx);
    const EquipmentTreeModel::Node *lbrNode = station.equipment().moduleNode(lbr);
    QVERIFY(mtxNode && lbrNode);
    QCOMPARE(mtxNode->children[0]->text[EquipmentTreeModel::ColName], QStringLiteral("GMV640"));
    QCOMPARE(lbrNode->children.size(), size_t(1));
    QCOMPARE(lbrNode->children[0]->children.size(), size_t(1 + 3));
    // Opened for a look: the first block of the MTX128 module with its first board, the LBR8
    // module's block with its boards and the lines of its first board.
    auto open = [&](const EquipmentTreeModel::Node *n) {
        equipment->page()->treeView()->expand(
            equipment->page()->presentation()->mapFromSource(station.equipment().model().indexOf(n)));
    };
    const std::initializer_list<const EquipmentTreeModel::Node *> opened{
        mtxNode, mtxNode->children[0].get(), mtxNode->children[0]->children[2].get(),
        lbrNode, lbrNode->children[0].get(), lbrNode->children[0]->children[1].get()};
    for (const EquipmentTreeModel::Node *n : opened)
        open(n);
    grab(&form, "other-families-equipment.png");

    // Line 5 of the LBR8 module takes the number 53299 and class 1; line 20 of the MTX128 module
    // CLI category 4.
    form.pageControl()->setCurrentWidget(form.tabSheet(QStringLiteral("TabSheet1")));
    page->selectRow(page->table().rowOf(lbr5));
    {
        ModalDriver lbrDialog({[](QWidget *w) {
            QCOMPARE(w->objectName(), QStringLiteral("spfNumChange"));
            QComboBox *number = combo(w, "cmbNumber");
            number->setCurrentIndex(number->findText(QStringLiteral("99")));
            QVERIFY(number->currentIndex() >= 0);
            combo(w, "edtRang")->setCurrentIndex(1);
            w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        }});
        page->sgdSubscrTblvvvDblClick();
        QCOMPARE(lbrDialog.seen, QStringList{QStringLiteral("spfNumChange")});
    }
    const int mtx20 = modules.findSubscriber(mtx, 20);
    page->selectRow(page->table().rowOf(mtx20));
    {
        ModalDriver mtxDialog({[](QWidget *w) {
            combo(w, "cmbCat")->setCurrentIndex(4);
            w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        }});
        page->sgdSubscrTblvvvDblClick();
        QCOMPARE(mtxDialog.seen, QStringList{QStringLiteral("spfNumChange")});
    }
    QCOMPARE(int(modules.module(lbr).dataState), 3);
    QCOMPARE(int(modules.module(mtx).dataState), 3);
    TfrmNotWritedData *window = form.frmNotWritedData();
    QTRY_COMPARE(window->lstWrite()->count(), 2);
    window->lstWrite()->setCurrentRow(0);
    grab(window, "other-families-not-written.png");

    // The tree's commands: "Записать данные в ПЗУ" for the LBR8 module, "Записать данные" for the
    // MTX128 one.
    EquipmentActions *actions = equipment->actions();
    actions->setSelectedNode([lbrNode] { return lbrNode; });
    actions->applyMenuState();
    QVERIFY(actions->action(EquipmentPopup::WriteToROM)->isEnabled());
    actions->action(EquipmentPopup::WriteToROM)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(int(modules.module(lbr).dataState), 5, kWait);
    actions->setSelectedNode([mtxNode] { return mtxNode; });
    actions->applyMenuState();
    QVERIFY(actions->action(EquipmentPopup::UusWrite)->isEnabled());
    actions->action(EquipmentPopup::UusWrite)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(int(modules.module(mtx).dataState), 5, kWait);
    QCOMPARE(window->lstWrite()->count(), 0);
    QCOMPARE(SimProcess::fields(sim.command(QStringLiteral("lbr8-line 0 4 5"))).value(QStringLiteral("number")),
             QStringLiteral("53299"));
    QCOMPARE(SimProcess::fields(sim.command(QStringLiteral("lbr8-line 0 4 5"))).value(QStringLiteral("class")),
             QStringLiteral("1"));
    QCOMPARE(SimProcess::fields(sim.command(QStringLiteral("lbr8-info 0 4"))).value(QStringLiteral("rom")),
             QStringLiteral("same"));
    QCOMPARE(sim.lineTruth(0, 0, 20).value(QStringLiteral("cli")), QStringLiteral("4"));
    // The audit trail has the LBR8 line's new number, confirmed.
    QList<QStringList> audit;
    QString error;
    QVERIFY2(AuditTrail::read(dir.filePath(QStringLiteral("DATA/audit.csv")), &audit, &error), qPrintable(error));
    const QString confirmed = AuditTrail::outcomeText(AuditRecord::Outcome::Confirmed);
    auto auditRow = [&](const QString &module, const QString &field) {
        for (const QStringList &row : std::as_const(audit))
            if (row.value(3).contains(module) && row.value(4) == QStringLiteral("ЛНА 5") && row.value(5) == field)
                return row.mid(6);
        return QStringList();
    };
    QCOMPARE(auditRow(QStringLiteral("ЛБР8"), QStringLiteral("Номер")).value(1), QStringLiteral("53299"));
    QCOMPARE(auditRow(QStringLiteral("ЛБР8"), QStringLiteral("Номер")).value(0), QStringLiteral("53215"));
    QCOMPARE(auditRow(QStringLiteral("ЛБР8"), QStringLiteral("Номер")).value(2), confirmed);
    // The class it had already (1) is no change.
    QVERIFY(auditRow(QStringLiteral("ЛБР8"), QStringLiteral("Класс обслуживания")).isEmpty());
    QVERIFY(!station.lbr8().hasDifferences(lbr));

    // "Прочитать все модули": both again, each by its own protocol; the table shows the values read.
    QVERIFY(sim.commandOk(QStringLiteral("set-line 0 0 21 cli=9")));
    actions->actReadAllModules()->trigger();
    QCOMPARE(int(modules.module(mtx).operationState), 2);
    QCOMPARE(int(modules.module(lbr).operationState), 2);
    QTRY_VERIFY_WITH_TIMEOUT(modules.module(mtx).operationState == 1 && modules.module(lbr).operationState == 1, kWait);
    QCOMPARE(int(modules.subscriber(modules.findSubscriber(mtx, 21)).cliCategory), 9);
    QCOMPARE(page->model()->index(page->table().rowOf(lbr5), SubscriberTable::ColNumber).data().toString(),
             QStringLiteral("53299"));
    QCOMPARE(int(modules.subscriber(mtx20).cliCategory), 4);
    QVERIFY(!station.lbr8().hasDifferences(lbr));
    form.closeWithoutQuestions();
}

QTEST_MAIN(OtherFamiliesUiSimTest)
#include "OtherFamiliesUiSimTest.moc"
