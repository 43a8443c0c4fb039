#include "platform/CodePage.h"

#include <QTest>

class CodePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversions_data();
    void conversions();
    void caseRules();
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
    QCOMPARE(CodePage::upperLatin(QStringLiteral("ab ёж")), QStringLiteral("AB ёж"));
    QCOMPARE(CodePage::lowerLatin(QStringLiteral("AB ЁЖ")), QStringLiteral("ab ЁЖ"));
}

QTEST_GUILESS_MAIN(CodePageTest)
#include "CodePageTest.moc"
