/*
 * A CardReport gets named values and, for each journal, the indices of its rows, then renders an
 * HTML template. Placeholders in square brackets are matched by name in any case. Values are
 * HTML-escaped, and a bracketed number is left as written. Unknown names are collected for
 * unknownPlaceholders().
 */
#include "subscribers/CardReport.h"

#include <QTest>
#include <QTextDocument>

// The printed card from its HTML template: the values by name in any case, the journal tables of
// the line's rows, unknown placeholders named.
class CardReportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placeholdersAndTables();
};

void CardReportTest::placeholdersAndTables()
{
    CardJournal faults(CardJournal::Faults);
    const int mine = faults.addRow(1, 2, 0x35);
    faults.setValue(mine, 5, QStringLiteral("нет гудка <срочно>"));
    const int other = faults.addRow(1, 2, 0x36);
    faults.setValue(other, 5, QStringLiteral("чужая заявка"));
    CardJournal sets(CardJournal::Sets);
    sets.setValue(sets.addRow(1, 2, 0x35), 5, QStringLiteral("ТА-68"));

    CardReport report;
    report.setValue(QStringLiteral("Number"), QStringLiteral("10200053"));
    report.setValue(QStringLiteral("LastName"), QStringLiteral("Иванов"));
    report.setValue(QStringLiteral("Address"), QStringLiteral("ул. Мира & Труда"));
    report.setJournal(faults, faults.rowsOf(1, 2, 0x35));
    report.setJournal(sets, sets.rowsOf(1, 2, 0x35));
    // An empty row list still gives this journal's placeholder its table.
    report.setJournal(CardJournal(CardJournal::Wiring), {});
    const QString html = report.render(QStringLiteral(
        "<h1>Карточка [NUMBER]</h1><p>[lastname], [Address]</p>[Card4][card3][Card2]<p>[Unknown] [Phone] [1] [Unknown]</p>"));
    // Each unknown name appears once, in order of first appearance; [1] is not counted.
    QCOMPARE(report.unknownPlaceholders(), (QStringList{"Unknown", "Phone"}));
    QVERIFY(html.contains(QStringLiteral("ул. Мира &amp; Труда")));

    QTextDocument doc;
    doc.setHtml(html);
    const QString text = doc.toPlainText();
    QVERIFY(text.contains(QStringLiteral("Карточка 10200053")));
    QVERIFY(text.contains(QStringLiteral("Иванов, ул. Мира & Труда")));
    QVERIFY(text.contains(QStringLiteral("нет гудка <срочно>")));
    QVERIFY(!text.contains(QStringLiteral("чужая заявка")));
    QVERIFY(text.contains(QStringLiteral("ТА-68")));
    // The bands and captions of the grids head the tables.
    QVERIFY(text.contains(QStringLiteral("Передано на исправление")));
    QVERIFY(text.contains(QStringLiteral("Основной аппарат")));
    QVERIFY(text.contains(QStringLiteral("Шкаф II класса")));
    QVERIFY(text.contains(QStringLiteral("[1]")));
    // An unknown placeholder does not survive into the text as written, unlike [1].
    QVERIFY(!text.contains(QStringLiteral("[Phone]")));
}

QTEST_MAIN(CardReportTest)
#include "CardReportTest.moc"
