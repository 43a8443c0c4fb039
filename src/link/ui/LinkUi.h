#pragma once

#include <QObject>
#include <QMessageBox>
#include <QPointer>

class QAction;
class QCheckBox;
class Station;
class TfrmErrors;
class TLanCommForm;
class TMainForm;

// The main window's side of the exchange link: the link window (opened by "Debug"), the error list
// window "Ошибки", the status-bar panel "Серверов на связи:", the menu commands that connect and
// disconnect every server, and the boxes the link asks for: the relay question, the time
// difference and the "Авария" box of the alert timer. Created by the start-up after the main
// window, once the station's link has read the servers file; lives for the whole run.
class LinkUi : public QObject {
    Q_OBJECT
public:
    LinkUi(TMainForm &main, Station &station);

    TLanCommForm *lanCommForm() const { return lanCommForm_; }
    TfrmErrors *frmErrors() const { return frmErrors_; }
    QMessageBox *alertBox() const { return alert_box_; }
    QCheckBox *cbxGvva() const { return cbxGvva_; }

public Q_SLOTS:
    void actConnectToServersExecute();
    void actDisconnectFromServersExecute();
    void Errors1Click();
    void showLanCommForm();

private:
    void askRelay(int index, const QString &text);
    void showError(const QString &text);
    void showAlert(const QString &text);
    void openAlertBox(const QString &text);

    TMainForm &main_;
    Station &station_;
    TLanCommForm *lanCommForm_;
    TfrmErrors *frmErrors_;
    QAction *actConnectToServers_;
    QAction *actDisconnectFromServers_;
    QAction *Errors1_;
    QCheckBox *cbxGvva_;
    QPointer<QMessageBox> alert_box_;
};
