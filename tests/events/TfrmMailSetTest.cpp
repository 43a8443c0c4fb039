/*
 * Drives the mail-settings form against a MailNotifier built in a fresh temporary directory, then
 * checks what pressing its buttons leaves in the notifier and in the ini files. init builds the
 * directory, event log, notifier and form in that order, each later object taking a reference to
 * an earlier one, and cleanup destroys them in reverse. Widgets are found by object name through
 * child and pressed through click. One test saves a full address list and then a shorter one, one
 * feeds a port that is not a number, and one checks Cancel and Test.
 */
#include "events/EventLog.h"
#include "events/MailNotifier.h"
#include "events/MailStrings.h"
#include "events/ui/TfrmMailSet.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TfrmMailSetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void saveWritesTheListAndTheSwitch();
    void badPortWritesNothing();
    void cancelAndTest();

private:
    template<class T>
    T *child(const char *name) const { return form_->findChild<T *>(QLatin1String(name)); }
    void click(const char *name) { child<QPushButton>(name)->click(); }
    IniFile mailIni() const { return IniFile::load(dir_->filePath(QStringLiteral("mail.ini"))); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<EventLog> log_;
    std::unique_ptr<MailNotifier> mail_;
    std::unique_ptr<TfrmMailSet> form_;
};

void TfrmMailSetTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    // The folders exist before the log and the notifier are built; the queue path given below
    // points into DATA.
    QDir(dir_->path()).mkpath(QStringLiteral("LOG"));
    QDir(dir_->path()).mkpath(QStringLiteral("DATA"));
    log_ = std::make_unique<EventLog>(ProgramDir(dir_->path()));
    // The notifier gets mail.ini for its settings, a second ini where the on/off switch is written
    // (checked under Options at the end of the first test), and the queue file.
    mail_ = std::make_unique<MailNotifier>(*log_, dir_->filePath(QStringLiteral("mail.ini")), dir_->filePath(QStringLiteral("zelvar.ini")),
                                           dir_->filePath(QStringLiteral("DATA/mailqueue.txt")));
    // Loaded before the form is built so the form opens on the loaded settings; with no mail.ini
    // yet, notification is off.
    mail_->load();
    form_ = std::make_unique<TfrmMailSet>(*mail_);
}

void TfrmMailSetTest::cleanup()
{
    // Reverse of init: the form refers to the notifier, and the notifier to the log.
    form_.reset();
    mail_.reset();
    log_.reset();
    dir_.reset();
}

void TfrmMailSetTest::saveWritesTheListAndTheSwitch()
{
    form_->show();
    // No key: notification is off and the box says so.
    QVERIFY(!child<QCheckBox>("cbNotify")->isChecked());
    for (int i = 0; i < 5; ++i) {
        // Each add appends row i with the placeholder address; its open editor is closed before
        // the row gets its dutyN text.
        form_->AddAddressClick();
        QListWidgetItem *item = form_->addressList()->item(i);
        QCOMPARE(item->text(), QStringLiteral("new.address@example.invalid"));
        form_->addressList()->closePersistentEditor(item);
        item->setText(QStringLiteral("duty%1@example.org").arg(i));
    }
    child<QLineEdit>("edtServer")->setText(QStringLiteral("mail.example.org"));
    child<QLineEdit>("edtPort")->setText(QStringLiteral("2525"));
    child<QLineEdit>("edtUserName")->setText(QStringLiteral("zelvar"));
    child<QLineEdit>("edtPassword")->setText(QStringLiteral("s3cret"));
    // Index 1 of the security box is saved as StartTls.
    child<QComboBox>("cbxSecurity")->setCurrentIndex(1);
    child<QLineEdit>("edtSubject")->setText(QStringLiteral("Авария"));
    // The delay is in minutes: 3 is stored as 3 * 60000 ms.
    child<QSpinBox>("edtDelay")->setValue(3);
    child<QCheckBox>("cbNotify")->setChecked(true);
    QCOMPARE(child<QLineEdit>("edtPassword")->echoMode(), QLineEdit::Password);
    const QImage shot = form_->grab().toImage();
    // The picture is written only when this environment variable names a folder.
    if (const QString out = qEnvironmentVariable("ZELVAR_SHOT_DIR"); !out.isEmpty())
        shot.save(out + QStringLiteral("/TfrmMailSet.png"));
    click("btnSave");
    QVERIFY(mail_->enabled());
    QCOMPARE(mail_->intervalMs(), 3 * 60000);
    QCOMPARE(mail_->settings().security, MailSettings::Security::StartTls);
    QCOMPARE(mailIni().keys(QStringLiteral("MailList")).size(), 5);
    QCOMPARE(mailIni().readString(QStringLiteral("MailSettings"), QStringLiteral("SMTPPort")), QStringLiteral("2525"));

    // Two of five deleted: exactly three keys, in list order.
    form_->addressList()->setCurrentRow(3);
    // Row 3 goes before row 0 so the lower rows do not shift first: of duty0 to duty4, duty3 and
    // then duty0 are removed, leaving duty1, duty2, duty4 to be renumbered ToAdr0 to ToAdr2; the
    // ToAdr3 and ToAdr4 keys of the first save must not remain.
    form_->DeleteAddressClick();
    form_->addressList()->setCurrentRow(0);
    form_->DeleteAddressClick();
    child<QCheckBox>("cbNotify")->setChecked(false);
    click("btnSave");
    const IniFile ini = mailIni();
    QCOMPARE(ini.keys(QStringLiteral("MailList")),
             (QStringList{QStringLiteral("ToAdr0"), QStringLiteral("ToAdr1"), QStringLiteral("ToAdr2")}));
    QCOMPARE(ini.readString(QStringLiteral("MailList"), QStringLiteral("ToAdr0")), QStringLiteral("duty1@example.org"));
    QCOMPARE(ini.readString(QStringLiteral("MailList"), QStringLiteral("ToAdr2")), QStringLiteral("duty4@example.org"));
    QVERIFY(!mail_->enabled());
    // Turning notification off writes "0" to the second ini, not to mail.ini.
    QCOMPARE(IniFile::load(dir_->filePath(QStringLiteral("zelvar.ini"))).readString(QStringLiteral("Options"), QStringLiteral("OnAlertMailNotification")),
             QStringLiteral("0"));
    // mail.ini carries the password, and the save leaves it unreadable by other users.
    QVERIFY(!(QFile::permissions(dir_->filePath(QStringLiteral("mail.ini"))) & QFileDevice::ReadOther));
}

void TfrmMailSetTest::badPortWritesNothing()
{
    child<QLineEdit>("edtPort")->setText(QStringLiteral("25a"));
    child<QLineEdit>("edtServer")->setText(QStringLiteral("mail.example.org"));
    bool boxSeen = false;
    // click blocks inside the message box's event loop, so this zero-delay timer runs while the
    // box is up; it checks that the text names the bad port and accepts the box so click returns.
    QTimer::singleShot(0, this, [&boxSeen] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxSeen = box->text().contains(QLatin1String("25a"));
            box->accept();
        }
    });
    click("btnSave");
    QVERIFY(boxSeen);
    // No file and no changed settings, although a server name was typed too.
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("mail.ini"))));
    QVERIFY(mail_->settings().smtpServer.isEmpty());
}

void TfrmMailSetTest::cancelAndTest()
{
    child<QLineEdit>("edtServer")->setText(QStringLiteral("mail.example.org"));
    // A saved server gives Cancel a value to go back to.
    click("btnSave");
    child<QLineEdit>("edtServer")->setText(QStringLiteral("other.example.org"));
    // Cancel puts the saved server back into the field, discarding the typed one.
    click("btnCancel");
    QCOMPARE(child<QLineEdit>("edtServer")->text(), QStringLiteral("mail.example.org"));
    click("btnTest");
    click("btnTest");
    QCOMPARE(mail_->queue(), QStringList{QStringLiteral("привет")});
}

QTEST_MAIN(TfrmMailSetTest)
#include "TfrmMailSetTest.moc"
