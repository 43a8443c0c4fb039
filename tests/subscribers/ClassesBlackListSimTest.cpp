// The class-of-service and black-list tabs of the main window against the simulated exchange: one
// class permission and two black-list flags switched and written, the module's truth changed
// exactly there and read back; then a class and a flag the module refuses, a flag write it does
// not answer and a read it does not answer, each with the operator's changes kept until written.

#include "access/AccessRights.h"
#include "access/ModalDriver.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/ui/TMainForm.h"
#include "events/AuditTrail.h"
#include "events/EventLog.h"
#include "link/ServerLink.h"
#include "protocol/Mtx32Reader.h"
#include "protocol/Mtx32Writer.h"
#include "protocol/ui/TfrmNotWritedData.h"
#include "subscribers/ui/BlackListModel.h"
#include "subscribers/ui/BlackListPage.h"
#include "subscribers/ui/ClassOfServiceModel.h"
#include "subscribers/ui/ClassOfServicePage.h"
#include "support/SimProcess.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Every wait for the simulated exchange uses this limit in milliseconds, whether the wait is for a
// connection, a read, a write or running out of retries.
constexpr int kWait = 120000;

// Simulated exchange: one server with one module, number 0, with standard and extended classes and
// a black list. 10105 has flag b, 10107 has a and b, and 10110 to 10112 have b, which are the
// ticks shownRows expects after the first read.
const char *kExchange = R"({
  "servers": [
    { "name": "АТС-1 Центральная", "password": "orsen-demo",
      "modules": [
        { "number": 0, "model": "mtx32", "name": "МТХ32 Центр",
          "lines": [ { "from": 0, "to": 9, "number": "2210100", "class": [0, 1, 8] } ],
          "classes": {
            "standard": [ {"type": 1, "flags": "00011000"}, {"type": 1, "flags": "00011110"}, {"type": 2, "flags": "10100000"} ],
            "extended": [ {"flags": "00011110111111111"}, {"flags": "00011000100000001"} ]
          },
          "blackListDigits": "12",
          "blackListCode": "22",
          "blackList": [ {"number": 10105, "b": 1}, {"number": 10107, "a": 1, "b": 1}, {"from": 10110, "to": 10112, "b": 1} ],
          "ini": { "Timeout": 400, "RetryCnt": 2 } }
      ] }
  ]
})";

// The black-list range read and checked: 15 numbers, so blackListTruth index 5 is 10105 and index
// 10 is 10110.
constexpr int kFirst = 10100, kLast = 10114;

} // namespace

// Each test gets a fresh simulator, program directory, station and main window from init, and
// cleanup removes them, so no test sees another test's writes.
class ClassesBlackListSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void switchWriteAndReadBack();
    void refusedAndUnansweredWrites();

private:
    // Snapshot of the simulator's answers for class rows 0 to 23, with index r holding the answer
    // for class r, so a whole snapshot can be compared before and after a write.
    QStringList classTruth();
    // One entry per number from kFirst to kLast, each prefixed with its number, for example "10105
    // ok a=0 b=0".
    QStringList blackListTruth();
    // Black-list grid as text: the number, a colon, then x or - for each flag column, with rows
    // joined by spaces, for example "10107:xx".
    QString shownRows();
    // Grid row holding the number, found by a linear search; -1 when the number is not listed.
    int rowOf(int number);
    // Flips one flag cell through setData, the same path as an operator's click; it checks that
    // the number is shown and that the model accepts the change.
    void toggleFlag(int number, int column);
    // Reads the range through the range dialog and waits for the end of the exchange.
    void readRange(int from, int to);
    // Blocks until the module is idle: operation state 1, nothing queued and no reply awaited, so
    // the next step starts from a quiet link.
    void waitIdle();
    ClassOfServicePage *classes() { return form_->classOfServicePage(); }
    BlackListPage *blackList() { return form_->blackListPage(); }
    void showTab(const char *name) { form_->pageControl()->setCurrentWidget(form_->tabSheet(QLatin1String(name))); }

    // Created in this order by init and torn down in the reverse order by cleanup.
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Station> station_;
    std::unique_ptr<TMainForm> form_;
    // The module's position in the registry, found in init once the module has appeared.
    int index_ = -1;
};

void ClassesBlackListSimTest::init()
{
    // The simulator has to run before the station files are written, because writeStation is asked
    // of the running simulator.
    sim_ = std::make_unique<SimProcess>(QJsonDocument::fromJson(kExchange).object());
    QVERIFY2(sim_->start(), qPrintable(sim_->errorString()));
    dir_ = std::make_unique<QTemporaryDir>();
    SimProcess::StationOptions options;
    // BlackList turns on the black-list tab, which init checks as TabSheet3; BLSecond is the name
    // given to the second flag, and it comes back in the audit trail as "АОН".
    options.options.insert(QStringLiteral("BlackList"), QStringLiteral("1"));
    options.options.insert(QStringLiteral("BLSecond"), QStringLiteral("АОН"));
    QVERIFY2(sim_->writeStation(dir_->path(), options), qPrintable(sim_->errorString()));
    station_ = std::make_unique<Station>(ProgramDir(dir_->path()));
    station_->createDataModule();
    QVERIFY(station_->initialize() == Station::StartResult::Ok);
    // With all rights the test can use every write button without permission prompts getting in
    // the way.
    station_->rights().setUser(QStringLiteral("ADMIN"), AccessRights::kAllRights);
    form_ = std::make_unique<TMainForm>(*station_);
    // The form is created before the link, so the form exists when the link is started.
    QVERIFY(station_->createLink() == Station::LinkResult::Ok);
    form_->resize(1200, 700);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    // Connecting to server 0 is asynchronous: first the module has to appear in the registry, then
    // its data state must reach 1, the same state checked again after the later re-read.
    station_->link().ConnectToServer(0);
    ModuleRegistry &modules = station_->modules();
    QTRY_VERIFY_WITH_TIMEOUT(modules.findModule(0, 0) >= 0, kWait);
    index_ = modules.findModule(0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(int(modules.module(index_).dataState), 1, kWait);
    QVERIFY(form_->tabShown(QStringLiteral("TabSheet2")));
    QVERIFY(form_->tabShown(QStringLiteral("TabSheet3")));
}

void ClassesBlackListSimTest::cleanup()
{
    // The form is closed first, then each object is destroyed before the one it was built on: the
    // form before the station it refers to, the station before the directory holding its files,
    // and the simulator last.
    if (form_)
        form_->closeWithoutQuestions();
    form_.reset();
    station_.reset();
    dir_.reset();
    sim_.reset();
}

QStringList ClassesBlackListSimTest::classTruth()
{
    QStringList t;
    for (int r = 0; r < 24; ++r)
        t << sim_->command(QStringLiteral("class 0 0 %1").arg(r));
    return t;
}

QStringList ClassesBlackListSimTest::blackListTruth()
{
    QStringList t;
    for (int n = kFirst; n <= kLast; ++n)
        t << QStringLiteral("%1 %2").arg(n).arg(sim_->command(QStringLiteral("blacklist 0 0 %1").arg(n)));
    return t;
}

QString ClassesBlackListSimTest::shownRows()
{
    BlackListModel *m = blackList()->model();
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QString row = m->index(r, 0).data().toString() + u':';
        for (int c = 1; c < m->columnCount(); ++c)
            row += m->index(r, c).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? u'x' : u'-';
        rows << row;
    }
    return rows.join(u' ');
}

int ClassesBlackListSimTest::rowOf(int number)
{
    for (int r = 0; r < blackList()->model()->rowCount(); ++r)
        if (blackList()->model()->numberAt(r) == number)
            return r;
    return -1;
}

void ClassesBlackListSimTest::toggleFlag(int number, int column)
{
    BlackListModel *m = blackList()->model();
    const QModelIndex i = m->index(rowOf(number), column);
    QVERIFY(i.isValid());
    const bool on = i.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    QVERIFY(m->setData(i, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole));
}

void ClassesBlackListSimTest::readRange(int from, int to)
{
    // The dialog queued here fills the from and to fields of the range dialog; the check on seen
    // below proves that this dialog and no other was opened.
    ModalDriver driver({ModalDriver::fill({{QStringLiteral("edtBlNumFrom"), QString::number(from)},
                                           {QStringLiteral("edtBlNumTo"), QString::number(to)}})});
    blackList()->btnReadBlackListClick();
    QCOMPARE(driver.seen, QStringList{QStringLiteral("spfGetBlackNums")});
    QVERIFY(blackList()->exchangeShown());
    // The exchange window shows first and then disappears when the read ends, so the grid holds
    // the fresh rows once this returns.
    QTRY_VERIFY_WITH_TIMEOUT(!blackList()->exchangeShown(), kWait);
}

void ClassesBlackListSimTest::waitIdle()
{
    // A reference, so each poll of the condition below reads the module's current state.
    const TModulesCollectionItem &m = station_->modules().module(index_);
    QTRY_VERIFY_WITH_TIMEOUT(m.operationState == 1 && m.dataQueue.isEmpty() && !m.awaitingReply, kWait);
}

void ClassesBlackListSimTest::switchWriteAndReadBack()
{
    ModuleRegistry &modules = station_->modules();
    const QStringList classesBefore = classTruth();
    const QStringList blackBefore = blackListTruth();
    // Guard on the starting data: class 1 has to start with the flags the expected strings below
    // are built from.
    QVERIFY(classesBefore[1].contains(QLatin1String(" flags=00011110")));

    // One class permission: standard class 1, "Запрет местной исходящей связи" (row 3) on.
    showTab("TabSheet2");
    QCOMPARE(classes()->shownModule(), index_);
    // Column 2 is class 1 and row 2 is the class's third permission; this matches the index(5, 3)
    // cell used later for class 2, row 6.
    const QModelIndex cell = classes()->model()->index(2, 2);
    QCOMPARE(cell.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    QVERIFY(classes()->model()->toggle(cell));
    classes()->btnSaveKoData()->click();
    // Saving only marks the module as changed and lists it in the not-written window; the next
    // line checks that the module's truth is still untouched.
    QCOMPARE(ModuleRegistry::dataStateName(modules.module(index_).dataState), QStringLiteral("ИЗМЕНЕН"));
    QCOMPARE(form_->frmNotWritedData()->lstWrite()->count(), 1);
    QCOMPARE(classTruth(), classesBefore);
    // Written as the not-written window writes it.
    form_->frmNotWritedData()->lstWrite()->setCurrentRow(0);
    form_->frmNotWritedData()->findChild<QPushButton *>(QStringLiteral("btnWrite"))->click();
    // The write runs through the module's queue; waitIdle holds until the queue is empty before
    // the state is checked.
    waitIdle();
    QCOMPARE(ModuleRegistry::dataStateName(modules.module(index_).dataState), QStringLiteral("записан в ПЗУ"));

    // Two black-list flags: 10105 opened for long distance, 10110 given the site flag.
    showTab("TabSheet3");
    QCOMPARE(blackList()->cbxBlackModule()->currentText(), QStringLiteral("0 - МТХ32 Центр"));
    readRange(kFirst, kLast);
    // The first flag column is b and the second is a: 10105 has only b in kExchange and shows
    // "x-".
    QCOMPARE(shownRows(), QStringLiteral("10100:-- 10101:-- 10102:-- 10103:-- 10104:-- 10105:x- 10106:-- 10107:xx "
                                         "10108:-- 10109:-- 10110:x- 10111:x- 10112:x- 10113:-- 10114:--"));
    // Clears b on 10105 and sets a on 10110, so the expected truth becomes a=0 b=0 and a=1 b=1.
    toggleFlag(10105, BlackListModel::ColFlagB);
    toggleFlag(10110, BlackListModel::ColFlagA);
    QVERIFY(blackList()->isModified());
    blackList()->btrnWriteBlackNums()->click();
    QVERIFY(blackList()->exchangeShown());
    QTRY_VERIFY_WITH_TIMEOUT(!blackList()->exchangeShown(), kWait);
    // A write that is answered clears the page's modified mark.
    QVERIFY(!blackList()->isModified());

    // The truth changed exactly there: one bit of one class word, two flags, three writes.
    QStringList classesExpected = classesBefore;
    // Expected word: strip "0x", parse as hex, OR in bit 0x0002, format as 4 zero-padded hex
    // digits, uppercase, then restore the lowercase prefix. For example "0x00a1" becomes 0xa3,
    // then "0X00A3", then "0x00A3".
    const QString word = SimProcess::fields(classesBefore[1]).value(QStringLiteral("word"));
    const QString newWord = QStringLiteral("0x%1").arg(word.mid(2).toUInt(nullptr, 16) | 0x0002, 4, 16, QLatin1Char('0')).toUpper()
                                .replace(QLatin1String("0X"), QLatin1String("0x"));
    classesExpected[1].replace(QLatin1String(" flags=00011110"), QLatin1String(" flags=01011110"));
    classesExpected[1].replace(QStringLiteral(" word=") + word, QStringLiteral(" word=") + newWord);
    // Makes sure the expected class row really differs from the old one, so the comparison is not
    // passing vacuously.
    QVERIFY(classesExpected[1] != classesBefore[1]);
    QCOMPARE(classTruth(), classesExpected);
    QStringList blackExpected = blackBefore;
    blackExpected[5] = QStringLiteral("10105 ok a=0 b=0");
    blackExpected[10] = QStringLiteral("10110 ok a=1 b=1");
    QCOMPARE(blackListTruth(), blackExpected);
    // A count of writes per kind as the simulator records them: three writes in total, as the
    // comment above says.
    QCOMPARE(sim_->command(QStringLiteral("writes 0 0")), QStringLiteral("ok 84-03=1 87-00=1 87-03=1"));

    // The audit trail: the two flags after the class bytes, with the user and the module's answer.
    QList<QStringList> audit;
    QString error;
    QVERIFY2(AuditTrail::read(dir_->filePath(QStringLiteral("DATA/audit.csv")), &audit, &error), qPrintable(error));
    // Needs at least the class write plus the two flag rows, which are the last two entries.
    QVERIFY(audit.size() >= 3);
    const QString confirmed = AuditTrail::outcomeText(AuditRecord::Outcome::Confirmed);
    // The first column is skipped; the rest is the user, server, module, number, flag name, old
    // value, new value and the module's confirmation.
    QCOMPARE(audit.at(audit.size() - 2).mid(1),
             (QStringList{QStringLiteral("ADMIN"), QStringLiteral("АТС-1 Центральная"), QStringLiteral("0 - МТХ32 Центр"),
                          QStringLiteral("Номер 10105"), QStringLiteral("Закрыт выход на МГ"), QStringLiteral("Да"),
                          QStringLiteral("Нет"), confirmed}));
    QCOMPARE(audit.last().mid(4), (QStringList{QStringLiteral("Номер 10110"), QStringLiteral("АОН"), QStringLiteral("Нет"),
                                               QStringLiteral("Да"), confirmed}));

    // Read again from the module: the records and the list show what was written.
    const KoRecord before = modules.module(index_).koRecords[1];
    QCOMPARE(before[2], quint8(1));
    modules.module(index_).koRecords[1] = KoRecord{};
    station_->mtx32().StartModuleRead(index_, QStringLiteral("пользователь дал команду на чтение"));
    waitIdle();
    QCOMPARE(int(modules.module(index_).dataState), 1);
    QCOMPARE(modules.module(index_).koRecords[1], before);
    // The class grid follows the re-read record, so the switched permission is still ticked.
    QCOMPARE(classes()->model()->index(2, 2).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    readRange(10105, 10110);
    // Only the requested range is listed: 10105 has lost its tick and 10110 has both.
    QCOMPARE(shownRows(), QStringLiteral("10105:-- 10106:-- 10107:xx 10108:-- 10109:-- 10110:xx"));
}

void ClassesBlackListSimTest::refusedAndUnansweredWrites()
{
    ModuleRegistry &modules = station_->modules();
    // A class the module refuses: the event says so, the module stays "ИЗМЕНЕН" and listed, the
    // grid keeps the change, and the next write takes it.
    QVERIFY(sim_->commandOk(QStringLiteral("fail-write 0 0 84 1")));
    showTab("TabSheet2");
    const QModelIndex cell = classes()->model()->index(5, 3);   // class 2, row 6
    QCOMPARE(cell.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    QVERIFY(classes()->model()->toggle(cell));
    classes()->btnSaveKoData()->click();
    const QString before = sim_->command(QStringLiteral("class 0 0 2"));
    // The write is started directly, not through the not-written window; the window opens by
    // itself after the refusal, as the isVisible check shows.
    QCOMPARE(station_->mtx32Writer().EncodeModuleChanges(index_), Mtx32Writer::EncodeResult::Started);
    waitIdle();
    QCOMPARE(sim_->command(QStringLiteral("class 0 0 2")), before);
    QCOMPARE(ModuleRegistry::dataStateName(modules.module(index_).dataState), QStringLiteral("ИЗМЕНЕН"));
    bool told = false;
    for (int i = 0; i < station_->events().count(); ++i)
        told = told || station_->events().at(i).message == QStringLiteral("Модуль не принял изменение класса обслуживания СКО 2");
    QVERIFY(told);
    QVERIFY(form_->frmNotWritedData()->isVisible());
    QCOMPARE(form_->frmNotWritedData()->lstWrite()->count(), 1);
    QCOMPARE(classes()->model()->index(5, 3).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    // The refused change is still pending: the record holds the new byte while the previous copy
    // holds the old one, and this difference is what the next write sends.
    QCOMPARE(modules.module(index_).koRecords[2][4], quint8(1));
    QCOMPARE(modules.module(index_).koPrevious[2][4], quint8(0));
    QCOMPARE(station_->mtx32Writer().EncodeModuleChanges(index_), Mtx32Writer::EncodeResult::Started);
    waitIdle();
    QCOMPARE(ModuleRegistry::dataStateName(modules.module(index_).dataState), QStringLiteral("записан в ПЗУ"));
    QVERIFY(sim_->command(QStringLiteral("class 0 0 2")).contains(QLatin1String(" flags=10110000")));

    // A flag the module refuses: a message, and the tick stays to be written.
    showTab("TabSheet3");
    // Load the rows to be edited before arming the refusal, so the read itself is not refused.
    readRange(10110, 10114);
    QVERIFY(sim_->commandOk(QStringLiteral("fail-write 0 0 87 1")));
    toggleFlag(10113, BlackListModel::ColFlagB);
    {
        // Queues one answer for the message box the refusal raises; seen then records its text.
        ModalDriver driver({ModalDriver::ok()});
        blackList()->btrnWriteBlackNums()->click();
        QTRY_COMPARE_WITH_TIMEOUT(driver.seen.size(), 1, kWait);
        QCOMPARE(driver.seen[0], QStringLiteral("Модуль 0 - МТХ32 Центр не принял изменения черного списка (номера: 10113).\r\n"
                                                "Изменения оставлены в таблице."));
    }
    QVERIFY(!blackList()->exchangeShown());
    QVERIFY(blackList()->isModified());
    QCOMPARE(shownRows(), QStringLiteral("10110:x- 10111:x- 10112:x- 10113:x- 10114:--"));
    // The refused flag never reached the module, but the grid still shows the tick.
    QCOMPARE(sim_->command(QStringLiteral("blacklist 0 0 10113")), QStringLiteral("ok a=0 b=0"));

    // A write the module does not answer: the retries run out, a message, the tick stays.
    QVERIFY(sim_->commandOk(QStringLiteral("fail-write 0 0 87-02 5 silent")));
    {
        ModalDriver driver({ModalDriver::ok()});
        blackList()->btrnWriteBlackNums()->click();
        QTRY_COMPARE_WITH_TIMEOUT(driver.seen.size(), 1, kWait);
        QCOMPARE(driver.seen[0], QStringLiteral("Модуль 0 - МТХ32 Центр не ответил: обмен черным списком прерван.\r\n"
                                                "Изменения оставлены в таблице."));
    }
    QVERIFY(blackList()->isModified());
    QCOMPARE(shownRows(), QStringLiteral("10110:x- 10111:x- 10112:x- 10113:x- 10114:--"));
    // Waits for the failed exchange to settle before the failure is switched off and the write is
    // tried again.
    waitIdle();
    QVERIFY(sim_->commandOk(QStringLiteral("fail-write 0 0 87-02 off")));
    blackList()->btrnWriteBlackNums()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!blackList()->exchangeShown(), kWait);
    QVERIFY(!blackList()->isModified());
    QCOMPARE(sim_->command(QStringLiteral("blacklist 0 0 10113")), QStringLiteral("ok a=0 b=1"));

    // A read the module does not answer: a message, and the list holds no number it did not give.
    QVERIFY(sim_->commandOk(QStringLiteral("mute 0 0 all")));
    {
        // Two dialogs in order: the range dialog, filled with 10100 to 10104, then the message box
        // that reports no answer; seen[1] is that message.
        ModalDriver driver({ModalDriver::fill({{QStringLiteral("edtBlNumFrom"), QStringLiteral("10100")},
                                               {QStringLiteral("edtBlNumTo"), QStringLiteral("10104")}}),
                            ModalDriver::ok()});
        blackList()->btnReadBlackListClick();
        QTRY_COMPARE_WITH_TIMEOUT(driver.seen.size(), 2, kWait);
        QCOMPARE(driver.seen[1], QStringLiteral("Модуль 0 - МТХ32 Центр не ответил: обмен черным списком прерван."));
    }
    QVERIFY(!blackList()->exchangeShown());
    // Rows left from the earlier read are gone and no empty rows for the asked range take their
    // place.
    QCOMPARE(blackList()->model()->rowCount(), 0);
    // Unmutes the module so that teardown runs against a module that answers.
    QVERIFY(sim_->commandOk(QStringLiteral("mute 0 0 off")));
}

QTEST_MAIN(ClassesBlackListSimTest)
#include "ClassesBlackListSimTest.moc"
