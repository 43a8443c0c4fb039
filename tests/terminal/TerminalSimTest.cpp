// The terminal against the simulated exchange: module panels and pages follow the machine states;
// lines of every origin pushed by the servers appear on the pages coloured and marked and reach
// both logs, a flood included; typed commands reach the module in the form its machine's state
// asks for (exact bytes in each mode) and are answered; the RUN/Monitor switch; a page rebuilt
// after overflow holds the log's tail; and a script runs in order, one command per step, and stops
// on request.

#include "access/AccessRights.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/ui/TMainForm.h"
#include "link/ErrorList.h"
#include "link/ServerLink.h"
#include "link/TSrvRecord.h"
#include "platform/CodePage.h"
#include "support/SimProcess.h"
#include "terminal/ScriptRunner.h"
#include "terminal/TerminalHub.h"
#include "terminal/TerminalLine.h"
#include "terminal/TerminalLog.h"
#include "terminal/ui/TerminalLineModel.h"
#include "terminal/ui/TerminalTab.h"
#include "terminal/ui/TerminalUi.h"
#include "terminal/ui/TfrmExecScript.h"
#include "terminal/ui/TfrmTerminal.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

constexpr int kWait = 30000;

QStringList fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (!l.isEmpty())
            out.append(CodePage::fromCp1251(l.endsWith('\r') ? l.chopped(1) : l));
    return out;
}

} // namespace

class TerminalSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void panelsAndPagesFollowTheStates();
    void linesAreShownAndLogged();
    void typedCommandsInEachMode();
    void modeSwitch();
    void rebuildAfterOverflow();
    void scriptRunsInOrderAndStops();

private:
    void start(int maxLines = 250);
    TerminalTab *tab() { return ui_->tab(); }
    ModuleRegistry &modules() { return station_->modules(); }
    int module(int number) { return modules().findModule(0, number); }
    QString texts(int number) { return sim_.command(QStringLiteral("texts 0 %1").arg(number)); }
    QString lastText(int number) { return sim_.command(QStringLiteral("last-text 0 %1").arg(number)); }
    bool pageHolds(TfrmTerminal *page, const QString &text)
    {
        page->flushLines();
        for (const QString &l : page->lines()->lines())
            if (l.contains(text))
                return true;
        return false;
    }

    SimProcess sim_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Station> station_;
    std::unique_ptr<TMainForm> main_;
    TerminalUi *ui_ = nullptr;
};

void TerminalSimTest::initTestCase() { QVERIFY2(sim_.start(), qPrintable(sim_.errorString())); }

void TerminalSimTest::init() { dir_ = std::make_unique<QTemporaryDir>(); }

void TerminalSimTest::cleanup()
{
    if (station_)
        station_->close();
    main_.reset();
    station_.reset();
    dir_.reset();
    QCOMPARE(sim_.command(QStringLiteral("forget 0")), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("clear 0")), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("state 0 1 run run")).left(2), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("reset 0")), QStringLiteral("ok"));
}

void TerminalSimTest::start(int maxLines)
{
    SimProcess::StationOptions o;
    o.options.insert(QStringLiteral("Term"), QStringLiteral("1"));
    o.options.insert(QStringLiteral("TermMaxLineCount"), QString::number(maxLines));
    QVERIFY(sim_.writeStation(dir_->path(), o));
    station_ = std::make_unique<Station>(ProgramDir(dir_->path()));
    station_->createDataModule();
    QVERIFY(station_->initialize() == Station::StartResult::Ok);
    main_ = std::make_unique<TMainForm>(*station_);
    QVERIFY(station_->createLink() == Station::LinkResult::Ok);
    station_->rights().setUser(QStringLiteral("оператор"), AccessRights::kAllRights);
    ui_ = new TerminalUi(*main_, *station_);
    station_->link().ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(station_->link().server(0).state), int(SrvState::Connected), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(modules().count(), 2, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(modules().module(module(1)).mainState == 0, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(modules().module(module(3)).mainState == 1, kWait);
}

void TerminalSimTest::panelsAndPagesFollowTheStates()
{
    start();
    const QTabWidget *pc = main_->pageControl();
    QVERIFY(pc->isTabEnabled(pc->indexOf(main_->tabSheet(QStringLiteral("TabSheet8")))));
    QCOMPARE(tab()->ibTerminal()->topLevelItemCount(), 2);
    QTreeWidgetItem *mtx = tab()->panel(module(1));
    QTreeWidgetItem *lbr = tab()->panel(module(3));
    QVERIFY(mtx && lbr);
    QCOMPARE(mtx->child(0)->text(0), QStringLiteral(" [00:01] - MTX32"));
    QCOMPARE(mtx->childCount(), 3);
    QCOMPARE(TerminalTab::itemIcon(mtx->child(1)), 2);
    QCOMPARE(lbr->childCount(), 2);
    QCOMPARE(lbr->child(0)->text(0), QStringLiteral(" [00:03] - LBR8"));
    QCOMPARE(TerminalTab::itemIcon(lbr->child(1)), 2);
    // The first panel opened its Master page.
    QCOMPARE(tab()->pages().size(), 1);
    TfrmTerminal *master = tab()->pages().first();
    QCOMPARE(master->caption(), QStringLiteral("0:%1 | Master | Run").arg(modules().module(module(1)).name));

    // The reserve machine leaves RUN: its item cannot be opened; the main one goes to state 3 and its
    // page closes; with both gone the panel is deleted.
    QVERIFY(sim_.commandOk(QStringLiteral("state 0 1 run nolink")));
    QTRY_COMPARE_WITH_TIMEOUT(TerminalTab::itemIcon(mtx->child(2)), 0, kWait);
    QVERIFY(!tab()->openMachine(module(1), true));
    QVERIFY(tab()->openMachine(module(3), false));
    QCOMPARE(tab()->page(module(3), false)->stateLabel(), QStringLiteral("LBR"));
    QVERIFY(sim_.commandOk(QStringLiteral("state 0 1 nolink nolink")));
    QTRY_VERIFY_WITH_TIMEOUT(!tab()->panel(module(1)), kWait);
    QCOMPARE(tab()->pages().size(), 1);
    QVERIFY(!tab()->page(module(1), false));
    QVERIFY(sim_.commandOk(QStringLiteral("state 0 1 run monitor")));
    QTRY_VERIFY_WITH_TIMEOUT(tab()->panel(module(1)), kWait);
    QCOMPARE(TerminalTab::itemIcon(tab()->panel(module(1))->child(2)), 1);
}

void TerminalSimTest::linesAreShownAndLogged()
{
    start();
    TfrmTerminal *page = tab()->page(module(1), false);
    QVERIFY(page);
    QVERIFY(sim_.commandOk(QStringLiteral("terminal 0 1 ПРОСТАЯ СТРОКА")));
    QVERIFY(sim_.commandOk(QStringLiteral("alarm 0 1 АВАРИЯ КОМПЛЕКТА")));
    QVERIFY(sim_.commandOk(QStringLiteral("terminal 0 1 addr=0x41 СТРОКА РЕЗЕРВА")));
    QVERIFY(sim_.commandOk(QStringLiteral("terminal 0 1 kind=0x10 addr=0x80 СТРОКА СЕРВЕРА")));
    QVERIFY(sim_.commandOk(QStringLiteral("terminal 0 1 kind=0x22 addr=0x80 ВТОРАЯ СЕРВЕРА")));
    QTRY_VERIFY_WITH_TIMEOUT(pageHolds(page, QStringLiteral("ВТОРАЯ СЕРВЕРА")), kWait);
    const QStringList expected = {QStringLiteral("[00:01]  : ПРОСТАЯ СТРОКА"), QStringLiteral("[00:01]  + ++АВАРИЯ КОМПЛЕКТА"),
                                  QStringLiteral("[00:01]S : СТРОКА РЕЗЕРВА"), QStringLiteral("[00:--]  : СТРОКА СЕРВЕРА"),
                                  QStringLiteral("[00:**]  ! +ВТОРАЯ СЕРВЕРА")};
    QCOMPARE(page->lines()->lines(), expected);
    const QList<int> colours = {0, 9, 0, 2, 12};
    const QList<int> icons = {0, 2, 0, 3, 4};
    for (int i = 0; i < expected.size(); ++i) {
        const QModelIndex index = page->lines()->index(i);
        QCOMPARE(index.data(TerminalLineModel::ColourRole).toInt(), colours[i]);
        QCOMPARE(index.data(TerminalLineModel::IconRole).toInt(), icons[i]);
    }
    // Both logs; the alarm also went to the error list.
    TerminalLog &log = ui_->hub().log();
    QCOMPARE(fileLines(log.dayFilePath()), expected);
    // The server's own lines go to the file of module 0 of their address byte.
    QCOMPARE(fileLines(log.machineFilePath(QStringLiteral("00_01"))), expected.mid(0, 3));
    QCOMPARE(fileLines(log.machineFilePath(QStringLiteral("00_00"))), expected.mid(3));
    QVERIFY(station_->link().errorList().lines().last().contains(QStringLiteral("АВАРИЯ КОМПЛЕКТА")));

    // With "Фильтр" on, the Master page shows its own machine's lines and the server's.
    page->cbAll()->setChecked(true);
    QCOMPARE(page->lines()->lines(),
             QStringList({expected[0], expected[1], expected[3], expected[4]}));
    page->cbAll()->setChecked(false);

    // A flood: every line reaches both files and the page keeps at most twice the limit.
    const QString answer = sim_.command(QStringLiteral("flood 0 1 400 2 ПОТОК"));
    QCOMPARE(answer, QStringLiteral("ok 800"));
    QTRY_COMPARE_WITH_TIMEOUT(sim_.counter(0, QStringLiteral("flood-done")), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(fileLines(log.dayFilePath()).size(), 805, kWait);
    QCOMPARE(fileLines(log.machineFilePath(QStringLiteral("00_01"))).size(), 803);
    QCOMPARE(fileLines(log.dayFilePath()).last(), QStringLiteral("[00:01]  : ПОТОК 800"));
    page->flushLines();
    QVERIFY(page->lines()->rowCount() <= 500);
    QCOMPARE(page->lines()->lines().last(), QStringLiteral("[00:01]  : ПОТОК 800"));
}

void TerminalSimTest::typedCommandsInEachMode()
{
    start();
    TfrmTerminal *page = tab()->page(module(1), false);
    QVERIFY(page);
    // RUN: the command word is typed in Cyrillic on a Latin keyboard ("cnfn" is "стат"), its
    // parameters in Latin; Enter sends it lower-cased in teleprinter codes.
    QLineEdit *edit = page->cbxCommand()->lineEdit();
    QTest::keyClicks(edit, QStringLiteral("cnfn 1"));
    QCOMPARE(edit->text(), QStringLiteral("стат 1"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->text(), QString());
    // Shift to Russian, с т а т, space, figures, 1, -.
    QTRY_COMPARE_WITH_TIMEOUT(lastText(1), QStringLiteral("ok 0014011801041B1D18"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(pageHolds(page, QStringLiteral("ВЫПОЛНЕНО: стат 1")), kWait);
    QCOMPARE(page->cbxCommand()->itemText(0), QStringLiteral("стат 1"));
    QCOMPARE(fileLines(dir_->filePath(QStringLiteral("DATA/termcmd.log"))), QStringList({QStringLiteral("стат 1")}));

    // The minus key sends with "-" and keeps the text without it in the history. The machine is
    // still in the figures register: "2" needs no shift.
    edit->setText(QStringLiteral("2"));
    QTest::keyClick(edit, Qt::Key_Minus);
    QTRY_COMPARE_WITH_TIMEOUT(lastText(1), QStringLiteral("ok 1918"), kWait);
    QCOMPARE(page->cbxCommand()->itemText(0), QStringLiteral("2"));

    // Monitor on the main machine: upper-cased text and CR, answered by a prompt.
    QVERIFY(sim_.commandOk(QStringLiteral("state 0 1 monitor run")));
    QTRY_COMPARE_WITH_TIMEOUT(page->stateLabel(), QStringLiteral("Monitor"), kWait);
    edit->setText(QStringLiteral("dump 100"));
    page->btnSendClick();
    QTRY_COMPARE_WITH_TIMEOUT(lastText(1), QStringLiteral("ok ") + QString::fromLatin1(QByteArray("DUMP 100\r").toHex().toUpper()),
                              kWait);
    QTRY_VERIFY_WITH_TIMEOUT(pageHolds(page, QStringLiteral("MON>")), kWait);

    // The reserve machine in RUN gets its own register: its first command starts with a shift.
    TfrmTerminal *slave = tab()->openMachine(module(1), true);
    QVERIFY(slave);
    slave->cbxCommand()->setEditText(QStringLiteral("ab"));
    slave->btnSendClick();
    QTRY_COMPARE_WITH_TIMEOUT(lastText(1), QStringLiteral("ok 1F1813041B18"), kWait);

    // The LBR8 module: its Latin letters upper-cased, CR LF.
    TfrmTerminal *lbr = tab()->openMachine(module(3), false);
    QVERIFY(lbr);
    lbr->cbxCommand()->setEditText(QStringLiteral("stat z"));
    lbr->btnSendClick();
    QTRY_COMPARE_WITH_TIMEOUT(lastText(3), QStringLiteral("ok ") + QString::fromLatin1(QByteArray("STAT Z\r\n").toHex().toUpper()),
                              kWait);
    QTRY_VERIFY_WITH_TIMEOUT(pageHolds(lbr, QStringLiteral("LBR>")), kWait);

    // Without the terminal right nothing is sent and the text stays.
    station_->rights().setUser(QStringLiteral("гость"), 0);
    QVERIFY(!page->btnSend()->isEnabled());
    edit->setText(QStringLiteral("nothing"));
    page->btnSendClick();
    QCOMPARE(edit->text(), QStringLiteral("nothing"));
    QCOMPARE(texts(1).section(u'\t', 0, 0), QStringLiteral("ok 4"));
}

void TerminalSimTest::modeSwitch()
{
    start();
    tab()->setQuestion([](const QString &text) { return text.contains(QLatin1String("Monitor")); });
    QTreeWidgetItem *master = tab()->panel(module(1))->child(1);
    const QRect rect = tab()->ibTerminal()->visualItemRect(master);
    QMetaObject::invokeMethod(tab()->ibTerminal(), "customContextMenuRequested", Q_ARG(QPoint, rect.center()));
    QVERIFY(tab()->pmTerminal()->isVisible());
    tab()->pmTerminal()->hide();
    tab()->Run1Click(false);
    QTRY_COMPARE_WITH_TIMEOUT(int(modules().module(module(1)).mainState), 1, kWait);
    QCOMPARE(sim_.counter(0, QStringLiteral("mode-switch")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(tab()->page(module(1), false)->stateLabel(), QStringLiteral("Monitor"), kWait);
    // Already in Monitor: nothing more is sent. Back to RUN is refused by the question.
    tab()->Run1Click(false);
    tab()->Run1Click(true);
    QCOMPARE(sim_.counter(0, QStringLiteral("mode-switch")), 1);
    // Without the right the popup does not open.
    station_->rights().setUser(QStringLiteral("гость"), AccessRights::kAllRights & ~(1u << int(AccessRights::Right::RunMon)));
    QMetaObject::invokeMethod(tab()->ibTerminal(), "customContextMenuRequested", Q_ARG(QPoint, rect.center()));
    QVERIFY(!tab()->pmTerminal()->isVisible());
}

void TerminalSimTest::rebuildAfterOverflow()
{
    start(10);
    TfrmTerminal *page = tab()->page(module(1), false);
    QVERIFY(page);
    TerminalHub &hub = ui_->hub();
    QStringList all;
    for (int i = 1; i <= 21; ++i) {
        const QString line = QStringLiteral("[00:%1]  : СТРОКА %2").arg(i % 2 ? QStringLiteral("01") : QStringLiteral("03")).arg(i);
        all.append(line);
        hub.AddStrToTetminal(0, i % 2 ? 1 : 3, line);
        page->flushLines();
        if (i == 20)
            QCOMPARE(page->lines()->rowCount(), 20);
    }
    // The 21st line: the page holds the last 9 lines of the day's log.
    QCOMPARE(page->lines()->lines(), all.mid(12));
    // Filtered: those of them that are its own.
    page->cbAll()->setChecked(true);
    QStringList own;
    for (const QString &l : all.mid(12))
        if (l.startsWith(QLatin1String("[00:01]")))
            own.append(l);
    QCOMPARE(page->lines()->lines(), own);
}

void TerminalSimTest::scriptRunsInOrderAndStops()
{
    start();
    QAction *exec = ui_->execScriptAction();
    QVERIFY(exec->isVisible() && exec->isEnabled());
    exec->trigger();
    TfrmExecScript *w = ui_->execScript();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->cbxExecScrServer()->count(), 1);
    // Only the MTX module has a machine in RUN.
    QCOMPARE(w->cbxExecScrModule()->count(), 1);
    QVERIFY(!w->execsrcrSBexecute()->isEnabled());

    QFile f(dir_->filePath(QStringLiteral("script.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("; test script\r\n   dir 1  \r\n\r\nSTAT\r\nab\r\ncd\r\n");
    f.close();
    QVERIFY(!w->loadFile(dir_->filePath(QStringLiteral("missing.txt"))));
    QVERIFY(w->lblMessage()->text().contains(QStringLiteral("missing.txt")));
    QVERIFY(w->loadFile(f.fileName()));
    QCOMPARE(w->ExecScrMemo1()->toPlainText(), QStringLiteral("dir 1\nSTAT\nab\ncd"));
    w->ExecScrAdvSpinEdit1()->setValue(5);
    QVERIFY(w->execsrcrSBexecute()->isEnabled());
    w->execsrcrSBexecute()->click();
    ScriptRunner &runner = w->runner();
    QVERIFY(runner.running());
    QCOMPARE(runner.timer().interval(), 5000);
    QVERIFY(!w->execscrSBopen()->isEnabled());
    QVERIFY(w->execSrcStop()->isEnabled());
    // The test gives the ticks: one command per tick, in file order.
    runner.tick();
    QTRY_COMPARE_WITH_TIMEOUT(texts(1), QStringLiteral("ok 1\t01:DIR 1-"), kWait);
    QCOMPARE(w->ExecScrLab1()->text(), QStringLiteral("0:00:15"));
    runner.tick();
    QTRY_COMPARE_WITH_TIMEOUT(texts(1), QStringLiteral("ok 2\t01:DIR 1-\t01:STAT-"), kWait);
    runner.tick();
    QTRY_COMPARE_WITH_TIMEOUT(texts(1), QStringLiteral("ok 3\t01:DIR 1-\t01:STAT-\t01:AB -"), kWait);
    w->execSrcStop()->click();
    QVERIFY(!runner.running());
    runner.tick();
    QCOMPARE(w->ExecScrLab1()->text(), QStringLiteral("0:00:00"));
    QVERIFY(w->execscrSBopen()->isEnabled());
    QVERIFY(!w->execsrcrSBexecute()->isEnabled());
    QVERIFY(w->lblMessage()->text().contains(QStringLiteral("3 из 4")));
    QCOMPARE(texts(1).section(u'\t', 0, 0), QStringLiteral("ok 3"));

    // Without the terminal right the command is hidden.
    station_->rights().setUser(QStringLiteral("гость"), 0);
    QVERIFY(!exec->isVisible());
}

QTEST_MAIN(TerminalSimTest)
#include "TerminalSimTest.moc"
