/*
 * Wires the link into the main window. It creates the link window and the error dialog, adds the
 * server and service menu actions and the Gvva corner check box, and keeps the servers status
 * panel up to date. The link's relay questions, error boxes and alerts arrive queued and open only
 * after the start-up login, through showAfterLogin. Their answers go back to ServerLink or
 * AlertTimer.
 */
#include "LinkUi.h"

#include "TLanCommForm.h"
#include "TfrmErrors.h"
#include "app/AppStrings.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/ui/TMainForm.h"
#include "link/AlertTimer.h"
#include "link/LinkStrings.h"
#include "link/ModuleRequests.h"
#include "link/ServerLink.h"
#include "protocol/Mtx32Reader.h"

#include <QAction>
#include <QCheckBox>
#include <QMenuBar>
#include <QMenu>
#include <QMessageBox>

LinkUi::LinkUi(TMainForm &main, Station &station) : QObject(&main), main_(main), station_(station)
{
    ServerLink &link = station.link();
    // Both windows are children of the main window and are destroyed with it.
    lanCommForm_ = new TLanCommForm(link, &main);
    frmErrors_ = new TfrmErrors(link.errorList(), &main);

    actConnectToServers_ = new QAction(QStringLiteral("Соединенится со всеми серверами"), this);
    actConnectToServers_->setObjectName(QStringLiteral("actConnectToServers"));
    actDisconnectFromServers_ = new QAction(QStringLiteral("Отсоединится от всех серверов"), this);
    actDisconnectFromServers_->setObjectName(QStringLiteral("actDisconnectFromServers"));
    main.menuServers()->addAction(actConnectToServers_);
    main.menuServers()->addAction(actDisconnectFromServers_);
    Errors1_ = new QAction(QStringLiteral("Ошибки"), this);
    Errors1_->setObjectName(QStringLiteral("Errors1"));
    main.menuService()->addAction(Errors1_);
    connect(actConnectToServers_, &QAction::triggered, this, &LinkUi::actConnectToServersExecute);
    connect(actDisconnectFromServers_, &QAction::triggered, this, &LinkUi::actDisconnectFromServersExecute);
    connect(Errors1_, &QAction::triggered, this, &LinkUi::Errors1Click);
    main.setLinkWindowOpener([this] { showLanCommForm(); });

    // Relaying of requests through a module's Through module, for all modules at once.
    cbxGvva_ = new QCheckBox(QStringLiteral("Gvva"), main.menuBar());
    cbxGvva_->setObjectName(QStringLiteral("cbxGvva"));
    main.menuBar()->setCornerWidget(cbxGvva_, Qt::TopRightCorner);
    // The box starts from the requests' current setting, so it matches before any toggle.
    cbxGvva_->setChecked(station.requests().gvva());
    connect(cbxGvva_, &QCheckBox::toggled, this, [this](bool on) { station_.requests().setGvva(on); });

    // The link window's module list and the target of its packets.
    ModuleRegistry &modules = station.modules();
    // The list is set once here and then kept current by the signal.
    lanCommForm_->setModuleNames(modules.connectedModuleNames());
    connect(&modules, &ModuleRegistry::connectedModulesChanged, lanCommForm_, &TLanCommForm::setModuleNames);
    // Maps a module name to its server and submodule numbers. An unknown name gives false and
    // leaves both outputs untouched.
    lanCommForm_->setModuleTarget([this](const QString &name, int *server, int *module) {
        ModuleRegistry &registry = station_.modules();
        const int index = registry.GetModuleIndex(name);
        if (index < 0)
            return false;
        *server = registry.GetModuleServerNr(index);
        *module = registry.GetModuleSubModuleNr(index);
        return true;
    });

    // A module read to the end shows its memory image in the link window's memory view.
    connect(&station.mtx32(), &Mtx32Reader::memoryImageLoaded, lanCommForm_,
            [this](int index) { lanCommForm_->setMemoryImage(station_.modules().module(index).memoryImage); });

    // The initial text is set here. Later changes arrive through the signal.
    main.setStatusPanel(TMainForm::PanelServers, link.serversOnlineText());
    connect(&link, &ServerLink::serversOnlineChanged, &main,
            [this](const QString &text) { main_.setStatusPanel(TMainForm::PanelServers, text); });
    // The boxes open from the event loop, never from inside a socket handler.
    connect(&link, &ServerLink::relayQuestion, this, &LinkUi::askRelay, Qt::QueuedConnection);
    connect(&link, &ServerLink::errorBoxRequested, this, &LinkUi::showError, Qt::QueuedConnection);
    connect(&link.alert(), &AlertTimer::boxRequested, this, &LinkUi::showAlert, Qt::QueuedConnection);
}

void LinkUi::actConnectToServersExecute() { station_.link().ConnectToServers(); }
void LinkUi::actDisconnectFromServersExecute() { station_.link().DisconnectFromServers(); }

// exec shows the error list as a modal dialog.
void LinkUi::Errors1Click() { frmErrors_->exec(); }

void LinkUi::showLanCommForm()
{
    // Raising and activating bring the one existing window forward instead of creating another.
    lanCommForm_->show();
    lanCommForm_->raise();
    lanCommForm_->activateWindow();
}

// The boxes of the link wait for the start-up login: nothing of the station shows before it.
void LinkUi::askRelay(int index, const QString &text)
{
    // The index and text are captured by value because the lambda may run much later, after the
    // login. Only Yes gives true; No or closing the box gives false.
    main_.showAfterLogin([this, index, text] {
        const auto answer = QMessageBox::question(&main_, S(app::kConfirm), text, QMessageBox::Yes | QMessageBox::No);
        station_.link().answerRelayQuestion(index, answer == QMessageBox::Yes);
    });
}

void LinkUi::showError(const QString &text)
{
    // The text is copied into the lambda for the same reason: the box may open only after the
    // login.
    main_.showAfterLogin([this, text] { QMessageBox::critical(&main_, S(app::kError), text); });
}

void LinkUi::showAlert(const QString &text)
{
    main_.showAfterLogin([this, text] { openAlertBox(text); });
}

void LinkUi::openAlertBox(const QString &text)
{
    // One box at a time; the timer keeps sounding while it is open and stops when it is closed.
    auto *box = new QMessageBox(QMessageBox::Critical, S(app::kError), text, QMessageBox::Ok, &main_);
    box->setObjectName(QStringLiteral("AlertBox"));
    // The box frees itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Application modality blocks every other window until the alert is acknowledged.
    box->setWindowModality(Qt::ApplicationModal);
    // Any way of closing the box tells the alert timer to stop.
    connect(box, &QMessageBox::finished, &station_.link().alert(), &AlertTimer::boxClosed);
    alert_box_ = box;
    box->show();
}
