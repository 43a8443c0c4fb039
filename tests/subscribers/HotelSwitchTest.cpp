// The status words of automatic class switching: the slot a status selects (lower case for Latin
// and Cyrillic, cut to ten characters, the highest slot of a word given twice, empty slots never
// matching, an unknown word falling to slot 0), the operation byte and class of every slot, the
// class write, and the timer as the settings and the panel set it.

#include "app/Settings.h"
#include "app/StationFixture.h"
#include "subscribers/HotelSwitch.h"

#include <QTest>

class HotelSwitchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void slotOfStatus_data();
    void slotOfStatus();
    void opcodeAndClassOfSlot_data();
    void opcodeAndClassOfSlot();
    void classWrite();
    void subTransFromTheIniFile();
    void timer();
};

void HotelSwitchTest::slotOfStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("slot");
    QTest::newRow("exact") << "guest" << 3;
    QTest::newRow("capitals") << "GUEST" << 3;
    QTest::newRow("cyrillic capitals") << "ЗАСЕЛЁН" << 9;
    QTest::newRow("cut to ten") << "departure-late" << 12;
    QTest::newRow("highest slot of a word given twice") << "vip" << 20;
    QTest::newRow("unknown word: standard class 0") << "unknown" << 0;
    QTest::newRow("empty status never matches an empty slot") << "" << 0;
    QTest::newRow("slot 24") << "blocked" << 24;
}

void HotelSwitchTest::slotOfStatus()
{
    QFETCH(QString, status);
    QFETCH(int, slot);
    std::array<QString, HotelSwitch::kSlots> words;
    words[3] = Settings::statusKey(QStringLiteral("guest"));
    words[9] = Settings::statusKey(QStringLiteral("заселён"));
    words[12] = Settings::statusKey(QStringLiteral("Departure-early"));
    words[5] = Settings::statusKey(QStringLiteral("vip"));
    words[20] = Settings::statusKey(QStringLiteral("VIP"));
    words[24] = Settings::statusKey(QStringLiteral("blocked"));
    QCOMPARE(HotelSwitch::slotOfStatus(words, status), slot);
}

void HotelSwitchTest::opcodeAndClassOfSlot_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("opcode");
    QTest::addColumn<int>("cls");
    QTest::newRow("0") << 0 << 0x30 << 0;
    QTest::newRow("7") << 7 << 0x37 << 7;
    QTest::newRow("8: extended 0") << 8 << 0x20 << 8;
    QTest::newRow("23: extended 15") << 23 << 0x2F << 23;
    QTest::newRow("24: standard 0") << 24 << 0x30 << 0;
}

void HotelSwitchTest::opcodeAndClassOfSlot()
{
    QFETCH(int, slot);
    QFETCH(int, opcode);
    QFETCH(int, cls);
    QCOMPARE(int(HotelSwitch::opcodeOfSlot(slot)), opcode);
    QCOMPARE(HotelSwitch::classOfOpcode(quint8(opcode)), cls);
}

void HotelSwitchTest::classWrite()
{
    QCOMPARE(HotelSwitch::classWrite(0x123, 0x2A), QByteArray::fromHex("b022812a2301"));
    QCOMPARE(HotelSwitch::classWrite(5, 0x33), QByteArray::fromHex("b02281330500"));
}

void HotelSwitchTest::subTransFromTheIniFile()
{
    // The words as the site writes them in zelvar.ini select their slots after start.
    StationFixture f(QStringLiteral("IkVk=0\r\n[SubTrans]\r\nFree=1\r\nГость=9\r\nVip=5\r\n"));
    const Settings &s = f.station->settings();
    QCOMPARE(HotelSwitch::slotOfStatus(s.subTrans, QStringLiteral("FREE")), 1);
    QCOMPARE(HotelSwitch::slotOfStatus(s.subTrans, QStringLiteral("гость")), 9);
    QCOMPARE(HotelSwitch::slotOfStatus(s.subTrans, QStringLiteral("vip")), 5);
}

void HotelSwitchTest::timer()
{
    StationFixture f(QStringLiteral("IkVk=0\r\n[HotelOptions]\r\nHotelTimerDelay=01:30:45\r\nHotelTimerEnable=True\r\n"));
    HotelSwitch hotel(f.modules(), f.events(), f.station->settings());
    // The seconds are not used.
    QCOMPARE(hotel.timerInterval(), 5400000);
    QVERIFY(hotel.timerRunning());
    hotel.setTimer(0, true); // 00:00 keeps the timer stopped
    QVERIFY(!hotel.timerRunning());
    hotel.setTimer(60000, false);
    QVERIFY(!hotel.timerRunning());
    QCOMPARE(hotel.timerInterval(), 60000);
}

QTEST_GUILESS_MAIN(HotelSwitchTest)
#include "HotelSwitchTest.moc"
