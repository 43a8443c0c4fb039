/*
 * Checks the code page conversions between DOS 866, Windows 1251 and Unicode text, the case rules
 * that work on 1251 letters or on Latin ones only, and the 1251 encoder against Qt's own 1251
 * decoder. The last test walks all 256 bytes and then the whole basic plane, so any byte that
 * fails to round-trip and any stray mapping shows up.
 */
#include "platform/CodePage.h"

#include <QSet>
#include <QStringDecoder>
#include <QTest>

class CodePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversions_data();
    void conversions();
    void caseRules();
    void encoderIsTheDecoderReversed();
};

void CodePageTest::conversions_data()
{
    QTest::addColumn<QByteArray>("cp866");
    QTest::addColumn<QByteArray>("cp1251");
    QTest::addColumn<QString>("text");
    // "Авария" in DOS 866 and in Windows 1251.
    QTest::newRow("cyrillic") << QByteArray::fromHex("80A2A0E0A8EF") << QByteArray::fromHex("C0E2E0F0E8FF") << QStringLiteral("Авария");
    QTest::newRow("yo") << QByteArray::fromHex("F0F1") << QByteArray::fromHex("A8B8") << QStringLiteral("Ёё");
    QTest::newRow("ascii") << QByteArray("RUN 12") << QByteArray("RUN 12") << QStringLiteral("RUN 12");
}

void CodePageTest::conversions()
{
    QFETCH(QByteArray, cp866);
    QFETCH(QByteArray, cp1251);
    QFETCH(QString, text);
    // Each row is checked four ways, so both directions of both code pages must agree on the same
    // text.
    QCOMPARE(CodePage::fromCp866(cp866), text);
    QCOMPARE(CodePage::cp866ToCp1251(cp866), cp1251);
    QCOMPARE(CodePage::fromCp1251(cp1251), text);
    QCOMPARE(CodePage::toCp1251(text), cp1251);
}

void CodePageTest::caseRules()
{
    // Characters that 1251 cannot hold become "?", one per character, also outside the BMP.
    QCOMPARE(CodePage::toCp1251(QStringLiteral("a☺b😀c")), QByteArray("a?b?c"));
    QCOMPARE(CodePage::upper1251(QStringLiteral("admin ёжик")), QStringLiteral("ADMIN ЁЖИК"));
    QCOMPARE(CodePage::lower1251(QStringLiteral("Busy СТАТУС")), QStringLiteral("busy статус"));
    // upperLatin and lowerLatin change only Latin letters, leaving Cyrillic as it was.
    QCOMPARE(CodePage::upperLatin(QStringLiteral("ab ёж")), QStringLiteral("AB ёж"));
    QCOMPARE(CodePage::lowerLatin(QStringLiteral("AB ЁЖ")), QStringLiteral("ab ЁЖ"));
}

void CodePageTest::encoderIsTheDecoderReversed()
{
    // Every byte that names a character comes back from its character; every other character of
    // the basic plane becomes "?" (exactness says so).
    QStringDecoder library("windows-1251");
    QSet<char16_t> mapped;
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString c = library.decode(QByteArrayView(&byte, 1));
        // A byte that Qt decodes to nothing must decode to "?" here.
        QCOMPARE(CodePage::fromCp1251(QByteArrayView(&byte, 1)), c.isEmpty() ? QStringLiteral("?") : c);
        if (c.isEmpty() || c.at(0) == QChar::ReplacementCharacter)
            continue;
        mapped.insert(c.at(0).unicode());
        // Starts false so the test sees the encoder set it true.
        bool exact = false;
        QCOMPARE(CodePage::toCp1251(c, &exact), QByteArray(1, byte));
        QVERIFY(exact);
        QCOMPARE(CodePage::toCp1251Char(c.at(0)), byte);
    }
    // Allows at most one byte without a character.
    QVERIFY(mapped.size() >= 255);   // 98h may name no character
    for (int u = 0; u < 0x10000; ++u) {
        // Surrogate code units are skipped, since a lone one is not a character.
        if (mapped.contains(char16_t(u)) || QChar::isSurrogate(char32_t(u)))
            continue;
        // Starts true so the test sees the encoder clear it.
        bool exact = true;
        QCOMPARE(CodePage::toCp1251(QString(QChar(u)), &exact), QByteArray("?"));
        QVERIFY(!exact);
    }
}

QTEST_GUILESS_MAIN(CodePageTest)
#include "CodePageTest.moc"
