/*
 * Checks how Settings turns the text of an ini file into values. Each test builds the text in
 * memory, hands it to the local read helper and inspects the optional that comes back. An empty
 * optional means the start would fail; the tests expect that for integer keys whose value is no
 * number and for malformed login masks. Values that are numbers but make no sense are swapped for
 * the default and recorded in replaced instead. Each _data slot fills rows that its test of the
 * same name takes through QFETCH.
 */
#include "app/Settings.h"

#include <QTest>

namespace {
// Parses from text rather than from a file on disk, so every test stays in memory; the result is
// empty when Settings::read rejects the text.
std::optional<Settings> read(const QString &text) { return Settings::read(IniFile::fromText(text)); }
} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsOfAnEmptyFile();
    void numCountIsClamped_data();
    void numCountIsClamped();
    void integerKeyWithoutNumberFails();
    void hotelOptions_data();
    void hotelOptions();
    void subTrans();
    void aonCategories();
    void valuesThatMakeNoSense_data();
    void valuesThatMakeNoSense();
};

void SettingsTest::defaultsOfAnEmptyFile()
{
    // A null text has no sections and no keys, yet reading succeeds and every value below is the
    // one Settings supplies on its own.
    const auto s = read(QString());
    QVERIFY(s);
    QCOMPARE(s->oneCopy, QStringLiteral("1"));
    QCOMPARE(s->serversIniFile, QStringLiteral("servers.ini"));
    QCOMPARE(s->reportFile, QStringLiteral("Russian.frf"));
    QCOMPARE(s->diagResultsCode, QStringLiteral("result.csv"));
    QCOMPARE(s->helpFile, QStringLiteral("zelvar.hlp"));
    QCOMPARE(s->sounds, 1);
    QCOMPARE(s->termMaxLineCount, 250);
    QCOMPARE(s->directoryDigits, 7);
    QCOMPARE(s->stativRePaint, 10000);
    QCOMPARE(s->shadow, 30);
    QCOMPARE(s->showBadTimeError, 1);
    QCOMPARE(s->webVexaAddr, QStringLiteral("127.0.0.1"));
    QCOMPARE(s->webVexaPort, QStringLiteral("12801"));
    QCOMPARE(s->loginMask, 0xA5);
    QCOMPARE(s->linkSalt, QStringLiteral("ZELVAR01"));
    QCOMPARE(s->errorListMax, 1000);
    QCOMPARE(s->eventTableMax, 10000);
    QVERIFY(s->replaced.isEmpty());
    // Compared against the class's own default function rather than a literal, so the two cannot
    // drift apart.
    QCOMPARE(s->forceCodeMd5, Settings::defaultForceCodeMd5());
    QCOMPARE(s->hotelTimerDelayMs, 120000);
    QVERIFY(!s->hotel && !s->hotelTimerEnable);
    for (const QString &slot : s->subTrans)
        QVERIFY(slot.isEmpty());
}

void SettingsTest::numCountIsClamped_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("digits");
    // The accepted range is 3 to 7: 12 lies above it and gives 7, 1 lies below it and is raised to
    // 3, and 5 is kept. An absent key gives 7 as well.
    QTest::newRow("12") << "NumCount=12" << 7;
    QTest::newRow("1") << "NumCount=1" << 3;
    QTest::newRow("5") << "NumCount=5" << 5;
    QTest::newRow("absent") << "" << 7;
}

void SettingsTest::numCountIsClamped()
{
    QFETCH(QString, line);
    QFETCH(int, digits);
    // No CR LF follows the row's line, so the last key is read even without a line end.
    QCOMPARE(read(QStringLiteral("[Options]\r\n") + line)->directoryDigits, digits);
}

void SettingsTest::integerKeyWithoutNumberFails()
{
    // Sounds and Debug are integer keys, so a word as value makes the whole read fail. The
    // lower-case section and key still match, so section and key names are compared without regard
    // to case.
    QVERIFY(!read(QStringLiteral("[Options]\r\nSounds=yes\r\n")));
    QVERIFY(!read(QStringLiteral("[options]\r\ndebug=on\r\n")));
    // Localization is a text key, so any value passes.
    QVERIFY(read(QStringLiteral("[Options]\r\nLocalization=anything\r\n")));
    // The login mask: one byte in hexadecimal digits, as the users tool reads it.
    QCOMPARE(read(QStringLiteral("[Options]\r\nLoginMask=3c\r\n"))->loginMask, 0x3C);
    // An empty value keeps the 0xA5 default rather than failing the read.
    QCOMPARE(read(QStringLiteral("[Options]\r\nLoginMask=\r\n"))->loginMask, 0xA5);
    // Three digits, a 0x prefix, a non-hex digit and a sign are each rejected; the value itself is
    // the failure message.
    for (const char *bad : {"1A5", "0x3C", "G1", "-1"})
        QVERIFY2(!read(QStringLiteral("[Options]\r\nLoginMask=") + QLatin1String(bad) + QStringLiteral("\r\n")), bad);
}

void SettingsTest::hotelOptions_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("hotel");
    QTest::addColumn<int>("delay");
    QTest::addColumn<bool>("enable");
    // One hour and 30 minutes make 90 * 60000 = 5400000 ms; this row expects that value with the
    // 45 seconds present. True in this exact spelling switches both flags on.
    QTest::newRow("1:30:45") << "Hotel=True\r\nHotelTimerDelay=01:30:45\r\nHotelTimerEnable=True" << true << 5400000 << true;
    // True, true and TRUE lead to different results: the lower-case and upper-case spellings leave
    // both flags off.
    QTest::newRow("lower-case true") << "Hotel=true\r\nHotelTimerEnable=TRUE" << false << 120000 << false;
    // Zero is a valid delay and is kept, not replaced by the default.
    QTest::newRow("zero") << "HotelTimerDelay=00:00:00" << false << 0 << false;
    QTest::newRow("empty: the default") << "HotelTimerDelay=" << false << 120000 << false;
}

void SettingsTest::hotelOptions()
{
    QFETCH(QString, section);
    QFETCH(bool, hotel);
    QFETCH(int, delay);
    QFETCH(bool, enable);
    const auto s = read(QStringLiteral("[HotelOptions]\r\n") + section + QStringLiteral("\r\n"));
    QVERIFY(s);
    QCOMPARE(s->hotel, hotel);
    QCOMPARE(s->hotelTimerDelayMs, delay);
    QCOMPARE(s->hotelTimerEnable, enable);
}

void SettingsTest::subTrans()
{
    // Each key is lower-cased and stored in the slot its value names. The eighteen-letter key is
    // cut to ten characters, and Cyrillic keys are lower-cased too. Slot 30 lies beyond the slots,
    // so Outside is listed in subTransSkipped instead.
    const auto s = read(QStringLiteral("[SubTrans]\r\nBusy=3\r\nAbcdefghijklmnopqr=4\r\nСвободен=5\r\nFirst=6\r\nSecond=6\r\n"
                                       "Outside=30\r\nBroken=x\r\nAfter=7\r\n"));
    QVERIFY(s);
    QCOMPARE(s->subTrans[3], QStringLiteral("busy"));
    QCOMPARE(s->subTrans[4], QStringLiteral("abcdefghij"));
    QCOMPARE(s->subTrans[5], QStringLiteral("свободен"));
    QCOMPARE(s->subTrans[6], QStringLiteral("second"));  // a later key for the slot replaces the earlier
    QCOMPARE(s->subTrans[7], QString());                  // reading stopped at the value that is no number
    QCOMPARE(s->subTransSkipped.size(), 1);
    QCOMPARE(s->subTransSkipped[0].key, QStringLiteral("Outside"));
    // A key without a value takes slot 23.
    QCOMPARE(read(QStringLiteral("[SubTrans]\r\nIdle=\r\n"))->subTrans[23], QStringLiteral("idle"));
}

void SettingsTest::aonCategories()
{
    // Keys cat0 and cat9 fill categories 0 and 9. aonItems gives ten items of the form "n - name"
    // here, with an empty name for each category that has no key.
    const auto s = read(QStringLiteral("[AON]\r\ncat0=Обычный\r\ncat9=Резерв\r\n"));
    const QStringList items = s->aonItems();
    QCOMPARE(items.size(), 10);
    QCOMPARE(items[0], QStringLiteral("0 - Обычный"));
    QCOMPARE(items[5], QStringLiteral("5 - "));
    QCOMPARE(items[9], QStringLiteral("9 - Резерв"));
}

void SettingsTest::valuesThatMakeNoSense_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("taken");
    // Zero or a negative count is replaced by the default, while 50 is kept. StativRePaint differs
    // because 0 is a valid value for it, so only negative values fall back to the default.
    QTest::newRow("ErrorListMax 0") << QStringLiteral("ErrorListMax") << QStringLiteral("0") << 1000;
    QTest::newRow("EventTableMax -3") << QStringLiteral("EventTableMax") << QStringLiteral("-3") << 10000;
    QTest::newRow("TermMaxLineCount 0") << QStringLiteral("TermMaxLineCount") << QStringLiteral("0") << 250;
    QTest::newRow("StativRePaint -1") << QStringLiteral("StativRePaint") << QStringLiteral("-1") << 10000;
    QTest::newRow("ErrorListMax 50 is kept") << QStringLiteral("ErrorListMax") << QStringLiteral("50") << 50;
    QTest::newRow("StativRePaint 0 is kept (no timer)") << QStringLiteral("StativRePaint") << QStringLiteral("0") << 0;
}

void SettingsTest::valuesThatMakeNoSense()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, taken);
    const auto s = read(QStringLiteral("[Options]\r\n%1=%2\r\n").arg(key, value));
    QVERIFY(s);   // no start failure: the default is taken
    // Picks the field for the row's key; StativRePaint is the last branch, so any other key would
    // read that field.
    const int got = key == QLatin1String("ErrorListMax")       ? s->errorListMax
                  : key == QLatin1String("EventTableMax")    ? s->eventTableMax
                  : key == QLatin1String("TermMaxLineCount") ? s->termMaxLineCount
                                                             : s->stativRePaint;
    QCOMPARE(got, taken);
    // When the taken value equals the written text, nothing was replaced. Otherwise exactly one
    // entry records the key, the original text and the default used, e.g. ErrorListMax "0" gives
    // {ErrorListMax, "0", 1000}.
    if (QString::number(taken) == value) {
        QVERIFY(s->replaced.isEmpty());
    } else {
        QCOMPARE(s->replaced.size(), 1);
        QCOMPARE(s->replaced[0].key, key);
        QCOMPARE(s->replaced[0].value, value);
        QCOMPARE(s->replaced[0].defaultValue, taken);
    }
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "SettingsTest.moc"
