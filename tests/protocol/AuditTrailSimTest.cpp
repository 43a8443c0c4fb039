// The audit trail of a write against the simulated exchange: every value that went to the module is
// in DATA/audit.csv with the user logged in, its old and new value and the module's answer; a write
// the module never answers leaves its values recorded as not confirmed.

#include "access/AccessRights.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "events/AuditTrail.h"
#include "link/ServerLink.h"
#include "protocol/Mtx32Reader.h"
#include "protocol/Mtx32Writer.h"
#include "support/SimProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWait = 120000;   // generous: the machine is shared

const char *kExchange = R"({
  "servers": [
    { "name": "Узел", "password": "node-pass",
      "modules": [
        { "number": 1, "model": "mtx32", "name": "МТХ-32 Центр",
          "lines": [ { "from": 0, "to": 19, "number": "2345600", "cli": [1, 2, 0], "class": [0, 3, 9] } ],
          "classes": { "standard": [ { "type": 1, "flags": "10000000" } ] },
          "ini": { "RetryCnt": 2, "Timeout": 700 } }
      ] }
  ]
})";

} // namespace

class AuditTrailSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeIsRecordedWithTheModulesAnswer();
};

void AuditTrailSimTest::writeIsRecordedWithTheModulesAnswer()
{
    SimProcess sim(QJsonDocument::fromJson(kExchange).object());
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QTemporaryDir dir;
    QVERIFY2(sim.writeStation(dir.path()), qPrintable(sim.errorString()));
    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    QVERIFY(station.initialize() == Station::StartResult::Ok);
    QVERIFY(station.createLink() == Station::LinkResult::Ok);
    station.rights().setUser(QStringLiteral("oper"), AccessRights::kAllRights);
    ModuleRegistry &modules = station.modules();
    station.link().ConnectToServer(0);
    QTRY_VERIFY_WITH_TIMEOUT(modules.findModule(0, 1) >= 0, kWait);
    const int index = modules.findModule(0, 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(modules.module(index).dataState), 1, kWait);
    auto sub = [&](int line) -> TSubscrCollectionItem & { return modules.subscriber(modules.findSubscriber(index, line)); };

    // Line 4: the CLI category; lines 5 and 6 exchange their numbers; standard class 0: SOVA.
    QCOMPARE(int(sub(4).cliCategory), 2);
    sub(4).cliCategory = 7;
    std::swap(sub(5).tensUnits, sub(6).tensUnits);
    modules.module(index).koRecords[0][8] = 1;
    QCOMPARE(station.mtx32Writer().EncodeModuleChanges(index), Mtx32Writer::EncodeResult::Started);
    QTRY_COMPARE_WITH_TIMEOUT(int(modules.module(index).dataState), 5, kWait);
    QCOMPARE(int(modules.module(index).operationState), 1);

    const QString path = dir.filePath(QStringLiteral("DATA/audit.csv"));
    QList<QStringList> rows;
    QString error;
    QVERIFY2(AuditTrail::read(path, &rows, &error), qPrintable(error));
    const QString confirmed = QStringLiteral("подтверждено модулем");
    auto find = [&](const QString &target, const QString &field) -> QStringList {
        for (const QStringList &r : std::as_const(rows))
            if (r.value(4) == target && r.value(5) == field)
                return r;
        return {};
    };
    QCOMPARE(rows.size(), 4);
    // Time, user, server, module, line or table, field, old value, new value, outcome.
    const QStringList cli = find(QStringLiteral("ЛНА 4"), QStringLiteral("Категория АОН"));
    QCOMPARE(cli.mid(1), (QStringList{QStringLiteral("oper"), QStringLiteral("Узел"), QStringLiteral("1 - МТХ-32 Центр"),
                                      QStringLiteral("ЛНА 4"), QStringLiteral("Категория АОН"), QStringLiteral("2"),
                                      QStringLiteral("7"), confirmed}));
    QVERIFY(QDateTime::fromString(cli.value(0), QStringLiteral("dd.MM.yyyy H:mm:ss")).isValid());
    QCOMPARE(find(QStringLiteral("ЛНА 5"), QStringLiteral("Номер")).mid(6),
             (QStringList{QStringLiteral("2345605"), QStringLiteral("2345606"), confirmed}));
    QCOMPARE(find(QStringLiteral("ЛНА 6"), QStringLiteral("Номер")).mid(6),
             (QStringList{QStringLiteral("2345606"), QStringLiteral("2345605"), confirmed}));
    QCOMPARE(find(QStringLiteral("СКО 0"), QStringLiteral("СОВА")).mid(6),
             (QStringList{QStringLiteral("0"), QStringLiteral("1"), confirmed}));
    // The module holds what the trail says.
    QCOMPARE(sim.lineTruth(0, 1, 4).value(QStringLiteral("cli")), QStringLiteral("7"));

    // A module that answers nothing: the value is recorded, not confirmed.
    QVERIFY(sim.commandOk(QStringLiteral("mute 0 1 all")));
    sub(9).cliCategory = 4;
    QCOMPARE(station.mtx32Writer().EncodeModuleChanges(index), Mtx32Writer::EncodeResult::Started);
    QTRY_COMPARE_WITH_TIMEOUT(int(modules.module(index).operationState), 1, kWait);
    QVERIFY(AuditTrail::read(path, &rows, &error));
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.last().mid(4), (QStringList{QStringLiteral("ЛНА 9"), QStringLiteral("Категория АОН"), QStringLiteral("1"),
                                              QStringLiteral("4"), QStringLiteral("прервано, не подтверждено")}));
    QVERIFY(sim.commandOk(QStringLiteral("mute 0 1 off")));
    station.close();
}

QTEST_GUILESS_MAIN(AuditTrailSimTest)
#include "AuditTrailSimTest.moc"
