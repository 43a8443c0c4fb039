// "Прочитать все модули": every module of the registry, in list order, is handed the read of its
// own family; modules whose data cannot be read (kind code 3) are left out.

#include "StationFixture.h"

#include <QSignalSpy>
#include <QTest>

class ReadAllModulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachModuleTheReadOfItsFamily();
};

void ReadAllModulesTest::eachModuleTheReadOfItsFamily()
{
    StationFixture station;
    ModuleRegistry &reg = station.modules();
    reg.AddModule(0, 1, 4);                       // LBR8
    const int mtx128 = reg.AddModule(0, 2, 2);
    reg.module(mtx128).MTX128 = true;
    reg.AddModule(0, 3, 2);                       // MTX32
    reg.AddModule(0, 4, 3);                       // data cannot be read
    reg.AddModule(1, 4, 0);                       // unknown kind byte: an MTX module
    reg.AddModule(1, 5, 1);

    QSignalSpy reads(&reg, &ModuleRegistry::moduleReadRequested);
    station.station->readAllModules();
    QStringList got;
    for (const QList<QVariant> &r : std::as_const(reads)) {
        QCOMPARE(r.at(2).toString(), QStringLiteral("пользователь дал команду на чтение"));
        got << QStringLiteral("%1 %2").arg(r.at(0).toInt()).arg(int(r.at(1).value<ModuleRegistry::ReadPlan>()));
    }
    const auto lbr8 = int(ModuleRegistry::ReadPlan::Lbr8);
    const auto m32 = int(ModuleRegistry::ReadPlan::Mtx32);
    const auto m128 = int(ModuleRegistry::ReadPlan::Mtx128);
    QCOMPARE(got, (QStringList{QStringLiteral("0 %1").arg(lbr8), QStringLiteral("1 %1").arg(m128),
                               QStringLiteral("2 %1").arg(m32), QStringLiteral("4 %1").arg(m32),
                               QStringLiteral("5 %1").arg(m32)}));
}

QTEST_GUILESS_MAIN(ReadAllModulesTest)
#include "ReadAllModulesTest.moc"
