// The MTX32 read end to end against the simulated exchange over loopback UDP: the server's status
// report shows the module in RUN, the station starts the read by itself, some requests and replies
// are lost on the way, and every subscriber record then equals the module's truth field by field.

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "events/EventLog.h"
#include "link/ServerLink.h"
#include "link/TSrvRecord.h"
#include "protocol/Mtx32Reader.h"
#include "support/SimProcess.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

constexpr int kWait = 120000;   // generous: the machine is shared

// Module 1: 300 lines in three hundreds of numbers, with every field varied line by line (lists
// cycle), some lines not equipped, standard and extended classes, and packet rows that differ per
// block. Module 2 is a plain MTX module that stays unread (its machines are not in RUN).
const char *kExchange = R"({
  "servers": [
    { "name": "Узел", "password": "node-pass",
      "modules": [
        { "number": 1, "model": "mtx32", "name": "МТХ-32 Центр",
          "prefixes": ["23456", "23457", "55512", "98765"],
          "lines": [
            { "from": 0, "to": 99, "number": "2345600", "cli": [1, 2, 3, 0, 9], "class": [0, 3, 7, 9, 13, 23],
              "bans": [0, 1, 2, 5, 7], "type": [0, 2, 15], "count": [0, 3, 5, 7], "key": ["1234", "9876", "0000"],
              "services": ["1100010001", "0011101110", "1111111111"], "extra": [0, 9, 15],
              "equipped": [1, 1, 1, 1, 1, 1, 0] },
            { "from": 100, "to": 199, "number": "2345700", "cli": [4, 5], "class": [8, 12, 1],
              "count": [1, 4], "equipped": [1, 0, 1] },
            { "from": 200, "to": 299, "number": "5551200", "cli": 6, "class": [15, 22, 2, 6],
              "bans": [3, 4], "type": [7, 8], "services": ["1010101010", "0101010101"] }
          ],
          "packets": [4, { "in": 5, "out": 6 }, 7],
          "blocks": [2, 1, 0],
          "groups": [[7, null], [4]],
          "ini": { "RetryCnt": 3, "Timeout": 1000 } },
        { "number": 2, "kind": "mtx", "main": "monitor", "reserve": "monitor", "name": "МТХ простой" }
      ] }
  ]
})";

} // namespace

class Mtx32ReadSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runReportReadsEverySubscriber();
};

void Mtx32ReadSimTest::runReportReadsEverySubscriber()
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
    QSignalSpy subscribers(&station.mtx32(), &Mtx32Reader::subscribersChanged);

    // The first transmission of the first two requests is lost, and so is the module's answer to
    // the third one: each is sent again by its reply timer.
    QVERIFY(sim.commandOk(QStringLiteral("drop 0 in cmd 2 code=16")));
    station.link().ConnectToServer(0);
    QTRY_VERIFY_WITH_TIMEOUT(modules.findModule(0, 1) >= 0, kWait);
    const int index = modules.findModule(0, 1);
    QCOMPARE(int(modules.module(index).operationState), 2);
    // The faults are ordered between two replies: the condition is checked after every event, not
    // every few dozen milliseconds, so the read cannot run past the point meanwhile.
    auto runUntil = [](const std::function<bool()> &condition) {
        QDeadlineTimer deadline(kWait);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return condition();
    };
    QVERIFY(runUntil([&] { return modules.module(index).dataQueue.size() < 60; }));
    QVERIFY(sim.commandOk(QStringLiteral("drop 0 out cmd 1 code=17")));
    // Half-way through the subscriber reads, one more request is lost.
    QVERIFY(runUntil([&] { return modules.subscriberCount() >= 150; }));
    QVERIFY(modules.subscriberCount() < 300);
    QVERIFY(sim.commandOk(QStringLiteral("drop 0 in cmd 1 code=16")));

    QTRY_COMPARE_WITH_TIMEOUT(int(modules.module(index).dataState), 1, kWait);
    const TModulesCollectionItem &m = modules.module(index);
    QCOMPARE(int(m.operationState), 1);
    QVERIFY(m.dataQueue.isEmpty());
    QCOMPARE(subscribers.size(), 1);
    QCOMPARE(subscribers[0][0].toInt(), index);
    QCOMPARE(sim.counter(0, QStringLiteral("in-dropped")), 3);
    QCOMPARE(sim.counter(0, QStringLiteral("out-dropped")), 1);
    // The other module never ran: nothing was read from it.
    QCOMPARE(int(modules.module(modules.findModule(0, 2)).dataState), 0);

    QCOMPARE(modules.subscriberCount(), 300);
    for (int n = 0; n < 300; ++n) {
        const QString answer = sim.command(QStringLiteral("line 0 1 %1").arg(n));
        const QMap<QString, QString> t = SimProcess::fields(answer);
        QVERIFY2(!t.isEmpty(), qPrintable(answer));
        const int pos = modules.findSubscriber(index, n);
        QVERIFY2(pos >= 0, qPrintable(QStringLiteral("line %1 has no record").arg(n)));
        const TSubscrCollectionItem &s = modules.subscriber(pos);
        const QString where = QStringLiteral("line %1: %2").arg(n).arg(answer);
        QStringList wrong;
        auto same = [&](const char *key, int value) {
            if (t.value(QLatin1String(key)).toInt() != value)
                wrong << QStringLiteral("%1 is %2 in the record").arg(QLatin1String(key)).arg(value);
        };
        const bool equipped = t.value(QStringLiteral("equipped")) == u'1';
        QCOMPARE(bool(s.equipped), equipped);
        if (equipped) {
            same("prefix", s.prefixIndex);
            // The directory number from the prefix table read out of the memory image.
            const QString number = m.prefixTable.value(s.prefixIndex) + QString::asprintf("%.2d", int(s.tensUnits));
            QVERIFY2(number == t.value(QStringLiteral("number")), qPrintable(number + QLatin1String(" / ") + where));
        } else {
            QVERIFY2(s.prefixIndex == 255, qPrintable(where));
        }
        same("tens", s.tensUnits);
        same("cli", s.cliCategory);
        // A line that is not equipped carries no class (its class byte is FFh).
        if (equipped)
            same("class", s.classOfService);
        same("ban-ld", s.banLongDistance);
        same("ban-local", s.banLocal);
        same("ban-dept", s.banDepartmental);
        same("type", s.lineType);
        same("count", s.numberCount);
        same("sova", s.bit9Flag);
        same("extra", s.fieldR1E);
        same("packet", s.packetNumber);
        same("group", s.groupPosition);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String(", ")) + QLatin1String("; ") + where));
        QVERIFY2(s.keyPassword == t.value(QStringLiteral("key")), qPrintable(where));
        // The service flags come with extended classes only.
        if (equipped && s.classOfService >= 8) {
            QString services;
            for (const quint8 f : s.serviceFlags)
                services += QString::number(f);
            QVERIFY2(services == t.value(QStringLiteral("services")), qPrintable(services + QLatin1String(" / ") + where));
        }
        // Nothing is pending: the previous values are the values read.
        QCOMPARE(s.prevPrefixIndex, s.prefixIndex);
        QCOMPARE(s.prevClassOfService, s.classOfService);
        QCOMPARE(s.prevEquipped, s.equipped);
    }
    station.close();
}

QTEST_GUILESS_MAIN(Mtx32ReadSimTest)
#include "Mtx32ReadSimTest.moc"
