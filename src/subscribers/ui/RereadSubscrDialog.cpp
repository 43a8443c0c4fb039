#include "RereadSubscrDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RereadSubscrDialog::RereadSubscrDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("spfRereadSubscr"));
    setWindowTitle(QStringLiteral("Перечитать данные по абонентам"));
    setModal(true);
    cbxRereadFrom_ = new QComboBox(this);
    cbxRereadFrom_->setObjectName(QStringLiteral("cbxRereadFrom"));
    cbxRereadTo_ = new QComboBox(this);
    cbxRereadTo_->setObjectName(QStringLiteral("cbxRereadTo"));
    for (QComboBox *c : {cbxRereadFrom_, cbxRereadTo_}) {
        c->setMaxVisibleItems(20);
        c->setMinimumContentsLength(8);
    }
    auto *lblFrom = new QLabel(QStringLiteral("От"), this);
    lblFrom->setObjectName(QStringLiteral("lblRereadFrom"));
    auto *lblTo = new QLabel(QStringLiteral("До"), this);
    lblTo->setObjectName(QStringLiteral("lblRereadTo"));
    auto *form = new QFormLayout;
    form->addRow(lblFrom, cbxRereadFrom_);
    form->addRow(lblTo, cbxRereadTo_);

    btnOk_ = new QPushButton(QStringLiteral("OK"), this);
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
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void RereadSubscrDialog::prepare(const QStringList &numbers, int selected)
{
    for (QComboBox *c : {cbxRereadFrom_, cbxRereadTo_}) {
        c->clear();
        c->addItems(numbers);
        c->setCurrentIndex(selected);
    }
}

int RereadSubscrDialog::fromIndex() const { return cbxRereadFrom_->currentIndex(); }
int RereadSubscrDialog::toIndex() const { return cbxRereadTo_->currentIndex(); }
