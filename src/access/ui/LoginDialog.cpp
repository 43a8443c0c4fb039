/*
 * Builds the login dialog from a login field preset with the default user, a masked password field
 * and an Ok/Cancel row. Callers read the typed values through login() and password() after exec
 * returns.
 */
#include "LoginDialog.h"

#include "PasswordEdit.h"
#include "app/AppStrings.h"
#include "platform/ui/DialogButtons.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

LoginDialog::LoginDialog(const QString &defaultUser, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("spfPassw"));
    setWindowTitle(S(app::kMainCaption));
    setModal(true);

    edtLogin_ = new QLineEdit(defaultUser, this);
    edtLogin_->setObjectName(QStringLiteral("edtLogin"));
    edtPassw_ = new QLineEdit(this);
    edtPassw_->setObjectName(QStringLiteral("edtPassw"));
    maskPasswordEdit(edtPassw_);

    auto *form = new QFormLayout;
    auto *lblLogin = new QLabel(QStringLiteral("Login"), this);
    lblLogin->setObjectName(QStringLiteral("lblLogin"));
    auto *lblPassw = new QLabel(QStringLiteral("Password"), this);
    lblPassw->setObjectName(QStringLiteral("lblPassw"));
    form->addRow(lblLogin, edtLogin_);
    form->addRow(lblPassw, edtPassw_);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    addOkCancelRow(this, layout, QStringLiteral("Ok"));
    setMinimumWidth(280);
}

QString LoginDialog::login() const { return edtLogin_->text(); }
QString LoginDialog::password() const { return edtPassw_->text(); }

void LoginDialog::showEvent(QShowEvent *e)
{
    edtPassw_->clear();
    QDialog::showEvent(e);
    // Focus goes to the first field still to fill. With a default user such as ADMIN preset, or a
    // login kept from a failed try, that is the password; with no login it is the login field.
    // selectAll lets a retyped value replace the old one.
    QLineEdit *first = edtLogin_->text().isEmpty() ? edtLogin_ : edtPassw_;
    first->setFocus();
    first->selectAll();
}
