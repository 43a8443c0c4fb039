/*
 * Builds the diagnosis order dialog in code. One group chooses the kind of test and is hidden
 * unless asked for; another chooses immediate or scheduled execution, and its date and time
 * editors are enabled only for the scheduled choice. Order accepts and Cancel rejects; the caller
 * reads execTime and diagType afterwards, and nothing is checked before that.
 */
#include "TfrmDiagOrder.h"

#include "platform/Clock.h"
#include "platform/ui/Named.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

TfrmDiagOrder::TfrmDiagOrder(bool withKind, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmDiagOrder"));
    setWindowTitle(QStringLiteral("Заказ диагностики"));
    setModal(true);

    gbKind_ = named(new QGroupBox(QStringLiteral("Вид диагностики"), this), "gbKind");
    rbSet_ = named(new QRadioButton(QStringLiteral("Абонентский комплект"), gbKind_), "rbSet");
    rbLine_ = named(new QRadioButton(QStringLiteral("Абонентскую линию"), gbKind_), "rbLine");
    rbCapacity_ = named(new QRadioButton(QStringLiteral("АЛ с емкостью"), gbKind_), "rbCapacity");
    // The set test is the default, so diagType gives 1 when the user picks nothing.
    rbSet_->setChecked(true);
    auto *kind = new QVBoxLayout(gbKind_);
    kind->addWidget(rbSet_);
    kind->addWidget(rbLine_);
    kind->addWidget(rbCapacity_);
    // While hidden, the group keeps its default, so diagType gives 1 when withKind is false.
    gbKind_->setVisible(withKind);

    auto *gbTime = named(new QGroupBox(QStringLiteral("Время исполнения"), this), "gbTime");
    rbNow_ = named(new QRadioButton(QStringLiteral("Сейчас"), gbTime), "rbNow");
    rbAtTime_ = named(new QRadioButton(QStringLiteral("В заданное время"), gbTime), "rbAtTime");
    rbNow_->setChecked(true);
    const QDateTime now = Clock::now();
    dtpDate_ = named(new QDateEdit(now.date(), gbTime), "dtpDate");
    dtpDate_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dtpDate_->setCalendarPopup(true);
    // Seconds are dropped, so the editor starts at the current minute.
    dtpTime_ = named(new QTimeEdit(QTime(now.time().hour(), now.time().minute()), gbTime), "dtpTime");
    dtpTime_->setDisplayFormat(QStringLiteral("HH:mm"));
    auto *when = new QHBoxLayout;
    when->addSpacing(20);
    when->addWidget(dtpDate_);
    when->addWidget(dtpTime_);
    when->addStretch(1);
    auto *time = new QVBoxLayout(gbTime);
    time->addWidget(rbNow_);
    time->addWidget(rbAtTime_);
    time->addLayout(when);

    btnOrder_ = named(new QPushButton(QStringLiteral("Заказать"), this), "btnOrder");
    btnCancel_ = named(new QPushButton(QStringLiteral("Отменить"), this), "btnCancel");
    btnOrder_->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOrder_);
    buttons->addWidget(btnCancel_);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbKind_);
    layout->addWidget(gbTime);
    layout->addLayout(buttons);

    connect(btnOrder_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Watching rbAtTime alone is enough: the two time buttons share a parent and exclude each
    // other, so it toggles whenever rbNow does.
    connect(rbAtTime_, &QRadioButton::toggled, this, &TfrmDiagOrder::updateWidgets);
    // Called once here so the editors start disabled, with Now checked.
    updateWidgets();
    setMinimumWidth(320);
}

void TfrmDiagOrder::updateWidgets()
{
    dtpDate_->setEnabled(rbAtTime_->isChecked());
    dtpTime_->setEnabled(rbAtTime_->isChecked());
}

QDateTime TfrmDiagOrder::execTime() const
{
    // Now is read when this is called, not when the dialog opened.
    if (rbNow_->isChecked())
        return Clock::now();
    const QTime t = dtpTime_->time();
    // Only the hour and minute are kept, so the result always has zero seconds.
    return QDateTime(dtpDate_->date(), QTime(t.hour(), t.minute()));
}

int TfrmDiagOrder::diagType() const
{
    // Capacity is checked first, then line; anything else, including no checked button, counts as
    // set (1).
    return rbCapacity_->isChecked() ? 3 : rbLine_->isChecked() ? 2 : 1;
}

QRadioButton *TfrmDiagOrder::kindButton(int diagType) const
{
    // The reverse of diagType: any value other than 2 or 3 maps to the set button.
    return diagType == 3 ? rbCapacity_ : diagType == 2 ? rbLine_ : rbSet_;
}
