/*
 * Creates the terminal side of the main window and connects it to the station. The constructor
 * builds the hub from the station's modules, link and log paths, places a TerminalTab on the main
 * window's sheet, and forwards registry changes to that tab. It also turns log and history write
 * failures into messages for the user. The script window is created on the first ExecScript1Click
 * and afterwards only shown again, so one instance keeps its state across openings.
 */
#include "TerminalUi.h"

#include "TerminalTab.h"
#include "TfrmExecScript.h"
#include "access/AccessRights.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/ui/TMainForm.h"
#include "platform/StringRegistry.h"
#include "terminal/CommandHistory.h"
#include "terminal/TerminalHub.h"
#include "terminal/TerminalLog.h"
#include "terminal/TerminalStrings.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>

TerminalUi::TerminalUi(TMainForm &main, Station &station) : QObject(&main), main_(main), station_(station)
{
    const QString root = station_.dir().root();
    // Without a link the hub gets a null pointer; the log and command-history paths both sit under
    // the station's root directory.
    hub_ = new TerminalHub(station_.modules(), station_.mtk2(), station_.hasLink() ? &station_.link() : nullptr,
                           root + QLatin1String("TerminalLog"), root + QLatin1String("DATA/termcmd.log"),
                           station_.settings().termMaxLineCount, this);
    QWidget *sheet = main_.tabSheet(QStringLiteral("TabSheet8"));
    tab_ = new TerminalTab(*hub_, station_.rights(), sheet);
    sheet->layout()->addWidget(tab_);
    ModuleRegistry &registry = station_.modules();
    // Only the module index is passed on; the signal's two other values are dropped.
    connect(&registry, &ModuleRegistry::machineStatesChanged, tab_,
            [this](int index, int, int) { tab_->ChangeModuleStateInTerminal(index); });
    connect(&registry, &ModuleRegistry::moduleAdded, tab_, &TerminalTab::ChangeModuleStateInTerminal);
    connect(&registry, &ModuleRegistry::terminalPanelsChanged, tab_, &TerminalTab::refreshAll);

    // A log failure goes to both the status bar and a modal box, and a recovery only clears the
    // status bar. History failures use the status bar alone.
    connect(&hub_->log(), &TerminalLog::writeFailed, this, [this](const QString &path, const QString &reason) {
        reportFailure(S(terminalText::kLogFailed).arg(path, reason));
    });
    connect(&hub_->log(), &TerminalLog::writeRecovered, this, [this] { main_.statusBar()->clearMessage(); });
    connect(&hub_->history(), &CommandHistory::writeFailed, this, [this](const QString &path, const QString &reason) {
        main_.statusBar()->showMessage(S(terminalText::kHistoryFailed).arg(path, reason));
    });

    ExecScript1_ = new QAction(QStringLiteral("Выполнить команды"), this);
    ExecScript1_->setObjectName(QStringLiteral("ExecScript1"));
    main_.menuService()->addAction(ExecScript1_);
    connect(ExecScript1_, &QAction::triggered, this, &TerminalUi::ExecScript1Click);
    // Visibility needs only the terminal right, while enabling also needs the link. The lambda
    // runs once right away so the starting state matches the current rights.
    auto followRights = [this] {
        const bool terminal = station_.rights().has(AccessRights::Right::Terminal);
        ExecScript1_->setVisible(terminal);
        ExecScript1_->setEnabled(terminal && station_.hasLink());
    };
    connect(&station_.rights(), &AccessRights::rightsChanged, this, followRights);
    followRights();

    QTabWidget *pc = main_.pageControl();
    pc->setTabEnabled(pc->indexOf(sheet), true);
}

TerminalUi::~TerminalUi() { delete exec_; }

TfrmExecScript *TerminalUi::execScript() const { return static_cast<TfrmExecScript *>(exec_.data()); }

void TerminalUi::reportFailure(const QString &text)
{
    main_.statusBar()->showMessage(text);
    QMessageBox::critical(&main_, main_.windowTitle(), text);
}

void TerminalUi::ExecScript1Click()
{
    // Rechecked because the slot can be called directly, bypassing the action that followRights
    // disables.
    if (!station_.hasLink() || !station_.rights().has(AccessRights::Right::Terminal))
        return;
    if (!exec_)
        exec_ = new TfrmExecScript(*hub_, station_.link(), station_.rights(), &main_);
    exec_->show();
    exec_->raise();
    exec_->activateWindow();
}
