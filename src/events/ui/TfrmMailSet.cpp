/*
 * Edits the mail notifier's settings in a top-level window: an address list edited through
 * context-menu actions, a form of server and message fields, the notify switch, and a count of
 * pending messages. fill() copies the notifier's settings into the widgets on construction, on
 * every showing, and after Save and Cancel. Save builds a new MailSettings from the widgets and
 * hands it to apply, and Cancel rereads the stored settings. The pending count follows the
 * notifier's queueChanged and batchFinished signals.
 */
#include "TfrmMailSet.h"

#include "app/AppStrings.h"
#include "events/MailNotifier.h"
#include "events/MailStrings.h"
#include "platform/ui/Named.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// The Qt::Window flag makes it a separate window although it has a parent.
TfrmMailSet::TfrmMailSet(MailNotifier &mail, QWidget *parent) : QWidget(parent, Qt::Window), mail_(mail)
{
    setObjectName(QStringLiteral("TfrmMailSet"));
    setWindowTitle(QStringLiteral("Mail settings"));
    auto *root = new QVBoxLayout(this);
    auto *header = named(new QLabel(QStringLiteral("Mail notification settings"), this), "lblHeader");
    QFont f = header->font();
    f.setBold(true);
    header->setFont(f);
    root->addWidget(header);

    auto *body = new QHBoxLayout;
    auto *gbList = named(new QGroupBox(QStringLiteral("Mailing list"), this), "gbMailList");
    auto *listLayout = new QVBoxLayout(gbList);
    lbxAddresses_ = named(new QListWidget(gbList), "lbxAddresses");
    // A right click shows the actions added to the list below.
    lbxAddresses_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *add = named(new QAction(QStringLiteral("Add address"), lbxAddresses_), "AddAddress");
    auto *del = named(new QAction(QStringLiteral("Delete address"), lbxAddresses_), "DeleteAddress");
    lbxAddresses_->addAction(add);
    lbxAddresses_->addAction(del);
    connect(add, &QAction::triggered, this, &TfrmMailSet::AddAddressClick);
    connect(del, &QAction::triggered, this, &TfrmMailSet::DeleteAddressClick);
    listLayout->addWidget(lbxAddresses_);
    body->addWidget(gbList, 1);

    auto *form = new QFormLayout;
    auto row = [this, form](const char *labelName, const QString &label, QWidget *field) {
        form->addRow(named(new QLabel(label, this), labelName), field);
    };
    edtUserName_ = named(new QLineEdit(this), "edtUserName");
    edtPassword_ = named(new QLineEdit(this), "edtPassword");
    edtPassword_->setEchoMode(QLineEdit::Password);
    edtFromName_ = named(new QLineEdit(this), "edtFromName");
    edtSubject_ = named(new QLineEdit(this), "edtSubject");
    edtServer_ = named(new QLineEdit(this), "edtServer");
    edtPort_ = named(new QLineEdit(this), "edtPort");
    cbxSecurity_ = named(new QComboBox(this), "cbxSecurity");
    // The item order must match MailSettings::Security, because fill and Save convert between
    // index i and Security(i).
    cbxSecurity_->addItems({QStringLiteral("None"), QStringLiteral("STARTTLS"), QStringLiteral("SSL/TLS")});
    edtCharset_ = named(new QLineEdit(this), "edtCharset");
    edtCharset_->setPlaceholderText(QStringLiteral("utf-8"));
    edtDelay_ = named(new QSpinBox(this), "edtDelay");
    // Values outside the notifier's bounds are clamped by the spin box, whether typed or filled.
    edtDelay_->setRange(MailSettings::kMinDelay, MailSettings::kMaxDelay);
    row("lblUserName", QStringLiteral("Username"), edtUserName_);
    row("lblPassword", QStringLiteral("Password"), edtPassword_);
    row("lblFromName", QStringLiteral("From name"), edtFromName_);
    row("lblSubject", QStringLiteral("Subject"), edtSubject_);
    row("lblServer", QStringLiteral("Outgoing SMTP server"), edtServer_);
    row("lblPort", QStringLiteral("Port"), edtPort_);
    row("lblSecurity", QStringLiteral("Security"), cbxSecurity_);
    row("lblCharset", QStringLiteral("Charset"), edtCharset_);
    row("lblDelay", QStringLiteral("Timer delay"), edtDelay_);
    cbNotify_ = named(new QCheckBox(QStringLiteral("Enable notification"), this), "cbNotify");
    form->addRow(cbNotify_);
    lblPending_ = named(new QLabel(this), "lblPending");
    form->addRow(lblPending_);
    body->addLayout(form, 1);
    root->addLayout(body, 1);

    auto *buttons = new QHBoxLayout;
    auto button = [this, buttons](const char *name, const QString &text) {
        auto *b = named(new QPushButton(text, this), name);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    connect(button("btnSave", QStringLiteral("Save")), &QPushButton::clicked, this, &TfrmMailSet::btnSaveClick);
    connect(button("btnCancel", QStringLiteral("Cancel")), &QPushButton::clicked, this, &TfrmMailSet::btnCancelClick);
    connect(button("btnClose", QStringLiteral("Close")), &QPushButton::clicked, this, &QWidget::close);
    connect(button("btnTest", QStringLiteral("Test")), &QPushButton::clicked, this, &TfrmMailSet::btnTestClick);
    root->addLayout(buttons);
    connect(&mail_, &MailNotifier::queueChanged, this, &TfrmMailSet::showPending);
    // The count is shown afresh at the end of every batch, sent or not.
    connect(&mail_, &MailNotifier::batchFinished, this, &TfrmMailSet::showPending);
    resize(620, 360);
    // fill also runs on every showing, so edits not saved are dropped when the window is reopened.
    fill();
}

void TfrmMailSet::showEvent(QShowEvent *e)
{
    fill();
    QWidget::showEvent(e);
}

void TfrmMailSet::fill()
{
    const MailSettings &s = mail_.settings();
    lbxAddresses_->clear();
    for (const QString &a : s.addresses) {
        auto *item = new QListWidgetItem(a, lbxAddresses_);
        // Editable in place, like the addresses added by AddAddressClick.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    edtUserName_->setText(s.userName);
    edtPassword_->setText(s.password);
    edtFromName_->setText(s.fromName);
    edtSubject_->setText(s.subject);
    edtServer_->setText(s.smtpServer);
    edtPort_->setText(s.smtpPort);
    cbxSecurity_->setCurrentIndex(int(s.security));
    edtCharset_->setText(s.charset);
    // Milliseconds to whole minutes by integer division; e.g. 90000 ms shows as 1.
    edtDelay_->setValue(mail_.intervalMs() / 60000);
    cbNotify_->setChecked(mail_.enabled());
    showPending();
}

void TfrmMailSet::showPending() { lblPending_->setText(S(mail::kPending).arg(mail_.queue().size())); }

void TfrmMailSet::btnSaveClick()
{
    MailSettings s;
    s.smtpPort = edtPort_->text().trimmed();
    bool ok = false;
    const int port = s.smtpPort.toInt(&ok);
    // The port is checked before anything else is read; "8080" passes, while "0", "70000" and
    // "abc" stop the save with no change.
    if (!ok || port <= 0 || port > 65535) {
        QMessageBox::critical(this, S(app::kError), S(mail::kBadPort).arg(s.smtpPort));
        return;
    }
    s.smtpServer = edtServer_->text().trimmed();
    s.userName = edtUserName_->text().trimmed();
    // Unlike the server, user name and charset, the password is not trimmed.
    s.password = edtPassword_->text();
    s.security = MailSettings::Security(cbxSecurity_->currentIndex());
    s.fromName = edtFromName_->text();
    s.subject = edtSubject_->text();
    s.charset = edtCharset_->text().trimmed();
    s.timerDelayMinutes = edtDelay_->value();
    // Addresses are trimmed, and blank ones are dropped.
    for (int i = 0; i < lbxAddresses_->count(); ++i) {
        const QString a = lbxAddresses_->item(i)->text().trimmed();
        if (!a.isEmpty())
            s.addresses.append(a);
    }
    QString error;
    if (!mail_.apply(s, cbNotify_->isChecked(), true, &error))
        QMessageBox::critical(this, S(app::kError), error);
    // Runs whether apply succeeded or not, so the widgets then show what the notifier holds.
    fill();
}

void TfrmMailSet::btnCancelClick()
{
    // Discards unsaved edits by reloading the notifier's stored settings before refilling the
    // widgets.
    mail_.ReadFromIni();
    fill();
}

void TfrmMailSet::btnTestClick() { mail_.AddMsg(S(mail::kTestText)); }

void TfrmMailSet::AddAddressClick()
{
    // A new editable row with placeholder text, made current and opened for editing at once.
    auto *item = new QListWidgetItem(kPlaceholderAddress, lbxAddresses_);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    lbxAddresses_->setCurrentItem(item);
    lbxAddresses_->editItem(item);
}

void TfrmMailSet::DeleteAddressClick()
{
    // With no current item this deletes a null pointer, which does nothing.
    delete lbxAddresses_->currentItem();
}
