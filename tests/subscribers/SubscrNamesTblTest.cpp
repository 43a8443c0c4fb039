/*
 * Tests SubscrNamesTbl, the subscriber directory kept in DATA/subscr.csv, keyed by server, module
 * and line (Lna). It covers the table's own CSV form and a lenient read by column names, the
 * default ident number, and the lookup that copies a row's texts into a TSubscrCollectionItem with
 * length limits. Through StationFixture it follows the station's life cycle: the file is loaded at
 * start, possibly in the background, records pick up their texts as they are created, and the
 * directory is stored at close with the previous file kept as subscr.csv.bak. It is not written
 * when nothing changed or when the file was not read completely. The start removes stray
 * temporaries, and stored rows follow the subscriber table's last sort.
 */
#include "app/StationFixture.h"

#include "platform/CodePage.h"
#include "subscribers/SubscrNamesTbl.h"
#include "subscribers/SubscriberTable.h"

#include <QDir>
#include <QFileInfo>

namespace {

// IdentNr defaults to 0, which lookups and saves replace with the default ident number.
SubscrNamesTbl::Row row(int server, int module, int lna, const QString &last, int ident = 0)
{
    SubscrNamesTbl::Row r;
    r.ServerNr = server;
    r.ModuleNr = module;
    r.Lna = lna;
    r.LastName = last;
    r.IdentNr = ident;
    return r;
}

// The program's header: every name quoted, with a trailing ";" before CRLF.
const QString kHeader = QStringLiteral(
    "\"ServerNr\";\"ModuleNr\";\"Lna\";\"FirstName\";\"MiddleName\";\"LastName\";\"Address\";\"Comment\";"
    "\"AreaNr\";\"Category\";\"IdentNr\";\r\n");

// A directory file as the program writes it: lines 5 and 6 of server 0, module 1, with their
// default ident numbers (a close finds them as it would store them).
QByteArray goodFile()
{
    return CodePage::toCp1251(kHeader + QStringLiteral(
        "\"0\";\"1\";\"5\";\"Анна\";\"\";\"Смирнова\";\"ул. Лесная, 5\";\"\";\"\";\"\";\"100005\";\r\n"
        "\"0\";\"1\";\"6\";\"Борис\";\"\";\"Орлов\";\"\";\"\";\"\";\"\";\"100006\";\r\n"));
}

// A station on the fixture's directory with DATA/subscr.csv as given, its module 0:1 known and the
// records of lines 5 and 6 created (and looked up in the directory).
void startWithDirectory(StationFixture &f, const QByteArray &file)
{
    QDir(f.dir.path()).mkpath(QStringLiteral("DATA"));
    // A null array leaves whatever file is there, which lets a later run restart on the file the
    // last close wrote.
    if (!file.isNull())
        f.writeBytes(QStringLiteral("DATA/subscr.csv"), file);
    f.start();
    const int m = f.modules().AddModule(0, 1, 2);
    // Creating the records makes the station look each line up in the directory.
    f.modules().findOrAddSubscriber(m, 5);
    f.modules().findOrAddSubscriber(m, 6);
}

TSubscrCollectionItem &line(StationFixture &f, int lna) { return f.modules().subscriber(f.modules().findSubscriber(0, lna)); }

void closeStation(StationFixture &f)
{
    // close stores the directory, and destroy tears the station down, so the same fixture can be
    // started again.
    f.station->close();
    f.station->destroy();
}

} // namespace

class SubscrNamesTblTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileLayout();
    void readsColumnsByTheirNames();
    void defaultIdentNumber_data();
    void defaultIdentNumber();
    void lookup_data();
    void lookup();
    void stationLooksUpAndStores();
    void failedSaveIsReported();
    void damagedFileIsNeverOverwritten_data();
    void damagedFileIsNeverOverwritten();
    void spreadsheetFileIsTakenAndWrittenInTheProgramsForm();
    void unchangedDirectoryIsNotWritten();
    void backupKeepsTheLastGoodFile();
    void strayTemporariesAreRemoved();
    void storedInTheOrderOfTheSortedList_data();
    void storedInTheOrderOfTheSortedList();
    void lookupsWaitForTheLoad();
};

void SubscrNamesTblTest::fileLayout()
{
    SubscrNamesTbl t;
    SubscrNamesTbl::Row a = row(1, 2, 35, QStringLiteral("Иванов"), 10200035);
    a.FirstName = QStringLiteral("Пётр");
    a.Address = QStringLiteral("ул. \"Лесная\"; 5");   // a quotation mark and the delimiter inside
    a.Comment = QStringLiteral("две\r\nстроки");
    t.post(a);
    // An empty last name and ident 0: every text is written as an empty quoted value, and the
    // ident as "0".
    t.post(row(0, 31, 2047, QString()));
    const QByteArray expected = CodePage::toCp1251(
        QStringLiteral("\"ServerNr\";\"ModuleNr\";\"Lna\";\"FirstName\";\"MiddleName\";\"LastName\";\"Address\";"
                       "\"Comment\";\"AreaNr\";\"Category\";\"IdentNr\";\r\n"
                       "\"1\";\"2\";\"35\";\"Пётр\";\"\";\"Иванов\";\"ул. \"\"Лесная\"\"; 5\";\"две\r\nстроки\";"
                       "\"\";\"\";\"10200035\";\r\n"
                       "\"0\";\"31\";\"2047\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"0\";\r\n"));
    // Windows-1251, every value quoted, quotation marks doubled, each line ending in ";" and CRLF,
    // with the line break inside the comment kept as is.
    QCOMPARE(t.toCsv(), expected);

    SubscrNamesTbl back;
    back.fromCsv(expected);
    QCOMPARE(back.rowCount(), 2);
    const SubscrNamesTbl::Row *r = back.find(1, 2, 35);
    QVERIFY(r);
    QCOMPARE(r->FirstName, a.FirstName);
    QCOMPARE(r->LastName, a.LastName);
    QCOMPARE(r->Address, a.Address);
    QCOMPARE(r->Comment, a.Comment);
    QCOMPARE(r->IdentNr, 10200035);
    // Reading and writing again gives the same bytes.
    QCOMPARE(back.toCsv(), expected);
}

void SubscrNamesTblTest::readsColumnsByTheirNames()
{
    // Another column order, unquoted numbers, LF line ends, a missing column and a bad number.
    SubscrNamesTbl t;
    // "lna" matches Lna without regard to case; the blank line is skipped, the missing columns
    // read as empty, and the unreadable ident "x" becomes 0 without dropping the row.
    t.fromCsv(CodePage::toCp1251(QStringLiteral("lna;\"LastName\";ServerNr;ModuleNr;IdentNr\n"
                                                "12;\"Петров\";3;4;77\n"
                                                "\n"
                                                "13;Сидоров;3;4;x\n")));
    QCOMPARE(t.rowCount(), 2);
    const SubscrNamesTbl::Row *r = t.find(3, 4, 12);
    QVERIFY(r);
    QCOMPARE(r->LastName, QStringLiteral("Петров"));
    QCOMPARE(r->IdentNr, 77);
    QCOMPARE(r->Address, QString());
    QCOMPARE(t.find(3, 4, 13)->IdentNr, 0);
    // The key's order matters: server 3, module 4 is not server 4, module 3.
    QVERIFY(!t.find(4, 3, 12));
}

void SubscrNamesTblTest::defaultIdentNumber_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("module");
    QTest::addColumn<int>("lna");
    QTest::addColumn<int>("ident");
    // The rows show the default built from the server, the module as two digits and the line as at
    // least five digits, written one after another: 1, 02, 00035 gives 10200035; a result too long
    // for int gives 0.
    QTest::newRow("1, 2, 35") << 1 << 2 << 35 << 10200035;
    QTest::newRow("3, 31, 2047") << 3 << 31 << 2047 << 33102047;
    QTest::newRow("0, 0, 0") << 0 << 0 << 0 << 0;
    QTest::newRow("line with six digits") << 1 << 0 << 123456 << 100123456;
    QTest::newRow("too long for a number") << 99999 << 99 << 99999 << 0;
}

void SubscrNamesTblTest::defaultIdentNumber()
{
    QFETCH(int, server);
    QFETCH(int, module);
    QFETCH(int, lna);
    QFETCH(int, ident);
    QCOMPARE(SubscrNamesTbl::defaultIdentNumber(server, module, lna), ident);
}

void SubscrNamesTblTest::lookup_data()
{
    QTest::addColumn<int>("lna");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("area");
    QTest::addColumn<int>("ident");
    QTest::newRow("row with its ident") << 1 << "Абрамов" << "" << "12" << 555;
    // Ident 0 in the row is replaced by the default: 1, 07, 00002.
    QTest::newRow("row with ident 0: the default one") << 2 << "Борисов" << "" << "" << 10700002;
    // The 19-letter last name is cut to its first 16 letters and the 60-letter address to 50,
    // while the area number keeps all 25.
    QTest::newRow("long texts are cut to 16 and 50") << 3 << "Константинопольс" << QString(50, u'а') << QString(25, u'9')
                                                      << 10700003;
    QTest::newRow("no row: empty texts, default ident") << 4 << "" << "" << "" << 10700004;
}

void SubscrNamesTblTest::lookup()
{
    QFETCH(int, lna);
    QFETCH(QString, last);
    QFETCH(QString, address);
    QFETCH(QString, area);
    QFETCH(int, ident);
    SubscrNamesTbl t;
    SubscrNamesTbl::Row r1 = row(1, 7, 1, QStringLiteral("Абрамов"), 555);
    r1.AreaNr = QStringLiteral("12");
    t.post(r1);
    t.post(row(1, 7, 2, QStringLiteral("Борисов")));
    SubscrNamesTbl::Row r3 = row(1, 7, 3, QStringLiteral("Константинопольский"));
    r3.Address = QString(60, u'а');
    r3.AreaNr = QString(25, u'9');                       // area number and category are kept whole
    t.post(r3);
    t.post(row(2, 7, 4, QStringLiteral("Другой сервер")));

    TSubscrCollectionItem s;
    s.lineNumber = qint16(lna);
    // The line is taken from s.lineNumber; server and module come as arguments.
    t.LookupSubscriberDirectory(s, 1, 7);
    QCOMPARE(s.directory().lastName, last);
    QCOMPARE(s.directory().address, address);
    QCOMPARE(s.directory().areaNumber, area);
    QCOMPARE(s.directory().identNumber, ident);
}

void SubscrNamesTblTest::stationLooksUpAndStores()
{
    StationFixture f({}, QStringLiteral("[0:1]\r\n[0:2]\r\n"));
    QDir(f.dir.path()).mkpath(QStringLiteral("DATA"));
    const QByteArray old = CodePage::toCp1251(QStringLiteral(
        "\"ServerNr\";\"ModuleNr\";\"Lna\";\"FirstName\";\"MiddleName\";\"LastName\";\"Address\";\"Comment\";"
        "\"AreaNr\";\"Category\";\"IdentNr\";\r\n"
        "\"0\";\"1\";\"5\";\"Анна\";\"\";\"Смирнова\";\"\";\"\";\"\";\"\";\"0\";\r\n"
        "\"0\";\"9\";\"1\";\"Борис\";\"\";\"Не в этом запуске\";\"\";\"\";\"\";\"\";\"42\";\r\n"));
    f.writeBytes(QStringLiteral("DATA/subscr.csv"), old);
    f.start();   // the directory is loaded with the data module

    ModuleRegistry &reg = f.modules();
    const int m1 = reg.AddModule(0, 1, 2);
    const int line5 = reg.findOrAddSubscriber(m1, 5);
    const int line7 = reg.findOrAddSubscriber(m1, 7);
    QCOMPARE(reg.subscriber(line5).directory().lastName, QStringLiteral("Смирнова"));
    QCOMPARE(reg.subscriber(line5).directory().identNumber, 100005);
    QCOMPARE(reg.subscriber(line7).directory().identNumber, 100007);
    // The operator changed the name in the card during the run.
    reg.subscriber(line5).editDirectory().lastName = QStringLiteral("Кузнецова");
    // The record keeps texts of any length; the table's columns hold 20 characters.
    reg.subscriber(line7).editDirectory().areaNumber = QString(25, u'7');
    reg.subscriber(line7).editDirectory().category = QString(21, u'к');

    f.station->close();
    f.station->destroy();
    // The backup holds the previous file byte for byte.
    QCOMPARE(f.readBytes(QStringLiteral("DATA/subscr.csv.bak")), old);
    SubscrNamesTbl saved;
    saved.fromCsv(f.readBytes(QStringLiteral("DATA/subscr.csv")));
    QCOMPARE(saved.rowCount(), 3);
    QCOMPARE(saved.row(0).LastName, QStringLiteral("Кузнецова"));
    QCOMPARE(saved.row(0).FirstName, QStringLiteral("Анна"));
    // The default ident shown during the run is written out instead of the file's 0.
    QCOMPARE(saved.row(0).IdentNr, 100005);            // the default ident is written back
    QCOMPARE(saved.row(1).LastName, QStringLiteral("Не в этом запуске"));
    QCOMPARE(saved.row(1).IdentNr, 42);
    QCOMPARE(saved.row(2).Lna, 7);
    QCOMPARE(saved.row(2).IdentNr, 100007);
    // Area number and category are cut to 20 characters when written.
    QCOMPARE(saved.row(2).AreaNr, QString(20, u'7'));
    QCOMPARE(saved.row(2).Category, QString(20, u'к'));
}

void SubscrNamesTblTest::failedSaveIsReported()
{
    StationFixture f;
    SubscrNamesTbl t(&f.events());
    // The directory "missing" does not exist, so the save cannot create the file.
    t.open(f.dir.filePath(QStringLiteral("missing/subscr.csv")));
    t.post(row(0, 1, 2, QStringLiteral("Х")));
    QVERIFY(!t.save());
    QVERIFY(f.eventMessages().last().startsWith(QStringLiteral("Не удалось записать справочник абонентов")));
}

void SubscrNamesTblTest::damagedFileIsNeverOverwritten_data()
{
    QTest::addColumn<QByteArray>("file");
    // Files the reader would not take whole, as in the reader's own damage cases.
    const QByteArray good = goodFile();
    QTest::newRow("cut inside the last line") << good.left(good.size() - 12);
    QTest::newRow("cut inside a quoted value") << good.left(good.indexOf(CodePage::toCp1251(u"Орлов")));
    QTest::newRow("random bytes") << QByteArray::fromHex("8f00c3a1ff17e2e2e2e2204b4c0d0a9e9e3b3b22");
    QTest::newRow("another table's file") << CodePage::toCp1251(u"Фамилия;Телефон\r\nСмирнова;123\r\n");
    QTest::newRow("marked UTF-8 but Windows-1251") << QByteArray("\xEF\xBB\xBF") + good;
}

void SubscrNamesTblTest::damagedFileIsNeverOverwritten()
{
    QFETCH(QByteArray, file);
    StationFixture f({}, QStringLiteral("[0:1]\r\n"));
    startWithDirectory(f, file);
    const QString path = QDir(f.dir.path()).filePath(QStringLiteral("DATA/subscr.csv"));
    // Reported when the load ends, with the file's name.
    const QString reported = QStringLiteral("Справочник абонентов %1 прочитан не полностью").arg(path);
    // The load runs in the background, so the message is awaited rather than checked at once.
    QTRY_VERIFY(!f.eventMessages().filter(reported).isEmpty());
    QVERIFY(!f.station->directory().readCompletely());
    // A change that would otherwise make the close write the file.
    line(f, 5).editDirectory().lastName = QStringLiteral("Кузнецова");

    closeStation(f);
    // The damaged file stays as it was, and no backup is made of it.
    QCOMPARE(f.readBytes(QStringLiteral("DATA/subscr.csv")), file);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".bak")));
    // Told at the close, before the program's last line.
    const QString notSaved = QStringLiteral("Справочник абонентов не сохранен: файл %1").arg(path);
    const QStringList told = f.eventMessages();
    QVERIFY(std::any_of(told.cbegin(), told.cend(), [&](const QString &m) { return m.startsWith(notSaved); }));
}

void SubscrNamesTblTest::spreadsheetFileIsTakenAndWrittenInTheProgramsForm()
{
    // Saved by a spreadsheet: UTF-8 with a byte-order mark, commas, quotation marks where needed.
    const QByteArray sheet = QByteArray("\xEF\xBB\xBF")
                             + QStringLiteral("ServerNr,ModuleNr,Lna,FirstName,MiddleName,LastName,Address,Comment,AreaNr,"
                                              "Category,IdentNr\r\n"
                                              "0,1,5,Анна,,Смирнова,\"ул. Лесная, 5\",,,,100005\r\n"
                                              "0,1,6,Борис,,Орлов,,,,,100006\r\n")
                                   .toUtf8();
    StationFixture f({}, QStringLiteral("[0:1]\r\n"));
    // Read through the same reader: a UTF-8 byte-order mark, commas and a quoted comma in the
    // address.
    startWithDirectory(f, sheet);
    QCOMPARE(line(f, 5).directory().lastName, QStringLiteral("Смирнова"));
    QCOMPARE(line(f, 5).directory().address, QStringLiteral("ул. Лесная, 5"));
    QCOMPARE(line(f, 6).directory().firstName, QStringLiteral("Борис"));
    QVERIFY(f.station->directory().readCompletely());
    // Nothing changed: the file stays as the spreadsheet saved it.
    closeStation(f);
    // With nothing changed, the file is not rewritten, so it keeps the spreadsheet's form.
    QCOMPARE(f.readBytes(QStringLiteral("DATA/subscr.csv")), sheet);

    // Restarts on the spreadsheet file left by the first run.
    startWithDirectory(f, QByteArray());
    line(f, 6).editDirectory().lastName = QStringLiteral("Орлова");
    closeStation(f);
    // After a change the spreadsheet file becomes the backup, and the new file is in the program's
    // form: Windows-1251, ";" and every value quoted.
    QCOMPARE(f.readBytes(QStringLiteral("DATA/subscr.csv.bak")), sheet);
    QCOMPARE(f.readBytes(QStringLiteral("DATA/subscr.csv")),
             CodePage::toCp1251(kHeader + QStringLiteral(
                 "\"0\";\"1\";\"5\";\"Анна\";\"\";\"Смирнова\";\"ул. Лесная, 5\";\"\";\"\";\"\";\"100005\";\r\n"
                 "\"0\";\"1\";\"6\";\"Борис\";\"\";\"Орлова\";\"\";\"\";\"\";\"\";\"100006\";\r\n")));
}

void SubscrNamesTblTest::unchangedDirectoryIsNotWritten()
{
    StationFixture f({}, QStringLiteral("[0:1]\r\n"));
    startWithDirectory(f, goodFile());
    const QString path = f.dir.filePath(QStringLiteral("DATA/subscr.csv"));
    QCOMPARE(line(f, 5).directory().lastName, QStringLiteral("Смирнова"));
    // Changed and changed back is no change.
    line(f, 6).editDirectory().lastName = QStringLiteral("Орлова");
    // Changed back to the loaded value; the checks below show that this counts as no change.
    line(f, 6).editDirectory().lastName = QStringLiteral("Орлов");
    closeStation(f);
    QVERIFY(!f.station->directory().changed());
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".bak")));
    QCOMPARE(f.readBytes(QStringLiteral("DATA/subscr.csv")), goodFile());
    // Leaving out the first letter matches both "Справочник" and "справочник", so no directory
    // message of either kind was given.
    QVERIFY(!f.eventMessages().join(u'\n').contains(QStringLiteral("правочник абонентов")));
}

void SubscrNamesTblTest::backupKeepsTheLastGoodFile()
{
    StationFixture f({}, QStringLiteral("[0:1]\r\n"));
    startWithDirectory(f, goodFile());
    // The first run changes a comment, so the close saves and goodFile becomes the backup.
    line(f, 5).editDirectory().comment = QStringLiteral("первый запуск");
    closeStation(f);
    const QByteArray afterFirst = f.readBytes(QStringLiteral("DATA/subscr.csv"));
    QVERIFY(afterFirst.contains(CodePage::toCp1251(u"первый запуск")));
    QCOMPARE(f.readBytes(QStringLiteral("DATA/subscr.csv.bak")), goodFile());

    // Then something else damages the file; two more runs leave both files as they are.
    const QByteArray damaged = afterFirst.left(afterFirst.size() / 2);
    f.writeBytes(QStringLiteral("DATA/subscr.csv"), damaged);
    // Two runs, each reading the damaged file incompletely and so never saving; the second shows
    // that the backup is not replaced by the damaged file either.
    for (int run = 0; run < 2; ++run) {
        startWithDirectory(f, QByteArray());
        line(f, 6).editDirectory().comment = QStringLiteral("потом");
        closeStation(f);
        QCOMPARE(f.readBytes(QStringLiteral("DATA/subscr.csv")), damaged);
        QCOMPARE(f.readBytes(QStringLiteral("DATA/subscr.csv.bak")), goodFile());
    }
}

void SubscrNamesTblTest::strayTemporariesAreRemoved()
{
    StationFixture f({}, QStringLiteral("[0:1]\r\n"));
    QDir(f.dir.path()).mkpath(QStringLiteral("DATA"));
    // Left by a save that was killed: the backup copy and the new content, named as the system's
    // temporary files are (six letters of both cases). Copies made by hand stay.
    const QStringList stray{QStringLiteral("subscr.csv.bak.AbCdEf"), QStringLiteral("subscr.csv.qWeRtY")};
    const QStringList kept{QStringLiteral("subscr.csv.backup"), QStringLiteral("subscr.csv.bak.ABCDEF"),
                           QStringLiteral("subscr.csv.bak"), QStringLiteral("subscr.csv.old.AbCdEf"),
                           QStringLiteral("other.csv.bak.AbCdEf")};
    for (const QString &name : stray + kept)
        f.writeBytes(QStringLiteral("DATA/") + name, goodFile());
    f.writeBytes(QStringLiteral("DATA/subscr.csv"), goodFile());
    f.start();
    for (const QString &name : stray)
        QVERIFY2(!QFileInfo::exists(f.dir.filePath(QStringLiteral("DATA/") + name)), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(QFileInfo::exists(f.dir.filePath(QStringLiteral("DATA/") + name)), qPrintable(name));
    // The directory itself still loads its two rows.
    QCOMPARE(f.station->directory().rowCount(), 2);
}

void SubscrNamesTblTest::storedInTheOrderOfTheSortedList_data()
{
    QTest::addColumn<int>("sortKey");   // -1: the list was never sorted
    QTest::addColumn<QList<int>>("lines");
    // Lines created as 7, 3, 9, 8; their numbers 5005, 5001, 5003, 5002 (prefix "50" and tens and
    // units 5, 1, 3, 2); line 9 in class 1, the others in class 4.
    QTest::newRow("never sorted: order of creation") << -1 << QList<int>{7, 3, 9, 8};
    QTest::newRow("by directory number") << 0 << QList<int>{3, 8, 9, 7};
    QTest::newRow("by line") << 2 << QList<int>{3, 7, 8, 9};
    QTest::newRow("by class") << 4 << QList<int>{9, 3, 7, 8};
}

void SubscrNamesTblTest::storedInTheOrderOfTheSortedList()
{
    QFETCH(int, sortKey);
    QFETCH(QList<int>, lines);
    StationFixture f({}, QStringLiteral("[0:1]\r\n"));
    const int m = f.modules().AddModule(0, 1, 2);
    // Prefix "50" plus two digits of tens and units gives numbers such as 5005.
    f.modules().module(m).prefixTable = {QStringLiteral("50")};
    f.modules().module(m).dataState = 1;
    // Pairs of line and tens-and-units, in creation order.
    const std::pair<int, int> created[] = {{7, 5}, {3, 1}, {9, 3}, {8, 2}};
    for (const auto &[lna, tens] : created) {
        TSubscrCollectionItem &s = f.modules().subscriber(f.modules().findOrAddSubscriber(m, lna));
        s.prefixIndex = 0;
        s.tensUnits = qint16(tens);
        s.classOfService = lna == 9 ? 1 : 4;
    }
    // Sorting a SubscriberTable by the key decides the order of the rows stored at close.
    if (sortKey >= 0) {
        SubscriberTable table(f.modules());
        table.setSortKey(sortKey);
        table.refresh();
    }
    // No file existed before this close, so the stored file holds only these four rows.
    closeStation(f);
    SubscrNamesTbl saved;
    saved.fromCsv(f.readBytes(QStringLiteral("DATA/subscr.csv")));
    QList<int> order;
    for (int i = 0; i < saved.rowCount(); ++i)
        order << saved.row(i).Lna;
    // Under the class key, ties among the class-4 lines come in line order 3, 7, 8, not in
    // creation order.
    QCOMPARE(order, lines);
}

void SubscrNamesTblTest::lookupsWaitForTheLoad()
{
    // A directory large enough to be still loading when the first lookups come.
    QString text = kHeader;
    // 30000 rows for server 2, module 3, each with ident lna + 1, so none falls back to the
    // default.
    for (int lna = 0; lna < 30000; ++lna)
        text += QStringLiteral("\"2\";\"3\";\"%1\";\"\";\"\";\"Фамилия %1\";\"\";\"\";\"\";\"\";\"%2\";\r\n").arg(lna).arg(lna + 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("subscr.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(CodePage::toCp1251(text));
    file.close();

    SubscrNamesTbl t;
    bool loaded = false;
    // The callback sets loaded when the background load ends.
    t.openInBackground(path, {}, [&loaded] { loaded = true; });
    // Lookups start at once, the last row first; each must find its row, so a lookup waits for the
    // load instead of seeing a partly read table.
    for (const int lna : {29999, 0, 12345}) {
        TSubscrCollectionItem s;
        s.lineNumber = qint16(lna);
        t.LookupSubscriberDirectory(s, 2, 3);
        QCOMPARE(s.directory().lastName, QStringLiteral("Фамилия %1").arg(lna));
        QCOMPARE(s.directory().identNumber, lna + 1);
    }
    QVERIFY(loaded);
    QCOMPARE(t.rowCount(), 30000);
    QVERIFY(t.readCompletely());
    // Loading alone does not mark the directory changed, so a close would not write it.
    QVERIFY(!t.changed());
}

QTEST_GUILESS_MAIN(SubscrNamesTblTest)
#include "SubscrNamesTblTest.moc"
