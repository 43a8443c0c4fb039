// The workstation as a process against the simulated exchange: both servers connected at start,
// their connection lines in the event log, an alarm line in DATA/errors.log, and the servers
// disconnected in order when the program is terminated.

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

// Two servers with their own passwords and termIds. The second server's module 2 has its main
// machine off and its reserve running, and it is the module the alarm later names.
const char *kExchange = R"({
  "servers": [
    { "name": "АТС-1", "password": "one", "termId": 1,
      "modules": [ { "number": 0, "kind": "mtx", "main": "run", "reserve": "run", "name": "МТХ" } ] },
    { "name": "АТС-2", "password": "two", "termId": 2,
      "modules": [ { "number": 2, "kind": "mtx", "main": "off", "reserve": "run", "name": "МТХ-2" } ] }
  ]
})";

// Joins every *.log file under LOG in the default name order, decoded from CP1251. A file that
// fails to open is skipped, and an empty or missing directory gives an empty string.
QString dayLog(const QString &dir)
{
    QString all;
    const QDir logs(dir + QStringLiteral("/LOG"));
    for (const QString &name : logs.entryList({QStringLiteral("*.log")})) {
        QFile f(logs.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all += CodePage::fromCp1251(f.readAll());
    }
    return all;
}

} // namespace

class ZelvarLinkProcessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bothServersConnectedAndClosedInOrder();
};

void ZelvarLinkProcessTest::bothServersConnectedAndClosedInOrder()
{
    SimProcess sim(QJsonDocument::fromJson(kExchange).object());
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QTemporaryDir dir;
    SimProcess::StationOptions options;
    // The 300 ms activity timeout sets the silence after which the station sends its routine
    // echoes, and the wait at 461 relies on it.
    options.connectOnStartup = true;
    options.activityTimeoutMs = 300;
    options.options.insert(QStringLiteral("DefaultUser"), QStringLiteral("ADMIN"));
    options.options.insert(QStringLiteral("DefaultPassw"), QStringLiteral("demo"));
    options.options.insert(QStringLiteral("AutoLogin"), QStringLiteral("1"));
    QVERIFY(sim.writeStation(dir.path(), options));
    // The demo password file comes from the directory named by ZELVAR_SOURCE_DIR. QFile::copy
    // fails, and the test stops, if the source is missing or the target already exists.
    QVERIFY(QFile::copy(qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/demo/zelvar.psw"),
                        dir.filePath(QStringLiteral("zelvar.psw"))));

    QProcess zelvar;
    zelvar.setProcessChannelMode(QProcess::ForwardedChannels);
    // --home points the program at the temporary directory, so its LOG and DATA files land where
    // the test reads them. ForwardedChannels passes its output through to the test's own.
    zelvar.start(qEnvironmentVariable("ZELVAR_BIN_DIR") + QStringLiteral("/zelvar"), {QStringLiteral("--home"), dir.path()});
    QVERIFY(zelvar.waitForStarted(10000));
    // Each server's connection line gets its own 60 s wait. The doubled quotes are written as the
    // log records them.
    for (const char *server : {"АТС-1", "АТС-2"}) {
        const QString line = QStringLiteral("Установлено соединение с сервером \"\"%1\"\"").arg(QString::fromUtf8(server));
        QTRY_VERIFY_WITH_TIMEOUT(dayLog(dir.path()).contains(line), 60000);
    }
    // Both simulated servers must see a client session from the loopback address.
    QVERIFY(sim.command(QStringLiteral("session 0")).startsWith(QLatin1String("ok client 127.0.0.1")));
    QVERIFY(sim.command(QStringLiteral("session 1")).startsWith(QLatin1String("ok client 127.0.0.1")));
    QVERIFY(sim.commandOk(QStringLiteral("alarm 1 2 Нет питания")));
    // The station has read the alarm line once it has sent two more routine echoes: each follows
    // 300 ms of silence after the last packet it read.
    const qint64 echoes = sim.counter(1, QStringLiteral("cmd-rx-0"));
    QTRY_VERIFY_WITH_TIMEOUT(sim.counter(1, QStringLiteral("cmd-rx-0")) >= echoes + 2, 20000);

    ::kill(pid_t(zelvar.processId()), SIGTERM);
    QVERIFY(zelvar.waitForFinished(60000));
    QCOMPARE(zelvar.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zelvar.exitCode(), 0);

    const QString log = dayLog(dir.path());
    // indexOf gives -1 when a line is missing. The check below needs all three lines present and
    // in the order server 1, server 2, then the program's closing line.
    const qsizetype closed1 = log.indexOf(QStringLiteral("Соединение с сервером \"\"АТС-1\"\" закрыто: пользователь дал команду на отключение"));
    const qsizetype closed2 = log.indexOf(QStringLiteral("Соединение с сервером \"\"АТС-2\"\" закрыто: пользователь дал команду на отключение"));
    const qsizetype stop = log.indexOf(QStringLiteral("---------- Программа Векса закрыта ----------"));
    QVERIFY(closed1 > 0 && closed2 > closed1 && stop > closed2);
    // After the exit, each simulator session must drop back to none.
    QTRY_COMPARE_WITH_TIMEOUT(sim.command(QStringLiteral("session 0")), QStringLiteral("ok none"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(sim.command(QStringLiteral("session 1")), QStringLiteral("ok none"), 20000);

    QFile errors(dir.filePath(QStringLiteral("DATA/errors.log")));
    QVERIFY(errors.open(QIODevice::ReadOnly));
    // The alarm must be the last line of errors.log, in CP1251 and ending with CR LF.
    QVERIFY(errors.readAll().endsWith(CodePage::toCp1251(u"/[01:02]  + ++Нет питания") + "\r\n"));
}

QTEST_GUILESS_MAIN(ZelvarLinkProcessTest)
#include "ZelvarLinkProcessTest.moc"
