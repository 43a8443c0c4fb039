/*
 * Connects the access windows to the station: the login loop, the password-change dialog, the
 * users form, the forced-connection dialog, and the visibility of menu commands that need rights.
 * CheckPassw repeats the login dialog until a check succeeds or the dialog is cancelled, and at
 * start a failure closes the main window; the results of UserAccess become message boxes and log
 * lines here. Damage of the password file goes to the event log once per AccessUi, and
 * applyVisibility runs again whenever the rights change.
 */
#include "AccessUi.h"

#include "ForcedConnectionDialog.h"
#include "LoginDialog.h"
#include "PasswordChangeDialog.h"
#include "TAccessForm.h"
#include "access/AccessRights.h"
#include "access/AccessStrings.h"
#include "access/UserAccess.h"
#include "app/AppStrings.h"
#include "app/Station.h"
#include "app/ui/TMainForm.h"
#include "events/EventLog.h"
#include "events/OperatorLog.h"

#include <QAction>
#include <QFileInfo>
#include <QMessageBox>

AccessUi::AccessUi(TMainForm &main, Station &station)
    : QObject(&main), main_(main), station_(station), auto_login_(station.settings().autoLogin == 1)
{
    const Settings &s = station.settings();
    spfPassw_ = new LoginDialog(s.defaultUser, &main);
    spfPasswChange_ = new PasswordChangeDialog(&main);
    spfOpnHrd_ = new ForcedConnectionDialog(station.rights(), s.forceCodeMd5, &main);
    accessForm_ = new TAccessForm(station.users(), &main);

    // A close under the login dialog (a termination signal) ends the loop.
    connect(&station, &Station::closingStarted, spfPassw_, &QDialog::reject);
    connect(&station.rights(), &AccessRights::rightsChanged, this, &AccessUi::applyVisibility);
    // Called directly as well, so the menus match the rights before any rightsChanged signal
    // arrives.
    applyVisibility();
}

void AccessUi::showError(const QString &text)
{
    QMessageBox::critical(&main_, S(app::kError), text);
}

QString AccessUi::fileNotFound() const
{
    return QFileInfo(station_.users().path()).fileName() + S(accessText::kNotFound);
}

bool AccessUi::checkUser(const QString &login, const QString &password)
{
    UserAccess &users = station_.users();
    switch (users.CheckUserName(login, password)) {
    case UserAccess::CheckResult::Ok:
        // The valid records of a damaged file still let their users in; the damage is told once.
        if (users.lastDamage())
            reportDamage();
        return true;
    case UserAccess::CheckResult::FileDamaged:
        reportDamage();
        showError(users.damageText());
        break;
    case UserAccess::CheckResult::FileMissing:
        showError(fileNotFound());
        break;
    case UserAccess::CheckResult::FileUnreadable:
        showError(S(accessText::kReadFailed).arg(users.path(), users.lastError()));
        break;
    case UserAccess::CheckResult::NoMatch:
        break;
    }
    return false;
}

void AccessUi::reportDamage()
{
    // The flag lives as long as this object, so repeated logins or change attempts against the
    // same damaged file add a single event.
    if (damage_reported_)
        return;
    damage_reported_ = true;
    station_.events().AddEvent(1, 3, -1, -1, station_.users().damageText());
}

bool AccessUi::CheckPassw(bool userChange)
{
    main_.setLoginSucceeded(false);
    bool ok = false;
    for (;;) {
        QString login, password;
        if (auto_login_) {
            // The configured defaults are checked without the dialog; the dialog never shows the
            // default password.
            auto_login_ = false;
            login = station_.settings().defaultUser;
            password = station_.settings().defaultPassw;
        } else {
            if (spfPassw_->exec() != QDialog::Accepted)
                break;
            login = spfPassw_->login();
            password = spfPassw_->password();
        }
        // Checked after the dialog returns, because a close rejects the dialog through
        // closingStarted; then no error box follows.
        if (station_.closing())
            break;
        // Empty entries reopen the dialog; empty default credentials of the auto login end up here
        // too and fall through to the dialog, since auto_login_ is already false.
        if (login.isEmpty() || password.isEmpty()) {
            showError(S(accessText::kEnterLoginPassword));
            continue;
        }
        if (checkUser(login, password)) {
            ok = true;
            break;
        }
        showError(S(accessText::kWrongLoginPassword));
    }
    // A user change keeps the session even when cancelled, and the old user stays because setUser
    // was never called; at start a failure closes the main window unless the station is already
    // closing.
    if (ok || userChange)
        main_.setLoginSucceeded(true);
    else if (!station_.closing())
        main_.closeWithoutQuestions();
    applyVisibility();
    return ok;
}

void AccessUi::applyVisibility()
{
    const AccessRights &r = station_.rights();
    // "Перекроссировка" (N1), the re-crossing journal.
    if (QAction *a = main_.menuCommand(QStringLiteral("N1")))
        a->setVisible(r.has(AccessRights::Right::ReCross));
    const bool admin = r.has(AccessRights::Right::Admin);
    if (QAction *a = main_.menuCommand(QStringLiteral("N21")))
        a->setVisible(admin);
    if (QAction *a = main_.menuCommand(QStringLiteral("Debug1")))
        a->setVisible(admin);
}

void AccessUi::ChangeUser1Click()
{
    // Only a user who really changed is written to the operator log, with the new user's name so
    // that the log tells who made the changes that follow.
    if (!CheckPassw(true))
        return;
    // currentUser is the login as typed at the successful check, not its stored upper-cased form.
    const QString text = S(accessText::kOpLogUserChanged) + QLatin1String(": ") + station_.rights().currentUser();
    station_.opLog().WriteOpLog(text);
    station_.events().AddEvent(1, 1, -1, -1, text);
}

void AccessUi::N20Click()
{
    spfPasswChange_->prepare(station_.rights().currentUser());
    if (spfPasswChange_->exec() != QDialog::Accepted)
        return;
    const QString oldPassw = spfPasswChange_->oldPassword();
    const QString new1 = spfPasswChange_->newPassword1();
    const QString new2 = spfPasswChange_->newPassword2();
    // Every refusal writes the password-change line to the operator log; a successful change
    // returns without writing it.
    auto refused = [this](const QString &text) {
        if (!text.isEmpty())
            showError(text);
        station_.opLog().WriteOpLog(S(accessText::kOpLogPasswordChange));
    };
    // Both new entries must be equal as typed: new passwords "b" and "B" are refused here,
    // although their upper-cased digests would be the same.
    if (oldPassw.isEmpty() || new1.isEmpty() || new2.isEmpty() || new1 != new2) {
        refused(S(accessText::kWrongData));
        return;
    }
    UserAccess &users = station_.users();
    // force is false, so the old password must match the current user's record.
    switch (users.ChangePassword(station_.rights().currentUser(), oldPassw, false, new1)) {
    case UserAccess::ChangeResult::Changed:
        return;
    case UserAccess::ChangeResult::FileMissing:
        // Nothing was changed, so the change is refused like a wrong password.
        showError(fileNotFound());
        refused(S(accessText::kWrongPassword));
        return;
    case UserAccess::ChangeResult::FileUnreadable:
        showError(S(accessText::kReadFailed).arg(users.path(), users.lastError()));
        refused(S(accessText::kWrongPassword));
        return;
    case UserAccess::ChangeResult::FileDamaged:
        reportDamage();
        refused(users.damageText());
        return;
    case UserAccess::ChangeResult::WriteFailed:
        refused(S(accessText::kWriteFailed).arg(users.path(), users.lastError()));
        return;
    case UserAccess::ChangeResult::Refused:
        refused(S(accessText::kWrongPassword));
        return;
    }
}

void AccessUi::N21Click()
{
    // The right is checked again here, not only through the hidden menu entry, so a call from any
    // other path is refused.
    if (!station_.rights().has(AccessRights::Right::Admin))
        return;
    accessForm_->exec();
}

void AccessUi::openForcedConnection()
{
    if (!station_.rights().has(AccessRights::Right::Admin))
        return;
    spfOpnHrd_->exec();
}
