/*
 * Loads a command file into a ScriptRunner and has it send the commands one by one to a single
 * chosen module, at a fixed delay. The server combo lists the link's servers whose state is
 * neither NoLink nor Error, and each item stores the server index. Changing the server refills the
 * module combo with registry modules of that server where either machine state is 0, and each item
 * stores the registry index. The runner sends through the hub and reports progress and its end by
 * signals. lockControls alone enables or disables the widgets and is rerun after every load,
 * server change, start, end and rights change.
 */
#include "TfrmExecScript.h"

#include "access/AccessRights.h"
#include "app/ModuleRegistry.h"
#include "link/ServerLink.h"
#include "platform/StringRegistry.h"
#include "platform/ui/Named.h"
#include "terminal/ScriptRunner.h"
#include "terminal/TerminalHub.h"
#include "terminal/TerminalStrings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TfrmExecScript::TfrmExecScript(TerminalHub &hub, ServerLink &link, AccessRights &rights, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), hub_(hub), link_(link), rights_(rights),
      runner_(new ScriptRunner(this))
{
    setObjectName(QStringLiteral("spfExecScr"));
    setWindowTitle(QStringLiteral("Выполнение команд"));
    resize(520, 460);
    // NotSent and NoMachine still return true, so only a vanished module counts as not handled for
    // the runner.
    runner_->setSender([this](int module, const QString &command) {
        // A module that is no MTX module any more gets nothing; the tick does nothing.
        return hub_.sendRun(module, command) != TerminalHub::SendResult::NoModule;
    });

    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(named(new QLabel(QStringLiteral("Имя сервера"), this), "lblExecScrServer"), 0, 0);
    cbxServer_ = named(new QComboBox(this), "cbxExecScrServer");
    grid->addWidget(cbxServer_, 0, 1);
    grid->addWidget(named(new QLabel(QStringLiteral("Имя модуля"), this), "lblExecScrModule"), 1, 0);
    cbxModule_ = named(new QComboBox(this), "cbxExecScrModule");
    grid->addWidget(cbxModule_, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto *tools = new QHBoxLayout;
    btnOpen_ = named(new QToolButton(this), "execscrSBopen");
    btnOpen_->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    btnOpen_->setToolTip(QStringLiteral("Загрузить команды"));
    btnExecute_ = named(new QToolButton(this), "execsrcrSBexecute");
    btnExecute_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    btnExecute_->setToolTip(QStringLiteral("Начать выполнение"));
    btnStop_ = named(new QToolButton(this), "execSrcStop");
    btnStop_->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    btnStop_->setToolTip(QStringLiteral("Остановить выполнение"));
    tools->addWidget(btnOpen_);
    tools->addWidget(btnExecute_);
    tools->addWidget(btnStop_);
    tools->addSpacing(12);
    tools->addWidget(named(new QLabel(QStringLiteral("Задержка (сек.)"), this), "lblExecScrDelay"));
    spin_ = named(new QSpinBox(this), "ExecScrAdvSpinEdit1");
    // The delay is in seconds, from 1 to 60; the start converts it to milliseconds, so the default
    // of 1 gives 1000 ms per command.
    spin_->setRange(1, 60);
    spin_->setValue(1);
    tools->addWidget(spin_);
    tools->addSpacing(12);
    tools->addWidget(named(new QLabel(QStringLiteral("Осталось (сек.)"), this), "lblExecScrLeft"));
    lblLeft_ = named(new QLabel(QStringLiteral("0:00:00"), this), "ExecScrLab1");
    tools->addWidget(lblLeft_);
    tools->addStretch(1);
    layout->addLayout(tools);

    // DOS starts checked. Only rbDos_'s toggled signal is connected, but the two buttons share a
    // parent and are mutually exclusive, so a click on either toggles rbDos_.
    auto *codeBox = named(new QGroupBox(QStringLiteral("Кодировка"), this), "ExecScrRadioGroup1");
    auto *codeLayout = new QHBoxLayout(codeBox);
    rbDos_ = named(new QRadioButton(QStringLiteral("DOS"), codeBox), "rbExecScrDos");
    rbWin_ = named(new QRadioButton(QStringLiteral("WIN"), codeBox), "rbExecScrWin");
    rbDos_->setChecked(true);
    codeLayout->addWidget(rbDos_);
    codeLayout->addWidget(rbWin_);
    codeLayout->addStretch(1);
    layout->addWidget(codeBox);

    memo_ = named(new QPlainTextEdit(this), "ExecScrMemo1");
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(memo_, 1);
    lblMessage_ = named(new QLabel(this), "lblExecScrMessage");
    lblMessage_->setWordWrap(true);
    layout->addWidget(lblMessage_);
    progress_ = named(new QProgressBar(this), "ExecScrProgressBar1");
    // A range of 0 to 1 with value 0 shows an empty bar before any run. The progress handler uses
    // qMax(1, total) so an empty script never gives QProgressBar a 0..0 range, which it would draw
    // as a busy indicator.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    layout->addWidget(progress_);

    connect(cbxServer_, &QComboBox::currentIndexChanged, this, &TfrmExecScript::serverChanged);
    connect(btnOpen_, &QToolButton::clicked, this, &TfrmExecScript::execscrSBopenClick);
    connect(btnExecute_, &QToolButton::clicked, this, &TfrmExecScript::execsrcrSBexecuteClick);
    connect(btnStop_, &QToolButton::clicked, this, &TfrmExecScript::execSrcStopClick);
    connect(rbDos_, &QRadioButton::toggled, this, &TfrmExecScript::codePageChanged);
    connect(runner_, &ScriptRunner::progressChanged, this, [this](int sent, int total) {
        progress_->setRange(0, qMax(1, total));
        progress_->setValue(sent);
        updateLeft();
    });
    connect(runner_, &ScriptRunner::finished, this, [this] {
        runEnded(S(terminalText::kScriptDone).arg(runner_->sent()).arg(runner_->total()));
    });
    // Rights can change during a run. Relocking with the runner's current state keeps Execute in
    // step with the terminal right without unlocking a running script's controls.
    connect(&rights_, &AccessRights::rightsChanged, this, [this] { lockControls(runner_->running()); });
    choose_ = [this] { return QFileDialog::getOpenFileName(this, QStringLiteral("Загрузить команды")); };
    fillServers();
    lockControls(false);
}

TfrmExecScript::~TfrmExecScript() = default;

void TfrmExecScript::showEvent(QShowEvent *e)
{
    // Refreshed on each show so servers that connected or dropped while the window was hidden
    // appear correctly. The refresh is skipped during a run so the list stays as it was at the
    // start.
    if (!runner_->running())
        fillServers();
    QWidget::showEvent(e);
}

void TfrmExecScript::fillServers()
{
    // The previous choice is matched by name, not by position, because the filtered list shifts as
    // server states change. If the name is gone, the first entry is chosen, or none when the list
    // is empty. Signals are blocked during the refill so that serverChanged runs once, explicitly
    // at the end.
    const QString current = cbxServer_->currentText();
    const QSignalBlocker block(cbxServer_);
    cbxServer_->clear();
    for (int i = 0; i < link_.serverCount(); ++i) {
        const quint8 state = link_.server(i).state;
        if (state != SrvState::NoLink && state != SrvState::Error)
            cbxServer_->addItem(link_.server(i).name, i);
    }
    const int at = cbxServer_->findText(current);
    cbxServer_->setCurrentIndex(at >= 0 ? at : (cbxServer_->count() > 0 ? 0 : -1));
    serverChanged();
}

void TfrmExecScript::serverChanged()
{
    // The server combo stays enabled during a run, but its changes are ignored here, so the module
    // list stays fixed.
    if (runner_->running())
        return;
    cbxModule_->clear();
    // With no valid server the index is -1, which matches only modules whose serverNr is -1.
    const int server = cbxServer_->currentData().isValid() ? cbxServer_->currentData().toInt() : -1;
    const ModuleRegistry &registry = hub_.registry();
    for (int i = 0; i < registry.count(); ++i) {
        const TModulesCollectionItem &m = registry.module(i);
        if (m.serverNr == server && (m.mainState == 0 || m.reserveState == 0))
            cbxModule_->addItem(m.name, i);
    }
    // The first module is preselected; with none, lockControls keeps Execute disabled through its
    // count check.
    if (cbxModule_->count() > 0)
        cbxModule_->setCurrentIndex(0);
    lockControls(false);
}

void TfrmExecScript::execscrSBopenClick()
{
    // The memo is cleared before the dialog opens, so cancelling leaves it empty while the runner
    // keeps whatever it loaded before.
    memo_->clear();
    const QString path = choose_ ? choose_() : QString();
    if (path.isEmpty())
        return;
    loadFile(path);
}

bool TfrmExecScript::loadFile(const QString &path)
{
    memo_->clear();
    QString error;
    // Every outcome shows a message, and only Loaded shows it in the normal style. The runner's
    // commands are then redisplayed, and the return value tells the caller whether a run may
    // start.
    switch (runner_->load(path, &error)) {
    case ScriptRunner::LoadResult::Loaded:
        showMessage(S(terminalText::kScriptLoaded).arg(runner_->left()), false);
        break;
    case ScriptRunner::LoadResult::Empty:
        showMessage(S(terminalText::kScriptEmpty).arg(path), true);
        break;
    case ScriptRunner::LoadResult::Unreadable:
        showMessage(S(terminalText::kScriptUnreadable).arg(path, error), true);
        break;
    case ScriptRunner::LoadResult::TooLarge:
        showMessage(S(terminalText::kScriptTooLarge).arg(path, error), true);
        break;
    }
    showCommands();
    lockControls(false);
    return runner_->canStart();
}

void TfrmExecScript::showCommands()
{
    memo_->setPlainText(runner_->commands().join(u'\n'));
}

void TfrmExecScript::codePageChanged()
{
    if (runner_->running())
        return;
    // The runner's commands are shown again after the switch, as the runner returns them under the
    // new code page.
    runner_->setCodePage(rbDos_->isChecked() ? ScriptRunner::CodePageChoice::Dos : ScriptRunner::CodePageChoice::Win);
    showCommands();
}

void TfrmExecScript::execsrcrSBexecuteClick()
{
    // The right and a startable script are checked silently; a missing module gets a message. The
    // module index is read once here and passed to the runner, so later changes in the combo do
    // not redirect the commands of a run.
    if (!rights_.has(AccessRights::Right::Terminal) || !runner_->canStart())
        return;
    if (!cbxModule_->currentData().isValid()) {
        showMessage(S(terminalText::kScriptNoModule), true);
        return;
    }
    // A refused start leaves the controls as they were. Example: a spin value of 5 gives a 5000 ms
    // step.
    if (!runner_->start(cbxModule_->currentData().toInt(), spin_->value() * 1000))
        return;
    lblMessage_->clear();
    lockControls(true);
    updateLeft();
}

void TfrmExecScript::execSrcStopClick()
{
    if (!runner_->running())
        return;
    runner_->stop();
    // Ends the same way as a normal finish, with the runner's sent and total counts at the moment
    // of stopping.
    runEnded(S(terminalText::kScriptStopped).arg(runner_->sent()).arg(runner_->total()));
}

void TfrmExecScript::runEnded(const QString &message)
{
    // Progress, memo and clock return to their idle look. The message stays until a later load,
    // start or error replaces it.
    progress_->setValue(0);
    memo_->clear();
    lblLeft_->setText(QStringLiteral("0:00:00"));
    showMessage(message, false);
    lockControls(false);
}

// Refreshed only at the start and on each progress report; the window has no timer of its own for
// the clock.
void TfrmExecScript::updateLeft() { lblLeft_->setText(ScriptRunner::clockText(runner_->remainingMs())); }

void TfrmExecScript::showMessage(const QString &text, bool error)
{
    lblMessage_->setText(text);
    // An empty style sheet gives the label its default colour back.
    lblMessage_->setStyleSheet(error ? QStringLiteral("color: #B00000;") : QString());
}

void TfrmExecScript::lockControls(bool running)
{
    cbxModule_->setEnabled(!running);
    btnOpen_->setEnabled(!running);
    spin_->setEnabled(!running);
    rbDos_->setEnabled(!running);
    rbWin_->setEnabled(!running);
    // Execute needs four things: no run in progress, a startable script, the terminal right and at
    // least one module. The server combo is never disabled here.
    btnExecute_->setEnabled(!running && runner_->canStart() && rights_.has(AccessRights::Right::Terminal)
                            && cbxModule_->count() > 0);
    btnStop_->setEnabled(running);
}
