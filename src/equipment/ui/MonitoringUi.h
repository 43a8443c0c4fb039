#pragma once

#include <QObject>

class QAction;
class Station;
class TMainForm;
class TfrmShadow;

// The main window's side of subscriber monitoring: the window TfrmShadow created at start, the item
// "Слежение за абонентами" of "Сервис" and the item "Слежение" of the subscriber table's popup,
// both visible only with EnableShadow=1. Created by the start-up; lives for the whole run.
class MonitoringUi : public QObject {
    Q_OBJECT
public:
    MonitoringUi(TMainForm &main, Station &station);

    TfrmShadow *window() const { return frmShadow_; }
    QAction *menuAction() const { return Shadow_; }

public Q_SLOTS:
    // "Слежение" for the subscriber of position: starts or ends monitoring.
    void Shadow1Click(int position);

private:
    TMainForm &main_;
    Station &station_;
    TfrmShadow *frmShadow_ = nullptr;
    QAction *Shadow_ = nullptr;
};
