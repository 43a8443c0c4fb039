// ISDN blocks against the simulated exchange: the module's packet list from its read, a packet read
// in parts, one subscriber's services changed and written in portions, the module's block changed
// exactly there, and a second read giving the written bytes back; a packet the module lacks.

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "isdn/IsdnExchange.h"
#include "isdn/TISDNBRI.h"
#include "link/ServerLink.h"
#include "support/SimProcess.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kWait = 120000;

const char *kIsdnExchange = R"({
  "servers": [
    { "name": "АТС-1", "password": "orsen-demo",
      "modules": [
        { "number": 0, "model": "mtx32", "name": "МТХ32 ISDN",
          "lines": [ { "from": 0, "to": 3, "number": "2210100" } ],
          "isdn": [ { "packet": 9, "active": 24, "thousands": "4567", "hundreds": "89", "aon": "1234" },
                    { "packet": 10, "active": 3 } ],
          "ini": { "Timeout": 3000, "RetryCnt": 3 } }
      ] }
  ]
})";

} // namespace

class IsdnSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void readEditWriteReadBack();
    void missingPacket();

private:
    void read(quint8 packet, quint8 index);
    QByteArray simBlock(int packet);

    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Station> station_;
    int index_ = -1;
};

void IsdnSimTest::init()
{
    sim_ = std::make_unique<SimProcess>(QJsonDocument::fromJson(kIsdnExchange).object());
    QVERIFY2(sim_->start(), qPrintable(sim_->errorString()));
    dir_ = std::make_unique<QTemporaryDir>();
    SimProcess::StationOptions options;
    options.options.insert(QStringLiteral("ISDN"), QStringLiteral("1"));
    QVERIFY2(sim_->writeStation(dir_->path(), options), qPrintable(sim_->errorString()));
    station_ = std::make_unique<Station>(ProgramDir(dir_->path()));
    station_->createDataModule();
    QVERIFY(station_->initialize() == Station::StartResult::Ok);
    QVERIFY(station_->createLink() == Station::LinkResult::Ok);
    station_->link().ConnectToServer(0);
    ModuleRegistry &modules = station_->modules();
    QTRY_VERIFY_WITH_TIMEOUT(modules.findModule(0, 0) >= 0, kWait);
    index_ = modules.findModule(0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(int(modules.module(index_).dataState), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(int(modules.module(index_).operationState), 1, kWait);
}

void IsdnSimTest::cleanup()
{
    if (station_)
        station_->close();
    station_.reset();
    dir_.reset();
    sim_.reset();
}

QByteArray IsdnSimTest::simBlock(int packet)
{
    const QString answer = sim_->command(QStringLiteral("isdn 0 0 %1").arg(packet));
    if (!answer.startsWith(QLatin1String("ok ")))
        return {};
    return QByteArray::fromHex(answer.mid(3).toLatin1());
}

void IsdnSimTest::read(quint8 packet, quint8 index)
{
    IsdnExchange &isdn = station_->isdn();
    QSignalSpy finished(&isdn, &IsdnExchange::readFinished);
    // A polling request may be in flight: the read waits for an idle module.
    QTRY_VERIFY_WITH_TIMEOUT(!isdn.isBusy(index_), kWait);
    QCOMPARE(isdn.startRead(index_, packet, index), IsdnExchange::Start::Started);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
}

void IsdnSimTest::readEditWriteReadBack()
{
    const TModulesCollectionItem &m = station_->modules().module(index_);
    // The packet list read with the module's data.
    QCOMPARE(int(m.isdnCount), 2);
    QCOMPARE(int(m.isdnBytes[0]), 9);
    QCOMPARE(int(m.isdnBytes[1]), 10);

    IsdnExchange &isdn = station_->isdn();
    read(9, 0);
    auto *bri = dynamic_cast<TISDNBRI *>(isdn.object(index_, 9));
    QVERIFY(bri);
    QVERIFY(bri->complete());
    QCOMPARE(isdn.statusText(index_), QStringLiteral("Чтение данных завершено.\n\rПолучено 1336 byte."));
    const QByteArray before = simBlock(9);
    QCOMPARE(bri->data(), before);
    QCOMPARE(bri->thousands, QStringLiteral("4567"));
    QCOMPARE(bri->subscriber(5).number, QStringLiteral("4567805"));
    QVERIFY(!bri->subscriber(5).HOLD);

    // Subscriber 5 gets call hold and call forwarding, CLIR 2 and no CLIP.
    TISDNSubscr &s = bri->subscriber(5);
    s.HOLD = s.CF1 = s.CF2 = s.CF3 = true;
    s.CLIR = 2;
    s.CLIP = false;
    QSignalSpy written(&isdn, &IsdnExchange::writeFinished);
    QTRY_VERIFY_WITH_TIMEOUT(!isdn.isBusy(index_), kWait);
    QCOMPARE(isdn.startWrite(index_, 9), IsdnExchange::Start::Started);
    QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, kWait);
    QCOMPARE(written.first().at(2).toBool(), true);
    QCOMPARE(isdn.statusText(index_), QStringLiteral("Записано успешно"));

    // The module's block differs exactly in the subscriber's service bytes and the checksum.
    const QByteArray after = simBlock(9);
    QCOMPARE(after, bri->data());
    QList<int> changed;
    for (int i = 0; i < after.size(); ++i)
        if (after[i] != before[i])
            changed.append(i);
    for (int i : changed)
        QVERIFY2(i == 2 || i == 3 || i == 408 + 20 || i == 410 + 20 || i >= 1334, qPrintable(QString::number(i)));
    QVERIFY(changed.contains(408 + 20));
    QVERIFY(changed.contains(410 + 20));

    // Read again: the written bytes come back and analyse to the changed services.
    read(9, 0);
    QCOMPARE(isdn.object(index_, 9)->data(), after);
    bri = dynamic_cast<TISDNBRI *>(isdn.object(index_, 9));
    QVERIFY(bri->subscriber(5).HOLD && bri->subscriber(5).CF3);
    QCOMPARE(bri->subscriber(5).CLIR, 2);
    QVERIFY(!bri->subscriber(5).CLIP);
    // The other packet is untouched.
    QCOMPARE(simBlock(10).size(), 1336);
}

void IsdnSimTest::missingPacket()
{
    IsdnExchange &isdn = station_->isdn();
    read(0x33, 1);
    QCOMPARE(isdn.statusText(index_), QStringLiteral("Запрашиваемый пакет (33) отсутствует!"));
    QVERIFY(!isdn.object(index_, 0x33));
}

QTEST_GUILESS_MAIN(IsdnSimTest)
#include "IsdnSimTest.moc"
