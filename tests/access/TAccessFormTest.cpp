// The users dialog on a real password file: what it writes when it closes, and what it refuses.

#include "FileSizeLimit.h"
#include "ModalDriver.h"
#include "StationHome.h"
#include "access/AccessRights.h"
#include "access/UserAccess.h"
#include "access/ui/AccessUi.h"
#include "access/ui/TAccessForm.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QTableWidget>

namespace {

// Login options for StationHome::start that name ADMIN with the password "secret". ADMIN's record
// stores SECRET in capitals, and each test still expects CheckPassw(false) to pass, so the users
// dialog opens under ADMIN.
const QString kAutoAdmin = QStringLiteral("AutoLogin=1\r\nDefaultUser=ADMIN\r\nDefaultPassw=secret");

// Built afresh on each call, so later tests can compare a record read back from the file with
// users()[0]. ADMIN gets all eleven rights bits (0x7FF) and OPER none, both under the mask 0xA5.
QList<UserRecord> users()
{
    return {PasswordFile::makeRecord(QStringLiteral("ADMIN"), QStringLiteral("SECRET"), 0x7FF, 0xA5),
            PasswordFile::makeRecord(QStringLiteral("OPER"), QStringLiteral("OPER"), 0x000, 0xA5)};
}

// Gives an empty array when the file cannot be opened, so a comparison with earlier contents fails
// instead of aborting the test.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<UserRecord> fileRecords(const QString &path) { return PasswordFile::decode(readAll(path)); }

// QVERIFY returns from the enclosing function with no value, so it sits in an immediately invoked
// lambda. A failed cast is recorded and the null pointer is still returned.
TAccessForm *form(QWidget *w)
{
    auto *f = qobject_cast<TAccessForm *>(w);
    [&] { QVERIFY(f); }();
    return f;
}

// Looks the button up by object name and reports that name if it is missing.
void click(QWidget *w, const char *button)
{
    auto *b = w->findChild<QPushButton *>(QLatin1String(button));
    QVERIFY2(b, button);
    b->click();
}

// Selects the exact login text in cbxUser. The tests then read the grid, which follows the
// selected user.
void choose(QWidget *w, const QString &login)
{
    auto *cbx = w->findChild<QComboBox *>(QStringLiteral("cbxUser"));
    QVERIFY(cbx);
    const int i = cbx->findText(login);
    QVERIFY2(i >= 0, qPrintable(login));
    cbx->setCurrentIndex(i);
}

// Expects cbxUser to exist and reads its items in list order.
QStringList logins(QWidget *w)
{
    QStringList l;
    auto *cbx = w->findChild<QComboBox *>(QStringLiteral("cbxUser"));
    for (int i = 0; i < cbx->count(); ++i)
        l << cbx->itemText(i);
    return l;
}

// The rights the grid shows, as bits.
int shownRights(QWidget *w)
{
    // Row r's checkbox in column 1 is bit r. For example, rows 5 and 8 checked give 0x20 | 0x100 =
    // 0x120.
    auto *grid = w->findChild<QTableWidget *>(QStringLiteral("acgAccess"));
    int bits = 0;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 1)->checkState() == Qt::Checked)
            bits |= 1 << r;
    return bits;
}

} // namespace

// Each slot builds its own StationHome in a fresh temporary directory, so no test sees another's
// password file.
class TAccessFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gridAndUsers();
    void newUserLogsInWithItsName();
    void deleteUser();
    void rightsAndPassword();
    void missingFileStartsEmptyAndCreatesIt();
    void failedWriteKeepsOldFile();
};

void TAccessFormTest::gridAndUsers()
{
    StationHome home;
    // A third user, BL, with rights 0x120, so the grid has a value to show that differs from both
    // 0x7FF and 0.
    QVERIFY(home.start(kAutoAdmin, users() << PasswordFile::makeRecord(QStringLiteral("BL"), QStringLiteral("BL"), 0x120, 0xA5)));
    QVERIFY(home.form->CheckPassw(false));
    // Snapshot taken after the login, so only the dialog's own writes could change it.
    const QByteArray before = readAll(home.psw());
    // The driver hands its steps to the modal windows in the order they appear. Its seen list
    // records each window that appeared.
    ModalDriver driver({[](QWidget *w) {
        auto *grid = w->findChild<QTableWidget *>(QStringLiteral("acgAccess"));
        // Eleven rows, one per bit of 0x7FF.
        QCOMPARE(grid->rowCount(), 11);
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("Права администратора"));
        QCOMPARE(grid->item(10, 0)->text(), QStringLiteral("Работа с терминалом"));
        QCOMPARE(logins(w), (QStringList{QStringLiteral("ADMIN"), QStringLiteral("OPER"), QStringLiteral("BL")}));
        // ADMIN is selected when the dialog opens.
        QCOMPARE(shownRights(w), 0x7FF);
        choose(w, QStringLiteral("BL"));
        QCOMPARE(shownRights(w), 0x120);
        choose(w, QStringLiteral("OPER"));
        QCOMPARE(shownRights(w), 0);
        // Ticking boxes without "Save Changes" changes nothing.
        w->findChild<QTableWidget *>(QStringLiteral("acgAccess"))->item(3, 1)->setCheckState(Qt::Checked);
        // Rejecting after an unsaved tick must leave the file unchanged, which is checked below.
        form(w)->reject();
    }});
    // Menu command N21 opens the users dialog modally.
    home.form->menuCommand(QStringLiteral("N21"))->trigger();
    // Only the dialog itself appeared; no message box came up.
    QCOMPARE(driver.seen, QStringList{QStringLiteral("TAccessForm")});
    QCOMPARE(readAll(home.psw()), before);
}

void TAccessFormTest::newUserLogsInWithItsName()
{
    StationHome home;
    QVERIFY(home.start(kAutoAdmin, users()));
    QVERIFY(home.form->CheckPassw(false));
    ModalDriver driver({[](QWidget *w) {
                            // Four presses of "New" take the four answers below in order. Only the
                            // first adds a user. The duplicate gets a message box, while the blank
                            // and the cancelled answers add nothing and show no message.
                            choose(w, QStringLiteral("OPER"));
                            click(w, "btnNewUser");   // "Новый"
                            click(w, "btnNewUser");   // "oper": exists
                            click(w, "btnNewUser");   // blank
                            click(w, "btnNewUser");   // cancelled
                            // The chosen user stays chosen; the new one is listed last.
                            QCOMPARE(form(w)->cbxUser()->currentText(), QStringLiteral("OPER"));
                            // The new login is stored in capitals and added after the existing
                            // users.
                            QCOMPARE(logins(w), (QStringList{QStringLiteral("ADMIN"), QStringLiteral("OPER"), QStringLiteral("НОВЫЙ")}));
                            form(w)->accept();
                        },
                        ModalDriver::answer(QStringLiteral("Новый")),
                        ModalDriver::answer(QStringLiteral("oper")), ModalDriver::ok(),
                        ModalDriver::answer(QStringLiteral("   ")),
                        ModalDriver::cancel()});
    home.form->menuCommand(QStringLiteral("N21"))->trigger();
    // Every step was used, so no expected window failed to appear.
    QCOMPARE(driver.stepsLeft(), 0);
    QCOMPARE(driver.seen, (QStringList{QStringLiteral("TAccessForm"), QStringLiteral("Введите имя"), QStringLiteral("Введите имя"),
                                       QStringLiteral("Пользователь с таким именем уже существует"), QStringLiteral("Введите имя"),
                                       QStringLiteral("Введите имя")}));
    const QList<UserRecord> records = fileRecords(home.psw());
    QCOMPARE(records.size(), 3);
    // A new user starts with no rights.
    QCOMPARE(records[2].rights, quint16(0));
    // The new user's first password is its name, in any letter case.
    QCOMPARE(home.station->users().CheckUserName(QStringLiteral("новый"), QStringLiteral("НоВыЙ")), UserAccess::CheckResult::Ok);
}

void TAccessFormTest::deleteUser()
{
    StationHome home;
    QVERIFY(home.start(kAutoAdmin, users()));
    QVERIFY(home.form->CheckPassw(false));
    // The first record in the file is ADMIN's. Its bytes must survive the deletion unchanged.
    const QByteArray admin = readAll(home.psw()).left(UserRecord::kSize);
    ModalDriver driver({[](QWidget *w) {
                            choose(w, QStringLiteral("ADMIN"));
                            // ADMIN is refused with a message box, which the first ok() closes.
                            click(w, "btnDeleteUser");      // refused
                            choose(w, QStringLiteral("OPER"));
                            click(w, "btnDeleteUser");      // No
                            QCOMPARE(logins(w).size(), 2);
                            click(w, "btnDeleteUser");      // Yes
                            QCOMPARE(logins(w), QStringList{QStringLiteral("ADMIN")});
                            // The dialog is rejected, yet the file below holds ADMIN alone, so a
                            // confirmed deletion does not wait for accept.
                            form(w)->reject();
                        },
                        ModalDriver::ok(), ModalDriver::cancel(), ModalDriver::ok()});
    home.form->menuCommand(QStringLiteral("N21"))->trigger();
    QCOMPARE(driver.seen, (QStringList{QStringLiteral("TAccessForm"), QStringLiteral("Нельзя удалить Администраторскую запись"),
                                       QStringLiteral("Вы действительно хотите удалить пользователя"),
                                       QStringLiteral("Вы действительно хотите удалить пользователя")}));
    // The last user but ADMIN is gone: one record, exactly as it was.
    QCOMPARE(readAll(home.psw()), admin);
}

void TAccessFormTest::rightsAndPassword()
{
    StationHome home;
    QVERIFY(home.start(kAutoAdmin, users()));
    QVERIFY(home.form->CheckPassw(false));
    ModalDriver driver({[](QWidget *w) {
                            // ADMIN is selected at first, and its password may not be changed from
                            // here.
                            click(w, "btnChangePassword");  // ADMIN: refused
                            choose(w, QStringLiteral("OPER"));
                            auto *grid = form(w)->acgAccess();
                            grid->item(5, 1)->setCheckState(Qt::Checked);
                            grid->item(8, 1)->setCheckState(Qt::Checked);
                            // Rows 5 and 8 saved give 0x120. The selection stays on OPER after the
                            // save.
                            click(w, "btnSaveChanges");
                            QCOMPARE(form(w)->cbxUser()->currentText(), QStringLiteral("OPER"));
                            QCOMPARE(shownRights(w), 0x120);
                            click(w, "btnChangePassword");  // cancelled: unchanged
                            click(w, "btnChangePassword");  // "Пароль"
                            // Rejecting keeps what "Save Changes" and the password prompt already
                            // wrote, as the records below show.
                            form(w)->reject();
                        },
                        ModalDriver::ok(), ModalDriver::cancel(), ModalDriver::answer(QStringLiteral("Пароль"))});
    home.form->menuCommand(QStringLiteral("N21"))->trigger();
    QCOMPARE(driver.seen, (QStringList{QStringLiteral("TAccessForm"), QStringLiteral("Нельзя изменять Администраторский пароль"),
                                       QStringLiteral("Введите новый пароль"), QStringLiteral("Введите новый пароль")}));
    const QList<UserRecord> records = fileRecords(home.psw());
    QCOMPARE(records.size(), 2);
    // ADMIN's record is byte-identical to the one written at start-up.
    QCOMPARE(records[0], users()[0]);
    QCOMPARE(records[1].rights, quint16(0x120));
    // The password is stored as the digest of its capitalised form.
    QCOMPARE(records[1].digest, PasswordFile::passwordDigest(QStringLiteral("ПАРОЛЬ")));
    // The logged-in user's rights change only at the next login.
    QCOMPARE(home.station->users().CheckUserName(QStringLiteral("oper"), QStringLiteral("пароль")), UserAccess::CheckResult::Ok);
    // The line above logs in as OPER, which loads its saved rights 0x120 into the station's
    // rights.
    QCOMPARE(home.station->rights().bits(), quint16(0x120));
}

void TAccessFormTest::missingFileStartsEmptyAndCreatesIt()
{
    StationHome home;
    // No options and no password file, so the dialog starts from nothing.
    QVERIFY(home.start(QString(), {}, false));
    TAccessForm dialog(home.station->users(), home.form.get());
    // The first ok() closes the "not found" message, which comes before the dialog itself.
    ModalDriver driver({ModalDriver::ok(), [](QWidget *w) {
                            QCOMPARE(logins(w), QStringList());
                            QCOMPARE(shownRights(w), 0);
                            click(w, "btnNewUser");
                            form(w)->accept();
                        },
                        ModalDriver::answer(QStringLiteral("admin"))});
    // exec() runs the dialog here directly instead of through the menu, with the station's users
    // and the main window as parent.
    dialog.exec();
    QCOMPARE(driver.seen, (QStringList{QStringLiteral("zelvar.psw не найден"), QStringLiteral("TAccessForm"), QStringLiteral("Введите имя")}));
    // The mask 0x7077 drops Qt's "user" bits. The created file must be readable and writable by
    // its owner only.
    QCOMPARE(int(QFile::permissions(home.psw())) & 0x7077, int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The login was stored as ADMIN, and its first password is that name in any letter case.
    QCOMPARE(home.station->users().CheckUserName(QStringLiteral("Admin"), QStringLiteral("ADMIN")), UserAccess::CheckResult::Ok);
}

void TAccessFormTest::failedWriteKeepsOldFile()
{
    StationHome home;
    QVERIFY(home.start(kAutoAdmin, users()));
    QVERIFY(home.form->CheckPassw(false));
    const QByteArray before = readAll(home.psw());
    ModalDriver driver({[](QWidget *w) {
                            click(w, "btnNewUser");
                            // The rewrite breaks off after two of its three records.
                            FileSizeLimit limit(2 * UserRecord::kSize);
                            form(w)->accept();
                        },
                        ModalDriver::answer(QStringLiteral("third")), ModalDriver::ok()});
    home.form->menuCommand(QStringLiteral("N21"))->trigger();
    // The three windows are the dialog, the name prompt and the write error.
    QCOMPARE(driver.seen.size(), 3);
    QVERIFY2(driver.seen[2].startsWith(QStringLiteral("Не удалось записать файл ") + home.psw()), qPrintable(driver.seen[2]));
    QCOMPARE(readAll(home.psw()), before);
    // Besides the old file, no file whose name starts with zelvar.psw is left behind, hidden ones
    // included.
    QCOMPARE(QDir(home.dir.path()).entryList({QStringLiteral("zelvar.psw*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("zelvar.psw")});
}

QTEST_MAIN(TAccessFormTest)
#include "TAccessFormTest.moc"
