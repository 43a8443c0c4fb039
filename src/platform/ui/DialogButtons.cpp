#include "DialogButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

// Appends a right-aligned row of a default OK button, which Enter triggers, and a Cancel button,
// both owned by the dialog, wired to accept and reject.
void addOkCancelRow(QDialog *dialog, QBoxLayout *layout, const QString &okCaption)
{
    auto *ok = new QPushButton(okCaption, dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}
