// The re-crossing journal: committing pending re-crossings (a re-crossing that undoes a journal row
// of its module removes it, with the lines named in either order), the journal file with its
// backup, and the station that loads it at start and saves it at close.

#include "SubscriberFixture.h"

#include "platform/CodePage.h"
#include "subscribers/CrossJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

// Required so that CrossRecord can be a column type for QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(CrossRecord)

namespace {

// Every record built here carries the same fixed time, so two records built from the same
// arguments match in every field.
CrossRecord cross(const QString &module, int lna1, const QString &snn1, int lna2, const QString &snn2,
                  const QString &comment = {})
{
    CrossRecord r;
    r.moduleName = module;
    r.date = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9));
    r.comment = comment;
    r.LNA1 = quint16(lna1);
    r.SNN1 = snn1;
    r.LNA2 = quint16(lna2);
    r.SNN2 = snn2;
    return r;
}

const QString kCentre = QStringLiteral("1 - Центр");
const QString kSouth = QStringLiteral("3 - Юг");

QByteArray expectedFile()
{
    QFile f(QFINDTESTDATA("data/cross-journal.expected"));
    // Returns an empty array when the data file cannot be opened; fileLayout checks for this
    // before comparing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rows the data file holds: one record with a comment containing quotes, and a second one with
// its own date and line numbers 2047 and 0.
std::vector<CrossRecord> expectedRows()
{
    CrossRecord second = cross(kSouth, 2047, QStringLiteral("5551207"), 0, QStringLiteral("5551200"));
    second.date = QDateTime(QDate(2024, 12, 31), QTime(9, 0));
    return {cross(kCentre, 5, QStringLiteral("2345609"), 9, QStringLiteral("2345601"),
                  QStringLiteral("замена кабеля, пара \"12\"")),
            second};
}

} // namespace

class CrossJournalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeCrossAgainstTheJournal_data();
    void writeCrossAgainstTheJournal();
    void crossAndBackBeforeTheWrite_data();
    void crossAndBackBeforeTheWrite();
    void otherModulesStayPending();
    void emptyRowsAreDropped();
    void fileLayout();
    void fileWithColumnsInAnotherOrder();
    void saveKeepsTheBackup();
    void stationLoadsAtStartAndSavesAtClose();
    void unreadableJournalIsLeftAsItIs();
    void spreadsheetCopyIsRead_data();
    void spreadsheetCopyIsRead();
    void journalNotReadIsNeverOverwritten_data();
    void journalNotReadIsNeverOverwritten();
};

void CrossJournalTest::writeCrossAgainstTheJournal_data()
{
    // The re-crossing waiting to be committed, and whether it should remove the committed journal
    // row instead of being added.
    QTest::addColumn<CrossRecord>("pending");
    QTest::addColumn<bool>("cancels");
    // The journal holds: line 5 took 2345609, line 9 took 2345601, in module "1 - Центр".
    QTest::newRow("undone, lines in the same order")
        << cross(kCentre, 5, QStringLiteral("2345601"), 9, QStringLiteral("2345609")) << true;
    QTest::newRow("undone, lines in the other order")
        << cross(kCentre, 9, QStringLiteral("2345609"), 5, QStringLiteral("2345601")) << true;
    QTest::newRow("the same lines in another module")
        << cross(kSouth, 9, QStringLiteral("2345609"), 5, QStringLiteral("2345601")) << false;
    QTest::newRow("the same lines in another module, same order")
        << cross(kSouth, 5, QStringLiteral("2345601"), 9, QStringLiteral("2345609")) << false;
    // Repeating the same exchange does not undo it, so it is appended as a third row.
    QTest::newRow("the same exchange again") << cross(kCentre, 5, QStringLiteral("2345609"), 9,
                                                      QStringLiteral("2345601")) << false;
    QTest::newRow("another pair of lines") << cross(kCentre, 5, QStringLiteral("2345601"), 10,
                                                    QStringLiteral("2345609")) << false;
}

void CrossJournalTest::writeCrossAgainstTheJournal()
{
    QFETCH(CrossRecord, pending);
    QFETCH(bool, cancels);
    CrossJournal j;
    const CrossRecord committed = cross(kCentre, 5, QStringLiteral("2345609"), 9, QStringLiteral("2345601"));
    const CrossRecord unrelated = cross(kCentre, 1, QStringLiteral("2345611"), 2, QStringLiteral("2345612"));
    // The unrelated row comes first so the test can check that a cancellation removes only the
    // matching row and keeps the order.
    j.setJournal({unrelated, committed});
    j.addPending(pending);
    QSignalSpy changed(&j, &CrossJournal::journalChanged);
    j.WriteCross(pending.moduleName);
    QVERIFY(j.pending().empty());
    // The journal-changed signal is emitted once in both cases, whether the row is removed or
    // appended.
    QCOMPARE(changed.size(), 1);
    const std::vector<CrossRecord> expected = cancels ? std::vector<CrossRecord>{unrelated}
                                                      : std::vector<CrossRecord>{unrelated, committed, pending};
    QVERIFY(j.journal() == expected);
}

void CrossJournalTest::crossAndBackBeforeTheWrite_data()
{
    QTest::addColumn<bool>("backFromOtherLine");
    QTest::newRow("back through the same line") << false;
    QTest::newRow("back through the other line") << true;
}

void CrossJournalTest::crossAndBackBeforeTheWrite()
{
    // Lines 5 (2345601) and 9 (2345609) of a module exchange their numbers in the number-change
    // dialog, and then again back; both happen before the module is written.
    QFETCH(bool, backFromOtherLine);
    SubscriberFixture f;
    const int m = f.addModule(1, 1, {QStringLiteral("23456")});
    const int five = f.addLine(m, 5, 0, 1);
    const int nine = f.addLine(m, 9, 0, 9);
    CrossJournal &j = f.station->crossJournal();
    const QDateTime when(QDate(2025, 3, 7), QTime(14, 5));
    // Swaps the two lines' last digits the way the dialog does, then records the re-crossing with
    // the other line first.
    auto exchange = [&](int edited, int other) {
        std::swap(f.sub(edited).tensUnits, f.sub(other).tensUnits);
        j.AddCross(f.modules().module(m), when, {}, f.sub(other), f.sub(edited));
    };
    exchange(nine, five);
    // Trace of exchange(nine, five): five gets 09 and nine gets 01, then AddCross(five, nine)
    // gives SNN1 2345609 and SNN2 2345601.
    QCOMPARE(j.pending().back().SNN1, QStringLiteral("2345609"));
    QCOMPARE(j.pending().back().SNN2, QStringLiteral("2345601"));
    // The way back cancels the pending exchange before the write, so nothing reaches the journal.
    exchange(backFromOtherLine ? five : nine, backFromOtherLine ? nine : five);
    j.WriteCross(f.modules().moduleName(m));
    QVERIFY(j.pending().empty());
    QVERIFY(j.journal().empty());

    // Committed in between: the way back removes the journal row.
    exchange(nine, five);
    j.WriteCross(f.modules().moduleName(m));
    // A single row, so the way back below removes a committed row rather than a pending one.
    QCOMPARE(j.journal().size(), size_t(1));
    exchange(backFromOtherLine ? five : nine, backFromOtherLine ? nine : five);
    j.WriteCross(f.modules().moduleName(m));
    QVERIFY(j.journal().empty());
}

void CrossJournalTest::otherModulesStayPending()
{
    CrossJournal j;
    const CrossRecord a = cross(kCentre, 5, QStringLiteral("2345609"), 9, QStringLiteral("2345601"));
    const CrossRecord b = cross(kSouth, 5, QStringLiteral("5551209"), 9, QStringLiteral("5551201"));
    const CrossRecord c = cross(kCentre, 1, QStringLiteral("2345602"), 2, QStringLiteral("2345601"));
    j.addPending(a);
    j.addPending(b);
    j.addPending(c);
    // Only the named module's pending rows are committed, in the order they were added, so a and c
    // go in and b stays pending.
    j.WriteCross(kCentre);
    QVERIFY(j.pending() == std::vector<CrossRecord>{b});
    QVERIFY((j.journal() == std::vector<CrossRecord>{a, c}));
    // Discarding drops the pending rows without committing them, so the journal still has two
    // rows.
    j.discardPending(kSouth);
    QVERIFY(j.pending().empty());
    QCOMPARE(j.journal().size(), size_t(2));
}

void CrossJournalTest::emptyRowsAreDropped()
{
    CrossJournal j;
    CrossRecord noNumbers = cross(QString(), 5, QString(), 9, QString(), QStringLiteral("только комментарий"));
    CrossRecord noModule = cross(QString(), 5, QStringLiteral("2345609"), 9, QString());
    CrossRecord full = cross(kCentre, 5, QStringLiteral("2345609"), 9, QStringLiteral("2345601"));
    j.setJournal({noNumbers, full, noModule, noNumbers});
    // Both copies of the record with no numbers are dropped. The record with no module is kept
    // because it still has a number, and the order of the kept rows does not change.
    QCOMPARE(j.dropEmptyRows(), 2);
    QVERIFY((j.journal() == std::vector<CrossRecord>{full, noModule}));
}

void CrossJournalTest::fileLayout()
{
    const QByteArray expected = expectedFile();
    QVERIFY(!expected.isEmpty());
    // The bytes must match the data file exactly, and parsing those bytes must give the same rows
    // back.
    QCOMPARE(CrossJournal::fileBytes(expectedRows()), expected);
    QVERIFY(CrossJournal::parseFile(expected) == expectedRows());
    // A file written with no rows still parses, and gives an empty list.
    QVERIFY(CrossJournal::parseFile(CrossJournal::fileBytes({}))->empty());
}

void CrossJournalTest::fileWithColumnsInAnotherOrder()
{
    // The lines before the header row are skipped. Columns are matched by header name, regardless
    // of letter case or position. The unknown Extra column is ignored, and the second row is
    // shorter than the header. The text is in code page 1251.
    const QByteArray text = CodePage::toCp1251(
        QStringLiteral("#FIELD;SNN2;String;7\r\n#END\r\n\"SNN2\",\"lna1\",\"Modulename\",\"Extra\",\r\n"
                       "\"2345601\",\"5\",\"1 - Центр\",\"x\",\r\n\"5551200\",\"7\",\"3 - Юг\",\r\n"));
    const std::vector<CrossRecord> rows = CrossJournal::parseFile(text).value();
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].SNN2, QStringLiteral("2345601"));
    QCOMPARE(rows[0].LNA1, quint16(5));
    QCOMPARE(rows[0].moduleName, kCentre);
    // A column the header does not name stays empty.
    QVERIFY(rows[0].SNN1.isEmpty());
    QCOMPARE(rows[1].moduleName, kSouth);
}

void CrossJournalTest::saveKeepsTheBackup()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cross.dat"));
    CrossJournal j;
    // A missing file is a result of its own, not a failure, and leaves the journal empty.
    QCOMPARE(j.load(path), CrossJournal::LoadResult::Missing);
    QVERIFY(j.journal().empty());
    j.setJournal(expectedRows());
    QVERIFY(j.save(path));
    // No backup is made when no earlier file exists.
    QVERIFY(!QFile::exists(path + QLatin1String(".bak")));
    j.setJournal({expectedRows()[1]});
    QVERIFY(j.save(path));
    QFile bak(path + QLatin1String(".bak"));
    QVERIFY(bak.open(QIODevice::ReadOnly));
    // The second save moves the first save's bytes into the backup, and those bytes are the data
    // file, as fileLayout shows.
    QCOMPARE(bak.readAll(), expectedFile());
    CrossJournal again;
    QCOMPARE(again.load(path), CrossJournal::LoadResult::Loaded);
    QVERIFY(again.journal() == std::vector<CrossRecord>{expectedRows()[1]});
    // Only the journal and its backup: the writes left no temporary file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void CrossJournalTest::stationLoadsAtStartAndSavesAtClose()
{
    SubscriberFixture f;
    QVERIFY(f.station->crossJournal().journal().empty());
    // The file of an earlier run, there before the start.
    f.station->close();
    f.station.reset();
    f.writeBytes(QStringLiteral("DATA/Cross.dat"), expectedFile());
    f.start();
    CrossJournal &j = f.station->crossJournal();
    QVERIFY(j.journal() == expectedRows());
    // A re-crossing committed in this run; one still pending is not saved.
    const CrossRecord added = cross(kCentre, 1, QStringLiteral("2345602"), 2, QStringLiteral("2345601"));
    j.addPending(added);
    j.WriteCross(kCentre);
    j.addPending(cross(kSouth, 1, QStringLiteral("5551202"), 2, QStringLiteral("5551201")));
    // The restart saves the committed row, drops the one still pending, and keeps the file it
    // loaded as the backup.
    f.restart();
    std::vector<CrossRecord> expected = expectedRows();
    expected.push_back(added);
    QVERIFY(f.station->crossJournal().journal() == expected);
    QVERIFY(f.station->crossJournal().pending().empty());
    QCOMPARE(f.readBytes(QStringLiteral("DATA/Cross.dat.bak")), expectedFile());
}

void CrossJournalTest::unreadableJournalIsLeftAsItIs()
{
    // A journal that cannot be read (here a directory in its place) is reported at start, and the
    // close does not put this run's journal over it.
    SubscriberFixture f;
    QFile::remove(f.dir.filePath(QStringLiteral("DATA/Cross.dat")));
    QFile::remove(f.dir.filePath(QStringLiteral("DATA/Cross.dat.bak")));
    // A directory with the journal's name makes both the read at start and the save at close fail.
    QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("DATA/Cross.dat")));
    f.restart();
    auto startsWith = [&f](const QString &text) {
        const QStringList all = f.eventMessages();
        return std::any_of(all.begin(), all.end(), [&](const QString &m) { return m.startsWith(text); });
    };
    QVERIFY(startsWith(QStringLiteral("Не удалось прочитать журнал перекроссировки ") + f.station->crossJournalPath()));
    f.station->crossJournal().addPending(cross(kCentre, 1, QStringLiteral("2345602"), 2, QStringLiteral("2345601")));
    f.station->crossJournal().WriteCross(kCentre);
    f.station->close();
    QVERIFY(startsWith(QStringLiteral("Не удалось записать журнал перекроссировки ") + f.station->crossJournalPath()));
    // The directory is left as it was and no backup is made, so the unread path is not
    // overwritten.
    QVERIFY(QFileInfo(f.dir.filePath(QStringLiteral("DATA/Cross.dat"))).isDir());
    QVERIFY(!QFile::exists(f.dir.filePath(QStringLiteral("DATA/Cross.dat.bak"))));
}

void CrossJournalTest::spreadsheetCopyIsRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each row is a form of the data file that a spreadsheet program might save; every one must
    // load as expectedRows.
    const QString text = CodePage::fromCp1251(expectedFile());
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QString semicolons = text;
    // Turns each quote-comma separator into quote-semicolon.
    semicolons.replace(QLatin1String("\","), QLatin1String("\";"));
    QTest::newRow("semicolons") << CodePage::toCp1251(semicolons);
    QTest::newRow("UTF-8 and semicolons") << QByteArray("\xEF\xBB\xBF") + semicolons.toUtf8();
}

void CrossJournalTest::spreadsheetCopyIsRead()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cross.dat"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    CrossJournal j;
    QString problem;
    QCOMPARE(j.load(path, &problem), CrossJournal::LoadResult::Loaded);
    QVERIFY2(j.journal() == expectedRows(), qPrintable(problem));
}

void CrossJournalTest::journalNotReadIsNeverOverwritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    QTest::newRow("another program's table") << QByteArray("Module|When|Lines\r\nx|y|z\r\n") << QStringLiteral("неизвестный заголовок");
    QByteArray text = expectedFile();
    // A letter O in place of the zero in the second row's line number, 2047, makes data row 2
    // invalid.
    text.replace("\"2047\"", "\"2O47\"");
    QTest::newRow("a line number that is no number") << text << QStringLiteral("неверная строка 2");
    text = expectedFile();
    // Month 13 in the second row's date makes data row 2 invalid.
    text.replace("31.12.2024", "31.13.2024");
    QTest::newRow("a date that is no date") << text << QStringLiteral("неверная строка 2");
}

void CrossJournalTest::journalNotReadIsNeverOverwritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    SubscriberFixture f;
    f.station->close();
    f.station.reset();
    f.writeBytes(QStringLiteral("DATA/Cross.dat"), bytes);
    f.start();
    const QString path = f.station->crossJournalPath();
    // The message names the path and the cause of the problem, and says the file will not be
    // overwritten.
    QVERIFY(f.told.contains(QStringLiteral("Журнал перекроссировки %1 прочитан не полностью (%2): он не будет перезаписан")
                                           .arg(path, problem)));
    // Nothing is loaded from a file that was only partly read.
    QVERIFY(f.station->crossJournal().journal().empty());
    // A run that committed nothing leaves the file as it is, and makes no backup of it.
    f.restart();
    // A restart with no commit writes nothing: the bad file keeps its exact bytes and no backup is
    // made.
    QCOMPARE(f.readBytes(QStringLiteral("DATA/Cross.dat")), bytes);
    QVERIFY(!QFileInfo::exists(path + QLatin1String(".bak")));
    // A run with a re-crossing of its own keeps the unread file aside, under its name and the time.
    const CrossRecord added = cross(kCentre, 1, QStringLiteral("2345602"), 2, QStringLiteral("2345601"));
    f.station->crossJournal().addPending(added);
    f.station->crossJournal().WriteCross(kCentre);
    f.station->close();
    // A commit moves the unread file aside under a name matching Cross.dat.*.bad; exactly one such
    // file exists, and it holds the original bytes.
    const QStringList aside = QDir(f.dir.filePath(QStringLiteral("DATA"))).entryList({QStringLiteral("Cross.dat.*.bad")});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(f.readBytes(QStringLiteral("DATA/") + aside[0]), bytes);
    QVERIFY(f.told.contains(QStringLiteral("Журнал перекроссировки %1, который не удалось прочитать, сохранён как %2")
                                           .arg(path, f.dir.filePath(QStringLiteral("DATA/") + aside[0]))));
    QVERIFY(!QFileInfo::exists(path + QLatin1String(".bak")));
    CrossJournal saved;
    QCOMPARE(saved.load(path), CrossJournal::LoadResult::Loaded);
    // The new journal holds only this run's row, because nothing was loaded from the unread file.
    QVERIFY(saved.journal() == std::vector<CrossRecord>{added});
}

QTEST_GUILESS_MAIN(CrossJournalTest)
#include "CrossJournalTest.moc"
