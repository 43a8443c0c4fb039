/*
 * Connects diagnostics ordering to the main window, but only when the station has diagnostics. It
 * puts the diagnostics page on its tab, turns on the equipment tab's order button and listens for
 * order requests from the subscriber and IK/VK pages. Each request first runs the order dialog. It
 * then builds orders with a DiagOrderBuilder made from the station's modules, directory number and
 * server names, and passes them to the diagnostics manager with AddOrder. Tree orders can leave
 * lines out; those lines are logged once as an event and shown in a message.
 */
#include "DiagnosticsUi.h"

#include "DiagnosticsPage.h"
#include "EquipmentPage.h"
#include "EquipmentUi.h"
#include "TfrmDiagOrder.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/ui/TMainForm.h"
#include "equipment/DiagOrderBuilder.h"
#include "equipment/DiagnosticsStrings.h"
#include "equipment/EquipmentTree.h"
#include "equipment/TDiagManager.h"
#include "events/EventLog.h"
#include "link/ServerLink.h"
#include "link/TSrvRecord.h"
#include "subscribers/ui/IkVkPage.h"
#include "subscribers/ui/SubscribersPage.h"

#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

namespace {
// A new builder is made for each request, so it sees the current modules and server list. The name
// callback returns the server's name, or the number as text when it is out of range: with 3
// servers, 7 gives "7".
DiagOrderBuilder diagBuilder(Station &station)
{
    return DiagOrderBuilder(station.modules(), station.equipment().directoryNumber(), [&station](int serverNr) {
        ServerLink &link = station.link();
        return serverNr >= 0 && serverNr < link.serverCount() ? link.server(serverNr).name : QString::number(serverNr);
    });
}
} // namespace

DiagnosticsUi::DiagnosticsUi(TMainForm &main, Station &station, EquipmentUi &equipment)
    : QObject(&main), main_(main), station_(station), equipment_(equipment)
{
    // Without diagnostics nothing is created or connected: page_ stays null and the order button
    // stays disabled.
    if (!station_.hasDiagnostics())
        return;
    // The page is built only when the main form has a tab with this object name.
    if (QWidget *tab = main_.tabSheet(QStringLiteral("diag4TabSheet"))) {
        page_ = new DiagnosticsPage(station_.diagnostics(), station_.diagResultCodes(), station_.dir().root() + QLatin1String("DIAG"), tab);
        tab->layout()->addWidget(page_);
    }
    QPushButton *order = equipment_.page()->orderButton();
    order->setEnabled(true);
    connect(order, &QPushButton::clicked, this, &DiagnosticsUi::btnOrderDiagClick);
    if (SubscribersPage *subscribers = main_.subscribersPage())
        connect(subscribers, &SubscribersPage::diagnosticsRequested, this, &DiagnosticsUi::orderForSubscriber);
    if (IkVkPage *ikVk = main_.ikVkPage())
        connect(ikVk, &IkVkPage::diagnosticsRequested, this, &DiagnosticsUi::orderForBoard);
}

void DiagnosticsUi::btnOrderDiagClick()
{
    const EquipmentTreeModel &tree = station_.equipment().model();
    // Nothing is ticked, so the user is told and no dialog opens.
    if (!DiagOrderBuilder::anyTicked(tree)) {
        QMessageBox::information(&main_, main_.windowTitle(), S(diagnostics::kMarkEquipment));
        return;
    }
    TfrmDiagOrder dialog(false, &main_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // fromTree returns the orders and also the lines it could not make orders for.
    const DiagOrderBuilder::TreeOrders made = diagBuilder(station_).fromTree(tree, dialog.execTime());
    for (const TDiagOrder &o : made.orders)
        station_.diagnostics().AddOrder(o);
    if (!made.skipped.isEmpty()) {
        // Lines without a subscriber record are told once; the other orders stand.
        QStringList lines;
        for (const auto &s : made.skipped)
            lines << QStringLiteral("%1, %2, %3").arg(s.server, s.module, QStringLiteral("%1").arg(s.line, 2, 16, QLatin1Char('0')).toUpper());
        const QString text = S(diagnostics::kLinesSkipped).arg(lines.join(QLatin1String("; ")));
        // The event is logged before the modal message box, so the log has it even if the box
        // stays open.
        station_.events().AddEvent(1, 2, -1, -1, text);
        QMessageBox::information(&main_, main_.windowTitle(), text);
    }
}

void DiagnosticsUi::orderForSubscriber(int position)
{
    // A position outside the subscriber list is ignored before any dialog appears.
    if (position < 0 || position >= station_.modules().subscriberCount())
        return;
    TfrmDiagOrder dialog(true, &main_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    station_.diagnostics().AddOrder(diagBuilder(station_).forSubscriber(position, dialog.diagType(), dialog.execTime()));
}

void DiagnosticsUi::orderForBoard(int moduleIndex, int packet)
{
    // An invalid module index is dropped before any dialog appears.
    if (!station_.modules().isValidIndex(moduleIndex))
        return;
    TfrmDiagOrder dialog(false, &main_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    station_.diagnostics().AddOrder(diagBuilder(station_).forBoard(moduleIndex, packet, dialog.execTime()));
}
