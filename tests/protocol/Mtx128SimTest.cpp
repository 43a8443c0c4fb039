// The MTX128 family end to end against the simulated exchange over loopback UDP: the station reads
// a module of 1,300 lines by the 128-line plan on its own (some first transmissions lost), every
// record equals the module's truth, packet and group of the second half of 640-line groups
// included; lines and a class are edited, written (the first command lost once) and read back.
// A module configured as MTX128 that answers with the MTX32 signature is refused with its message,
// and nothing of it is saved.

#include "app/ModuleDataFiles.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "events/EventLog.h"
#include "link/ServerLink.h"
#include "platform/Bytes.h"
#include "protocol/Mtx32Reader.h"
#include "protocol/Mtx32Writer.h"
#include "support/SimProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

constexpr int kWait = 180000;   // generous: the machine is shared
constexpr int kLines = 1300;

// Module 1: forty prefixes come first, so the lines' own prefixes (10000..10012) stand at
// positions 40 and on and need the seven prefix bits. Blocks 0..4 (lines 0..639) are on boards of
// type 1: lines 320..639 take the row four on. Rows keep their default packets (row p, packet p)
// and groups (row k, group k + 2), but row 6 has different packets in the two directions and row 7
// groups that disagree. Module 2 is an MTX32 module that the modules file calls MTX128.
QJsonObject exchange()
{
    QJsonArray prefixes;
    for (int i = 1; i <= 40; ++i)
        prefixes.append(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')));
    const QByteArray text = R"({
      "servers": [
        { "name": "Узел", "password": "node-pass",
          "modules": [
            { "number": 1, "model": "mtx128", "name": "МТХ-128 Юг",
              "lines": [
                { "from": 0, "to": 1299, "number": "1000000", "cli": [1, 2, 3, 0, 9], "class": [0, 3, 9, 14, 23],
                  "bans": [0, 1, 5], "type": [0, 2, 15], "count": [0, 1, 3], "equipped": [1, 1, 1, 1, 1, 1, 0] }
              ],
              "boards": [1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 4],
              "packets": [0, 1, 2, 3, 4, 5, { "in": 6, "out": 60 }],
              "groups": [2, 3, 4, 5, 6, 7, 8, { "a": 9, "b": 10 }],
              "classes": { "standard": [ {}, { "type": 4, "flags": "10100000" } ] },
              "ini": { "MTX128": "1", "RetryCnt": 3, "Timeout": 1000 } },
            { "number": 2, "model": "mtx32", "name": "МТХ-32 под видом 128",
              "lines": [ { "from": 0, "to": 9, "number": "2220000" } ],
              "ini": { "MTX128": "1", "Timeout": 1000 } }
          ] }
      ]
    })";
    QJsonObject o = QJsonDocument::fromJson(text).object();
    QJsonArray servers = o.value(QLatin1String("servers")).toArray();
    QJsonObject server = servers[0].toObject();
    QJsonArray modules = server.value(QLatin1String("modules")).toArray();
    QJsonObject m = modules[0].toObject();
    m.insert(QStringLiteral("prefixes"), prefixes);
    modules[0] = m;
    server.insert(QStringLiteral("modules"), modules);
    servers[0] = server;
    o.insert(QStringLiteral("servers"), servers);
    return o;
}

bool runUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(kWait);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return condition();
}

// The fields of a record that the module keeps, as the simulator's truth names them.
QMap<QString, int> recordFields(const TSubscrCollectionItem &s)
{
    return {{QStringLiteral("cli"), s.cliCategory},       {QStringLiteral("class"), s.classOfService},
            {QStringLiteral("ban-ld"), s.banLongDistance}, {QStringLiteral("ban-local"), s.banLocal},
            {QStringLiteral("ban-dept"), s.banDepartmental}, {QStringLiteral("type"), s.lineType},
            {QStringLiteral("count"), s.numberCount},      {QStringLiteral("tens"), s.tensUnits},
            {QStringLiteral("prefix"), s.prefixIndex},     {QStringLiteral("equipped"), s.equipped}};
}

} // namespace

class Mtx128SimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readEditWriteReadAgain();
};

void Mtx128SimTest::readEditWriteReadAgain()
{
    SimProcess sim(exchange());
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QTemporaryDir dir;
    SimProcess::StationOptions options;
    options.options.insert(QStringLiteral("SaveLastReadedModules"), QStringLiteral("1"));
    QVERIFY2(sim.writeStation(dir.path(), options), qPrintable(sim.errorString()));
    auto station = std::make_unique<Station>(ProgramDir(dir.path()));
    station->createDataModule();
    QVERIFY(station->initialize() == Station::StartResult::Ok);
    QVERIFY(station->createLink() == Station::LinkResult::Ok);
    ModuleRegistry &modules = station->modules();

    // The first transmissions of the first two requests are lost; each goes again.
    QVERIFY(sim.commandOk(QStringLiteral("drop 0 in cmd 2 code=16")));
    station->link().ConnectToServer(0);
    QVERIFY(runUntil([&] { return modules.findModule(0, 1) >= 0 && modules.findModule(0, 2) >= 0; }));
    const int index = modules.findModule(0, 1);
    const int refused = modules.findModule(0, 2);
    QVERIFY(modules.module(index).MTX128);
    // Half-way through the subscriber reads one reply is lost as well.
    QVERIFY(runUntil([&] { return modules.subscriberCount() >= 600; }));
    QVERIFY(sim.commandOk(QStringLiteral("drop 0 out cmd 1 code=17")));
    QVERIFY(runUntil([&] { return modules.module(index).dataState == 1; }));
    TModulesCollectionItem &m = modules.module(index);
    QCOMPARE(int(m.operationState), 1);
    QVERIFY(sim.counter(0, QStringLiteral("in-dropped")) >= 2);
    QCOMPARE(sim.counter(0, QStringLiteral("out-dropped")), 1);

    // The MTX32 module under the MTX128 name is refused at its signature: nothing of it is read.
    QVERIFY(runUntil([&] { return modules.module(refused).operationState == 1; }));
    QCOMPARE(int(modules.module(refused).dataState), 0);
    QVERIFY(!modules.module(refused).imageAnalysed);
    QVERIFY(modules.module(refused).dataQueue.isEmpty());
    bool refusal = false;
    for (int i = 0; i < station->events().count(); ++i)
        refusal = refusal
                  || station->events().at(i).message
                         == QStringLiteral("Не удалось произвести чтение данных: MTX128 ожидается, но MTX32 найден");
    QVERIFY(refusal);

    // Every line as the module holds it, its packet and group as the tables give them.
    int subscribersOfModule = 0;
    for (int pos = 0; pos < modules.subscriberCount(); ++pos)
        subscribersOfModule += modules.subscriber(pos).moduleIndex == index ? 1 : 0;
    QCOMPARE(subscribersOfModule, kLines);
    QCOMPARE(modules.subscriberCount(), kLines);             // none of the refused module
    for (int n = 0; n < kLines; ++n) {
        const QMap<QString, QString> t = sim.lineTruth(0, 1, n);
        QVERIFY(!t.isEmpty());
        const TSubscrCollectionItem &s = modules.subscriber(modules.findSubscriber(index, n));
        const QString where = QStringLiteral("line %1").arg(n);
        const bool equipped = t.value(QStringLiteral("equipped")) == u'1';
        QVERIFY2(bool(s.equipped) == equipped, qPrintable(where));
        if (equipped) {
            QVERIFY2(s.prefixIndex == t.value(QStringLiteral("prefix")).toInt(), qPrintable(where));
            QVERIFY2(s.prefixIndex >= 40, qPrintable(where));
            QVERIFY2(m.prefixTable.value(s.prefixIndex) + QString::asprintf("%.2d", int(s.tensUnits))
                         == t.value(QStringLiteral("number")),
                     qPrintable(where));
            QVERIFY2(s.classOfService == t.value(QStringLiteral("class")).toInt(), qPrintable(where));
        } else {
            QVERIFY2(s.prefixIndex == 255, qPrintable(where));
        }
        for (const char *key : {"tens", "cli", "ban-ld", "ban-local", "ban-dept", "type", "count", "packet", "group", "board"}) {
            const int record = QByteArray(key) == "packet" ? s.packetNumber
                               : QByteArray(key) == "group" ? s.groupPosition
                               : QByteArray(key) == "board" ? s.lineBoardType
                                                            : recordFields(s).value(QLatin1String(key));
            QVERIFY2(record == t.value(QLatin1String(key)).toInt(),
                     qPrintable(QStringLiteral("%1 %2: %3 in the record, %4 in the module").arg(where, QLatin1String(key))
                                    .arg(record).arg(t.value(QLatin1String(key)))));
        }
    }
    // Spot checks of the tables: line 330 (block 2, second half) takes row 6, whose directions
    // differ; line 900 (block 7, type 3) row 7, whose group copies differ.
    QCOMPARE(modules.subscriber(modules.findSubscriber(index, 330)).packetNumber, qint16(-1));
    QCOMPARE(modules.subscriber(modules.findSubscriber(index, 330)).groupPosition, qint16(8));
    QCOMPARE(modules.subscriber(modules.findSubscriber(index, 900)).packetNumber, qint16(7));
    QCOMPARE(modules.subscriber(modules.findSubscriber(index, 900)).groupPosition, qint16(-1));
    QCOMPARE(int(m.koRecords[1][0]), 4);

    // Edits: line 5 (CLI and class), lines 12 and 400 exchange their numbers, standard class 1.
    auto sub = [&](int line) -> TSubscrCollectionItem & { return modules.subscriber(modules.findSubscriber(index, line)); };
    sub(5).cliCategory = 7;
    sub(5).classOfService = 18;
    std::swap(sub(12).prefixIndex, sub(400).prefixIndex);
    std::swap(sub(12).tensUnits, sub(400).tensUnits);
    m.koRecords[1][2] = 1;
    m.dataState = 3;
    const QMap<QString, int> wanted5 = recordFields(sub(5));
    const QString number12 = sim.lineTruth(0, 1, 400).value(QStringLiteral("number"));
    const QString number400 = sim.lineTruth(0, 1, 12).value(QStringLiteral("number"));
    // The first write command is lost once.
    QVERIFY(sim.commandOk(QStringLiteral("drop 0 in cmd 1 code=16")));
    QCOMPARE(station->mtx32Writer().EncodeModuleChanges(index), Mtx32Writer::EncodeResult::Started);
    QVERIFY(runUntil([&] { return m.operationState == 1; }));
    QCOMPARE(int(m.dataState), 5);
    const QMap<QString, QString> truth5 = sim.lineTruth(0, 1, 5);
    for (auto f = wanted5.cbegin(); f != wanted5.cend(); ++f)
        QCOMPARE(truth5.value(f.key()).toInt(), f.value());
    QCOMPARE(sim.lineTruth(0, 1, 12).value(QStringLiteral("number")), number12);
    QCOMPARE(sim.lineTruth(0, 1, 400).value(QStringLiteral("number")), number400);
    QCOMPARE(SimProcess::fields(sim.command(QStringLiteral("class 0 1 1"))).value(QStringLiteral("flags")),
             QStringLiteral("11100000"));

    // Read again: the records are what was written.
    station->mtx32().StartModuleRead(index, QStringLiteral("пользователь дал команду на чтение"));
    QVERIFY(runUntil([&] { return m.operationState == 1; }));
    QCOMPARE(int(m.dataState), 1);
    QCOMPARE(recordFields(sub(5)), wanted5);
    QCOMPARE(m.prefixTable.value(sub(12).prefixIndex) + QString::asprintf("%.2d", int(sub(12).tensUnits)), number12);
    QCOMPARE(int(m.koRecords[1][2]), 1);
    QVERIFY(!station->mtx32Writer().hasDifferences(index));

    // At close only the module read is saved: one module record, its lines and no other.
    station->close();
    QFile modulesDat(dir.filePath(QStringLiteral("modules.dat")));
    QVERIFY(modulesDat.open(QIODevice::ReadOnly));
    const QByteArray saved = modulesDat.readAll();
    QCOMPARE(saved.size(), qsizetype(ModuleDataFile::kRecordSize));
    QCOMPARE(int(getLe16(saved, 4)), 1);
    QFile subscrDat(dir.filePath(QStringLiteral("subscr.dat")));
    QVERIFY(subscrDat.open(QIODevice::ReadOnly));
    QCOMPARE(subscrDat.size(), qint64(kLines) * SubscriberDataFile::kRecordSize);
}

QTEST_GUILESS_MAIN(Mtx128SimTest)
#include "Mtx128SimTest.moc"
