#include "PasswordChangeDialog.h"

#include "PasswordEdit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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

    btnOk_ = new QPushButton(QStringLiteral("Ok"), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(300);

    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void PasswordChangeDialog::prepare(const QString &user)
{
    edtOldPassw_->clear();
    edtNewPassw1_->clear();
    edtNewPassw2_->clear();
    Label36_->setText(user);
    edtOldPassw_->setFocus();
}

QString PasswordChangeDialog::oldPassword() const { return edtOldPassw_->text(); }
QString PasswordChangeDialog::newPassword1() const { return edtNewPassw1_->text(); }
QString PasswordChangeDialog::newPassword2() const { return edtNewPassw2_->text(); }
