// The login loop at start-up and for a change of user, the own-password dialog, the
// forced-connection dialog and the menu commands that the rights switch, on the real main window.

#include "ModalDriver.h"
#include "StationHome.h"
#include "access/AccessRights.h"
#include "access/UserAccess.h"
#include "access/ui/AccessUi.h"
#include "equipment/ui/EquipmentUi.h"
#include "link/ServerLink.h"
#include "link/ui/LinkUi.h"
#include "events/EventLog.h"

#include <QAction>
#include <QCryptographicHash>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>

namespace {

// What ModalDriver records for the windows a login can open: the login dialog by its objectName,
// and three message boxes by their text. The boxes ask for a login and password, report a wrong
// login or password, and report that zelvar.psw was not found.
const QString kLogin = QStringLiteral("spfPassw");
const QString kEnter = QStringLiteral("Введите логин/пароль");
const QString kWrong = QStringLiteral("Неверный логин/пароль");
const QString kNotFound = QStringLiteral("zelvar.psw не найден");

// Three users scrambled with mask 0xA5 and stored in upper case, which the tests type in other
// cases (admin, oper, кросс) and expect to log in. ADMIN has rights 0x7FF, OPER none, and КРОСС
// 0x002, for which rightsSwitchCommands expects only N1 to show.
QList<UserRecord> users()
{
    return {PasswordFile::makeRecord(QStringLiteral("ADMIN"), QStringLiteral("SECRET"), 0x7FF, 0xA5),
            PasswordFile::makeRecord(QStringLiteral("OPER"), QStringLiteral("OPER"), 0x000, 0xA5),
            PasswordFile::makeRecord(QStringLiteral("КРОСС"), QStringLiteral("КРОСС"), 0x002, 0xA5)};
}

// A step for the login dialog: types both fields, then clicks btnOk, or accepts the dialog when
// there is no such button.
ModalDriver::Step login(const QString &l, const QString &p)
{
    return ModalDriver::fill({{QStringLiteral("edtLogin"), l}, {QStringLiteral("edtPassw"), p}});
}

// Options with CR LF between lines that log in at once as admin with "Secret", which matches the
// stored ADMIN/SECRET in another letter case.
const QString kAutoAdmin = QStringLiteral("AutoLogin=1\r\nDefaultUser=admin\r\nDefaultPassw=Secret");

} // namespace

// Each slot starts its own StationHome and logs in by itself; none relies on another slot having
// run.
class LoginTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void autoLoginWithRightDefaults();
    void autoLoginWithWrongDefaultsShowsErrorThenDialog();
    void cancelledStartupLogin_data();
    void cancelledStartupLogin();
    void rightsSwitchCommands_data();
    void rightsSwitchCommands();
    void changeUser();
    void passwordFieldEmptyWhenOpened();
    void nothingShownBeforeLogin_data();
    void nothingShownBeforeLogin();
    void ownPassword_data();
    void ownPassword();
    void forcedConnection_data();
    void forcedConnection();
};

void LoginTest::autoLoginWithRightDefaults()
{
    StationHome home;
    QVERIFY(home.start(kAutoAdmin, users()));
    // A driver without steps: any modal window would be recorded with an "unexpected: " prefix and
    // cancelled, so the empty list below proves that the login opened nothing.
    ModalDriver driver;
    QVERIFY(home.form->CheckPassw(false));
    QCOMPARE(driver.seen, QStringList());
    // The current user is the name as written in the options, not the upper-case name stored in
    // the file.
    QCOMPARE(home.station->rights().currentUser(), QStringLiteral("admin"));
    QCOMPARE(home.station->rights().bits(), quint16(0x7FF));
    QVERIFY(home.form->isVisible());
    QVERIFY(!home.station->closing());
}

void LoginTest::autoLoginWithWrongDefaultsShowsErrorThenDialog()
{
    StationHome home;
    QVERIFY(home.start(QStringLiteral("AutoLogin=1\r\nDefaultUser=admin\r\nDefaultPassw=wrong"), users()));
    {
        // Kept in its own block so that its seen list and step count cover only this login; its
        // destructor removes the event filter before the next driver is made. Its second step
        // checks the prefilled fields, then logs in as "Admin".
        ModalDriver driver({ModalDriver::ok(), [](QWidget *w) {
                                // The dialog starts with the default user and never with a password.
                                QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("edtLogin"))->text(), QStringLiteral("admin"));
                                QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("edtPassw"))->text(), QString());
                                QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("edtPassw"))->echoMode(), QLineEdit::Password);
                                login(QStringLiteral("Admin"), QStringLiteral("SECRET"))(w);
                            }});
        QVERIFY(home.form->CheckPassw(false));
        // The error box comes first, and the dialog opens only after it has been confirmed.
        QCOMPARE(driver.seen, (QStringList{kWrong, kLogin}));
        QCOMPARE(driver.stepsLeft(), 0);
    }
    // The name typed in the dialog, "Admin", replaces the default "admin".
    QCOMPARE(home.station->rights().currentUser(), QStringLiteral("Admin"));
    // AutoLogin acts once per run: the next check asks.
    ModalDriver driver({ModalDriver::cancel()});
    QVERIFY(!home.form->CheckPassw(true));
    QCOMPARE(driver.seen, QStringList{kLogin});
}

void LoginTest::cancelledStartupLogin_data()
{
    // Each row types a login that fails and lists the boxes expected in order; the second opening
    // of the dialog is then cancelled. An empty field brings the request to enter a login and
    // password, not the wrong-login box.
    QTest::addColumn<bool>("pswExists");
    QTest::addColumn<QString>("typedLogin");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("empty login") << true << "" << "secret" << QStringList{kEnter};
    QTest::newRow("empty password") << true << "admin" << "" << QStringList{kEnter};
    QTest::newRow("wrong password") << true << "admin" << "secret1" << QStringList{kWrong};
    // A missing password file shows its own box and then the wrong-login box as well.
    QTest::newRow("missing password file") << false << "admin" << "secret" << QStringList{kNotFound, kWrong};
}

void LoginTest::cancelledStartupLogin()
{
    QFETCH(bool, pswExists);
    QFETCH(QString, typedLogin);
    QFETCH(QString, typedPassword);
    QFETCH(QStringList, messages);
    StationHome home;
    QVERIFY(home.start(QString(), users(), pswExists));
    // One login step, one OK per expected box, then a cancel. For the missing-file row the steps
    // are login, OK, OK, cancel, and seen must read login dialog, not found, wrong, login dialog.
    QList<ModalDriver::Step> steps{login(typedLogin, typedPassword)};
    for (int i = 0; i < messages.size(); ++i)
        steps << ModalDriver::ok();
    steps << ModalDriver::cancel();
    ModalDriver driver(steps);
    QVERIFY(!home.form->CheckPassw(false));
    QCOMPARE(driver.seen, QStringList{kLogin} + messages + QStringList{kLogin});
    // The cancel closed the main window without a question, and with it the station.
    QVERIFY(!home.form->isVisible());
    QVERIFY(home.station->closing());
    // The failed attempts leave no rights and no user behind.
    QCOMPARE(home.station->rights().bits(), quint16(0));
    QVERIFY(home.station->rights().currentUser().isEmpty());
}

void LoginTest::rightsSwitchCommands_data()
{
    // Logins are given in lower case, Cyrillic included, against upper-case stored names; the
    // other two columns say whether the administrator commands and N1 should show.
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("reCross");
    QTest::newRow("administrator") << "admin" << true << true;
    QTest::newRow("no rights") << "oper" << false << false;
    QTest::newRow("re-crossing only") << "кросс" << false << true;
}

void LoginTest::rightsSwitchCommands()
{
    QFETCH(QString, user);
    QFETCH(bool, admin);
    QFETCH(bool, reCross);
    StationHome home;
    // Empty options mean no AutoLogin, so the dialog below is the first login.
    QVERIFY(home.start(QString(), users()));
    // The re-crossing journal's command.
    QAction *n1 = home.form->menuCommand(QStringLiteral("N1"));
    QVERIFY(n1);
    QVERIFY(!n1->isVisible());
    QAction *n21 = home.form->menuCommand(QStringLiteral("N21"));
    QAction *debug = home.form->menuCommand(QStringLiteral("Debug1"));
    // N20 and ChangeUser1 must exist; their visibility is not checked here.
    QVERIFY(n21 && debug && home.form->menuCommand(QStringLiteral("N20")) && home.form->menuCommand(QStringLiteral("ChangeUser1")));
    // Nobody is logged in yet.
    QVERIFY(!n21->isVisible());
    QVERIFY(!debug->isVisible());

    {
        // Every user except admin has a password equal to the login; admin's stored SECRET is
        // typed as "secret".
        ModalDriver driver({login(user, user == QLatin1String("admin") ? QStringLiteral("secret") : user)});
        QVERIFY(home.form->CheckPassw(false));
    }
    QCOMPARE(n21->isVisible(), admin);
    QCOMPARE(debug->isVisible(), admin);
    QCOMPARE(n1->isVisible(), reCross);

    // Ctrl+Alt+Shift+Escape, wherever the focus is, opens the forced-connection dialog for an
    // administrator only; Escape with fewer modifiers never does.
    ModalDriver driver({ModalDriver::cancel()});
    QTest::keyClick(home.form->pageControl(), Qt::Key_Escape, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(home.form->pageControl(), Qt::Key_Escape, Qt::ShiftModifier);
    QTest::keyClick(home.form->pageControl(), Qt::Key_Escape, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // Of the three presses, only the last carries all three modifiers, so at most one window may
    // appear. For other users the list must stay empty, and an unexpected window, recorded as
    // "unexpected: …", would break that.
    QCOMPARE(driver.seen, admin ? QStringList{QStringLiteral("spfOpnHrd")} : QStringList());
    // The users dialog opens for an administrator only.
    ModalDriver usersDriver({ModalDriver::cancel()});
    // Called directly rather than through the hidden menu action, so a refusal seen here comes
    // from the handler itself.
    home.form->access()->N21Click();
    QCOMPARE(usersDriver.seen, admin ? QStringList{QStringLiteral("TAccessForm")} : QStringList());
}

void LoginTest::changeUser()
{
    StationHome home;
    QVERIFY(home.start(kAutoAdmin, users()));
    QVERIFY(home.form->CheckPassw(false));
    QAction *change = home.form->menuCommand(QStringLiteral("ChangeUser1"));
    QVERIFY(change);
    {
        // A cancelled change keeps the user, and is no change for the operator log.
        ModalDriver driver({ModalDriver::cancel()});
        change->trigger();
        QCOMPARE(driver.seen, QStringList{kLogin});
    }
    QCOMPARE(home.station->rights().currentUser(), QStringLiteral("admin"));
    QVERIFY(home.form->isVisible());
    QVERIFY(!home.station->closing());
    QCOMPARE(home.opLog(), QStringList());
    {
        // A wrong password, OK on the error box, then a second try whose "Oper" matches the stored
        // OPER in another case.
        ModalDriver driver({login(QStringLiteral("oper"), QStringLiteral("bad")), ModalDriver::ok(),
                            login(QStringLiteral("oper"), QStringLiteral("Oper"))});
        change->trigger();
        QCOMPARE(driver.seen, (QStringList{kLogin, kWrong, kLogin}));
    }
    // The new user is the login as typed. A successful change writes one line to the operator log,
    // and the same text becomes the newest event.
    QCOMPARE(home.station->rights().currentUser(), QStringLiteral("oper"));
    QCOMPARE(home.opLog(), QStringList{QStringLiteral("Пользователь сменен: oper")});
    const EventLog &events = home.station->events();
    QCOMPARE(events.at(events.count() - 1).message, QStringLiteral("Пользователь сменен: oper"));
    // N21 is hidden again because OPER has no rights.
    QVERIFY(!home.form->menuCommand(QStringLiteral("N21"))->isVisible());
}

void LoginTest::passwordFieldEmptyWhenOpened()
{
    StationHome home;
    QVERIFY(home.start(QStringLiteral("DefaultUser=admin\r\nDefaultPassw=SECRET"), users()));
    QString loginShown, passwordShown;
    // Copies what both fields show; each step calls it before typing or cancelling, so the values
    // are the ones the dialog opened with.
    auto look = [&](QWidget *w) {
        loginShown = w->findChild<QLineEdit *>(QStringLiteral("edtLogin"))->text();
        passwordShown = w->findChild<QLineEdit *>(QStringLiteral("edtPassw"))->text();
    };
    {
        // Without AutoLogin the configured default password is not filled in either.
        ModalDriver driver({[&](QWidget *w) { look(w); login(QStringLiteral("admin"), QStringLiteral("secret"))(w); }});
        QVERIFY(home.form->CheckPassw(false));
    }
    QCOMPARE(loginShown, QStringLiteral("admin"));
    QCOMPARE(passwordShown, QString());
    {
        // The next opening (a change of user) shows the last login, never the password typed.
        ModalDriver driver({[&](QWidget *w) { look(w); ModalDriver::cancel()(w); }});
        QVERIFY(!home.form->CheckPassw(true));
    }
    QCOMPARE(loginShown, QStringLiteral("admin"));
    QCOMPARE(passwordShown, QString());
    // A password typed and then cancelled is gone at the next opening as well.
    {
        // One driver serves both calls below: the first step types and cancels, the second only
        // looks.
        ModalDriver driver({[&](QWidget *w) {
                                w->findChild<QLineEdit *>(QStringLiteral("edtPassw"))->setText(QStringLiteral("typed"));
                                ModalDriver::cancel()(w);
                            },
                            [&](QWidget *w) { look(w); ModalDriver::cancel()(w); }});
        QVERIFY(!home.form->CheckPassw(true));
        QVERIFY(!home.form->CheckPassw(true));
    }
    QCOMPARE(passwordShown, QString());
    // The cancelled openings keep the user who was logged in before them.
    QCOMPARE(home.station->rights().currentUser(), QStringLiteral("admin"));
}

void LoginTest::nothingShownBeforeLogin_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("typed");
    // A login typed into the dialog, and AutoLogin, which opens no dialog; the typed column says
    // whether a login step is needed.
    QTest::newRow("login dialog") << QString() << true;
    QTest::newRow("AutoLogin") << kAutoAdmin << false;
}

void LoginTest::nothingShownBeforeLogin()
{
    QFETCH(QString, options);
    QFETCH(bool, typed);
    StationHome home;
    // A servers.ini with one server, so that createLink below reports Ok and the link exists
    // before the login.
    QFile servers(home.dir.filePath(QStringLiteral("servers.ini")));
    QVERIFY(servers.open(QIODevice::WriteOnly));
    servers.write("[A]\r\nhost=127.0.0.1\r\nSysSocketPort=9\r\n");
    servers.close();
    QVERIFY(home.start(options, users(), true, false));
    QVERIFY(home.station->createLink() == Station::LinkResult::Ok);
    new LinkUi(*home.form, *home.station);
    new EquipmentUi(*home.form, *home.station);

    // A box the link asks for during the login waits for it.
    QStringList visibleAtLogin;
    // Names each visible top-level window by its objectName, or by its class name when it has
    // none.
    auto visibleWindows = [] {
        QStringList names;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
        return names;
    };
    Q_EMIT home.station->link().errorBoxRequested(QStringLiteral("Сервер недоступен"));
    QList<ModalDriver::Step> steps;
    if (typed) {
        steps << [&](QWidget *w) {
            visibleAtLogin = visibleWindows();
            login(QStringLiteral("admin"), QStringLiteral("secret"))(w);
        };
    }
    // The last step, OK, is for the error box, which must come after any login dialog.
    steps << ModalDriver::ok();
    ModalDriver driver(steps);
    // With AutoLogin nothing may be on screen before startupLogin, neither the error box nor the
    // main window.
    if (!typed)
        QVERIFY(visibleWindows().isEmpty());
    QVERIFY(home.form->startupLogin());
    if (typed)
        QCOMPARE(visibleAtLogin, QStringList{kLogin});
    QVERIFY(home.form->isVisible());
    // The box comes once the window is up.
    QTRY_COMPARE(driver.seen.size(), typed ? 2 : 1);
    QCOMPARE(driver.seen.last(), QStringLiteral("Сервер недоступен"));
    // The status label names the user in both rows.
    QCOMPARE(home.form->userLabel()->text(), QStringLiteral("Пользователь: admin"));
}

void LoginTest::ownPassword_data()
{
    // An empty message means the change succeeds and no box follows; otherwise a box with that
    // text answers the dialog. In the first row the old password "OPER" matches the stored one in
    // another case.
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("new1");
    QTest::addColumn<QString>("new2");
    QTest::addColumn<QString>("message");
    QTest::newRow("changed, old one in other case") << "OPER" << "Neu" << "Neu" << "";
    QTest::newRow("wrong old password") << "oper1" << "neu" << "neu" << "Неверный пароль";
    QTest::newRow("new passwords differ") << "oper" << "neu" << "neu2" << "Неверные данные";
    QTest::newRow("empty old password") << "" << "neu" << "neu" << "Неверные данные";
    QTest::newRow("empty new passwords") << "oper" << "" << "" << "Неверные данные";
}

void LoginTest::ownPassword()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, new1);
    QFETCH(QString, new2);
    QFETCH(QString, message);
    StationHome home;
    // Logged in as Oper, whose password is stored as OPER and given here as "oper".
    QVERIFY(home.start(QStringLiteral("AutoLogin=1\r\nDefaultUser=Oper\r\nDefaultPassw=oper"), users()));
    QVERIFY(home.form->CheckPassw(false));
    // The first step checks that Label36 shows the user as given in the options, then fills the
    // three fields and clicks btnOk.
    QList<ModalDriver::Step> steps{[&](QWidget *w) {
        auto *label = w->findChild<QLabel *>(QStringLiteral("Label36"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Oper"));
        ModalDriver::fill({{QStringLiteral("edtOldPassw"), oldPassword},
                           {QStringLiteral("edtNewPassw1"), new1},
                           {QStringLiteral("edtNewPassw2"), new2}})(w);
    }};
    // OK for the refusal box, added only when one is expected.
    if (!message.isEmpty())
        steps << ModalDriver::ok();
    ModalDriver driver(steps);
    home.form->menuCommand(QStringLiteral("N20"))->trigger();
    const bool changed = message.isEmpty();
    QStringList expected{QStringLiteral("spfPasswChange")};
    if (!changed)
        expected << message;
    QCOMPARE(driver.seen, expected);
    // Only a refused change is written to the operator log.
    QCOMPARE(home.opLog(), changed ? QStringList() : QStringList{QStringLiteral("Изменение пароля")});
    UserAccess &users = home.station->users();
    // After a change the new password works in a case other than the one typed ("Neu" against
    // "neu"), and the old one no longer does; after a refusal it is the other way round.
    QCOMPARE(users.CheckUserName(QStringLiteral("oper"), QStringLiteral("neu")) == UserAccess::CheckResult::Ok, changed);
    QCOMPARE(users.CheckUserName(QStringLiteral("oper"), QStringLiteral("oper")) == UserAccess::CheckResult::Ok, !changed);
    // The fields are cleared each time the dialog opens.
    ModalDriver again({[](QWidget *w) {
        for (const char *name : {"edtOldPassw", "edtNewPassw1", "edtNewPassw2"})
            QVERIFY(w->findChild<QLineEdit *>(QLatin1String(name))->text().isEmpty());
        ModalDriver::cancel()(w);
    }});
    home.form->menuCommand(QStringLiteral("N20"))->trigger();
    // No steps left proves that the dialog opened a second time.
    QCOMPARE(again.stepsLeft(), 0);
}

void LoginTest::forcedConnection_data()
{
    QTest::addColumn<QString>("configured");  // the ForceCodeMD5 line, or empty for the default
    QTest::addColumn<bool>("before");
    QTest::addColumn<QString>("typed");       // empty: Escape
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("after");
    // The configured code is the hex MD5 of the Windows-1251 bytes of "ключ". Rows with an empty
    // first column use the default code, which accepts "BRUX".
    const QString own = QStringLiteral("ForceCodeMD5=")
        + QString::fromLatin1(QCryptographicHash::hash(CodePage::toCp1251(QStringLiteral("ключ")), QCryptographicHash::Md5).toHex());
    QTest::newRow("default code") << "" << false << "BRUX" << "Подтверждено!" << true;
    // A wrong code turns an active forced connection off rather than only refusing it; Escape
    // leaves the state as it was either way.
    QTest::newRow("wrong code switches off") << "" << true << "brux1" << "Ошибка!" << false;
    QTest::newRow("escape leaves it on") << "" << true << "" << "" << true;
    QTest::newRow("escape leaves it off") << "" << false << "" << "" << false;
    QTest::newRow("configured code") << own << false << "Ключ" << "Подтверждено!" << true;
    QTest::newRow("configured, old code refused") << own << false << "brux" << "Ошибка!" << false;
}

void LoginTest::forcedConnection()
{
    QFETCH(QString, configured);
    QFETCH(bool, before);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(bool, after);
    StationHome home;
    // The ForceCodeMD5 line, if any, follows the AutoLogin options on a line of its own.
    QVERIFY(home.start(kAutoAdmin + QStringLiteral("\r\n") + configured, users()));
    QVERIFY(home.form->CheckPassw(false));
    AccessRights &rights = home.station->rights();
    QVERIFY(!rights.forcedConnection()); // off at start
    // Set directly, so each row starts from its own before value.
    rights.setForcedConnection(before);

    QLineEdit *edtPsw = nullptr;
    // For Escape the step still types "brux" first, so that the last check can see Escape keep the
    // text.
    QList<ModalDriver::Step> steps{[&](QWidget *w) {
        edtPsw = w->findChild<QLineEdit *>(QStringLiteral("edtPsw"));
        QVERIFY(edtPsw);
        QCOMPARE(edtPsw->echoMode(), QLineEdit::Password);
        if (typed.isEmpty()) {
            edtPsw->setText(QStringLiteral("brux"));
            QTest::keyClick(edtPsw, Qt::Key_Escape);
        } else {
            edtPsw->setText(typed);
            QTest::keyClick(edtPsw, Qt::Key_Return);
        }
    }};
    if (!message.isEmpty())
        steps << ModalDriver::ok();
    ModalDriver driver(steps);
    // The shortcut is sent to the main window itself, not to a child holding the focus.
    QTest::keyClick(home.form.get(), Qt::Key_Escape, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QStringList expected{QStringLiteral("spfOpnHrd")};
    if (!message.isEmpty())
        expected << message;
    QCOMPARE(driver.seen, expected);
    QCOMPARE(rights.forcedConnection(), after);
    // The field is taken from inside the step, so it can still be checked after the dialog has
    // closed.
    QVERIFY(edtPsw);
    QVERIFY(!edtPsw->isVisible());
    QCOMPARE(edtPsw->text().isEmpty(), !message.isEmpty()); // cleared after Enter, kept by Escape
}

// A full application, since these tests show real windows.
QTEST_MAIN(LoginTest)
#include "LoginTest.moc"
