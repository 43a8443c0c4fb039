/*
 * Runs the built program as a child process against a temporary home directory and checks the
 * single running copy and the orderly close on SIGTERM by reading the logs it writes. Each test
 * prepares the home with writeIni, launches with start (which passes "--home" and the directory),
 * and waits for the start banner in dayLog before acting on the process. dayLog joins every day
 * log of the directory, so the banner counts cover all copies sharing that home. The binary is
 * looked up through the ZELVAR_BIN_DIR environment variable.
 */
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// The program as a process: the single running copy and the orderly close on SIGTERM.
class ZelvarProcessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondCopyHandsOverAndEnds();
    void independentCopiesWithOneCopyOff();
    void crashedCopyDoesNotHoldTheNextOne();
    void terminationDuringAStartUpBox_data();
    void terminationDuringAStartUpBox();

private:
    // qEnvironmentVariable gives an empty string when the variable is unset, so the path then
    // becomes "/zelvar".
    static QString binary() { return qEnvironmentVariable("ZELVAR_BIN_DIR") + QStringLiteral("/zelvar"); }
    static void writeIni(const QTemporaryDir &dir, const QByteArray &options);
    static QString dayLog(const QTemporaryDir &dir);
    static QString debugLog(const QTemporaryDir &dir);
    static void start(QProcess &p, const QTemporaryDir &dir, const QStringList &extra = {});
};

void ZelvarProcessTest::writeIni(const QTemporaryDir &dir, const QByteArray &options)
{
    QFile f(dir.filePath(QStringLiteral("zelvar.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // DebugLogLevel=2 always comes first and the caller's options are appended verbatim in the
    // same [Options] section, so each option must end with CRLF.
    f.write("[Options]\r\nDebugLogLevel=2\r\n" + options);
    QFile r(dir.filePath(QStringLiteral("result.csv")));
    QVERIFY(r.open(QIODevice::WriteOnly));
    // A station needs a server in its servers file (none would end the start); this one is not
    // connected at start.
    QFile s(dir.filePath(QStringLiteral("servers.ini")));
    QVERIFY(s.open(QIODevice::WriteOnly));
    s.write("[Server]\r\nhost=127.0.0.1\r\npwd=test\r\n");
}

// The lines of all day logs are joined in entry order; banner counts do not depend on that order.
QString ZelvarProcessTest::dayLog(const QTemporaryDir &dir)
{
    QString all;
    // A missing LOG directory gives an empty list and an empty result, so the polling checks just
    // keep waiting until their timeout.
    const QStringList files = QDir(dir.filePath(QStringLiteral("LOG"))).entryList({QStringLiteral("*.log")});
    for (const QString &name : files) {
        QFile f(dir.filePath(QStringLiteral("LOG/") + name));
        // A log that cannot be opened is skipped rather than failing the test.
        if (f.open(QIODevice::ReadOnly))
            all += CodePage::fromCp1251(f.readAll());
    }
    return all;
}

QString ZelvarProcessTest::debugLog(const QTemporaryDir &dir)
{
    QFile f(dir.filePath(QStringLiteral("DATA/zelvar.log")));
    // An unreadable or absent debug log reads as empty, so contains() stays false and the polling
    // goes on.
    return f.open(QIODevice::ReadOnly) ? CodePage::fromCp1251(f.readAll()) : QString();
}

void ZelvarProcessTest::start(QProcess &p, const QTemporaryDir &dir, const QStringList &extra)
{
    // The child's output goes straight to the test's own output; nothing is buffered for reading.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(binary(), QStringList{QStringLiteral("--home"), dir.path()} + extra);
    // A failing QVERIFY here returns only from start; the failure is recorded, but the calling
    // test carries on.
    QVERIFY(p.waitForStarted(10000));
}

void ZelvarProcessTest::secondCopyHandsOverAndEnds()
{
    QTemporaryDir dir;
    writeIni(dir, "OneCopy=1\r\n");
    QProcess first;
    start(first, dir);
    // Waiting for the banner makes the first process the running copy before any other start.
    QTRY_VERIFY_WITH_TIMEOUT(dayLog(dir).contains(QStringLiteral("Программа Векса запущена")), 30000);

    for (const QStringList &args : {QStringList{"1", "2"}, QStringList{"1", "2", "3", "4"}, QStringList{"5", "6", "файл"}}) {
        QProcess second;
        start(second, dir, args);
        // Each later start is awaited before the next, so these starts never overlap.
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }
    // Only the start with three arguments sent the record; the first copy records it.
    QTRY_VERIFY_WITH_TIMEOUT(debugLog(dir).contains(QStringLiteral("5, 6, \"файл\"")), 20000);
    // A count of exactly one shows that the starts with two and four arguments recorded nothing.
    QCOMPARE(debugLog(dir).count(QStringLiteral("Получены параметры")), 1);
    QVERIFY(first.state() == QProcess::Running);

    ::kill(pid_t(first.processId()), SIGTERM);
    QVERIFY(first.waitForFinished(30000));
    // NormalExit with code 0 shows the SIGTERM led to an orderly end rather than death by the
    // signal.
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    const QString log = dayLog(dir);
    const qsizetype started = log.indexOf(QStringLiteral("---------- Программа Векса запущена ----------"));
    const qsizetype closed = log.indexOf(QStringLiteral("---------- Программа Векса закрыта ----------"));
    QVERIFY(started >= 0);
    // The closing banner has to come after the start banner in the joined log.
    QVERIFY(closed > started);
}

void ZelvarProcessTest::independentCopiesWithOneCopyOff()
{
    QTemporaryDir dir;
    writeIni(dir, "OneCopy=0\r\n");
    QProcess first, second;
    start(first, dir);
    QTRY_VERIFY_WITH_TIMEOUT(dayLog(dir).contains(QStringLiteral("Программа Векса запущена")), 30000);
    start(second, dir);
    // With OneCopy=0 the second start does not hand over; both copies run and each writes its own
    // start banner.
    QTRY_COMPARE_WITH_TIMEOUT(dayLog(dir).count(QStringLiteral("Программа Векса запущена")), 2, 30000);
    QVERIFY(first.state() == QProcess::Running);
    QVERIFY(second.state() == QProcess::Running);
    ::kill(pid_t(second.processId()), SIGTERM);
    ::kill(pid_t(first.processId()), SIGTERM);
    QVERIFY(second.waitForFinished(30000));
    QVERIFY(first.waitForFinished(30000));
    // Each copy wrote its closing banner on its own SIGTERM.
    QCOMPARE(dayLog(dir).count(QStringLiteral("Программа Векса закрыта")), 2);
}

void ZelvarProcessTest::crashedCopyDoesNotHoldTheNextOne()
{
    // A copy killed outright leaves its socket name behind; the next start finds nobody answering,
    // becomes the running copy, and a start after it hands over to it.
    QTemporaryDir dir;
    writeIni(dir, "OneCopy=1\r\n");
    QProcess crashed;
    start(crashed, dir);
    QTRY_VERIFY_WITH_TIMEOUT(dayLog(dir).contains(QStringLiteral("Программа Векса запущена")), 30000);
    // QProcess::kill sends SIGKILL on Unix, so the copy gets no chance to close in order.
    crashed.kill();
    QVERIFY(crashed.waitForFinished(30000));

    QProcess next;
    start(next, dir);
    // Two banners: the killed copy's and the new one's.
    QTRY_COMPARE_WITH_TIMEOUT(dayLog(dir).count(QStringLiteral("Программа Векса запущена")), 2, 30000);
    QVERIFY(next.state() == QProcess::Running);
    QProcess third;
    start(third, dir);
    QVERIFY(third.waitForFinished(30000));
    QCOMPARE(third.exitCode(), 0);
    // The count is still two after the third start ended, so that start did not run as a copy of
    // its own.
    QCOMPARE(dayLog(dir).count(QStringLiteral("Программа Векса запущена")), 2);
    ::kill(pid_t(next.processId()), SIGTERM);
    QVERIFY(next.waitForFinished(30000));
    QCOMPARE(next.exitCode(), 0);
}

void ZelvarProcessTest::terminationDuringAStartUpBox_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::newRow("Ini file error.") << QByteArray("Event=x\r\n");
    QTest::newRow("Localization file not found.") << QByteArray("Localization=missing.lng\r\n");
}

void ZelvarProcessTest::terminationDuringAStartUpBox()
{
    // A box of the start-up waits for an answer nobody gives; SIGTERM must still end the program
    // in order, with exit status 0.
    QFETCH(QByteArray, options);
    QTemporaryDir dir;
    // OneCopy=0 comes first so the single-copy hand-over plays no part; the row's option follows
    // it.
    writeIni(dir, "OneCopy=0\r\n" + options);
    QProcess zelvar;
    start(zelvar, dir);
    QTRY_VERIFY_WITH_TIMEOUT(dayLog(dir).contains(QStringLiteral("Программа Векса запущена")), 30000);
    QVERIFY(zelvar.state() == QProcess::Running);
    ::kill(pid_t(zelvar.processId()), SIGTERM);
    QVERIFY(zelvar.waitForFinished(30000));
    QCOMPARE(zelvar.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zelvar.exitCode(), 0);
    // Even with the box unanswered, the closing banner is written.
    QVERIFY(dayLog(dir).contains(QStringLiteral("---------- Программа Векса закрыта ----------")));
}

QTEST_GUILESS_MAIN(ZelvarProcessTest)
#include "ZelvarProcessTest.moc"
