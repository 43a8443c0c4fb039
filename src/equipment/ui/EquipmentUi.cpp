#include "EquipmentUi.h"

#include "EquipmentActions.h"
#include "EquipmentPage.h"
#include "TFormStatBlock.h"
#include "TServStatForm.h"
#include "app/Station.h"
#include "app/ui/TMainForm.h"
#include "equipment/EquipmentTree.h"
#include "link/ServerLink.h"
#include "protocol/Lbr8Protocol.h"
#include "protocol/Mtx32Reader.h"
#include "protocol/ProtocolStrings.h"
#include "protocol/ui/TfrmNotWritedData.h"
#include "subscribers/ui/SubscribersPage.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QPointer>

EquipmentUi::EquipmentUi(TMainForm &main, Station &station) : QObject(&main), main_(main), station_(station)
{
    ServerLink &link = station.link();
    ModuleRegistry &registry = station.modules();
    EquipmentTree &tree = station.equipment();

    // The branches of the MTX modules take the subscriber records in the order of the subscriber
    // tab's sorted list.
    if (SubscribersPage *subscribers = main.subscribersPage()) {
        tree.setSubscriberOrder([&registry, page = QPointer<SubscribersPage>(subscribers)](int moduleIndex) {
            const int key = page ? page->table().sortKey() : int(SubscriberTable::SortByModule);
            return SubscriberTable::sortedModulePositions(registry, key, moduleIndex);
        });
    }
    actions_ = new EquipmentActions(tree, link, registry, this);
    formStatBlock_ = new TFormStatBlock(&main);
    QWidget *tab = main.tabSheet(QStringLiteral("TabSheet7"));
    page_ = new EquipmentPage(tree, link, registry, station.settings(), *actions_, formStatBlock_, tab);
    tab->layout()->addWidget(page_);

    // The server commands join the link's in "Сервера"; the module commands make up "Модули".
    using namespace EquipmentPopup;
    QMenu *servers = main.menuServers();
    servers->addSeparator();
    servers->addAction(actions_->action(ConnectToServer));
    servers->addAction(actions_->action(DisconnectFromServer));
    QMenu *modules = main.menuModules();
    for (Item i : {UusRead, UusWrite, UusStop})
        modules->addAction(actions_->action(i));
    modules->addSeparator();
    for (Item i : {ReadModule, WriteToRAM, WriteToROM, Stop, RestartModule})
        modules->addAction(actions_->action(i));
    modules->addSeparator();
    modules->addAction(actions_->actReadAllModules());
    connect(servers, &QMenu::aboutToShow, actions_, &EquipmentActions::applyMenuState);
    // "Прочитать данные" of an MTX module: the read of its family's plan (the reader takes the
    // 128-line plan for a module so marked).
    connect(actions_, &EquipmentActions::moduleReadRequested, this, [this](int index, ModuleRegistry::ReadPlan) {
        station_.mtx32().StartModuleRead(index, S(protocol::kReasonUserRead));
    });
    // The commands of the LBR8 protocol; a write takes the module off the list of unwritten data.
    connect(actions_, &EquipmentActions::lbr8ReadRequested, this,
            [this](int index) { station_.lbr8().StartLbr8Read(index, S(protocol::kReasonUserRead)); });
    connect(actions_, &EquipmentActions::lbr8WriteToRamRequested, this, [this](int index) {
        station_.lbr8().WriteLbr8ToRam(index);
        if (TfrmNotWritedData *notWritten = main_.frmNotWritedData())
            notWritten->RemoveModule(index);
    });
    connect(actions_, &EquipmentActions::lbr8WriteToRomRequested, this, [this](int index) {
        station_.lbr8().WriteLbr8ToRom(index);
        if (TfrmNotWritedData *notWritten = main_.frmNotWritedData())
            notWritten->RemoveModule(index);
    });
    connect(actions_, &EquipmentActions::lbr8StopRequested, this, [this](int index) {
        station_.lbr8().AbortLbr8Exchange(index, S(protocol::kReasonUserAbort), 1);
    });
    // "Записать данные" of an MTX module writes its changes and takes it off the list of unwritten
    // data; "Прервать чтение/запись" ends its read or write.
    if (TfrmNotWritedData *notWritten = main.frmNotWritedData())
        connect(actions_, &EquipmentActions::moduleWriteRequested, notWritten, &TfrmNotWritedData::WriteModuleChanges);
    connect(actions_, &EquipmentActions::moduleStopRequested, this, [this](int index) {
        station_.mtx32().AbortModuleExchange(index, S(protocol::kReasonUserAbort), 1);
    });
    actions_->applyMenuState();
    connect(modules, &QMenu::aboutToShow, actions_, &EquipmentActions::applyMenuState);

    servStatForm_ = new TServStatForm(link, station.events(), station.dir(), &main);
    StativFiles1_ = new QAction(QStringLiteral("Отрисовка фасада станции"), this);
    StativFiles1_->setObjectName(QStringLiteral("StativFiles1"));
    QMenu *file = main.menuFile();
    file->insertAction(file->actions().isEmpty() ? nullptr : file->actions().first(), StativFiles1_);
    connect(StativFiles1_, &QAction::triggered, this, &EquipmentUi::StativFiles1Click);
    connect(servStatForm_, &TServStatForm::rackChanged, page_, &EquipmentPage::rackReplaced);
}

void EquipmentUi::StativFiles1Click() { servStatForm_->exec(); }
