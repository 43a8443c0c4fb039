/*
 * Adds the automatic-switching command to the main window's service menu and creates the panel it
 * opens, but only when the station has a hotel. Without one the constructor returns early and both
 * members stay null.
 */
#include "HotelUi.h"

#include "TfrmHotel1.h"
#include "app/Station.h"
#include "app/ui/TMainForm.h"

#include <QAction>
#include <QMenu>

HotelUi::HotelUi(TMainForm &main, Station &station) : QObject(&main)
{
    if (!station.hasHotel())
        return;
    frmHotel1_ = new TfrmHotel1(station.hotel(), station.dir().file(QStringLiteral("zelvar.ini")), &main);
    Hotel1_ = new QAction(QStringLiteral("Авто переключение"), &main);
    Hotel1_->setObjectName(QStringLiteral("Hotel1"));
    // The action is created either way; the station's hotel setting only decides whether it is
    // shown.
    Hotel1_->setVisible(station.settings().hotel);
    main.menuService()->addAction(Hotel1_);
    connect(Hotel1_, &QAction::triggered, this, &HotelUi::Hotel1Click);
}

void HotelUi::Hotel1Click()
{
    // Raising and activating bring an already open panel to the front instead of leaving it behind
    // other windows.
    frmHotel1_->show();
    frmHotel1_->raise();
    frmHotel1_->activateWindow();
}
