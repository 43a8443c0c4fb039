/*
 * Builds the own-password dialog: a bold label for the user's name above three masked fields made
 * by one helper, and an Ok/Cancel row. Callers run prepare with the current user before each exec
 * and read the three texts afterwards; the dialog itself compares nothing.
 */
#include "PasswordChangeDialog.h"

#include "PasswordEdit.h"
#include "platform/ui/DialogButtons.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

PasswordChangeDialog::PasswordChangeDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("spfPasswChange"));
    setWindowTitle(QStringLiteral("Изменение пароля"));
    setModal(true);

    Label36_ = new QLabel(this);
    Label36_->setObjectName(QStringLiteral("Label36"));
    QFont bold = Label36_->font();
    bold.setBold(true);
    Label36_->setFont(bold);

    // Each field gets its object name and the password mask in one place, so the three cannot
    // differ in how they hide text.
    auto makeEdit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        maskPasswordEdit(e);
        return e;
    };
    edtOldPassw_ = makeEdit("edtOldPassw");
    edtNewPassw1_ = makeEdit("edtNewPassw1");
    edtNewPassw2_ = makeEdit("edtNewPassw2");

    auto label = [this](const char *name, const QString &caption) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto *form = new QFormLayout;
    form->addRow(Label36_);
    form->addRow(label("lblOldPassw", QStringLiteral("Старый пароль")), edtOldPassw_);
    form->addRow(label("lblNewPassw1", QStringLiteral("Новый пароль")), edtNewPassw1_);
    form->addRow(label("lblNewPassw2", QStringLiteral("Новый пароль")), edtNewPassw2_);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    addOkCancelRow(this, layout, QStringLiteral("Ok"));
    setMinimumWidth(300);
}

void PasswordChangeDialog::prepare(const QString &user)
{
    // The same dialog is shown again and again, so the fields are emptied here; otherwise the
    // previous attempt's passwords would still be in them.
    edtOldPassw_->clear();
    edtNewPassw1_->clear();
    edtNewPassw2_->clear();
    Label36_->setText(user);
    edtOldPassw_->setFocus();
}

QString PasswordChangeDialog::oldPassword() const { return edtOldPassw_->text(); }
QString PasswordChangeDialog::newPassword1() const { return edtNewPassw1_->text(); }
QString PasswordChangeDialog::newPassword2() const { return edtNewPassw2_->text(); }
