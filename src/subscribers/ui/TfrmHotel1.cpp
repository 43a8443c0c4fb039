/*
 * Builds the auto-switch timer panel and keeps its two controls in step with the HotelSwitch. On
 * construction, on every showing and on Cancel, showTimer reads the running flag and the interval
 * back from the switch. Save passes the hour, the minute and the check state, with the ini path,
 * to saveTimerSettings and reports a failure in a modal error box. The time field is enabled only
 * while the box is checked.
 */
#include "TfrmHotel1.h"

#include "app/AppStrings.h"
#include "platform/ui/Named.h"
#include "subscribers/HotelSwitch.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

TfrmHotel1::TfrmHotel1(HotelSwitch &hotel, const QString &iniPath, QWidget *parent)
    : QDialog(parent), hotel_(hotel), ini_path_(iniPath)
{
    setObjectName(QStringLiteral("frmHotel1"));
    setWindowTitle(QStringLiteral("Авто переключение"));
    Hotel1CheckBox1_ = named(new QCheckBox(QStringLiteral("Enable timer"), this), "Hotel1CheckBox1");
    Hotel1Adv1_ = named(new QTimeEdit(this), "Hotel1Adv1");
    // Hours and minutes; the seconds are not used.
    Hotel1Adv1_->setDisplayFormat(QStringLiteral("HH:mm"));
    btnSave_ = named(new QPushButton(QStringLiteral("Save"), this), "btnHotelSave");
    btnCancel_ = named(new QPushButton(QStringLiteral("Cancel"), this), "btnHotelCancel");
    btnClose_ = named(new QPushButton(QStringLiteral("Close"), this), "btnHotelClose");

    auto *form = new QFormLayout;
    form->addRow(Hotel1CheckBox1_);
    form->addRow(named(new QLabel(QStringLiteral("Timer delay (h:min)"), this), "lblHotelDelay"), Hotel1Adv1_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave_);
    buttons->addWidget(btnCancel_);
    buttons->addWidget(btnClose_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The toggle keeps the time field's enabled state in step with the box; showTimer also sets
    // that state directly, because setChecked emits toggled only when the state actually changes.
    connect(Hotel1CheckBox1_, &QCheckBox::toggled, Hotel1Adv1_, &QWidget::setEnabled);
    connect(btnSave_, &QPushButton::clicked, this, &TfrmHotel1::btnSaveClick);
    connect(btnCancel_, &QPushButton::clicked, this, &TfrmHotel1::showTimer);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);
    // Filled here as well, so the controls hold the switch's values even before the first showing.
    showTimer();
}

void TfrmHotel1::showEvent(QShowEvent *event)
{
    showTimer();
    QDialog::showEvent(event);
}

void TfrmHotel1::showTimer()
{
    const int interval = hotel_.timerInterval();
    Hotel1CheckBox1_->setChecked(hotel_.timerRunning());
    // The interval is in milliseconds: 5400000 gives 1 h and 5400000/60000 % 60 = 30 min, so
    // 01:30; 90000000 (25 h) is capped to hour 23 because QTime takes 0..23, and its minutes 1500
    // % 60 = 0 give 23:00; seconds are dropped.
    Hotel1Adv1_->setTime(QTime(qMin(interval / 3600000, 23), interval / 60000 % 60));
    Hotel1Adv1_->setEnabled(Hotel1CheckBox1_->isChecked());
}

void TfrmHotel1::btnSaveClick()
{
    const QTime t = Hotel1Adv1_->time();
    QString error;
    // Only a failure is reported, as the ini path followed by the error text; on success the panel
    // stays open and shows nothing.
    if (!hotel_.saveTimerSettings(ini_path_, t.hour(), t.minute(), Hotel1CheckBox1_->isChecked(), &error)) {
        QMessageBox box(QMessageBox::Critical, S(app::kError), ini_path_ + QLatin1String(": ") + error, QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("HotelSaveFailed"));
        box.exec();
    }
}
