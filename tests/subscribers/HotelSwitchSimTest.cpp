// Automatic class switching end to end: the status table in a real SQLite database reached through
// the ODBC driver manager and the SQLite ODBC driver (data source "dbSwitch" of a private
// configuration), the station connected to the simulated exchange over loopback UDP. Two rows get a
// new wanted status: both lines change class in the module and both rows are recorded as current
// once the module has answered. A write the module refuses leaves its row pending until a later
// pass; an unknown number is told and left alone; the data source down is told once and the
// switching goes on when it is back; a status that tries to change the statement changes only its
// own row; a module busy with a read keeps its queue and its rows wait.

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "events/EventLog.h"
#include "link/ServerLink.h"
#include "platform/CodePage.h"
#include "protocol/Mtx32Reader.h"
#include "subscribers/HotelSwitch.h"
#include "support/OdbcSandbox.h"
#include "support/SimProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWait = 120000; // generous: the machine is shared

const char *kHotelExchange = R"({
  "servers": [
    { "name": "Узел", "password": "node-pass",
      "modules": [
        { "number": 1, "model": "mtx32", "name": "МТХ-32 Гостиница",
          "prefixes": ["23456"],
          "lines": [ { "from": 0, "to": 9, "number": "2345600", "class": [0] } ],
          "ini": { "RetryCnt": 3, "Timeout": 1000 } }
      ] }
  ]
})";

// The site's data source: a SQLite database behind the ODBC driver manager.
struct StatusTable {
    OdbcSandbox odbc{QStringLiteral("dbSwitch")};
    QString connection = QStringLiteral("statusTable");

    bool create()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connection);
        db.setDatabaseName(odbc.dataSource());
        if (!db.open())
            return false;
        QSqlQuery q(db);
        return q.exec(QStringLiteral("CREATE TABLE tblSubscriberStatus (ListNumber VARCHAR(30), StatusCurrent VARCHAR(50), "
                                     "StatusNew VARCHAR(50), StatusChangeLastTime VARCHAR(50))"));
    }
    QSqlDatabase db() { return QSqlDatabase::database(connection); }
    bool insert(const QString &number, const QString &current, const QString &wanted)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("INSERT INTO tblSubscriberStatus (ListNumber, StatusCurrent, StatusNew) VALUES (?, ?, ?)"));
        q.addBindValue(number);
        q.addBindValue(current);
        q.addBindValue(wanted);
        return q.exec();
    }
    bool setWanted(const QString &number, const QString &wanted)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("UPDATE tblSubscriberStatus SET StatusNew=? WHERE ListNumber=?"));
        q.addBindValue(wanted);
        q.addBindValue(number);
        return q.exec();
    }
    // StatusCurrent and StatusChangeLastTime of a row.
    QPair<QString, QString> current(const QString &number)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT StatusCurrent, StatusChangeLastTime FROM tblSubscriberStatus WHERE ListNumber=?"));
        q.addBindValue(number);
        if (!q.exec() || !q.next())
            return {QStringLiteral("<no row>"), {}};
        return {q.value(0).toString(), q.value(1).toString()};
    }
    int rows()
    {
        QSqlQuery q(db());
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM tblSubscriberStatus")) && q.next() ? q.value(0).toInt() : -1;
    }
};

} // namespace

class HotelSwitchSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void twoRowsSwitchedAfterTheModuleConfirms();
    void refusedWriteStaysPending();
    void statusThatTriesToChangeTheStatement();
    void busyModuleKeepsItsQueue();
    void dataSourceDownAndBack();

private:
    int pass();            // one pass and its writes answered; the events it told
    int classOf(int line); // the line's class in the module's truth
    bool told(const QString &text) const;

    std::unique_ptr<StatusTable> table_;
    std::unique_ptr<SimProcess> sim_;
    QTemporaryDir dir_;
    std::unique_ptr<Station> station_;
    QStringList events_;
    int index_ = -1;
};

void HotelSwitchSimTest::initTestCase()
{
    table_ = std::make_unique<StatusTable>();
    QVERIFY2(table_->odbc.ready(), qPrintable(table_->odbc.errorString()));
    QVERIFY2(QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")), "the Qt ODBC driver (libqt6sql6-odbc) is missing");
    QVERIFY2(table_->create(), qPrintable(table_->db().lastError().text()));

    sim_ = std::make_unique<SimProcess>(QJsonDocument::fromJson(kHotelExchange).object());
    QVERIFY2(sim_->start(), qPrintable(sim_->errorString()));
    QVERIFY2(sim_->writeStation(dir_.path()), qPrintable(sim_->errorString()));
    // The status words of the site: "free" standard class 1, "guest" standard class 3, "vip"
    // extended class 2. The timer is left to the test.
    QFile ini(dir_.filePath(QStringLiteral("zelvar.ini")));
    QVERIFY(ini.open(QIODevice::Append));
    ini.write(CodePage::toCp1251(QStringLiteral("\r\n[SubTrans]\r\nfree=1\r\nguest=3\r\nvip=10\r\n[HotelOptions]\r\nHotel=True\r\n")));
    ini.close();

    station_ = std::make_unique<Station>(ProgramDir(dir_.path()));
    station_->createDataModule();
    connect(&station_->events(), &EventLog::eventAdded, this, [this](int, int, int, int, const QString &t) { events_ << t; });
    QVERIFY(station_->initialize() == Station::StartResult::Ok);
    QVERIFY(station_->createLink() == Station::LinkResult::Ok);
    QVERIFY(!station_->hotel().timerRunning());
    station_->link().ConnectToServer(0);
    QTRY_VERIFY_WITH_TIMEOUT(station_->modules().findModule(0, 1) >= 0, kWait);
    index_ = station_->modules().findModule(0, 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(station_->modules().module(index_).dataState), 1, kWait);
    QCOMPARE(station_->modules().subscriberCount(), 10);
}

void HotelSwitchSimTest::cleanupTestCase()
{
    if (station_)
        station_->close();
    station_.reset();
    if (table_)
        QSqlDatabase::database(table_->connection).close();
}

int HotelSwitchSimTest::pass()
{
    const qsizetype before = events_.size();
    station_->hotel().Hotel1Timer1Timer();
    TModulesCollectionItem &m = station_->modules().module(index_);
    [&] { QTRY_VERIFY_WITH_TIMEOUT(station_->hotel().pendingCount() == 0 && m.dataQueue.isEmpty() && !m.awaitingReply, kWait); }();
    return int(events_.size() - before);
}

int HotelSwitchSimTest::classOf(int line)
{
    return sim_->lineTruth(0, 1, line).value(QStringLiteral("class")).toInt();
}

bool HotelSwitchSimTest::told(const QString &text) const
{
    return events_.contains(text);
}

void HotelSwitchSimTest::twoRowsSwitchedAfterTheModuleConfirms()
{
    QVERIFY(table_->insert(QStringLiteral("2345603"), QStringLiteral("free"), QStringLiteral("GUEST")));
    QVERIFY(table_->insert(QStringLiteral("2345607"), QStringLiteral("free"), QStringLiteral("vip")));
    QVERIFY(table_->insert(QStringLiteral("2345605"), QStringLiteral("free"), QStringLiteral("free"))); // nothing wanted
    QVERIFY(table_->insert(QStringLiteral("7777777"), QStringLiteral("free"), QStringLiteral("guest"))); // no such line
    QVERIFY(sim_->commandOk(QStringLiteral("writes 0 1 reset")));
    pass();
    QCOMPARE(classOf(3), 3);
    QCOMPARE(classOf(7), 10);
    QCOMPARE(classOf(5), 0);
    // Exactly the two class writes reached the module.
    QCOMPARE(sim_->command(QStringLiteral("writes 0 1")), QStringLiteral("ok 81-22=1 81-33=1"));
    // StatusNew is recorded as read, with the time of the change.
    QCOMPARE(table_->current(QStringLiteral("2345603")).first, QStringLiteral("GUEST"));
    QVERIFY(!table_->current(QStringLiteral("2345603")).second.isEmpty());
    QCOMPARE(table_->current(QStringLiteral("2345607")).first, QStringLiteral("vip"));
    QCOMPARE(table_->current(QStringLiteral("2345605")).second, QString());
    QCOMPARE(table_->current(QStringLiteral("7777777")).first, QStringLiteral("free"));
    QVERIFY(told(QStringLiteral("Абонент 2345603 переведён в GUEST")));
    QVERIFY(told(QStringLiteral("Абонент 2345607 переведён в vip")));
    QVERIFY(told(QStringLiteral("Абонент 7777777 не найден")));
    // The station's own record of the lines follows the module's answers.
    const ModuleRegistry &r = station_->modules();
    QCOMPARE(int(r.subscriber(r.findSubscriber(index_, 3)).classOfService), 3);
    QCOMPARE(int(r.subscriber(r.findSubscriber(index_, 7)).classOfService), 10);

    // Nothing is wanted any more: the next pass writes nothing but tells the unknown number again.
    QVERIFY(sim_->commandOk(QStringLiteral("writes 0 1 reset")));
    events_.clear();
    pass();
    QCOMPARE(sim_->command(QStringLiteral("writes 0 1")), QStringLiteral("ok"));
    QCOMPARE(events_, QStringList{QStringLiteral("Абонент 7777777 не найден")});
    QVERIFY(table_->setWanted(QStringLiteral("7777777"), QStringLiteral("free")));
}

void HotelSwitchSimTest::refusedWriteStaysPending()
{
    // Line 3 goes back to "free" (standard class 1), line 7 to "guest" (standard class 3); the
    // module refuses the first write to class 1.
    QVERIFY(table_->setWanted(QStringLiteral("2345603"), QStringLiteral("free")));
    QVERIFY(table_->setWanted(QStringLiteral("2345607"), QStringLiteral("guest")));
    QVERIFY(sim_->commandOk(QStringLiteral("fail-write 0 1 81-31 1")));
    events_.clear();
    pass();
    QCOMPARE(classOf(3), 3);
    QCOMPARE(table_->current(QStringLiteral("2345603")).first, QStringLiteral("GUEST"));
    QCOMPARE(classOf(7), 3);
    QCOMPARE(table_->current(QStringLiteral("2345607")).first, QStringLiteral("guest"));
    QVERIFY(told(QStringLiteral("Абонент 2345603: модуль 1 - МТХ-32 Гостиница не подтвердил переключение класса, "
                                "повтор при следующей проверке")));
    QVERIFY(!told(QStringLiteral("Абонент 2345603 переведён в free")));

    // The next pass tries the row again, and now the module takes it.
    pass();
    QCOMPARE(classOf(3), 1);
    QCOMPARE(table_->current(QStringLiteral("2345603")).first, QStringLiteral("free"));
    QVERIFY(told(QStringLiteral("Абонент 2345603 переведён в free")));
}

void HotelSwitchSimTest::statusThatTriesToChangeTheStatement()
{
    const QString hostile = QStringLiteral("x', StatusCurrent='owned' WHERE 1=1; DELETE FROM tblSubscriberStatus; --");
    QVERIFY(table_->setWanted(QStringLiteral("2345605"), hostile));
    const int rowsBefore = table_->rows();
    pass();
    // An unknown word selects standard class 0; the text lands in its own row as it stands.
    QCOMPARE(classOf(5), 0);
    QCOMPARE(table_->current(QStringLiteral("2345605")).first, hostile);
    QCOMPARE(table_->rows(), rowsBefore);
    QCOMPARE(table_->current(QStringLiteral("2345603")).first, QStringLiteral("free"));
    QCOMPARE(table_->current(QStringLiteral("2345607")).first, QStringLiteral("guest"));
}

void HotelSwitchSimTest::busyModuleKeepsItsQueue()
{
    // A read of the module runs: the pass leaves its queue alone and its row as it is.
    QVERIFY(table_->setWanted(QStringLiteral("2345607"), QStringLiteral("free")));
    TModulesCollectionItem &m = station_->modules().module(index_);
    station_->mtx32().StartModuleRead(index_, QStringLiteral("проверка"));
    QCOMPARE(int(m.operationState), 2);
    const QList<QByteArray> readQueue = m.dataQueue;
    QVERIFY(sim_->commandOk(QStringLiteral("writes 0 1 reset")));
    station_->hotel().Hotel1Timer1Timer();
    QCOMPARE(m.dataQueue, readQueue);
    QCOMPARE(station_->hotel().pendingCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(int(m.operationState), 1, kWait);
    QCOMPARE(sim_->command(QStringLiteral("writes 0 1")), QStringLiteral("ok"));
    QCOMPARE(table_->current(QStringLiteral("2345607")).first, QStringLiteral("guest"));
    // Once the module is idle the next tick switches the line.
    pass();
    QCOMPARE(classOf(7), 1);
    QCOMPARE(table_->current(QStringLiteral("2345607")).first, QStringLiteral("free"));
}

void HotelSwitchSimTest::dataSourceDownAndBack()
{
    HotelSwitch &hotel = station_->hotel();
    QVERIFY(table_->setWanted(QStringLiteral("2345603"), QStringLiteral("guest")));
    hotel.setDataSource(QStringLiteral("dbSwitchMissing"));
    events_.clear();
    QCOMPARE(pass(), 1);
    QVERIFY2(events_.value(0).startsWith(QStringLiteral("Ошибка базы данных:")), qPrintable(events_.value(0)));
    QVERIFY(hotel.databaseFailing());
    // Down again on the next ticks: nothing more is told, nothing is written.
    QCOMPARE(pass(), 0);
    QCOMPARE(pass(), 0);
    QCOMPARE(classOf(3), 1);

    hotel.setDataSource(QStringLiteral("dbSwitch"));
    pass();
    QVERIFY(!hotel.databaseFailing());
    QVERIFY(told(QStringLiteral("База данных переключения классов снова доступна")));
    QCOMPARE(classOf(3), 3);
    QCOMPARE(table_->current(QStringLiteral("2345603")).first, QStringLiteral("guest"));
}

QTEST_GUILESS_MAIN(HotelSwitchSimTest)
#include "HotelSwitchSimTest.moc"
