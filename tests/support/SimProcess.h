#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QTcpSocket;

// The simulated exchange as a test's peer: starts build/bin/zelvar-sim (from $ZELVAR_BIN_DIR) with
// an exchange description written into a temporary directory, waits until it is ready, tells the
// ports it picked, sends control commands (one answer line each) and stops the process when it is
// destroyed. It also writes a station directory (zelvar.ini, servers.ini, modules.ini) that points
// the program at the simulated servers.
//
//     SimProcess sim(SimProcess::defaultExchange());
//     QVERIFY2(sim.start(), qPrintable(sim.errorString()));
//     QVERIFY(sim.writeStation(stationDir.path()));
//     ...
//     QCOMPARE(sim.command("alarm 0 1 Авария"), "ok");
//     QCOMPARE(sim.counter(0, "cmd-rx-0"), 4);
class SimProcess {
public:
    // Values of the station files that tests usually want short or quiet; every key can be
    // replaced through `options` and `serverKeys`.
    struct StationOptions {
        int timeoutMs = 500;            // servers.ini "Timeout"
        int activityTimeoutMs = 2000;   // servers.ini "ActivityTimeout"
        int retryCnt = 3;               // servers.ini "RetryCnt"
        bool connectOnStartup = false;  // servers.ini "ConnectOnStartup"
        QMap<QString, QString> options;    // [Options] keys of zelvar.ini added or replaced
        QMap<QString, QString> serverKeys; // keys added to or replaced in every server section
    };

    explicit SimProcess(const QJsonObject &exchange = defaultExchange());
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // One server "Тестовый сервер" (password "test-pass", terminal identifier 1, salt "ZELVAR01")
    // with an MTX module 1 (both machines RUN, the MTX32 signature at 576Dh) and an LBR8 module 3
    // (machine in monitor state, BaseAddr 1000, HndCount 2, NumValency 5 for the modules file).
    static QJsonObject defaultExchange();

    // Starts the simulator and waits for "ready" (false, with errorString(), on failure).
    bool start(const QStringList &extraArguments = {});
    // Ends the simulator (SIGTERM, then kill) and closes the control connection.
    void stop();
    bool isRunning() const;
    QString errorString() const { return error_; }

    const QJsonObject &exchange() const { return exchange_; }
    int serverCount() const;
    quint16 sysPort(int server) const { return sysPorts_.value(server); }
    quint16 controlPort() const { return controlPort_; }
    QString serverName(int server) const;
    QString password(int server) const;
    QString salt(int server) const;
    int termId(int server) const;

    // Sends one control command and returns its answer line ("ok ..." or "error ..."); when no
    // answer comes, "error no answer: " and the reason.
    QString command(const QString &line);
    bool commandOk(const QString &line) { return command(line).startsWith(QLatin1String("ok")); }
    // The value of one of a server's counters; -1 when the query failed.
    qint64 counter(int server, const QString &name);
    // The fields of an answer "ok key=value key=value ..." (the truth queries `line`, `class`,
    // `mtx-info` of MTX32 modules); empty for an error answer.
    static QMap<QString, QString> fields(const QString &answer);
    // The truth of one subscriber line of an MTX32 module as fields (control command `line`).
    QMap<QString, QString> lineTruth(int server, int module, int line)
    {
        return fields(command(QStringLiteral("line %1 %2 %3").arg(server).arg(module).arg(line)));
    }

    // Writes zelvar.ini, servers.ini and modules.ini (Windows-1251, CR LF) into `directory` for the
    // running simulator: host 127.0.0.1, the picked system ports, the passwords, terminal
    // identifiers and salt of the description, a module section per module ("S:M", Name and the
    // module's "ini" keys). False, with errorString(), when the servers use different salts or a
    // file cannot be written.
    bool writeStation(const QString &directory, const StationOptions &options);
    bool writeStation(const QString &directory) { return writeStation(directory, StationOptions()); }

    // The path of the zelvar-sim executable used by start().
    static QString programPath();

private:
    bool connectControl();

    QJsonObject exchange_;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<QTcpSocket> control_;
    QList<quint16> sysPorts_;
    quint16 controlPort_ = 0;
    QString error_;
};
