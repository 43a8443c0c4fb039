#pragma once

#include <QObject>

class QAction;
class Station;
class TMainForm;
class TfrmHotel1;

// The main window's part of automatic class switching: the command "Авто переключение" (Hotel1)
// in the service menu, visible when zelvar.ini enables the mode, and the panel frmHotel1 it shows.
// Created with the link, which brings the switching with it.
class HotelUi : public QObject {
    Q_OBJECT
public:
    HotelUi(TMainForm &main, Station &station);

    QAction *Hotel1() const { return Hotel1_; }
    TfrmHotel1 *frmHotel1() const { return frmHotel1_; }

public Q_SLOTS:
    void Hotel1Click();

private:
    QAction *Hotel1_ = nullptr;
    TfrmHotel1 *frmHotel1_ = nullptr;
};
