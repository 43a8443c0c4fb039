// The operator's road of a change, on the main window against the simulated exchange: a subscriber
// is changed in the number-change dialog (with a re-crossing), the module is "ИЗМЕНЕН" and listed in
// "Данные не записаны", the equipment tree's "Записать данные" writes it, and the module, read
// again, gives the new values.

#include "access/AccessRights.h"
#include "access/ModalDriver.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/ui/TMainForm.h"
#include "equipment/EquipmentTree.h"
#include "equipment/ui/EquipmentActions.h"
#include "equipment/ui/EquipmentUi.h"
#include "link/ServerLink.h"
#include "platform/CodePage.h"
#include "protocol/Mtx32Reader.h"
#include "protocol/ui/TfrmNotWritedData.h"
#include "subscribers/CrossJournal.h"
#include "subscribers/SubscriberTable.h"
#include "subscribers/ui/SubscriberTableModel.h"
#include "subscribers/ui/SubscribersPage.h"
#include "support/SimProcess.h"

#include <QCheckBox>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Timeout in milliseconds (two minutes) for every QTRY wait on the simulator: the connection, the
// read after it, the write and the second read.
constexpr int kWait = 120000;

const char *kExchange = R"({
  "servers": [
    { "name": "АТС-1 Центральная", "password": "orsen-demo",
      "modules": [
        { "number": 0, "model": "mtx32", "name": "МТХ32 Центр",
          "lines": [ { "from": 0, "to": 29, "number": "2210100", "cli": [0, 0, 4], "class": [0, 1, 8] } ],
          "ini": { "Timeout": 1000 } }
      ] }
  ]
})";

// qFatal ends the whole process, so a renamed combo box stops the run at once instead of leaving a
// null pointer for the dialog step to use.
QComboBox *combo(QWidget *w, const char *name)
{
    auto *c = w->findChild<QComboBox *>(QLatin1String(name));
    if (!c)
        qFatal("no combo box %s", name);
    return c;
}

} // namespace

class WriteFromDialogSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changeWriteAndReadBack();
};

// The steps run strictly in order. The page must be selected before the double click, the modal
// steps must all be used before the checks, and the write must finish before the truth is read.
void WriteFromDialogSimTest::changeWriteAndReadBack()
{
    // The simulator is a separate process. It is built from the JSON above and must be running
    // before the station files are written from it.
    SimProcess sim(QJsonDocument::fromJson(kExchange).object());
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QTemporaryDir dir;
    QVERIFY2(sim.writeStation(dir.path()), qPrintable(sim.errorString()));
    {
        // The block scope closes the file, so the appended [AON] section is on disk before Station
        // reads the directory. The text is converted to code page 1251 with CR LF line ends.
        QFile ini(dir.filePath(QStringLiteral("zelvar.ini")));
        QVERIFY(ini.open(QIODevice::Append));
        ini.write(CodePage::toCp1251(QStringLiteral("\r\n[AON]\r\ncat0=Обычный\r\ncat1=Гостиница\r\ncat2=Таксофон\r\n"
                                                    "cat3=Приоритетный\r\ncat4=Учреждение\r\n")));
    }

    // The data module is created before initialize(), and the link is created only after TMainForm
    // exists.
    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    QVERIFY(station.initialize() == Station::StartResult::Ok);
    station.rights().setUser(QStringLiteral("ADMIN"), AccessRights::kAllRights);
    TMainForm form(station);
    QVERIFY(station.createLink() == Station::LinkResult::Ok);
    auto *equipment = new EquipmentUi(form, station);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ModuleRegistry &modules = station.modules();

    // The module appears in the registry only after the link has answered, so the test waits for
    // findModule(0, 0) before it takes the index. It then waits for dataState 1, the same value
    // the second read is checked against further down.
    station.link().ConnectToServer(0);
    QTRY_VERIFY_WITH_TIMEOUT(modules.findModule(0, 0) >= 0, kWait);
    const int index = modules.findModule(0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(int(modules.module(index).dataState), 1, kWait);

    // Line 4 (2210104) takes line 9's number 2210109 in the number-change dialog, with a new
    // category, an extended class and the long-distance ban.
    SubscribersPage *page = form.subscribersPage();
    form.pageControl()->setCurrentWidget(form.tabSheet(QStringLiteral("TabSheet1")));
    // These are positions in the registry's subscriber list, not view rows; rowOf() converts them
    // for the page.
    const int four = modules.findSubscriber(index, 4);
    const int nine = modules.findSubscriber(index, 9);
    page->selectRow(page->table().rowOf(four));
    // The steps answer the modal windows in the order they open: the number-change dialog, then
    // one answered with ok, then one whose edtCrossComment is filled. That comment is what the
    // cross journal holds afterwards.
    ModalDriver driver({[](QWidget *w) {
                            QCOMPARE(w->objectName(), QStringLiteral("spfNumChange"));
                            combo(w, "cmbCat")->setCurrentIndex(3);
                            // Entry 8 + 2 = 10, which comes back from the module as class 10 in
                            // both the truth and the read record.
                            combo(w, "edtRang")->setCurrentIndex(8 + 2);
                            QComboBox *number = combo(w, "cmbNumber");
                            number->setCurrentIndex(number->findText(QStringLiteral("09*")));
                            QVERIFY(number->currentIndex() >= 0);
                            w->findChild<QCheckBox *>(QStringLiteral("CbxOgrMg"))->setChecked(true);
                            w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
                        },
                        ModalDriver::ok(),
                        ModalDriver::fill({{QStringLiteral("edtCrossComment"), QStringLiteral("по заявке 17")}})});
    // This call returns only after all three modal windows have been handled, so the driver counts
    // can be checked right after it.
    page->sgdSubscrTblvvvDblClick();
    QCOMPARE(driver.seen.size(), 3);
    QCOMPARE(driver.stepsLeft(), 0);

    // Marked changed in the equipment tree, listed as not written, the caption says so.
    QCOMPARE(ModuleRegistry::dataStateName(modules.module(index).dataState), QStringLiteral("ИЗМЕНЕН"));
    // The node pointer stays valid for the rest of the test: it is captured by the selection
    // lambda and read again after the write.
    const EquipmentTreeModel::Node *node = station.equipment().moduleNode(index);
    QVERIFY(node);
    QCOMPARE(node->text[EquipmentTreeModel::ColStatus], QStringLiteral("Ожидание, ИЗМЕНЕН"));
    TfrmNotWritedData *window = form.frmNotWritedData();
    QVERIFY(window->isVisible());
    QCOMPARE(window->lstWrite()->count(), 1);
    QCOMPARE(window->lstWrite()->item(0)->text(), QStringLiteral("0 - МТХ32 Центр"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Vexa Orsen  (ДАННЫЕ НЕ ЗАПИСАНЫ)"));
    // Nothing has reached the module yet.
    QCOMPARE(sim.lineTruth(0, 0, 4).value(QStringLiteral("number")), QStringLiteral("2210104"));

    // "Записать данные" on the module's node of the equipment tree.
    equipment->actions()->setSelectedNode([node] { return node; });
    // The enabled state is worked out from the selected node, so it must be applied after
    // setSelectedNode() and before isEnabled() is checked.
    equipment->actions()->applyMenuState();
    QAction *write = equipment->actions()->action(EquipmentPopup::UusWrite);
    QVERIFY(write->isEnabled());
    write->trigger();
    // Right after trigger() the operation state is 3, and the not-written list is already empty
    // and hidden, before the module has answered.
    QCOMPARE(int(modules.module(index).operationState), 3);
    QCOMPARE(window->lstWrite()->count(), 0);
    QVERIFY(!window->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(int(modules.module(index).operationState), 1, kWait);
    QCOMPARE(ModuleRegistry::dataStateName(modules.module(index).dataState), QStringLiteral("записан в ПЗУ"));
    QCOMPARE(node->text[EquipmentTreeModel::ColStatus], QStringLiteral("Ожидание, записан в ПЗУ"));
    QVERIFY(!window->isVisible());
    QCOMPARE(form.windowTitle(), QStringLiteral("Vexa Orsen"));
    QCOMPARE(station.crossJournal().journal().size(), size_t(1));
    QCOMPARE(station.crossJournal().journal()[0].comment, QStringLiteral("по заявке 17"));

    // The module's truth, and the records read again from it.
    const QMap<QString, QString> t4 = sim.lineTruth(0, 0, 4);
    QCOMPARE(t4.value(QStringLiteral("number")), QStringLiteral("2210109"));
    QCOMPARE(t4.value(QStringLiteral("cli")), QStringLiteral("3"));
    QCOMPARE(t4.value(QStringLiteral("class")), QStringLiteral("10"));
    QCOMPARE(t4.value(QStringLiteral("ban-ld")), QStringLiteral("1"));
    QCOMPARE(sim.lineTruth(0, 0, 9).value(QStringLiteral("number")), QStringLiteral("2210104"));
    // A new read replaces the records from the module, so the values below come from the module,
    // not from the dialog's edits.
    station.mtx32().StartModuleRead(index, QStringLiteral("пользователь дал команду на чтение"));
    QTRY_COMPARE_WITH_TIMEOUT(int(modules.module(index).operationState), 1, kWait);
    QCOMPARE(int(modules.module(index).dataState), 1);
    const TSubscrCollectionItem &s4 = modules.subscriber(four);
    QCOMPARE(int(s4.tensUnits), 9);
    QCOMPARE(int(s4.cliCategory), 3);
    QCOMPARE(int(s4.classOfService), 10);
    QCOMPARE(int(s4.banLongDistance), 1);
    QCOMPARE(int(modules.subscriber(nine).tensUnits), 4);
    // The subscriber table shows the new number.
    QCOMPARE(page->model()->index(page->table().rowOf(four), 0).data().toString(), QStringLiteral("2210109"));
    // The form closes without its questions, which no driver step is left to answer.
    form.closeWithoutQuestions();
}

QTEST_MAIN(WriteFromDialogSimTest)
#include "WriteFromDialogSimTest.moc"
