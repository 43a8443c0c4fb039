// Ordering diagnostics as the operator does, against the simulated exchange: the button of the
// equipment tab asks for ticks first, then makes an order per ticked test of the tree; the popup of
// the subscriber table orders the kind of test chosen; the diagnoses run one at a time and land in
// the results grid of the tab, a failing line marked as such.

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/ui/TMainForm.h"
#include "equipment/DiagCodec.h"
#include "equipment/EquipmentTree.h"
#include "equipment/TDiagManager.h"
#include "equipment/ui/DiagResultsModel.h"
#include "equipment/ui/DiagnosticsPage.h"
#include "equipment/ui/DiagnosticsUi.h"
#include "equipment/ui/EquipmentPage.h"
#include "equipment/ui/EquipmentUi.h"
#include "equipment/ui/TfrmDiagOrder.h"
#include "link/ServerLink.h"
#include "link/ui/LinkUi.h"
#include "support/SimProcess.h"

#include <QApplication>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

constexpr int kWait = 120000;   // generous: the machine is shared

// Line 4 fails at step 3 with a measured value; the others pass.
const char *kExchange = R"({
  "servers": [
    { "name": "Узел", "password": "node-pass",
      "modules": [
        { "number": 1, "model": "mtx32", "name": "МТХ-32 Центр", "ini": { "DiagType": 0 },
          "lines": [ { "from": 0, "to": 20, "number": "2345600" }, { "from": 130, "to": 133, "number": "2345730" } ],
          "diagnostics": [ { "packet": 0, "line": 4, "answer": "fail 3 0x35 0x25" } ] }
      ] }
  ]
})";

// Runs `handle` on the next modal window as soon as it is shown.
void onNextModal(std::function<void(QWidget *)> handle)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, handle] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            handle(w);
        }
    });
    poll->start();
}

} // namespace

class DiagnosticsUiSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void orderFromTreeAndSubscriberTable();
};

void DiagnosticsUiSimTest::orderFromTreeAndSubscriberTable()
{
    using M = EquipmentTreeModel;
    SimProcess sim(QJsonDocument::fromJson(kExchange).object());
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QTemporaryDir dir;
    SimProcess::StationOptions options;
    options.options.insert(QStringLiteral("Diagn"), QStringLiteral("1"));
    QVERIFY2(sim.writeStation(dir.path(), options), qPrintable(sim.errorString()));

    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    QVERIFY(station.initialize() == Station::StartResult::Ok);
    QVERIFY(station.createLink() == Station::LinkResult::Ok);
    TMainForm form(station);
    new LinkUi(form, station);
    auto *equipment = new EquipmentUi(form, station);
    auto *ui = new DiagnosticsUi(form, station, *equipment);
    form.resize(1100, 760);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(ui->page());
    TDiagManager &diag = station.diagnostics();
    ModuleRegistry &modules = station.modules();
    EquipmentTree &tree = station.equipment();

    station.link().ConnectToServer(0);
    QTRY_VERIFY_WITH_TIMEOUT(modules.findModule(0, 1) >= 0, kWait);
    const int module = modules.findModule(0, 1);
    QTRY_VERIFY_WITH_TIMEOUT(tree.moduleNode(module)->children.size() == 2, kWait);

    // Nothing ticked: the operator is asked to tick, and nothing is ordered.
    QPushButton *order = equipment->page()->orderButton();
    QVERIFY(order->isEnabled());
    QString told;
    onNextModal([&told](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        told = box ? box->text() : QString();
        if (box)
            box->accept();
    });
    order->click();
    QCOMPARE(told, QStringLiteral("Отметьте галочками оборудование для диагностики"));
    QCOMPARE(diag.orderCount() + diag.diagCount(), 0);

    // Line 4: both tests; line 5: the line test.
    M::Node *board = tree.moduleNode(module)->childByKey(0)->childByKey(0);
    QVERIFY(tree.model().editCheck(board->childByKey(4), M::ColCheckSet));
    QVERIFY(tree.model().editCheck(board->childByKey(4), M::ColCheckLine));
    QVERIFY(tree.model().editCheck(board->childByKey(5), M::ColCheckLine));
    onNextModal([](QWidget *w) {
        auto *dialog = qobject_cast<TfrmDiagOrder *>(w);
        QVERIFY(dialog && dialog->nowButton()->isChecked());
        dialog->accept();
    });
    order->click();
    QCOMPARE(diag.orderCount() + diag.diagCount(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(diag.resultCount(), 3, kWait);
    QCOMPARE(int(diag.result(0).order.DiagType), 1);
    QCOMPARE(int(diag.result(0).order.TaskCode), 0x01);
    QCOMPARE(int(diag.result(1).order.DiagType), 2);
    QCOMPARE(int(diag.result(1).order.LNAinCas), 4);
    QCOMPARE(diag.result(1).order.SNA, QStringLiteral("2345604"));
    QCOMPARE(DiagCodec::outcome(diag.result(1).entries), DiagCodec::Outcome::Error);
    QCOMPARE(int(diag.result(2).order.LNAinCas), 5);
    QCOMPARE(DiagCodec::outcome(diag.result(2).entries), DiagCodec::Outcome::Ok);

    // The subscriber table's popup: line 130 (packet 1, line 2 within it), a line test with capacity.
    const int position = modules.findSubscriber(module, 130);
    QVERIFY(position >= 0);
    onNextModal([](QWidget *w) {
        auto *dialog = qobject_cast<TfrmDiagOrder *>(w);
        QVERIFY(dialog && dialog->kindButton(3)->isVisible());
        dialog->kindButton(3)->setChecked(true);
        dialog->accept();
    });
    ui->orderForSubscriber(position);
    QTRY_COMPARE_WITH_TIMEOUT(diag.resultCount(), 4, kWait);
    const TDiagItem &capacity = diag.result(3);
    QCOMPARE(int(capacity.order.DiagType), 3);
    QCOMPARE(int(capacity.order.TaskCode), 0x14);
    QCOMPARE(int(capacity.order.PacketNr), 1);
    QCOMPARE(int(capacity.order.LNAinCas), 2);
    QCOMPARE(sim.command(QStringLiteral("last-frame 0 1")), QStringLiteral("ok DD06B023010114010200"));

    // The tab shows them, the failing one marked.
    DiagResultsModel *results = ui->page()->resultsModel();
    QTRY_COMPARE_WITH_TIMEOUT(results->rowCount(), 4, kWait);
    QCOMPARE(results->index(1, DiagResultsModel::ColState).data().toString(), QStringLiteral("Ошибка"));
    QCOMPARE(results->index(2, DiagResultsModel::ColState).data().toString(), QStringLiteral("OK"));
    station.close();
}

QTEST_MAIN(DiagnosticsUiSimTest)
#include "DiagnosticsUiSimTest.moc"
