/*
 * Each test works in its own QTemporaryDir and checks journals only through the CardJournal API
 * and the raw bytes on disk. The round trip saves, reloads and compares rows and column names, and
 * checks the backup a later save leaves behind. The layout test fixes the exact bytes of a Sets
 * file. The broken-file cases write raw bytes, compare the load result and its problem text, and
 * then require that saving an unchanged journal rewrites the same bytes.
 */
#include "platform/CodePage.h"
#include "platform/LanguageFile.h"
#include "subscribers/CardJournal.h"
#include "subscribers/CardStrings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The journals of the subscriber card in their files: saved and read back equal, rows of every
// line kept, and files that are no such journal reported without losing their rows.
class CardJournalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void fileLayout();
    void brokenFiles_data();
    void brokenFiles();
    void unreadFileKeptAside();
    void columnCaptionsTranslated();
};

namespace {

// Gives an empty array when the file cannot be opened, so a missing backup fails the byte
// comparison rather than this helper.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY inside this helper only returns from the helper, so a failed open still lets the calling
// test run on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// roundTrip runs once for each row here, with the journal kind as an int.
void CardJournalTest::roundTrip_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("wiring") << int(CardJournal::Wiring);
    QTest::newRow("sets") << int(CardJournal::Sets);
    QTest::newRow("faults") << int(CardJournal::Faults);
}

void CardJournalTest::roundTrip()
{
    QFETCH(int, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("card.csv"));
    CardJournal j{CardJournal::Kind(kind)};
    // A fresh temporary directory has no card.csv, so the load reports Missing and the journal
    // stays empty.
    QCOMPARE(j.load(path), CardJournal::LoadResult::Missing);
    QVERIFY(j.rows().isEmpty());

    const int a = j.addRow(1, 2, 0x35);
    const int b = j.addRow(1, 3, 0x35);
    const int c = j.addRow(1, 2, 0x35);
    // The quotes and the comma inside the value exercise quoting on save.
    j.setValue(a, 3, QStringLiteral("Шкаф \"12\", ряд 3"));
    j.setValue(b, 4, QStringLiteral("01.02.2026"));
    // A CR LF inside the last column must survive the CR LF row ends of the file.
    j.setValue(c, j.columnCount() - 1, QStringLiteral("строка\r\nвторая"));
    // The keys are the line's, and not edited through the values.
    j.setValue(a, 0, QStringLiteral("9"));
    QCOMPARE(j.rows()[a][0], QStringLiteral("1"));
    QCOMPARE(j.rowsOf(1, 2, 0x35), (QList<int>{a, c}));
    // Edits set changed(); a successful save clears it.
    QVERIFY(j.changed());
    QString error;
    QVERIFY2(j.save(path, &error), qPrintable(error));
    QVERIFY(!j.changed());

    CardJournal back{CardJournal::Kind(kind)};
    QString problem;
    QCOMPARE(back.load(path, &problem), CardJournal::LoadResult::Loaded);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(back.rows(), j.rows());
    QCOMPARE(back.columnNames(), j.columnNames());
    QCOMPARE(back.rowsOf(1, 3, 0x35), QList<int>{b});

    // A removed row is gone in the file; the previous file stays as the backup.
    back.removeRow(a);
    QVERIFY(back.save(path));
    CardJournal again{CardJournal::Kind(kind)};
    QCOMPARE(again.load(path), CardJournal::LoadResult::Loaded);
    QCOMPARE(again.rows().size(), 2);
    // The first save came from j, so the backup made by back's save must equal the bytes j would
    // write.
    QCOMPARE(readAll(path + QStringLiteral(".bak")), j.fileBytes());
}

void CardJournalTest::fileLayout()
{
    CardJournal j(CardJournal::Sets);
    const int r = j.addRow(1, 2, 3);
    j.setValue(r, 5, QStringLiteral("ТА-68"));
    const QByteArray bytes = j.fileBytes();
    // The file has one #FIELD line per field, then #END, then the quoted caption row.
    QVERIFY(bytes.startsWith("#FIELD;ServerNr;Integer;0\r\n#FIELD;ModuleNr;String;20\r\n"));
    QVERIFY(bytes.contains("#END\r\n\"ServerNr\",\"ModuleNr\",\"Lna\",\"OpType\","));
    // Each value is quoted and followed by a comma, the last included. Text is in CP1251. The row
    // from addRow(1, 2, 3) has its value in column 5 and nine values in all.
    QVERIFY(bytes.contains("\"1\",\"2\",\"3\",\"\",\"\"," + CodePage::toCp1251(u"\"ТА-68\",") + "\"\",\"\",\"\",\r\n"));
}

void CardJournalTest::brokenFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("lastRow");

    // One #FIELD line and #END, then the caption row and the data rows.
    const QByteArray head = "#FIELD;ServerNr;Integer;0\r\n#END\r\n";
    using R = CardJournal::LoadResult;
    // ServerNr is present but ModuleNr is not, and the problem names only the missing key column.
    QTest::newRow("missing key column") << head + "\"ServerNr\",\"Lna\",\"Zatuh\",\r\n\"1\",\"2\",\"x\",\r\n" << int(R::NotRead)
                                        << QStringLiteral("нет ключевых столбцов ModuleNr") << 0 << QStringList();
    QTest::newRow("broken quoting") << head + "\"ServerNr\",\"ModuleNr\",\"Lna\",\r\n\"1\",\"2,\"3\",\r\n" << int(R::NotRead)
                                    << QStringLiteral("нарушены кавычки") << 0 << QStringList();
    // Three captions against four values in the first data row.
    QTest::newRow("row of another width") << head + "\"ServerNr\",\"ModuleNr\",\"Lna\",\r\n\"1\",\"2\",\"3\",\"4\",\r\n"
                                          << int(R::NotRead) << QStringLiteral("строка 1 не совпадает с заголовком") << 0
                                          << QStringList();
    // The unknown Colour value follows the thirteen own Wiring columns, and the load still counts
    // as Loaded.
    QStringList extraRow{"1", "2", "3", "", "", "", "", "", "", "", "", "", "", "синий"};
    QTest::newRow("unknown column kept") << head + CodePage::toCp1251(u"\"ServerNr\",\"ModuleNr\",\"Lna\",\"Colour\",\r\n\"1\",\"2\",\"3\",\"синий\",\r\n")
                                         << int(R::Loaded) << QStringLiteral("сохранены неизвестные столбцы Colour") << 1
                                         << extraRow;
    // Zatuh lands at index 11 of the thirteen Wiring columns.
    QStringList utfRow{"1", "2", "3", "", "", "", "", "", "", "", "", "Затухание", ""};
    QTest::newRow("UTF-8 without mark") << head + QStringLiteral("\"ServerNr\",\"ModuleNr\",\"Lna\",\"Zatuh\",\r\n\"1\",\"2\",\"3\",\"Затухание\",\r\n").toUtf8()
                                        << int(R::Loaded) << QStringLiteral("текст прочитан в кодировке UTF-8") << 1 << utfRow;
    // An empty existing file is Loaded, not Missing, with no problem and no rows.
    QTest::newRow("empty file") << QByteArray() << int(R::Loaded) << QString() << 0 << QStringList();
}

void CardJournalTest::brokenFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(QString, problem);
    QFETCH(int, rows);
    QFETCH(QStringList, lastRow);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("card2.csv"));
    writeFile(path, bytes);
    CardJournal j(CardJournal::Wiring);
    QString told;
    QCOMPARE(int(j.load(path, &told)), result);
    QCOMPARE(told, problem);
    QCOMPARE(j.rows().size(), rows);
    if (rows > 0)
        QCOMPARE(j.rows().last(), lastRow);
    // Nothing changed: the file stays as it is.
    QVERIFY(j.save(path));
    QCOMPARE(readAll(path), bytes);
}

void CardJournalTest::unreadFileKeptAside()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("card4.csv"));
    // There is no #FIELD head and no ModuleNr caption, so the load reports NotRead.
    const QByteArray broken = "\"ServerNr\",\"Lna\",\r\n\"1\",\"7\",\r\n";
    writeFile(path, broken);
    CardJournal j(CardJournal::Faults);
    QCOMPARE(j.load(path), CardJournal::LoadResult::NotRead);
    j.addRow(1, 2, 3);
    QString keptAs;
    // Since the old file was never read, saving over it would lose its rows, so its path is handed
    // back in keptAs with its bytes intact.
    QVERIFY(j.save(path, nullptr, &keptAs));
    QVERIFY(!keptAs.isEmpty());
    QCOMPARE(readAll(keptAs), broken);
    CardJournal back(CardJournal::Faults);
    QCOMPARE(back.load(path), CardJournal::LoadResult::Loaded);
    QCOMPARE(back.rowsOf(1, 2, 3).size(), 1);
}

// Every caption and band of the three journals is a text of the language files: the English file
// has each, and the grid and the printed card show it.
void CardJournalTest::columnCaptionsTranslated()
{
    // If the variable is unset, the path becomes /lang/English.lng and exists() fails.
    const LanguageFile english = LanguageFile::load(qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/lang/English.lng"));
    QVERIFY(english.exists());
    const QHash<QString, QString> strings = english.strings();
    QStringList known;
    for (const StringKey &k : cardText::kColumnTexts) {
        QVERIFY2(!strings.value(QLatin1String(k.key)).isEmpty(), k.key);
        known << QString::fromUtf8(k.builtin);
    }
    for (CardJournal::Kind kind : {CardJournal::Wiring, CardJournal::Sets, CardJournal::Faults})
        for (const CardJournal::Column &c : CardJournal::ownColumns(kind))
            for (const char *text : {c.band, c.caption})
                QVERIFY2(!*text || known.contains(QString::fromUtf8(text)), text);
    StringRegistry::instance().setTranslation(strings);
    QCOMPARE(cardText::columnText("Шкаф II класса"), QStringLiteral("Class II cabinet"));
    // The registry is shared, so the translation is cleared and builtin texts return.
    StringRegistry::instance().clearTranslation();
    QCOMPARE(cardText::columnText("Шкаф II класса"), QStringLiteral("Шкаф II класса"));
}

QTEST_GUILESS_MAIN(CardJournalTest)
#include "CardJournalTest.moc"
