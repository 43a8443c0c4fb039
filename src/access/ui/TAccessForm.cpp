/*
 * Edits the password file's users in a modal dialog. exec reads the file into records_ through
 * FormShow, and every command changes only records_ and sets modified_. refresh rebuilds the user
 * box from records_ and redraws the grid for the chosen user. done writes records_ back when
 * anything changed and the read did not fail; read_failed_ also disables the buttons, so a damaged
 * or unreadable file is never overwritten.
 */
#include "TAccessForm.h"

#include "access/AccessRights.h"
#include "access/AccessStrings.h"
#include "access/UserAccess.h"
#include "app/AppStrings.h"
#include "platform/CodePage.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Compared with the login as listed, which is upper-case; it names the one account that cannot be
// deleted or given a new password here.
const QString kAdmin = QStringLiteral("ADMIN");
}

TAccessForm::TAccessForm(UserAccess &users, QWidget *parent) : QDialog(parent), users_(users)
{
    setObjectName(QStringLiteral("TAccessForm"));
    setWindowTitle(QStringLiteral("Пользователи"));
    setModal(true);
    resize(420, 420);

    auto *lblUser = new QLabel(QStringLiteral("Пользователь"), this);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    cbxUser_ = new QComboBox(this);
    cbxUser_->setObjectName(QStringLiteral("cbxUser"));
    cbxUser_->setEditable(false);

    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    btnNewUser_ = button("btnNewUser", QStringLiteral("New User"));
    btnDeleteUser_ = button("btnDeleteUser", QStringLiteral("Delete User"));
    btnChangePassword_ = button("btnChangePassword", QStringLiteral("Change Password"));
    btnSaveChanges_ = button("btnSaveChanges", QStringLiteral("Save Changes"));

    // One row per right, in bit order: row r shows bit r of a user's rights. Column 0 is the name,
    // column 1 the check box.
    acgAccess_ = new QTableWidget(AccessRights::kCount, 2, this);
    acgAccess_->setObjectName(QStringLiteral("acgAccess"));
    acgAccess_->horizontalHeader()->hide();
    acgAccess_->verticalHeader()->hide();
    acgAccess_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    acgAccess_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    acgAccess_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    acgAccess_->setSelectionMode(QAbstractItemView::NoSelection);

    auto *top = new QHBoxLayout;
    top->addWidget(lblUser);
    top->addWidget(cbxUser_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnNewUser_);
    buttons->addWidget(btnDeleteUser_);
    buttons->addWidget(btnChangePassword_);
    buttons->addWidget(btnSaveChanges_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(acgAccess_, 1);
    layout->addLayout(buttons);

    connect(btnNewUser_, &QPushButton::clicked, this, &TAccessForm::btnNewUser_Click);
    connect(btnDeleteUser_, &QPushButton::clicked, this, &TAccessForm::btnDeleteUser_Click);
    connect(btnChangePassword_, &QPushButton::clicked, this, &TAccessForm::btnChangePassword_Click);
    connect(btnSaveChanges_, &QPushButton::clicked, this, &TAccessForm::btnSaveChanges_Click);
    connect(cbxUser_, &QComboBox::currentIndexChanged, this, &TAccessForm::cbxUser_Change);
}

int TAccessForm::exec()
{
    // FormShow runs before each showing, so every opening starts again from the file as it is now,
    // not from the list of the previous opening.
    FormShow();
    return QDialog::exec();
}

void TAccessForm::showError(const QString &text)
{
    QMessageBox::critical(this, S(app::kError), text);
}

void TAccessForm::FormShow()
{
    for (int i = 0; i < AccessRights::kCount; ++i) {
        auto *name = new QTableWidgetItem(AccessRights::name(i));
        name->setFlags(Qt::ItemIsEnabled);
        acgAccess_->setItem(i, 0, name);
        auto *box = new QTableWidgetItem;
        box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        box->setCheckState(Qt::Unchecked);
        acgAccess_->setItem(i, 1, box);
    }
    QString error;
    read_failed_ = false;
    PasswordFile::Damage damage;
    switch (PasswordFile::read(users_.path(), users_.mask(), &records_, &error, &damage)) {
    case PasswordFile::ReadStatus::Ok:
        break;
    case PasswordFile::ReadStatus::Damaged:
        // The valid users are shown; saving would drop the damaged records, so it is refused.
        read_failed_ = true;
        showError(S(accessText::kFileDamaged).arg(QFileInfo(users_.path()).fileName()).arg(damage.record).arg(damage.offset));
        break;
    // A missing file leaves read_failed_ false. The list starts empty, and users added to it
    // create the file when the dialog closes.
    case PasswordFile::ReadStatus::Missing:
        showError(QFileInfo(users_.path()).fileName() + S(accessText::kNotFound));
        break;
    case PasswordFile::ReadStatus::Unreadable:
        read_failed_ = true;
        showError(S(accessText::kReadFailed).arg(users_.path(), error));
        break;
    }
    modified_ = false;
    refresh();
}

QString TAccessForm::chosenLogin() const
{
    // The login is read from records_ at the box's current index, not from the box's text. It is
    // empty when nothing is chosen or the index is past the end of records_, which refresh relies
    // on after a deletion.
    const int i = cbxUser_->currentIndex();
    return i >= 0 && i < records_.size() ? PasswordFile::loginText(records_[i], users_.mask()) : QString();
}

void TAccessForm::refresh()
{
    // Taken before the box is rebuilt, from records_ as already changed, at the old index.
    // Deleting B from A, B, C remembers C, so C is chosen next; deleting the last of A, B finds no
    // record and falls back to A. After an append the same user stays chosen.
    const QString remembered = chosenLogin();
    {
        // Signals are blocked while the box is cleared and refilled, so cbxUser_Change runs once
        // at the end instead of for each intermediate index.
        const QSignalBlocker block(cbxUser_);
        cbxUser_->clear();
        for (const UserRecord &u : records_)
            cbxUser_->addItem(PasswordFile::loginText(u, users_.mask()));
        if (cbxUser_->count() > 0)
            cbxUser_->setCurrentIndex(0);
        const int again = cbxUser_->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!remembered.isEmpty() && again >= 0)
            cbxUser_->setCurrentIndex(again);
    }
    cbxUser_Change();
}

void TAccessForm::cbxUser_Change()
{
    const int i = cbxUser_->currentIndex();
    // With no user chosen the rights are taken as 0 and every box is cleared. Example: rights
    // 0x005 check rows 0 and 2 and clear the rest.
    const quint16 rights = i >= 0 && i < records_.size() ? records_[i].rights : 0;
    for (int r = 0; r < AccessRights::kCount; ++r)
        if (QTableWidgetItem *box = acgAccess_->item(r, 1))
            box->setCheckState(rights & (1u << r) ? Qt::Checked : Qt::Unchecked);
    updateWidgets();
}

void TAccessForm::updateWidgets()
{
    // New User needs only a good read. The other three also need a chosen user, since they act on
    // records_ at the current index.
    const bool chosen = cbxUser_->currentIndex() >= 0;
    btnNewUser_->setEnabled(!read_failed_);
    btnDeleteUser_->setEnabled(chosen && !read_failed_);
    btnChangePassword_->setEnabled(chosen && !read_failed_);
    btnSaveChanges_->setEnabled(chosen && !read_failed_);
}

void TAccessForm::btnNewUser_Click()
{
    bool ok = false;
    const QString answer = QInputDialog::getText(this, S(accessText::kNewUserCaption), S(accessText::kNewUserPrompt),
                                                 QLineEdit::Normal, QString(), &ok);
    // A cancelled or blank answer can only be a mistake: nobody could log in with it.
    if (!ok || answer.trimmed().isEmpty())
        return;
    // The upper-cased answer is compared with the listed logins, so typing admin is refused when
    // ADMIN exists.
    const QString upper = CodePage::upper1251(answer);
    for (const UserRecord &u : records_) {
        if (PasswordFile::loginText(u, users_.mask()) == upper) {
            showError(S(accessText::kUserExists));
            return;
        }
    }
    // The new user's first password is the user's own name.
    records_.append(PasswordFile::makeRecord(answer, answer, 0, users_.mask()));
    modified_ = true;
    // refresh keeps the current user chosen. The new user is last in the list and has rights 0
    // until they are set and saved.
    refresh();
}

void TAccessForm::btnDeleteUser_Click()
{
    const int i = cbxUser_->currentIndex();
    if (i < 0 || i >= records_.size())
        return;
    if (chosenLogin() == kAdmin) {
        showError(S(accessText::kCannotDeleteAdmin));
        return;
    }
    if (QMessageBox::question(this, S(app::kConfirm), S(accessText::kDeleteUserQuestion), QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No)
        != QMessageBox::Yes)
        return;
    records_.removeAt(i);
    modified_ = true;
    refresh();
}

void TAccessForm::btnSaveChanges_Click()
{
    const int i = cbxUser_->currentIndex();
    if (i < 0 || i >= records_.size())
        return;
    // Each checked row r sets bit r, so rows 0 and 3 checked give 0x0009. Only the chosen record
    // changes, and only in memory until the dialog closes.
    quint16 rights = 0;
    for (int r = 0; r < AccessRights::kCount; ++r)
        if (acgAccess_->item(r, 1) && acgAccess_->item(r, 1)->checkState() == Qt::Checked)
            rights |= quint16(1u << r);
    records_[i].rights = rights;
    modified_ = true;
    refresh();
}

void TAccessForm::btnChangePassword_Click()
{
    const int i = cbxUser_->currentIndex();
    if (i < 0 || i >= records_.size())
        return;
    if (chosenLogin() == kAdmin) {
        showError(S(accessText::kCannotChangeAdminPassword));
        return;
    }
    bool ok = false;
    const QString answer = QInputDialog::getText(this, S(accessText::kChangePasswordCaption), S(accessText::kNewPasswordPrompt),
                                                 QLineEdit::Normal, QString(), &ok);
    if (!ok || answer.trimmed().isEmpty())
        return;
    records_[i].digest = PasswordFile::passwordDigest(answer);
    modified_ = true;
}

void TAccessForm::done(int result)
{
    // done is reached through accept, reject and closing the window alike, so edits are written
    // however the dialog ends; with read_failed_ set they never are.
    if (modified_ && !read_failed_) {
        QString error;
        if (!PasswordFile::write(users_.path(), records_, &error))
            showError(S(accessText::kWriteFailed).arg(users_.path(), error));
        modified_ = false;
    }
    QDialog::done(result);
}
