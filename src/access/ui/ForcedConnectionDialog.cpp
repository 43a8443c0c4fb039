/*
 * Builds the forced-connection dialog and handles its one action. Enter in the masked field passes
 * the typed text and the configured digest to UserAccess::matchesForceCode, stores the outcome in
 * the shared AccessRights, and tells the user which way it went before closing.
 */
#include "ForcedConnectionDialog.h"

#include "PasswordEdit.h"
#include "access/AccessRights.h"
#include "access/AccessStrings.h"
#include "access/UserAccess.h"
#include "app/AppStrings.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

ForcedConnectionDialog::ForcedConnectionDialog(AccessRights &rights, const QString &codeMd5, QWidget *parent)
    : QDialog(parent), rights_(rights), code_md5_(codeMd5)
{
    setObjectName(QStringLiteral("spfOpnHrd"));
    setWindowTitle(QStringLiteral("Жесткое подключение"));
    setModal(true);

    edtPsw_ = new QLineEdit(this);
    edtPsw_->setObjectName(QStringLiteral("edtPsw"));
    maskPasswordEdit(edtPsw_);
    auto *lbl = new QLabel(QStringLiteral("Пароль"), this);
    lbl->setObjectName(QStringLiteral("lblPsw"));
    auto *form = new QFormLayout(this);
    form->addRow(lbl, edtPsw_);
    setMinimumWidth(260);

    connect(edtPsw_, &QLineEdit::returnPressed, this, &ForcedConnectionDialog::edtPsw_ReturnPressed);
}

void ForcedConnectionDialog::edtPsw_ReturnPressed()
{
    const bool ok = UserAccess::matchesForceCode(edtPsw_->text(), code_md5_);
    rights_.setForcedConnection(ok);
    if (ok)
        QMessageBox::information(this, S(app::kInformation), S(accessText::kForceConfirmed));
    else
        QMessageBox::critical(this, S(app::kError), S(accessText::kForceError));
    // The field is emptied before closing, so the typed code is not in it when the dialog is
    // opened again.
    edtPsw_->clear();
    accept();
}
