// The panel of automatic class switching: it shows the timer as it runs, "Enable timer" switches
// the time field, "Save" writes both keys into zelvar.ini (keeping the file's other lines) and
// applies them, "Cancel" shows the running timer again; the menu command is there only with
// Hotel=True exactly.

#include "app/StationFixture.h"
#include "platform/IniFile.h"
#include "subscribers/HotelSwitch.h"
#include "subscribers/ui/TfrmHotel1.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTimeEdit>

class TfrmHotel1Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheRunningTimer();
    void saveWritesAndApplies();
    void cancelShowsTheTimerAgain();
};

void TfrmHotel1Test::showsTheRunningTimer()
{
    // The delay is 01:30:45 with the timer enabled, so HotelSwitch is already running it when the
    // panel opens.
    StationFixture f(QStringLiteral("IkVk=0\r\n[HotelOptions]\r\nHotel=True\r\nHotelTimerDelay=01:30:45\r\nHotelTimerEnable=True\r\n"));
    HotelSwitch hotel(f.modules(), f.events(), f.station->settings());
    // The panel gets the switch and the path of zelvar.ini, the file that Save writes.
    TfrmHotel1 panel(hotel, f.dir.filePath(QStringLiteral("zelvar.ini")));
    panel.show();
    QVERIFY(panel.Hotel1CheckBox1()->isChecked());
    // Worked example: 01:30:45 shows as 1:30, because the field keeps no seconds.
    QCOMPARE(panel.Hotel1Adv1()->time(), QTime(1, 30));
    QVERIFY(panel.Hotel1Adv1()->isEnabled());
    // Unchecking disables the time field at once, before any Save.
    panel.Hotel1CheckBox1()->setChecked(false);
    QVERIFY(!panel.Hotel1Adv1()->isEnabled());
    QVERIFY(panel.grab().save(QDir::tempPath() + QStringLiteral("/zelvar-frmHotel1.png")));
}

void TfrmHotel1Test::saveWritesAndApplies()
{
    StationFixture f(QStringLiteral("IkVk=0\r\n[HotelOptions]\r\nHotel=True\r\n[SubTrans]\r\nguest=3\r\n"));
    HotelSwitch hotel(f.modules(), f.events(), f.station->settings());
    // There is no HotelTimerEnable key, so the timer is not running.
    QVERIFY(!hotel.timerRunning());
    const QString ini = f.dir.filePath(QStringLiteral("zelvar.ini"));
    TfrmHotel1 panel(hotel, ini);
    panel.show();
    panel.Hotel1CheckBox1()->setChecked(true);
    panel.Hotel1Adv1()->setTime(QTime(1, 30));
    panel.btnSave()->click();
    QVERIFY(hotel.timerRunning());
    // Worked example: 1 h 30 min is 90 × 60 × 1000 = 5400000 ms.
    QCOMPARE(hotel.timerInterval(), 5400000);
    const IniFile saved = IniFile::load(ini);
    QCOMPARE(saved.readString(QStringLiteral("HotelOptions"), QStringLiteral("HotelTimerDelay")), QStringLiteral("01:30:00"));
    QCOMPARE(saved.readString(QStringLiteral("HotelOptions"), QStringLiteral("HotelTimerEnable")), QStringLiteral("True"));
    // Keys the panel does not own, in this section and in others, are kept.
    QCOMPARE(saved.readString(QStringLiteral("HotelOptions"), QStringLiteral("Hotel")), QStringLiteral("True"));
    QCOMPARE(saved.readString(QStringLiteral("SubTrans"), QStringLiteral("guest")), QStringLiteral("3"));
    QCOMPARE(saved.readString(QStringLiteral("Options"), QStringLiteral("IkVk")), QStringLiteral("0"));

    // Saving with the box unchecked stops the timer and writes False, while keeping the delay.
    panel.Hotel1CheckBox1()->setChecked(false);
    panel.btnSave()->click();
    QVERIFY(!hotel.timerRunning());
    QCOMPARE(IniFile::load(ini).readString(QStringLiteral("HotelOptions"), QStringLiteral("HotelTimerEnable")),
             QStringLiteral("False"));
    // The next start reads what was saved.
    f.restart();
    // Restarting reads back the saved values: the delay is kept and the timer is off.
    QCOMPARE(f.station->settings().hotelTimerDelayMs, 5400000);
    QVERIFY(!f.station->settings().hotelTimerEnable);
}

void TfrmHotel1Test::cancelShowsTheTimerAgain()
{
    StationFixture f(QStringLiteral("IkVk=0\r\n[HotelOptions]\r\nHotelTimerDelay=00:05:00\r\nHotelTimerEnable=True\r\n"));
    HotelSwitch hotel(f.modules(), f.events(), f.station->settings());
    TfrmHotel1 panel(hotel, f.dir.filePath(QStringLiteral("zelvar.ini")));
    panel.show();
    panel.Hotel1CheckBox1()->setChecked(false);
    panel.Hotel1Adv1()->setTime(QTime(3, 0));
    // Cancel drops the unsaved edits and shows the running timer again: checked, at 0:05.
    panel.btnCancel()->click();
    QVERIFY(panel.Hotel1CheckBox1()->isChecked());
    QCOMPARE(panel.Hotel1Adv1()->time(), QTime(0, 5));
    // Cancel leaves the timer alone: it still runs at 300000 ms, which is 5 × 60 × 1000.
    QVERIFY(hotel.timerRunning());
    QCOMPARE(hotel.timerInterval(), 300000);
    panel.btnClose()->click();
    QVERIFY(!panel.isVisible());
}

QTEST_MAIN(TfrmHotel1Test)
#include "TfrmHotel1Test.moc"
