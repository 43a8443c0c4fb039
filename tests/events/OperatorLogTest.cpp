/*
 * Tests OperatorLog, which appends "time/date/text" lines in Windows-1251 to the path it is given
 * and, when an append fails, records one type-3 event in the given EventLog per outage. The clock
 * is fixed per write and reset in cleanup.
 */
#include "events/EventLog.h"
#include "events/OperatorLog.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class OperatorLogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Clock::reset(); }
    void linesKeepTheStartDayFile();
    void failureIsReportedOncePerOutage();
};

void OperatorLogTest::linesKeepTheStartDayFile()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("LOG"));
    const QString path = dir.filePath(QStringLiteral("LOG/OpLog26-12-05.opl"));
    // A null event log is passed because no failure is expected here.
    OperatorLog log(path, nullptr);
    Clock::setFixed(QDateTime(QDate(2026, 12, 5), QTime(23, 59, 59)));
    log.WriteOpLog(QStringLiteral("Изменение пароля"));
    Clock::setFixed(QDateTime(QDate(2026, 12, 6), QTime(0, 0, 5)));
    log.WriteOpLog(QStringLiteral("Пользователь сменен"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The hour has no leading zero, and both lines go to the same file across midnight.
    QCOMPARE(f.readAll(), CodePage::toCp1251(QStringLiteral("23:59:59/05.12.2026/Изменение пароля\r\n"
                                                            "0:00:05/06.12.2026/Пользователь сменен\r\n")));
}

void OperatorLogTest::failureIsReportedOncePerOutage()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("LOG"));
    EventLog events{ProgramDir(dir.path())};
    // The operator-log path is a directory: nothing can be appended to it.
    const QString path = dir.filePath(QStringLiteral("LOG/OpLog.opl"));
    QVERIFY(QDir().mkpath(path));
    OperatorLog log(path, &events);
    log.WriteOpLog(QStringLiteral("a"));
    log.WriteOpLog(QStringLiteral("b"));
    // Two failed writes, one event.
    QCOMPARE(events.count(), 1);
    QCOMPARE(events.at(0).type, qint16(3));
    QVERIFY(QDir().rmdir(path));
    // With the directory gone, "c" can be appended; then the path becomes a directory again, so
    // "d" fails anew.
    log.WriteOpLog(QStringLiteral("c"));
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));
    log.WriteOpLog(QStringLiteral("d"));
    QCOMPARE(events.count(), 2); // reported again after a success
}

QTEST_GUILESS_MAIN(OperatorLogTest)
#include "OperatorLogTest.moc"
