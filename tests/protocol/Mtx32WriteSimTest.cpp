// Writing changes end to end against the simulated exchange over loopback UDP: three lines and two
// classes are edited in memory, written (the line swap refused twice on the way), and the module,
// read again, holds exactly the edits; the module's own truth says the same field by field.

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "events/EventLog.h"
#include "link/ServerLink.h"
#include "platform/CodePage.h"
#include "protocol/Mtx32Reader.h"
#include "protocol/Mtx32Writer.h"
#include "subscribers/CrossJournal.h"
#include "support/SimProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWait = 120000;   // generous: the machine is shared

const char *kExchange = R"({
  "servers": [
    { "name": "Узел", "password": "node-pass",
      "modules": [
        { "number": 1, "model": "mtx32", "name": "МТХ-32 Центр",
          "prefixes": ["23456", "23457"],
          "lines": [
            { "from": 0, "to": 39, "number": "2345600", "cli": [1, 2, 0], "class": [0, 3, 9, 14],
              "bans": [0, 1, 5], "type": [0, 2], "count": [0, 1, 3] },
            { "line": 20, "number": "2345755" }
          ],
          "classes": { "standard": [ { "type": 1, "flags": "10000000" }, {}, { "type": 2, "flags": "01000001" } ],
                       "extended": [ {}, {}, {}, {}, {}, { "flags": "11110000000000001" } ] },
          "ini": { "RetryCnt": 3, "Timeout": 1000 } }
      ] }
  ]
})";

struct Connected {
    SimProcess sim{QJsonDocument::fromJson(kExchange).object()};
    QTemporaryDir dir;
    std::unique_ptr<Station> station;
    int index = -1;

    bool start()
    {
        if (!sim.start() || !sim.writeStation(dir.path()))
            return false;
        station = std::make_unique<Station>(ProgramDir(dir.path()));
        station->createDataModule();
        return station->initialize() == Station::StartResult::Ok && station->createLink() == Station::LinkResult::Ok;
    }
    ModuleRegistry &modules() { return station->modules(); }
    TModulesCollectionItem &module() { return modules().module(index); }
    TSubscrCollectionItem &sub(int line) { return modules().subscriber(modules().findSubscriber(index, line)); }
};

// The fields of a record that the module keeps, as the simulator's truth names them.
QMap<QString, int> recordFields(const TSubscrCollectionItem &s)
{
    return {{QStringLiteral("cli"), s.cliCategory},       {QStringLiteral("class"), s.classOfService},
            {QStringLiteral("ban-ld"), s.banLongDistance}, {QStringLiteral("ban-local"), s.banLocal},
            {QStringLiteral("ban-dept"), s.banDepartmental}, {QStringLiteral("type"), s.lineType},
            {QStringLiteral("count"), s.numberCount},      {QStringLiteral("sova"), s.bit9Flag},
            {QStringLiteral("tens"), s.tensUnits},         {QStringLiteral("prefix"), s.prefixIndex},
            {QStringLiteral("equipped"), s.equipped}};
}

QString flagsOf(const KoRecord &k, int count)
{
    QString text;
    for (int b = 1; b <= count; ++b)
        text += QString::number(k[size_t(b)]);
    return text;
}

} // namespace

class Mtx32WriteSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editsReachTheModule();
    void countWithSovaReadsBackAsTheModuleKeepsIt();
};

void Mtx32WriteSimTest::editsReachTheModule()
{
    Connected c;
    QVERIFY2(c.start(), qPrintable(c.sim.errorString()));
    c.station->link().ConnectToServer(0);
    QTRY_VERIFY_WITH_TIMEOUT(c.modules().findModule(0, 1) >= 0, kWait);
    c.index = c.modules().findModule(0, 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(c.module().dataState), 1, kWait);
    QCOMPARE(c.modules().subscriberCount(), 40);

    // Line 3: every field but the number (the number count stays below 4: SOVA is its top bit).
    TSubscrCollectionItem &a = c.sub(3);
    QCOMPARE(int(a.classOfService), 14);
    a.cliCategory = 5;
    a.classOfService = 12;
    a.banDepartmental = 1;
    a.banLocal = 1;
    a.banLongDistance = 0;
    a.lineType = 11;
    a.numberCount = 2;
    // Lines 7 and 20 exchange their directory numbers (2345607 and 2345755), as a re-crossing does.
    TSubscrCollectionItem &b = c.sub(7);
    TSubscrCollectionItem &d = c.sub(20);
    std::swap(b.prefixIndex, d.prefixIndex);
    std::swap(b.tensUnits, d.tensUnits);
    c.station->crossJournal().AddCross(c.module(), QDateTime::currentDateTime(), QStringLiteral("проверка"), b, d);
    // Standard class 2 and extended class 5.
    KoRecord &s2 = c.module().koRecords[2];
    s2[0] = 9;
    s2[3] = 1;
    s2[8] = 0;
    KoRecord &e5 = c.module().koRecords[8 + 5];
    e5[1] = 0;
    e5[5] = 1;
    e5[14] = 1;
    e5[16] = 1;
    c.module().dataState = 3;

    const QMap<QString, int> wantedA = recordFields(a);
    const QMap<QString, int> wantedB = recordFields(b);
    const QMap<QString, int> wantedD = recordFields(d);
    const KoRecord wantedS2 = s2;
    const KoRecord wantedE5 = e5;

    // The module refuses the line swap twice before it takes it.
    QVERIFY(c.sim.commandOk(QStringLiteral("refuse-swap 0 1 2")));
    QVERIFY(c.sim.commandOk(QStringLiteral("writes 0 1 reset")));
    QCOMPARE(c.station->mtx32Writer().EncodeModuleChanges(c.index), Mtx32Writer::EncodeResult::Started);
    QCOMPARE(int(c.module().operationState), 3);
    QTRY_COMPARE_WITH_TIMEOUT(int(c.module().operationState), 1, kWait);
    QCOMPARE(int(c.module().dataState), 5);
    // The write commands the module received (the whole count list: a single key is looked up in
    // upper case, which the swap keys are not written in).
    const QMap<QString, QString> writes = SimProcess::fields(c.sim.command(QStringLiteral("writes 0 1")));
    QCOMPARE(writes.value(QStringLiteral("05")), QStringLiteral("3"));
    QCOMPARE(writes.value(QStringLiteral("05-refused")), QStringLiteral("2"));
    QCOMPARE(writes.value(QStringLiteral("05-done")), QStringLiteral("1"));
    QCOMPARE(writes.value(QStringLiteral("84-03")), QStringLiteral("1"));
    QCOMPARE(writes.value(QStringLiteral("84-02")), QStringLiteral("1"));
    // The re-crossing reached the module: it is in the journal now.
    QCOMPARE(c.station->crossJournal().journal().size(), size_t(1));
    QVERIFY(c.station->crossJournal().pending().empty());

    // The module's truth is the edits.
    const QMap<int, QMap<QString, int>> wanted{{3, wantedA}, {7, wantedB}, {20, wantedD}};
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const QMap<QString, QString> truth = c.sim.lineTruth(0, 1, it.key());
        QVERIFY(!truth.isEmpty());
        for (auto f = it->cbegin(); f != it->cend(); ++f)
            QVERIFY2(truth.value(f.key()).toInt() == f.value(),
                     qPrintable(QStringLiteral("line %1 %2: %3 in the module, %4 written")
                                    .arg(it.key()).arg(f.key(), truth.value(f.key())).arg(f.value())));
    }
    QCOMPARE(c.sim.lineTruth(0, 1, 7).value(QStringLiteral("number")), QStringLiteral("2345755"));
    QCOMPARE(c.sim.lineTruth(0, 1, 20).value(QStringLiteral("number")), QStringLiteral("2345607"));
    const auto s2Truth = SimProcess::fields(c.sim.command(QStringLiteral("class 0 1 2")));
    QCOMPARE(s2Truth.value(QStringLiteral("type")).toInt(), 9);
    QCOMPARE(s2Truth.value(QStringLiteral("flags")), flagsOf(wantedS2, 8));
    const auto e5Truth = SimProcess::fields(c.sim.command(QStringLiteral("class 0 1 13")));
    QCOMPARE(e5Truth.value(QStringLiteral("flags")), flagsOf(wantedE5, 17));

    // Read again: every record and class is what was written.
    c.station->mtx32().StartModuleRead(c.index, QStringLiteral("пользователь дал команду на чтение"));
    QCOMPARE(int(c.module().operationState), 2);
    QTRY_COMPARE_WITH_TIMEOUT(int(c.module().operationState), 1, kWait);
    QCOMPARE(int(c.module().dataState), 1);
    QCOMPARE(recordFields(c.sub(3)), wantedA);
    QCOMPARE(recordFields(c.sub(7)), wantedB);
    QCOMPARE(recordFields(c.sub(20)), wantedD);
    QCOMPARE(flagsOf(c.module().koRecords[2], 8), flagsOf(wantedS2, 8));
    QCOMPARE(int(c.module().koRecords[2][0]), 9);
    QCOMPARE(flagsOf(c.module().koRecords[13], 17), flagsOf(wantedE5, 17));
    QVERIFY(!c.station->mtx32Writer().hasDifferences(c.index));

    // The operator log names the subscriber change and both classes.
    QFile opLog(c.station->opLogPath());
    QVERIFY(opLog.open(QIODevice::ReadOnly));
    const QString log = CodePage::fromCp1251(opLog.readAll());
    QVERIFY2(log.contains(QStringLiteral("Абонентские данные изменемы на Сервере:[Узел]Модуль:[1 - МТХ-32 Центр]ЛНА:[3]/"
                                         "АОН:5/КлассОбслуж:PКО 4/СНН:2/ТАЛ:b/,Огр.Ведом.,Огр.Исход.\r\n")),
             qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("в СКО2 на значение:01010000\r\n")));
    QVERIFY(log.contains(QStringLiteral("в РКО5 на значение:1100000001011\r\n")));
    c.station->close();
}

void Mtx32WriteSimTest::countWithSovaReadsBackAsTheModuleKeepsIt()
{
    // The module keeps SOVA as the top bit of the number count. A count of 2 with SOVA switched on
    // goes out as the two commands of the layout, and the module then holds count 6 with SOVA on:
    // the records show that, and the write is done (nothing is left "ИЗМЕНЕН").
    Connected c;
    QVERIFY2(c.start(), qPrintable(c.sim.errorString()));
    c.station->link().ConnectToServer(0);
    QTRY_VERIFY_WITH_TIMEOUT(c.modules().findModule(0, 1) >= 0, kWait);
    c.index = c.modules().findModule(0, 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(c.module().dataState), 1, kWait);
    TSubscrCollectionItem &s = c.sub(0);
    QCOMPARE(int(s.numberCount), 0);
    QCOMPARE(int(s.bit9Flag), 0);
    s.numberCount = 2;
    s.bit9Flag = 1;
    c.module().dataState = 3;
    QCOMPARE(c.station->mtx32Writer().EncodeModuleChanges(c.index), Mtx32Writer::EncodeResult::Started);
    QTRY_COMPARE_WITH_TIMEOUT(int(c.module().operationState), 1, kWait);
    QCOMPARE(int(c.module().dataState), 5);
    const QMap<QString, QString> truth = c.sim.lineTruth(0, 1, 0);
    QCOMPARE(truth.value(QStringLiteral("count")), QStringLiteral("6"));
    QCOMPARE(truth.value(QStringLiteral("sova")), QStringLiteral("1"));
    QCOMPARE(int(s.numberCount), 6);
    QCOMPARE(int(s.bit9Flag), 1);
    QCOMPARE(c.sim.command(QStringLiteral("writes 0 1 81-52")), QStringLiteral("ok 1"));
    QCOMPARE(c.sim.command(QStringLiteral("writes 0 1 81-61")), QStringLiteral("ok 1"));
    c.station->close();
}

QTEST_GUILESS_MAIN(Mtx32WriteSimTest)
#include "Mtx32WriteSimTest.moc"
