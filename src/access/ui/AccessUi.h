#pragma once

#include <QObject>

class ForcedConnectionDialog;
class LoginDialog;
class PasswordChangeDialog;
class Station;
class TAccessForm;
class TMainForm;

// The main window's side of users and rights: the login loop at start-up and for a change of
// user, the own-password dialog, the users dialog and the forced-connection dialog, and the menu
// commands that the rights show or hide. Created by the main window with its dialogs, which live
// for the whole run.
class AccessUi : public QObject {
    Q_OBJECT
public:
    AccessUi(TMainForm &main, Station &station);

    LoginDialog *spfPassw() const { return spfPassw_; }
    PasswordChangeDialog *spfPasswChange() const { return spfPasswChange_; }
    ForcedConnectionDialog *spfOpnHrd() const { return spfOpnHrd_; }
    TAccessForm *accessForm() const { return accessForm_; }

    // The login loop. At start-up (userChange false) a cancel closes the main window without
    // questions, which ends the program; for a change of user a cancel keeps the previous user.
    // True when a login succeeded.
    bool CheckPassw(bool userChange);
    // The menu commands that follow the rights.
    void applyVisibility();

public Q_SLOTS:
    void ChangeUser1Click();
    void N20Click();
    void N21Click();
    // Ctrl+Alt+Shift+Escape in the main window: administrators only.
    void openForcedConnection();

private:
    bool checkUser(const QString &login, const QString &password);
    // A damaged password file: one event per run.
    void reportDamage();
    void showError(const QString &text);
    QString fileNotFound() const;

    TMainForm &main_;
    Station &station_;
    // AutoLogin acts once per run.
    bool auto_login_;
    bool damage_reported_ = false;
    LoginDialog *spfPassw_;
    PasswordChangeDialog *spfPasswChange_;
    ForcedConnectionDialog *spfOpnHrd_;
    TAccessForm *accessForm_;
};
