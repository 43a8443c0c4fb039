// Closing the workstation while it reads a module: the program is terminated (SIGTERM) at several
// moments of the read of an MTX32 module of 384 lines against the simulated exchange, and started
// again. A read that was cut short is never saved as the module's data: every next start reads the
// module anew, until a run reads it to the end; that run's save then holds all 384 lines, and the
// start after it restores them.

#include "app/ModuleDataFiles.h"
#include "platform/CodePage.h"
#include "support/SimProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

constexpr int kWait = 120000;   // generous: the machine is shared

// Lines 0..383 of one module; a long reply time-out, so that a module that stops answering keeps
// the read running until the program is closed.
const char *kExchange = R"({
  "servers": [
    { "name": "Узел", "password": "node-pass",
      "modules": [
        { "number": 1, "model": "mtx32", "name": "МТХ-32",
          "lines": [ { "from": 0, "to": 383, "number": "2345000", "class": [0, 9], "cli": [1, 2, 3] } ],
          "ini": { "Timeout": 600000, "RetryCnt": 3 } }
      ] }
  ]
})";

const QString kStarted = QStringLiteral("---------- Программа Векса запущена ----------");
const QString kStopped = QStringLiteral("---------- Программа Векса закрыта ----------");
const QString kReadStarted = QStringLiteral("Начинаем чтение данных: ");
const QString kReadFinished = QStringLiteral("Чтение данных завершено");
const QString kRestored = QStringLiteral("Чтение данных из файла завершено");

} // namespace

class CloseDuringReadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cutReadIsNeverSaved();

private:
    // The day's log from the last start line on: the events of the current (or last) run.
    QString lastRun() const;
    void startZelvar(QProcess &zelvar);
    void terminate(QProcess &zelvar);
    // Lines of server 0, module 1 in the saved subscriber file.
    int savedLines() const;

    QTemporaryDir dir_;
};

QString CloseDuringReadTest::lastRun() const
{
    QString all;
    const QDir logs(dir_.filePath(QStringLiteral("LOG")));
    for (const QString &name : logs.entryList({QStringLiteral("*.log")})) {
        QFile f(logs.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all += CodePage::fromCp1251(f.readAll());
    }
    const qsizetype at = all.lastIndexOf(kStarted);
    return at < 0 ? QString() : all.mid(at);
}

void CloseDuringReadTest::startZelvar(QProcess &zelvar)
{
    zelvar.setProcessChannelMode(QProcess::ForwardedChannels);
    zelvar.start(qEnvironmentVariable("ZELVAR_BIN_DIR") + QStringLiteral("/zelvar"), {QStringLiteral("--home"), dir_.path()});
    QVERIFY(zelvar.waitForStarted(10000));
}

void CloseDuringReadTest::terminate(QProcess &zelvar)
{
    ::kill(pid_t(zelvar.processId()), SIGTERM);
    QVERIFY(zelvar.waitForFinished(60000));
    QCOMPARE(zelvar.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zelvar.exitCode(), 0);
    QVERIFY(lastRun().contains(kStopped));
}

int CloseDuringReadTest::savedLines() const
{
    int lines = 0;
    SavedRecords::forEachRecord(dir_.filePath(QStringLiteral("subscr.dat")), SubscriberDataFile::kRecordSize,
                                [&](QByteArrayView r) {
                                    lines += SavedRecords::serverNr(r) == 0 && SavedRecords::moduleNr(r) == 1;
                                    return true;
                                });
    return lines;
}

void CloseDuringReadTest::cutReadIsNeverSaved()
{
    SimProcess sim(QJsonDocument::fromJson(kExchange).object());
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    SimProcess::StationOptions options;
    options.connectOnStartup = true;
    options.options.insert(QStringLiteral("SaveLastReadedModules"), QStringLiteral("1"));
    options.options.insert(QStringLiteral("DefaultUser"), QStringLiteral("ADMIN"));
    options.options.insert(QStringLiteral("DefaultPassw"), QStringLiteral("demo"));
    options.options.insert(QStringLiteral("AutoLogin"), QStringLiteral("1"));
    QVERIFY2(sim.writeStation(dir_.path(), options), qPrintable(sim.errorString()));
    QVERIFY(QFile::copy(qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/demo/zelvar.psw"),
                        dir_.filePath(QStringLiteral("zelvar.psw"))));
    // Each answer of the module comes 20 ms late: the read of 448 requests takes seconds, and
    // the moments below are hit within a few requests.
    QVERIFY(sim.commandOk(QStringLiteral("delay 0 out cmd 20 all code=17")));

    // Moments, as module frames received: among the memory reads before the image is analysed,
    // early in the subscriber lines, and a few lines before the end.
    for (const int frames : {4, 140, 430}) {
        const qint64 before = sim.counter(0, QStringLiteral("mod-1-rx"));
        QProcess zelvar;
        startZelvar(zelvar);
        // Every start reads the module anew: nothing was saved of a cut read.
        QTRY_VERIFY_WITH_TIMEOUT(lastRun().contains(kReadStarted), kWait);
        QVERIFY(!lastRun().contains(kRestored));
        QTRY_VERIFY_WITH_TIMEOUT(sim.counter(0, QStringLiteral("mod-1-rx")) - before >= frames, kWait);
        // The module falls silent; the read waits for its answer when the program is closed.
        QVERIFY(sim.commandOk(QStringLiteral("mute 0 1 all")));
        QVERIFY2(!lastRun().contains(kReadFinished), qPrintable(QStringLiteral("the read ended before frame %1").arg(frames)));
        terminate(zelvar);
        QVERIFY(!lastRun().contains(kReadFinished));
        QCOMPARE(savedLines(), 0);
        QVERIFY(sim.commandOk(QStringLiteral("mute 0 1 off")));
    }

    // A run that reads the module to its end saves all its lines.
    {
        QProcess zelvar;
        startZelvar(zelvar);
        QTRY_VERIFY_WITH_TIMEOUT(lastRun().contains(kReadFinished), kWait);
        QVERIFY(lastRun().contains(kReadStarted));
        terminate(zelvar);
        QCOMPARE(savedLines(), 384);
    }
    // The next start restores them instead of reading.
    {
        QProcess zelvar;
        startZelvar(zelvar);
        QTRY_VERIFY_WITH_TIMEOUT(lastRun().contains(kRestored), kWait);
        QVERIFY(!lastRun().contains(kReadStarted));
        terminate(zelvar);
        QCOMPARE(savedLines(), 384);
    }
}

QTEST_GUILESS_MAIN(CloseDuringReadTest)
#include "CloseDuringReadTest.moc"
