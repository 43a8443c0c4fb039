// The detailed characteristics of an MTX128 line end to end against the simulated exchange over
// loopback UDP, through the window: "Подробные данные" reads them, unconditional forwarding to an
// external number is switched on and saved, read again it is what the module now holds; then
// forwarding on busy to a line of the same module (line 0x85, beyond six bits) comes back as that
// line's number.

#include "SubscriberFixture.h"

#include "link/ServerLink.h"
#include "subscribers/CharacteristicsExchange.h"
#include "subscribers/DirectoryNumber.h"
#include "subscribers/ui/SubscribersPage.h"
#include "subscribers/ui/TAbCharForm2.h"
#include "support/SimProcess.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <functional>

namespace {

constexpr int kWait = 180000;   // generous: the machine is shared

QJsonObject charExchange()
{
    const QByteArray text = R"({
      "servers": [
        { "name": "Узел", "password": "node-pass",
          "modules": [
            { "number": 1, "model": "mtx128", "name": "МТХ-128 Юг",
              "lines": [ { "from": 0, "to": 139, "number": "2310000", "count": [2], "class": [8, 8, 8, 8, 8, 8, 8, 8, 8, 1] } ],
              "classes": { "extended": [ { "flags": "11111111111111111" } ] },
              "ini": { "MTX128": "1", "RetryCnt": 3, "Timeout": 1000 } }
          ] }
      ]
    })";
    return QJsonDocument::fromJson(text).object();
}

bool runUntilDone(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(kWait);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return condition();
}

} // namespace

class CharacteristicsSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readChangeWriteReadAgain();
};

void CharacteristicsSimTest::readChangeWriteReadAgain()
{
    SimProcess sim(charExchange());
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QTemporaryDir dir;
    QVERIFY2(sim.writeStation(dir.path()), qPrintable(sim.errorString()));
    auto station = std::make_unique<Station>(ProgramDir(dir.path()));
    station->createDataModule();
    QVERIFY(station->initialize() == Station::StartResult::Ok);
    QVERIFY(station->createLink() == Station::LinkResult::Ok);
    ModuleRegistry &modules = station->modules();
    station->link().ConnectToServer(0);
    QVERIFY(runUntilDone([&] { return modules.findModule(0, 1) >= 0; }));
    const int index = modules.findModule(0, 1);
    QVERIFY(runUntilDone([&] { return modules.module(index).dataState == 1 && modules.module(index).operationState == 1; }));

    SubscribersPage page(*station);
    page.refreshSubscrTbl();
    TAbCharForm2 *form = page.charForm();
    const int line = 5;
    page.selectRow(page.table().rowOf(modules.findSubscriber(index, line)));
    auto *details = page.findChild<QPushButton *>(QStringLiteral("HTMLButton5"));
    QVERIFY(details->isEnabled());
    QSignalSpy read(&station->characteristics(), &CharacteristicsExchange::characteristicsRead);
    QSignalSpy written(&station->characteristics(), &CharacteristicsExchange::writeAnswered);
    details->click();
    QVERIFY(runUntilDone([&] { return read.size() == 1; }));
    QVERIFY(form->isVisible());
    QCOMPARE(form->line(), line);
    QCOMPARE(form->countField()->value(), 2);
    QVERIFY(!form->box(TAbCharForm2::ForwardUnconditional)->isChecked());
    QCOMPARE(form->forwardField(1)->text(), QString());
    // Extended class 0 offers every service.
    for (int b = 0; b < TAbCharForm2::BoxCount; ++b)
        QVERIFY(form->box(TAbCharForm2::Box(b))->isEnabled());
    QVERIFY(form->directLineField()->isEnabled());

    // Unconditional forwarding to an external number, a key-password and an abbreviated number.
    form->box(TAbCharForm2::ForwardUnconditional)->click();
    QVERIFY(form->forwardField(1)->isEnabled());
    form->forwardField(1)->setText(QStringLiteral("84957001122"));
    form->box(TAbCharForm2::KeyService)->click();
    form->keyPasswordField()->setText(QStringLiteral("4321"));
    form->abbreviatedGrid()->item(0, 0)->setText(QStringLiteral("2310077"));
    // Another row selected meanwhile: the write still goes to the line shown.
    page.selectRow(page.table().rowOf(modules.findSubscriber(index, 9)));
    form->findChild<QPushButton *>(QStringLiteral("HTMLButton1"))->click();
    QVERIFY(runUntilDone([&] { return written.size() == 1; }));
    QCOMPARE(written[0][1].toInt(), line);
    QVERIFY(written[0][2].toBool());
    QCOMPARE(form->messageLine()->text(), QStringLiteral("Данные\nзаписаны"));
    const QMap<QString, QString> truth = sim.lineTruth(0, 1, line);
    QCOMPARE(truth.value(QStringLiteral("key")), QStringLiteral("4321"));

    // Closed and read again: what the module holds now.
    form->findChild<QPushButton *>(QStringLiteral("HTMLButton2"))->click();
    QVERIFY(!form->isVisible());
    QVERIFY(form->forwardField(1)->text().isEmpty());
    page.selectRow(page.table().rowOf(modules.findSubscriber(index, line)));
    details->click();
    QVERIFY(runUntilDone([&] { return read.size() == 2; }));
    QVERIFY(form->box(TAbCharForm2::ForwardUnconditional)->isChecked());
    QVERIFY(!form->box(TAbCharForm2::ForwardBusy)->isChecked());
    QCOMPARE(form->forwardField(1)->text(), QStringLiteral("84957001122"));
    QVERIFY(form->box(TAbCharForm2::KeyService)->isChecked());
    QCOMPARE(form->keyPasswordField()->text(), QStringLiteral("4321"));
    QCOMPARE(form->abbreviatedGrid()->item(0, 0)->text(), QStringLiteral("2310077"));
    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(shots);
    QVERIFY(form->grab().save(shots + QStringLiteral("/characteristics.png")));
    const auto c = SubscriberCharacteristics::decode(form->block());
    QCOMPARE(c->forwardKind, int(SubscriberCharacteristics::ForwardExternal));

    // Forwarding on busy to line 0x85 of the same module: written as that line, read back as its number.
    const QString number85 = DirectoryNumber::text(modules, modules.subscriber(modules.findSubscriber(index, 0x85)));
    form->box(TAbCharForm2::ForwardBusy)->click();
    QVERIFY(!form->box(TAbCharForm2::ForwardUnconditional)->isChecked());
    form->forwardField(0)->setText(number85);
    form->findChild<QPushButton *>(QStringLiteral("HTMLButton1"))->click();
    QVERIFY(runUntilDone([&] { return written.size() == 2; }));
    details->click();
    QVERIFY(runUntilDone([&] { return read.size() == 3; }));
    const auto again = SubscriberCharacteristics::decode(form->block());
    const int standardLine = 9;
    QCOMPARE(int(modules.subscriber(modules.findSubscriber(index, standardLine)).classOfService), 1);
    QCOMPARE(again->forwardKind, int(SubscriberCharacteristics::ForwardToLine));
    QCOMPARE(again->forwardLine, 0x85);
    QVERIFY(form->box(TAbCharForm2::ForwardBusy)->isChecked());
    QCOMPARE(form->forwardField(0)->text(), number85);
    // Busy and no-answer forwarding both set in the word: both fields get the number, the boxes
    // exclude each other and the last one set shows.
    SubscriberCharacteristics both = *again;
    both.serviceWord |= SubscriberCharacteristics::ForwardNoAnswer;
    form->showCharacteristics(index, line, both, form->block());
    QVERIFY(!form->box(TAbCharForm2::ForwardBusy)->isChecked());
    QVERIFY(form->box(TAbCharForm2::ForwardNoAnswer)->isChecked());
    QCOMPARE(form->forwardField(0)->text(), number85);
    QCOMPARE(form->forwardField(2)->text(), number85);

    // A line of a standard class: none of these services is offered, nothing can be changed.
    page.selectRow(page.table().rowOf(modules.findSubscriber(index, standardLine)));
    details->click();
    QVERIFY(runUntilDone([&] { return read.size() == 4; }));
    QCOMPARE(form->line(), standardLine);
    for (int b = 0; b < TAbCharForm2::BoxCount; ++b)
        QVERIFY(!form->box(TAbCharForm2::Box(b))->isEnabled());
    QVERIFY(!form->keyPasswordField()->isEnabled());
    QVERIFY(!form->directLineField()->isEnabled());
    form->close();
}

QTEST_MAIN(CharacteristicsSimTest)
#include "CharacteristicsSimTest.moc"
