/*
 * Runs the built panoral program, located through ZELVAR_BIN_DIR, as a child process. One test
 * checks the "--version" output line. The other starts a copy for a StationDir, uses answers to
 * wait until it listens on the local server named for that station, shows that a second start with
 * the same home exits with code 0 while the first keeps running, starts a copy for another
 * station, then ends both copies with SIGTERM and expects a normal exit with code 0.
 */
#include "StationDir.h"

#include "platform/SingleInstance.h"

#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <csignal>

// The panoral program as a process: "--version", one running copy per station (a second start
// hands over to the first and ends), and the termination signal that closes it in order.
class PanoralProgramTest : public QObject {
    Q_OBJECT

private:
    static QString program() { return qEnvironmentVariable("ZELVAR_BIN_DIR") + QStringLiteral("/panoral"); }
    static bool answers(const QString &station)
    {
        QLocalSocket s;
        // The server name is derived from the station root and a fixed key, so each station gets
        // its own.
        s.connectToServer(SingleInstance::serverNameFor(station, QStringLiteral("Panoral is RUN")));
        return s.waitForConnected(1000);
    }

private Q_SLOTS:
    void version()
    {
        QProcess p;
        p.start(program(), {QStringLiteral("--version")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("panoral %1\n").arg(QLatin1String(PROJECT_VERSION_TEXT)));
    }

    void oneCopyPerStationAndTheTerminationSignal()
    {
        StationDir station;
        QProcess first;
        first.start(program(), {QStringLiteral("--home"), station.root()});
        QVERIFY(first.waitForStarted(60000));
        // waitForStarted only means the process launched; polling until the server answers shows
        // the copy is really up.
        QTRY_VERIFY_WITH_TIMEOUT(answers(station.root()), 60000);

        QProcess second;
        second.start(program(), {QStringLiteral("--home"), station.root()});
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // Another station has a copy of its own.
        StationDir other;
        QProcess third;
        // The "--home=" spelling of the option is accepted too.
        third.start(program(), {QStringLiteral("--home=") + other.root()});
        QVERIFY(third.waitForStarted(60000));
        QTRY_VERIFY_WITH_TIMEOUT(answers(other.root()), 60000);

        for (QProcess *p : {&first, &third}) {
            ::kill(pid_t(p->processId()), SIGTERM);
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
        // After SIGTERM the first station's server no longer answers.
        QVERIFY(!answers(station.root()));
    }
};

QTEST_GUILESS_MAIN(PanoralProgramTest)
#include "PanoralProgramTest.moc"
