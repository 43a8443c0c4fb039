/*
 * Checks the ini reader and writer. Section and key names match without regard to case, also in
 * Cyrillic. Integer values take decimal and two hex spellings. A load and save of a cp1251 file
 * changes only the line that was written, and a UTF-8 file with a byte-order mark reads correctly.
 * Most cases build an IniFile from text with fromText, and the file cases go through load and save
 * in a temporary directory. IniFileCache is checked to read the file again after it changes but
 * not on every get, as counted by loads().
 */
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/IniFileCache.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class IniFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesCompareWithoutCase();
    void integerKeys_data();
    void integerKeys();
    void cp1251RoundTripKeepsOtherLines();
    void newKeysAndSections();
    void utf8WithBom();
    void missingFileGivesDefaults();
    void sectionsFoundAfterEveryChange();
    void cacheReadsOncePerChange();
};

void IniFileTest::namesCompareWithoutCase()
{
    // The text has a comment before any section, a key and value padded with spaces, a quoted
    // value, a second key spelled "name", and the same section repeated as [options].
    const IniFile ini = IniFile::fromText(QStringLiteral(
        "; comment\r\n[Options]\r\n OneCopy = 1 \r\nName=\"quoted value\"\r\nname=second\r\n[options]\r\nLater=1\r\n"));
    // The spaces around the key and the value are dropped, so " OneCopy = 1 " reads as "1".
    QCOMPARE(ini.readString(QStringLiteral("OPTIONS"), QStringLiteral("onecopy")), QStringLiteral("1"));
    // The first of two equal keys wins, as the Windows profile functions read them.
    QCOMPARE(ini.readString(QStringLiteral("options"), QStringLiteral("NAME")), QStringLiteral("quoted value"));
    QCOMPARE(ini.readString(QStringLiteral("Options"), QStringLiteral("Missing"), QStringLiteral("def")), QStringLiteral("def"));
    // A second spelling of the section reads as the same section.
    QCOMPARE(ini.keys(QStringLiteral("options")), QStringList({QStringLiteral("OneCopy"), QStringLiteral("Name"), QStringLiteral("Later")}));
    QCOMPARE(ini.readString(QStringLiteral("Options"), QStringLiteral("later")), QStringLiteral("1"));
    // The comment line before the first section gives no key.
    QVERIFY(!ini.hasKey(QStringLiteral("Options"), QStringLiteral("comment")));
}

void IniFileTest::integerKeys_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << "250" << true << 250;
    QTest::newRow("negative") << "-3" << true << -3;
    QTest::newRow("spaces") << "  12 " << true << 12;
    // "$1F" reads as 31 and "0x10" as 16.
    QTest::newRow("dollar hex") << "$1F" << true << 31;
    QTest::newRow("0x hex") << "0x10" << true << 16;
    // An empty value reads as the default 77 passed to readInteger, not as a failure.
    QTest::newRow("empty gives default") << "" << true << 77;
    QTest::newRow("word") << "seven" << false << 0;
    QTest::newRow("number and text") << "12a" << false << 0;
    // A value beyond the 32-bit range, like a value with trailing text, gives an empty optional
    // rather than a cut number.
    QTest::newRow("beyond 32 bits") << "99999999999" << false << 0;
}

void IniFileTest::integerKeys()
{
    QFETCH(QString, value);
    QFETCH(bool, ok);
    QFETCH(int, expected);
    const IniFile ini = IniFile::fromText(QStringLiteral("[S]\r\nK=") + value + QStringLiteral("\r\n"));
    // The section and key are asked for in lower case while the text has "S" and "K", so every row
    // also checks the case rule.
    const auto v = ini.readInteger(QStringLiteral("s"), QStringLiteral("k"), 77);
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(*v, expected);
}

void IniFileTest::cp1251RoundTripKeepsOtherLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    // The file is written in cp1251, so the load must decode that code page. The comment line and
    // the blank line show that lines nobody writes survive the save byte for byte.
    const QByteArray original = CodePage::toCp1251(QStringLiteral(
        "[AON]\r\ncat0=Обычный\r\n; примечание\r\ncat1=Гостиница\r\n\r\n[Options]\r\nEvent=0\r\nTerm=1\r\n"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    IniFile ini = IniFile::load(path);
    QVERIFY(ini.exists());
    QCOMPARE(ini.readString(QStringLiteral("aon"), QStringLiteral("CAT1")), QStringLiteral("Гостиница"));
    // Written through "OPTIONS" and "event", so the existing "Event=0" line is rewritten in place
    // and keeps its spelling, with no new line added.
    ini.writeString(QStringLiteral("OPTIONS"), QStringLiteral("event"), QStringLiteral("1"));
    QVERIFY(ini.save());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray expected = original;
    expected.replace("Event=0", "Event=1");
    // The whole file is compared, so the CRLF line ends, the comment and the cp1251 bytes must all
    // come back unchanged.
    QCOMPARE(f.readAll(), expected);
}

void IniFileTest::newKeysAndSections()
{
    IniFile ini = IniFile::fromText(QStringLiteral("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"));
    ini.writeString(QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("3"));
    ini.writeInteger(QStringLiteral("C"), QStringLiteral("w"), 4);
    // A new key goes after the last key of its section, before the blank line. A new section is
    // added at the end after a blank line.
    QCOMPARE(ini.toText(), QStringLiteral("[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nw=4\r\n"));
    QCOMPARE(ini.sections(), QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
}

void IniFileTest::utf8WithBom()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lang.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF[Strings]\r\nSTR5=") ;
    f.write(QStringLiteral("Выйти?").toUtf8());
    f.close();
    QCOMPARE(IniFile::load(path).readString(QStringLiteral("strings"), QStringLiteral("str5")), QStringLiteral("Выйти?"));
}

void IniFileTest::missingFileGivesDefaults()
{
    QTemporaryDir dir;
    QString error;
    const IniFile ini = IniFile::load(dir.filePath(QStringLiteral("none.ini")), &error);
    QVERIFY(!ini.exists());
    // A missing file is not an error: exists() is false, the error text stays empty and reads give
    // their defaults.
    QVERIFY(error.isEmpty());
    QCOMPARE(*ini.readInteger(QStringLiteral("Options"), QStringLiteral("Sounds"), 1), 1);
}

void IniFileTest::sectionsFoundAfterEveryChange()
{
    // [Узел] and [УЗЕЛ] are one section split by [B], so a lookup in any case must reach the key c
    // in the second part.
    IniFile ini = IniFile::fromText(QStringLiteral("[Узел]\r\na=1\r\n[B]\r\nb=2\r\n[УЗЕЛ]\r\nc=3\r\n"));
    QCOMPARE(ini.readString(QStringLiteral("узел"), QStringLiteral("C")), QStringLiteral("3"));
    ini.eraseSection(QStringLiteral("b"));
    QVERIFY(!ini.hasSection(QStringLiteral("B")));
    // After [B] is erased, the first part of the Cyrillic section is still found.
    QCOMPARE(ini.readString(QStringLiteral("УЗЕЛ"), QStringLiteral("a")), QStringLiteral("1"));
    ini.writeString(QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("v"));
    ini.writeString(QStringLiteral("NEW"), QStringLiteral("k2"), QStringLiteral("v2"));
    QCOMPARE(ini.keys(QStringLiteral("new")), QStringList({QStringLiteral("k"), QStringLiteral("k2")}));
    // Erasing the Cyrillic section removes both of its spellings, which leaves only New.
    ini.eraseSection(QStringLiteral("узел"));
    QCOMPARE(ini.sections(), QStringList{QStringLiteral("New")});
    QCOMPARE(ini.readString(QStringLiteral("new"), QStringLiteral("K2")), QStringLiteral("v2"));
    QVERIFY(!ini.hasKey(QStringLiteral("Узел"), QStringLiteral("a")));
}

void IniFileTest::cacheReadsOncePerChange()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("servers.ini"));
    IniFileCache cache(path);
    // A get on the missing file counts as the first load.
    QVERIFY(!cache.get().exists());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[A]\r\nSysSocketPort=9022\r\n");
    f.close();
    for (int i = 0; i < 100; ++i)
        QCOMPARE(cache.get().readString(QStringLiteral("A"), QStringLiteral("SysSocketPort")), QStringLiteral("9022"));
    // A hundred gets of an unchanged file add only one load.
    QCOMPARE(cache.loads(), 2);   // missing, then the file
    // The operator changes the port: the next look reads it.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[A]\r\nSysSocketPort=19022\r\n");
    f.close();
    QCOMPARE(cache.get().readString(QStringLiteral("A"), QStringLiteral("SysSocketPort")), QStringLiteral("19022"));
    QCOMPARE(cache.loads(), 3);
}

QTEST_GUILESS_MAIN(IniFileTest)
#include "IniFileTest.moc"
