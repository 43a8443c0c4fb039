#include "app/StationFixture.h"

#include "platform/CodePage.h"
#include "subscribers/SubscrNamesTbl.h"

#include <QDir>

namespace {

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
};

void SubscrNamesTblTest::fileLayout()
{
    SubscrNamesTbl t;
    SubscrNamesTbl::Row a = row(1, 2, 35, QStringLiteral("Иванов"), 10200035);
    a.FirstName = QStringLiteral("Пётр");
    a.Address = QStringLiteral("ул. \"Лесная\"; 5");   // a quotation mark and the delimiter inside
    a.Comment = QStringLiteral("две\r\nстроки");
    t.post(a);
    t.post(row(0, 31, 2047, QString()));
    const QByteArray expected = CodePage::toCp1251(
        QStringLiteral("\"ServerNr\";\"ModuleNr\";\"Lna\";\"FirstName\";\"MiddleName\";\"LastName\";\"Address\";"
                       "\"Comment\";\"AreaNr\";\"Category\";\"IdentNr\";\r\n"
                       "\"1\";\"2\";\"35\";\"Пётр\";\"\";\"Иванов\";\"ул. \"\"Лесная\"\"; 5\";\"две\r\nстроки\";"
                       "\"\";\"\";\"10200035\";\r\n"
                       "\"0\";\"31\";\"2047\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"0\";\r\n"));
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
    QCOMPARE(back.toCsv(), expected);
}

void SubscrNamesTblTest::readsColumnsByTheirNames()
{
    // Another column order, unquoted numbers, LF line ends, a missing column and a bad number.
    SubscrNamesTbl t;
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
    QVERIFY(!t.find(4, 3, 12));
}

void SubscrNamesTblTest::defaultIdentNumber_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("module");
    QTest::addColumn<int>("lna");
    QTest::addColumn<int>("ident");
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
    QTest::newRow("row with ident 0: the default one") << 2 << "Борисов" << "" << "" << 10700002;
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
    QCOMPARE(f.readBytes(QStringLiteral("DATA/subscr.csv.bak")), old);
    SubscrNamesTbl saved;
    saved.fromCsv(f.readBytes(QStringLiteral("DATA/subscr.csv")));
    QCOMPARE(saved.rowCount(), 3);
    QCOMPARE(saved.row(0).LastName, QStringLiteral("Кузнецова"));
    QCOMPARE(saved.row(0).FirstName, QStringLiteral("Анна"));
    QCOMPARE(saved.row(0).IdentNr, 100005);            // the default ident is written back
    QCOMPARE(saved.row(1).LastName, QStringLiteral("Не в этом запуске"));
    QCOMPARE(saved.row(1).IdentNr, 42);
    QCOMPARE(saved.row(2).Lna, 7);
    QCOMPARE(saved.row(2).IdentNr, 100007);
    QCOMPARE(saved.row(2).AreaNr, QString(20, u'7'));
    QCOMPARE(saved.row(2).Category, QString(20, u'к'));
}

void SubscrNamesTblTest::failedSaveIsReported()
{
    StationFixture f;
    SubscrNamesTbl t(&f.events());
    t.open(f.dir.filePath(QStringLiteral("missing/subscr.csv")));
    t.post(row(0, 1, 2, QStringLiteral("Х")));
    QVERIFY(!t.save());
    QVERIFY(f.eventMessages().last().startsWith(QStringLiteral("Не удалось записать справочник абонентов")));
}

QTEST_GUILESS_MAIN(SubscrNamesTblTest)
#include "SubscrNamesTblTest.moc"
