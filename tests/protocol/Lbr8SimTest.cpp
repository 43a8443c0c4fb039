// The LBR8 protocol end to end against the simulated exchange over loopback UDP: the station reads
// the module's region on its own when the server reports it linked, through lost first
// transmissions, a lost acknowledgement, a frame with a wrong check byte and an acknowledgement of
// the frame before; every line and class equals what the module holds. Lines and a class are
// edited and written into RAM, then copied into ROM; a restart of the module makes the station read
// it again, and the records are the edits.

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "equipment/EquipmentTree.h"
#include "events/EventLog.h"
#include "link/ServerLink.h"
#include "protocol/Lbr8Codec.h"
#include "protocol/Lbr8Protocol.h"
#include "support/SimProcess.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

constexpr int kWait = 120000;   // generous: the machine is shared

// Module 4: two hundreds (234.., 567..) of five-digit numbers, 60 lines with numbers; class 0
// with a black list and a direction mask, class 2 with bits of no record byte; two 16-line boards
// and the diagnostics board. Its first acknowledgement is lost.
const char *kExchange = R"({
  "servers": [
    { "name": "Узел", "password": "node-pass",
      "modules": [
        { "number": 4, "kind": "lbr8", "main": "monitor", "name": "ЛБР-8 Север",
          "prefixes": ["234", "567"],
          "lines": [
            { "from": 0, "to": 49, "number": "23400", "class": [0, 1, 7], "cli": [1, 2, 9] },
            { "from": 60, "to": 69, "number": "56790", "class": 5 }
          ],
          "classes": [ { "flags": "1111100000", "mask": "7", "blackList": "8,9" }, {},
                       { "flags": "0000011111", "spare": 10 } ],
          "slots": [3, 3, 84],
          "faults": { "loseAck": 1 },
          "ini": { "BaseAddr": "1000", "HndCount": 2, "NumValency": 5, "RetryCnt": 4, "Timeout": 1000 } }
      ] }
  ]
})";

bool runUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(kWait);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return condition();
}

QString flagsOf(const KoRecord &k)
{
    QString text;
    for (int b = 0; b < 10; ++b)
        text += QString::number(k[size_t(b)]);
    return text;
}

} // namespace

class Lbr8SimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readEditWriteReadAgain();

private:
    void compareWithModule(SimProcess &sim, ModuleRegistry &modules, int index);
};

void Lbr8SimTest::compareWithModule(SimProcess &sim, ModuleRegistry &modules, int index)
{
    const TModulesCollectionItem &m = modules.module(index);
    for (int n = 0; n < 128; ++n) {
        const QMap<QString, QString> t = SimProcess::fields(sim.command(QStringLiteral("lbr8-line 0 4 %1").arg(n)));
        QVERIFY(!t.isEmpty());
        const TSubscrCollectionItem &s = modules.subscriber(modules.findSubscriber(index, n));
        const QString where = QStringLiteral("line %1").arg(n);
        const int prefix = t.value(QStringLiteral("prefix")).toInt();
        QVERIFY2(s.prefixIndex == prefix, qPrintable(where));
        if (prefix == 255)
            continue;
        QVERIFY2(m.prefixTable.value(s.prefixIndex) + QString::asprintf("%.2d", int(s.tensUnits))
                     == t.value(QStringLiteral("number")),
                 qPrintable(where));
        QVERIFY2(s.cliCategory == t.value(QStringLiteral("cli")).toInt(), qPrintable(where));
        QVERIFY2(s.classOfService == t.value(QStringLiteral("class")).toInt(), qPrintable(where));
    }
    for (int k = 0; k < 8; ++k) {
        const QMap<QString, QString> t = SimProcess::fields(sim.command(QStringLiteral("lbr8-class 0 4 %1").arg(k)));
        const KoRecord &r = m.koRecords[size_t(k)];
        QCOMPARE(flagsOf(r), t.value(QStringLiteral("flags")));
        QCOMPARE(lbr8::maskText(r).isEmpty() ? QStringLiteral("-") : lbr8::maskText(r), t.value(QStringLiteral("mask")));
        QCOMPARE(lbr8::blackListText(r).isEmpty() ? QStringLiteral("-") : lbr8::blackListText(r),
                 t.value(QStringLiteral("blacklist")));
    }
}

void Lbr8SimTest::readEditWriteReadAgain()
{
    SimProcess sim(QJsonDocument::fromJson(kExchange).object());
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QTemporaryDir dir;
    QVERIFY2(sim.writeStation(dir.path()), qPrintable(sim.errorString()));
    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    QVERIFY(station.initialize() == Station::StartResult::Ok);
    QVERIFY(station.createLink() == Station::LinkResult::Ok);
    ModuleRegistry &modules = station.modules();
    Lbr8Protocol &lbr8 = station.lbr8();

    // The first transmission of the first frame is lost; its repetition is taken but its
    // acknowledgement is lost (the description's fault): the third transmission goes through.
    // Half-way through the region, a frame with a wrong check byte and an acknowledgement of the
    // frame before: ordered between two replies, as the progress of the read is shown.
    QVERIFY(sim.commandOk(QStringLiteral("drop 0 in cmd 1 code=16")));
    bool badCheck = false, staleAck = false;
    QObject::connect(&modules, &ModuleRegistry::statusLineChanged, &modules, [&] {
        const int i = modules.findModule(0, 4);
        if (i < 0 || modules.module(i).operationState != 2)
            return;
        // The read's queue is filled just after its start is shown.
        const qsizetype left = modules.module(i).dataQueue.size();
        if (left == 0)
            return;
        if (!badCheck && left < 40)
            badCheck = sim.commandOk(QStringLiteral("lbr8-fault 0 4 bad-check 1"));
        if (!staleAck && left < 30)
            staleAck = sim.commandOk(QStringLiteral("lbr8-fault 0 4 repeat-seq 1"));
    });
    station.link().ConnectToServer(0);
    QVERIFY(runUntil([&] { return modules.findModule(0, 4) >= 0; }));
    const int index = modules.findModule(0, 4);
    TModulesCollectionItem &m = modules.module(index);
    QCOMPARE(int(m.family), 1);
    QVERIFY(runUntil([&] { return m.dataState == 1; }));
    QVERIFY(badCheck);
    QVERIFY(staleAck);
    QCOMPARE(int(m.operationState), 1);
    QVERIFY(lbr8.droppedReplies() >= 2);
    QVERIFY(SimProcess::fields(sim.command(QStringLiteral("lbr8-info 0 4"))).value(QStringLiteral("repeats")).toInt() >= 1);
    QCOMPARE(m.prefixTable, (QStringList{QStringLiteral("234"), QStringLiteral("567")}));
    compareWithModule(sim, modules, index);
    // The branch of the tree: one block with the three boards.
    const EquipmentTreeModel::Node *node = station.equipment().moduleNode(index);
    QVERIFY(node);
    QCOMPARE(node->children.size(), size_t(1));
    QCOMPARE(node->children[0]->children.size(), size_t(1 + 3));

    // Edits: line 3 gets 567 12, class 2 and CLI 4; line 8 loses its number; class 1 gets flags,
    // a mask and a black list.
    auto sub = [&](int line) -> TSubscrCollectionItem & { return modules.subscriber(modules.findSubscriber(index, line)); };
    sub(3).prefixIndex = 1;
    sub(3).tensUnits = 12;
    sub(3).classOfService = 2;
    sub(3).cliCategory = 4;
    sub(8).prefixIndex = 255;
    KoRecord &c1 = m.koRecords[1];
    c1[1] = 1;
    c1[9] = 1;
    QVERIFY(lbr8::setMaskText(c1, QStringLiteral("3")));
    QVERIFY(lbr8::setBlackListText(c1, QStringLiteral("12,0")));
    m.dataState = 3;
    lbr8.UpdateLbr8Image(index);
    const KoRecord wanted1 = c1;

    // Into RAM, with a lost acknowledgement on the way.
    QVERIFY(sim.commandOk(QStringLiteral("lbr8-fault 0 4 lose-ack 1")));
    QVERIFY(lbr8.WriteLbr8ToRam(index));
    QVERIFY(runUntil([&] { return m.operationState == 1 && !m.awaitingAck; }));
    QCOMPARE(int(m.dataState), 4);
    QCOMPARE(SimProcess::fields(sim.command(QStringLiteral("lbr8-line 0 4 3"))).value(QStringLiteral("number")),
             QStringLiteral("56712"));
    QCOMPARE(SimProcess::fields(sim.command(QStringLiteral("lbr8-line 0 4 8"))).value(QStringLiteral("prefix")),
             QStringLiteral("255"));
    const QMap<QString, QString> class1 = SimProcess::fields(sim.command(QStringLiteral("lbr8-class 0 4 1")));
    QCOMPARE(class1.value(QStringLiteral("flags")), QStringLiteral("0100000001"));
    QCOMPARE(class1.value(QStringLiteral("mask")), QStringLiteral("3"));
    QCOMPARE(class1.value(QStringLiteral("blacklist")), QStringLiteral("12,0"));
    // Class 2 keeps the bits the station has no record byte for.
    QCOMPARE(SimProcess::fields(sim.command(QStringLiteral("lbr8-class 0 4 2"))).value(QStringLiteral("spare")),
             QStringLiteral("10"));
    QCOMPARE(SimProcess::fields(sim.command(QStringLiteral("lbr8-info 0 4"))).value(QStringLiteral("rom")),
             QStringLiteral("differs"));

    // Into ROM: RAM holds the data, only the copy goes.
    QVERIFY(lbr8.WriteLbr8ToRom(index));
    QVERIFY(runUntil([&] { return m.dataState == 5; }));
    QCOMPARE(SimProcess::fields(sim.command(QStringLiteral("lbr8-info 0 4"))).value(QStringLiteral("rom")),
             QStringLiteral("same"));

    // The module restarts from its ROM: the station reads it again and finds the edits.
    QVERIFY(sim.commandOk(QStringLiteral("restart 0 4")));
    QVERIFY(runUntil([&] { return m.operationState == 1 && m.dataState == 1; }));
    compareWithModule(sim, modules, index);
    QCOMPARE(sub(3).prefixIndex, qint16(1));
    QCOMPARE(sub(3).tensUnits, qint16(12));
    QCOMPARE(sub(8).prefixIndex, qint16(255));
    QCOMPARE(flagsOf(m.koRecords[1]), flagsOf(wanted1));
    QCOMPARE(lbr8::blackListText(m.koRecords[1]), QStringLiteral("12,0"));
    QVERIFY(!lbr8.hasDifferences(index));
    bool restarted = false;
    for (int i = 0; i < station.events().count(); ++i)
        restarted = restarted || station.events().at(i).message == QStringLiteral("Модуль рестартовал!");
    QVERIFY(restarted);
    station.close();
}

QTEST_GUILESS_MAIN(Lbr8SimTest)
#include "Lbr8SimTest.moc"
