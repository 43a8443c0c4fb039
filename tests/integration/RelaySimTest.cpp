// Two stations and one simulated server: station A holds the server; station B finds it held,
// its operator agrees to connect through A, and B reads an MTX32 module through A to the same
// records A read itself. When A closes, B is told the connection is over and connects to the
// server directly.

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "events/EventLog.h"
#include "link/ServerLink.h"
#include "link/TSrvRecord.h"
#include "link/TransparentClients.h"
#include "support/SimProcess.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWait = 120000;   // generous: the machine is shared

// The simulator tells the two stations apart by their system ports (both live on loopback).
const char *kExchange = R"({
  "servers": [
    { "name": "Узел", "password": "node-pass", "stationsByPort": true,
      "modules": [
        { "number": 1, "model": "mtx32", "name": "МТХ-32 Центр",
          "prefixes": ["23456", "23457"],
          "lines": [
            { "from": 0, "to": 63, "number": "2345600", "cli": [1, 2, 3], "class": [0, 3, 7, 9],
              "bans": [0, 1, 2], "equipped": [1, 1, 1, 0] },
            { "from": 64, "to": 95, "number": "2345700", "cli": 4, "class": [8, 12] }
          ],
          "ini": { "RetryCnt": 3, "Timeout": 2000 } }
      ] }
  ]
})";

struct Line {
    int line, prefix, tens, cls, cli, equipped;
    friend bool operator==(const Line &, const Line &) = default;
};

QList<Line> linesOf(ModuleRegistry &modules, int index)
{
    QList<Line> out;
    for (int i = 0; i < modules.subscriberCount(); ++i) {
        const TSubscrCollectionItem &s = modules.subscriber(i);
        if (s.moduleIndex == index)
            out.append({s.lineNumber, s.prefixIndex, s.tensUnits, s.classOfService, s.cliCategory, s.equipped});
    }
    std::sort(out.begin(), out.end(), [](const Line &a, const Line &b) { return a.line < b.line; });
    return out;
}

} // namespace

class RelaySimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondStationReadsThroughTheFirst();

private:
    std::unique_ptr<Station> start(const QString &dir);
};

std::unique_ptr<Station> RelaySimTest::start(const QString &dir)
{
    auto station = std::make_unique<Station>(ProgramDir(dir));
    station->createDataModule();
    if (station->initialize() != Station::StartResult::Ok || station->createLink() != Station::LinkResult::Ok)
        return nullptr;
    return station;
}

void RelaySimTest::secondStationReadsThroughTheFirst()
{
    SimProcess sim(QJsonDocument::fromJson(kExchange).object());
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QTemporaryDir dirA, dirB;
    QVERIFY2(sim.writeStation(dirA.path()), qPrintable(sim.errorString()));
    QVERIFY2(sim.writeStation(dirB.path()), qPrintable(sim.errorString()));

    // Station A connects and reads the module.
    std::unique_ptr<Station> a = start(dirA.path());
    QVERIFY(a);
    a->link().ConnectToServer(0);
    QTRY_VERIFY_WITH_TIMEOUT(a->modules().findModule(0, 1) >= 0, kWait);
    const int moduleA = a->modules().findModule(0, 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(a->modules().module(moduleA).dataState), 1, kWait);
    const QList<Line> readByA = linesOf(a->modules(), moduleA);
    QCOMPARE(readByA.size(), 96);

    // Station B finds the server held by A; its operator agrees to connect through A.
    std::unique_ptr<Station> b = start(dirB.path());
    QVERIFY(b);
    QStringList eventsB;
    connect(&b->events(), &EventLog::eventAdded, this,
            [&eventsB](int, int, int, int, const QString &text) { eventsB << text; });
    QSignalSpy question(&b->link(), &ServerLink::relayQuestion);
    b->link().ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(question.size(), 1, kWait);
    QCOMPARE(sim.counter(0, QStringLiteral("busy")), 1);
    b->link().answerRelayQuestion(0, true);
    QTRY_COMPARE_WITH_TIMEOUT(int(b->link().server(0).state), int(SrvState::Connected), kWait);
    QCOMPARE(a->relay().count(), 1);
    QCOMPARE(b->link().server(0).sysPort, a->link().server(0).sysSocket->localPort());

    // The server's status report reaches B through A; B reads the module through A.
    QTRY_VERIFY_WITH_TIMEOUT(b->modules().findModule(0, 1) >= 0, kWait);
    const int moduleB = b->modules().findModule(0, 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(b->modules().module(moduleB).dataState), 1, kWait);
    QCOMPARE(linesOf(b->modules(), moduleB), readByA);
    // A's own view of the module was left alone by B's read.
    QCOMPARE(int(a->modules().module(moduleA).operationState), 1);
    QCOMPARE(sim.counter(0, QStringLiteral("opens")), 1);

    // A closes: B is told, and connects to the server itself, which A has let go.
    a->close();
    a.reset();
    QTRY_VERIFY_WITH_TIMEOUT(eventsB.contains(QStringLiteral("Пришел пакет от МТ: SERVER DOWN")), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(int(b->link().server(0).state), int(SrvState::Connected), kWait);
    QCOMPARE(b->link().server(0).host, QStringLiteral("127.0.0.1"));
    QCOMPARE(b->link().server(0).sysPort, sim.sysPort(0));
    b->close();
}

QTEST_GUILESS_MAIN(RelaySimTest)
#include "RelaySimTest.moc"
