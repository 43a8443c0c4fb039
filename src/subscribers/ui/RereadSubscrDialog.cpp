/*
 * Builds the modal re-read range dialog: two combo boxes over the same list of directory numbers,
 * "От" and "До", above an OK/Cancel row. prepare refills both boxes and selects one entry in each.
 * After exec the caller reads fromIndex and toIndex as indexes into the list it passed.
 */
#include "RereadSubscrDialog.h"
#include "platform/ui/DialogButtons.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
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
    // Both boxes show twenty items before scrolling and keep room for eight characters, so long
    // number lists stay usable.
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

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    addOkCancelRow(this, layout, QStringLiteral("OK"));
}

void RereadSubscrDialog::prepare(const QStringList &numbers, int selected)
{
    for (QComboBox *c : {cbxRereadFrom_, cbxRereadTo_}) {
        c->clear();
        c->addItems(numbers);
        // Both boxes start on the same entry, so OK without changes asks for that one line. A
        // selected of -1 leaves both boxes with no current item and index -1.
        c->setCurrentIndex(selected);
    }
}

int RereadSubscrDialog::fromIndex() const { return cbxRereadFrom_->currentIndex(); }
int RereadSubscrDialog::toIndex() const { return cbxRereadTo_->currentIndex(); }
