// The class-of-service tab of the main window with an LBR8 module against the simulated exchange:
// the eight classes shown as the module holds them (permissions, direction mask, black list); one
// permission switched and saved marks the module changed and lists it as not written; written into
// RAM and then ROM from the window of unwritten data, with a lost acknowledgement on the way, the
// module's class table changes exactly there, the operator log names the class, and a new read
// shows the new value. The tab is grabbed to a PNG file beside the test for a look.

#include "access/AccessRights.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/ui/TMainForm.h"
#include "link/ServerLink.h"
#include "platform/CodePage.h"
#include "protocol/Lbr8Protocol.h"
#include "protocol/ui/TfrmNotWritedData.h"
#include "subscribers/ui/ClassOfServiceModel.h"
#include "subscribers/ui/ClassOfServicePage.h"
#include "support/SimProcess.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QJsonDocument>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

namespace {

constexpr int kWait = 120000;

const char *kExchange = R"({
  "servers": [
    { "name": "АТС-3 Лесная", "password": "orsen-demo",
      "modules": [
        { "number": 4, "kind": "lbr8", "main": "monitor", "name": "ЛБР8 пос. Лесной",
          "prefixes": ["532", "533"],
          "lines": [ { "from": 0, "to": 29, "number": "53210", "class": [0, 1, 2], "cli": [1, 3] } ],
          "classes": [ { "flags": "0111110000" },
                       { "flags": "0111111100", "mask": "A", "blackList": "8,9", "spare": 5 },
                       { "flags": "1000000001", "blackList": "123" } ],
          "slots": [8, 8, 84],
          "ini": { "BaseAddr": "1000", "HndCount": 2, "NumValency": 5, "Timeout": 400 } }
      ] }
  ]
})";

constexpr int kClass = 1;
constexpr int kRow = 9;   // "Переадресация при занятости", record byte 8

bool checked(const QModelIndex &i) { return i.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked; }

} // namespace

class Lbr8ClassesSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void switchWriteAndReadBack();

private:
    QStringList classTruth();
    QStringList lineTruth();
    ClassOfServicePage *classes() { return form_->classOfServicePage(); }
    QModelIndex cell(int row, int column) { return classes()->model()->index(row - 1, column); }

    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Station> station_;
    std::unique_ptr<TMainForm> form_;
    int index_ = -1;
};

void Lbr8ClassesSimTest::init()
{
    sim_ = std::make_unique<SimProcess>(QJsonDocument::fromJson(kExchange).object());
    QVERIFY2(sim_->start(), qPrintable(sim_->errorString()));
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY2(sim_->writeStation(dir_->path()), qPrintable(sim_->errorString()));
    station_ = std::make_unique<Station>(ProgramDir(dir_->path()));
    station_->createDataModule();
    QVERIFY(station_->initialize() == Station::StartResult::Ok);
    station_->rights().setUser(QStringLiteral("ADMIN"), AccessRights::kAllRights);
    form_ = std::make_unique<TMainForm>(*station_);
    QVERIFY(station_->createLink() == Station::LinkResult::Ok);
    form_->resize(1100, 640);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    station_->link().ConnectToServer(0);
    ModuleRegistry &modules = station_->modules();
    QTRY_VERIFY_WITH_TIMEOUT(modules.findModule(0, 4) >= 0, kWait);
    index_ = modules.findModule(0, 4);
    QTRY_COMPARE_WITH_TIMEOUT(int(modules.module(index_).dataState), 1, kWait);
    QVERIFY(form_->tabShown(QStringLiteral("TabSheet2")));
}

void Lbr8ClassesSimTest::cleanup()
{
    if (form_)
        form_->closeWithoutQuestions();
    form_.reset();
    station_.reset();
    dir_.reset();
    sim_.reset();
}

QStringList Lbr8ClassesSimTest::classTruth()
{
    QStringList t;
    for (int k = 0; k < 8; ++k)
        t << sim_->command(QStringLiteral("lbr8-class 0 4 %1").arg(k));
    return t;
}

QStringList Lbr8ClassesSimTest::lineTruth()
{
    QStringList t;
    for (int line = 0; line < 128; ++line)
        t << sim_->command(QStringLiteral("lbr8-line 0 4 %1").arg(line));
    return t;
}

void Lbr8ClassesSimTest::switchWriteAndReadBack()
{
    ModuleRegistry &modules = station_->modules();
    const QStringList classesBefore = classTruth();
    const QStringList linesBefore = lineTruth();
    QCOMPARE(classesBefore[kClass],
             QStringLiteral("ok class=1 flags=0111111100 mask=A blacklist=8,9 spare=5"));

    // The tab shows the only module read; its eight classes as the module holds them.
    form_->pageControl()->setCurrentWidget(form_->tabSheet(QStringLiteral("TabSheet2")));
    QCOMPARE(classes()->shownModule(), index_);
    ClassOfServiceModel *model = classes()->model();
    QCOMPARE(model->rowCount(), 12);
    QCOMPARE(model->columnCount(), 9);
    QCOMPARE(model->headerData(1 + kClass, Qt::Horizontal).toString(), QStringLiteral("1"));
    QCOMPARE(cell(1, 0).data().toString(), QStringLiteral("JQ не обслуживается"));
    for (int k = 0; k < 8; ++k) {
        const QString flags = SimProcess::fields(classesBefore[k]).value(QStringLiteral("flags"));
        for (int row = 1; row <= 10; ++row)
            QCOMPARE(checked(cell(row, 1 + k)), flags[row - 1] == u'1');
    }
    QCOMPARE(cell(11, 1 + kClass).data().toString(), QStringLiteral("A"));
    QCOMPARE(cell(12, 1 + kClass).data().toString(), QStringLiteral("8,9"));
    QCOMPARE(cell(12, 3).data().toString(), QStringLiteral("123"));
    QCOMPARE(cell(11, 1).data().toString(), QString());
    // The mask and the black list carry no check box.
    QVERIFY(!(model->flags(cell(11, 1 + kClass)) & Qt::ItemIsUserCheckable));
    QVERIFY(!(model->flags(cell(12, 1 + kClass)) & Qt::ItemIsUserCheckable));

    // One permission of class 1 switched on and saved: changed, listed, nothing sent yet.
    QVERIFY(!checked(cell(kRow, 1 + kClass)));
    QVERIFY(model->setData(cell(kRow, 1 + kClass), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(classes()->btnSaveKoData()->isEnabled());
    form_->grab().save(QCoreApplication::applicationDirPath() + QLatin1String("/lbr8-classes.png"));
    classes()->btnSaveKoData()->click();
    QVERIFY(!classes()->btnSaveKoData()->isEnabled());
    QCOMPARE(ModuleRegistry::dataStateName(modules.module(index_).dataState), QStringLiteral("ИЗМЕНЕН"));
    QCOMPARE(int(modules.module(index_).koRecords[kClass][kRow - 1]), 1);
    TfrmNotWritedData *window = form_->frmNotWritedData();
    QCOMPARE(window->lstWrite()->count(), 1);
    QVERIFY(station_->lbr8().hasDifferences(index_));
    QCOMPARE(classTruth(), classesBefore);

    // Written into ROM from the window, the first acknowledgement lost: the frame goes again.
    QVERIFY(sim_->commandOk(QStringLiteral("lbr8-fault 0 4 lose-ack 1")));
    window->lstWrite()->setCurrentRow(0);
    QVERIFY(window->rgpToWrite()->isVisibleTo(window));
    window->rgpToWriteRom()->setChecked(true);
    window->findChild<QPushButton *>(QStringLiteral("btnWrite"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(int(modules.module(index_).dataState), 5, kWait);
    QCOMPARE(window->lstWrite()->count(), 0);

    // The module's truth: class 1 has the permission, nothing else changed; ROM holds it too.
    QStringList expected = classesBefore;
    expected[kClass] = QStringLiteral("ok class=1 flags=0111111110 mask=A blacklist=8,9 spare=5");
    QCOMPARE(classTruth(), expected);
    QCOMPARE(lineTruth(), linesBefore);
    const auto info = SimProcess::fields(sim_->command(QStringLiteral("lbr8-info 0 4")));
    QCOMPARE(info.value(QStringLiteral("rom")), QStringLiteral("same"));
    QVERIFY(info.value(QStringLiteral("repeats")).toInt() >= 1);

    // The operator log names the server, the module and the class with its ten permissions.
    QFile opLog(station_->opLogPath());
    QVERIFY(opLog.open(QIODevice::ReadOnly));
    const QString log = CodePage::fromCp1251(opLog.readAll());
    const QString line = QStringLiteral("Класс обслуживания изменен на Сервере:[АТС-3 Лесная]Модуль:[%1] в КО1 на значение:0111111110\r\n")
                             .arg(modules.module(index_).name);
    QVERIFY2(log.contains(line), qPrintable(log));
    QCOMPARE(log.count(QStringLiteral("Класс обслуживания изменен")), 1);

    // Read again: the tab shows what the module holds now.
    QVERIFY(station_->lbr8().StartLbr8Read(index_, QStringLiteral("check")));
    QTRY_VERIFY_WITH_TIMEOUT(modules.module(index_).operationState == 1 && modules.module(index_).dataState == 1, kWait);
    QCOMPARE(classes()->shownModule(), index_);
    QVERIFY(checked(cell(kRow, 1 + kClass)));
    QCOMPARE(cell(11, 1 + kClass).data().toString(), QStringLiteral("A"));
    QCOMPARE(cell(12, 1 + kClass).data().toString(), QStringLiteral("8,9"));
    QVERIFY(!station_->lbr8().hasDifferences(index_));
}

QTEST_MAIN(Lbr8ClassesSimTest)
#include "Lbr8ClassesSimTest.moc"
