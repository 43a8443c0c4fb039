/*
 * Checks the raw window's file formats on real files in a temporary directory. IsdnRawText turns a
 * block into rows of hex text, saves them and loads them back, and reports each broken text file
 * with a message naming the file and, where it applies, the line and position. Intel HEX import
 * goes through IsdnRawText::importHex, which puts an 8-byte header in front of the file's data,
 * while IntelHexReader::read is driven directly for address records. Every failed load here must
 * leave the returned bytes empty.
 */
#include "IsdnBlocks.h"
#include "isdn/IntelHexReader.h"
#include "isdn/IsdnRawText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The files of the raw window: raw text files and Intel HEX files, read and written for real.
class IsdnRawTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textSaveAndOpenGiveTheSameBytes();
    void brokenTextFiles_data();
    void brokenTextFiles();
    void hexImportOfBasicRateData();
    void hexImportOfOtherSize();
    void hexAddressRecordsMoveTheBase();
    void brokenHexLines_data();
    void brokenHexLines();
    void unreadableFileIsTold();

private:
    QString write(const QString &name, const QByteArray &bytes);
    QTemporaryDir dir_;
};

// Writes the bytes to a file in the temporary directory and returns its path, or an empty string
// when the file cannot be opened.
QString IsdnRawTextTest::write(const QString &name, const QByteArray &bytes)
{
    const QString path = dir_.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

void IsdnRawTextTest::textSaveAndOpenGiveTheSameBytes()
{
    const QByteArray block = isdntest::briBlock();
    // Each row is 16 hex digits for 8 bytes, so a 1336-byte block gives 167 rows.
    const QStringList rows = IsdnRawText::rowsOf(block);
    QCOMPARE(rows.size(), 167);
    QVERIFY(std::all_of(rows.begin(), rows.end(), [](const QString &r) { return r.size() == 16; }));
    const QString path = dir_.filePath(QStringLiteral("block.hex"));
    QString error;
    QVERIFY2(IsdnRawText::saveText(path, rows, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file holds the rows as text, beginning with the hex of the first block bytes.
    QVERIFY(f.readAll().startsWith("0103"));
    const IsdnRawText::Loaded loaded = IsdnRawText::loadText(path);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.bytes, block);
}

void IsdnRawTextTest::brokenTextFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    // The rows joined by newlines, with none after the last.
    const QByteArray good = IsdnRawText::rowsOf(isdntest::briBlock()).join(QStringLiteral("\n")).toLatin1();
    // Dropping the last row leaves 166 rows, 1328 bytes.
    QTest::newRow("one row short") << good.left(good.lastIndexOf('\n'))
                                   << QStringLiteral("Не удалось прочитать файл raw.txt: длина блока 1328 байт, а должна быть 1336");
    QByteArray odd = good;
    odd.insert(good.indexOf('\n', 20), 'A');
    QTest::newRow("odd digits on line 2") << odd
                                          << QStringLiteral("Файл raw.txt, строка 2: нечётное число шестнадцатеричных цифр (17)");
    QByteArray bad = good;
    bad.replace(17 * 3 + 4, 2, "G1");
    QTest::newRow("not hex on line 4") << bad
                                       << QStringLiteral("Файл raw.txt, строка 4: \"G1\" не шестнадцатеричное число (позиция 5)");
    // Three bytes cannot hold the 8-byte header.
    QTest::newRow("no header") << QByteArray("010203\n") << QStringLiteral("Не удалось прочитать файл raw.txt: длина блока 3 байт, а должна быть 8");
}

void IsdnRawTextTest::brokenTextFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    const IsdnRawText::Loaded loaded = IsdnRawText::loadText(write(QStringLiteral("raw.txt"), text));
    QCOMPARE(loaded.error, message);
    QVERIFY(loaded.bytes.isEmpty());
}

void IsdnRawTextTest::hexImportOfBasicRateData()
{
    const QByteArray block = isdntest::briBlock(9);
    const QString path = write(QStringLiteral("bri.hex"), isdntest::intelHex(block.mid(8)));
    // The file holds only the data; importHex puts the 8-byte header in front, giving 1336 bytes
    // again.
    const IsdnRawText::Loaded loaded = IsdnRawText::importHex(path, 0x0C);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.bytes.size(), 1336);
    QCOMPARE(loaded.bytes.left(8).toHex(), QByteArray("01010000a6008c00"));
    QCOMPARE(loaded.bytes.mid(8), block.mid(8));
}

void IsdnRawTextTest::hexImportOfOtherSize()
{
    // 100 bytes in records of 32 come back as 108 bytes: the data and the 8-byte header.
    const QString path = write(QStringLiteral("pri.hex"), isdntest::intelHex(QByteArray(100, '\x42'), 32));
    const IsdnRawText::Loaded loaded = IsdnRawText::importHex(path, 0x03);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.bytes.size(), 108);
    QCOMPARE(loaded.bytes.left(8).toHex(), QByteArray("0201000000018300"));
}

void IsdnRawTextTest::hexAddressRecordsMoveTheBase()
{
    // Segment 0001 (base 10h) puts the record at 10h + 2; linear 0000 brings the base back to 0.
    const QByteArray text = ":020000020001FB\n:02000200AABB97\n:020000040000FA\n:0100000011EE\n:00000001FF\n";
    // The record at 10h + 2 holds two bytes, so the data ends at 14h.
    const IntelHexReader::Result r = IntelHexReader::read(text, 100);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.data.size(), 0x14);
    QCOMPARE(quint8(r.data[0]), quint8(0x11));
    QCOMPARE(r.data.mid(0x12).toHex(), QByteArray("aabb"));
}

void IsdnRawTextTest::brokenHexLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    // A valid first line, so the errors below fall on later lines.
    const QByteArray first = ":0400000001020304F2\n";
    QTest::newRow("checksum") << first + ":0400040001020304F1\n:00000001FF\n"
                              << QStringLiteral("Файл x.hex, строка 2: контрольная сумма F1, а должна быть EE");
    QTest::newRow("record type") << first + ":00000003FD\n" << QStringLiteral("Файл x.hex, строка 2: неизвестный тип записи 03");
    QTest::newRow("no start code") << first + "0400040001020304EE\n" << QStringLiteral("Файл x.hex, строка 2: нет начального символа \":\"");
    QTest::newRow("not hex") << first + ":04000400010Z0304EE\n"
                             << QStringLiteral("Файл x.hex, строка 2: \"0Z\" не шестнадцатеричное число (позиция 12)");
    // The record announces 5 bytes but carries 4.
    QTest::newRow("byte count") << QByteArray(":0500000001020304F1\n") << QStringLiteral("Файл x.hex, строка 1: длина записи 5 байт не совпадает с числом байтов строки 4");
    // The linear base 0001 places the next record at 10000h, past the limit the message gives.
    QTest::newRow("outside the block") << first + ":020000040001F9\n:0100000011EE\n"
                                       << QStringLiteral("Файл x.hex, строка 3: адрес 10000 вне блока (не больше 65527 байт данных)");
}

void IsdnRawTextTest::brokenHexLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    const IsdnRawText::Loaded loaded = IsdnRawText::importHex(write(QStringLiteral("x.hex"), text), 1);
    QCOMPARE(loaded.error, message);
    // Nothing of the file is taken.
    QVERIFY(loaded.bytes.isEmpty());
}

void IsdnRawTextTest::unreadableFileIsTold()
{
    const IsdnRawText::Loaded loaded = IsdnRawText::loadText(dir_.filePath(QStringLiteral("missing.txt")));
    QVERIFY(loaded.error.startsWith(QStringLiteral("Не удалось прочитать файл missing.txt: ")));
    QString error;
    // The directory does not exist; the message names the file only, without its directory.
    QVERIFY(!IsdnRawText::saveText(dir_.filePath(QStringLiteral("no/such/dir.txt")), {QStringLiteral("00")}, &error));
    QVERIFY(error.startsWith(QStringLiteral("Не удалось записать файл dir.txt: ")));
}

QTEST_GUILESS_MAIN(IsdnRawTextTest)
#include "IsdnRawTextTest.moc"
