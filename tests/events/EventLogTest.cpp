/*
 * Tests EventLog, which turns each AddEvent into a quoted, semicolon-separated line in a per-day
 * file under LOG, keeps recent records in an in-memory table, and may also write a line to
 * DATA/zelvar.log depending on the debug level. init builds a fresh program directory and fixes
 * the clock, so the day file name and the timestamp in every expected line are known in advance.
 * cleanup resets the clock so later tests see real time again. The tests cover the file bytes,
 * pruning of the table, debug-level filtering, the switch to a new day file, reloading after a
 * restart, write-failure signals and module events.
 */
#include "events/EventLog.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Returns an empty array when the file cannot be opened, so a file that was never created compares
// equal to an empty expectation.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class EventLogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup() { Clock::reset(); }
    void dayFileBytes_data();
    void dayFileBytes();
    void pruningLooksOnlyAtTheHead();
    void debugLogLevels_data();
    void debugLogLevels();
    void newDayCreatesFileWithHeader();
    void restartShowsTheDayAgain();
    void unwritableDayFileKeepsTheEvent();
    void moduleEventsNeedAResolvedModule();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    // Declared after dir_, so it is destroyed first, before the temporary directory is removed.
    std::unique_ptr<EventLog> log_;
};

void EventLogTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    // LOG holds the day files and DATA holds the debug log; both exist before EventLog is built
    // over the directory.
    QDir(dir_->path()).mkpath(QStringLiteral("LOG"));
    QDir(dir_->path()).mkpath(QStringLiteral("DATA"));
    log_ = std::make_unique<EventLog>(ProgramDir(dir_->path()));
    // Every expected timestamp and the name 26-12-05.log follow from this fixed moment.
    Clock::setFixed(QDateTime(QDate(2026, 12, 5), QTime(9, 4, 7)));
}

void EventLogTest::dayFileBytes_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("line");
    // Each line holds the timestamp as day/month/year, then AddEvent's first argument, the server,
    // the module, the message and the second argument, each in double quotes and followed by ';',
    // ending in CRLF; a negative server or module is written as "-".
    QTest::newRow("no server, no module") << -1 << -1 << QStringLiteral("start")
                                          << QByteArray("\"05/12/2026 09:04:07\";\"1\";\"-\";\"-\";\"start\";\"2\";\r\n");
    // The quote inside the message is doubled; the semicolon stays as it is because the whole
    // field is quoted.
    QTest::newRow("quote doubled, semicolon kept") << 0 << 12 << QStringLiteral("a \"b\"; c")
                                                   << QByteArray("\"05/12/2026 09:04:07\";\"1\";\"0\";\"12\";\"a \"\"b\"\"; c\";\"2\";\r\n");
    // The day file holds the message in Windows-1251, one byte per letter.
    QTest::newRow("cyrillic in 1251") << 3 << -1 << QStringLiteral("Связь")
                                      << QByteArray("\"05/12/2026 09:04:07\";\"1\";\"3\";\"-\";\"\xD1\xE2\xFF\xE7\xFC\";\"2\";\r\n");
    // The file keeps all 120 characters, while the table keeps only the first 100.
    const QString longText = QString(120, u'x');
    QTest::newRow("long message kept whole") << -1 << -1 << longText
                                             << QByteArray("\"05/12/2026 09:04:07\";\"1\";\"-\";\"-\";\"") + QByteArray(120, 'x') + "\";\"2\";\r\n";
}

void EventLogTest::dayFileBytes()
{
    QFETCH(int, server);
    QFETCH(int, module);
    QFETCH(QString, message);
    QFETCH(QByteArray, line);
    log_->AddEvent(1, 2, server, module, message);
    // The file must hold the header followed by exactly this one line.
    QCOMPARE(readAll(dir_->filePath(QStringLiteral("LOG/26-12-05.log"))), EventLog::dayFileHeader() + line);
    // The table keeps the message unchanged but cut to 100 characters.
    QCOMPARE(log_->at(0).message, message.left(100));
    // serverNr is stored as text: "-" for a negative number, the decimal number otherwise.
    QCOMPARE(log_->at(0).serverNr, server < 0 ? QStringLiteral("-") : QString::number(server));
}

void EventLogTest::pruningLooksOnlyAtTheHead()
{
    log_->AddEvent(1, 1, -1, -1, QStringLiteral("first"));
    // Moves the clock on by one hour, in milliseconds.
    Clock::advance(3600 * 1000);
    log_->AddEvent(1, 1, -1, -1, QStringLiteral("second"));
    // An older record behind a newer one is not examined.
    Clock::setFixed(QDateTime(QDate(2026, 12, 5), QTime(8, 0, 0)));
    // Stamped earlier than the first record but placed third in the table.
    log_->AddEvent(1, 1, -1, -1, QStringLiteral("older, behind"));
    QCOMPARE(log_->count(), 3);
    // 24 hours and one second after the first record: the first goes, the rest stay.
    Clock::setFixed(QDateTime(QDate(2026, 12, 6), QTime(9, 4, 8)));
    QSignalSpy removed(log_.get(), &EventLog::headRemoved);
    log_->AddEvent(1, 1, -1, -1, QStringLiteral("next day"));
    // One removal, so headRemoved is emitted once.
    QCOMPARE(removed.size(), 1);
    // Four records were added and one was removed.
    QCOMPARE(log_->count(), 3);
    QCOMPARE(log_->at(0).message, QStringLiteral("second"));
    QCOMPARE(log_->at(1).message, QStringLiteral("older, behind"));
}

void EventLogTest::debugLogLevels_data()
{
    QTest::addColumn<int>("debugLevel");
    QTest::addColumn<int>("eventLevel");
    QTest::addColumn<bool>("inTable");
    QTest::addColumn<bool>("inDebugLog");
    // In these rows only level 1 reaches the table, and the debug log gets the event when the
    // debug level is nonzero and at least the event level.
    QTest::newRow("level 2, debug 0") << 0 << 2 << false << false;
    QTest::newRow("level 2, debug 1") << 1 << 2 << false << false;
    QTest::newRow("level 2, debug 2") << 2 << 2 << false << true;
    QTest::newRow("level 1, debug 0") << 0 << 1 << true << false;
    QTest::newRow("level 1, debug 1") << 1 << 1 << true << true;
    QTest::newRow("level 4, debug 4") << 4 << 4 << false << true;
}

void EventLogTest::debugLogLevels()
{
    QFETCH(int, debugLevel);
    QFETCH(int, eventLevel);
    QFETCH(bool, inTable);
    QFETCH(bool, inDebugLog);
    log_->setDebugLogLevel(debugLevel);
    log_->AddEvent(eventLevel, 1, -1, -1, QStringLiteral("Поймали эхо"));
    QCOMPARE(log_->count(), inTable ? 1 : 0);
    // The day file is created only for events that reach the table.
    QCOMPARE(QFile::exists(dir_->filePath(QStringLiteral("LOG/26-12-05.log"))), inTable);
    const QByteArray debug = readAll(dir_->filePath(QStringLiteral("DATA/zelvar.log")));
    // The debug line holds the level, the date with dots and the hour without a leading zero, the
    // raw server and module numbers (-1, not "-") and the message in Windows-1251.
    QCOMPARE(debug, inDebugLog ? QByteArray::number(eventLevel) + ", 05.12.2026 9:04:07, -1: -1: " + CodePage::toCp1251(QStringLiteral("Поймали эхо")) + "\r\n"
                               : QByteArray());
}

void EventLogTest::newDayCreatesFileWithHeader()
{
    log_->AddEvent(1, 0, -1, -1, QStringLiteral("a"));
    // One second past midnight, so the next event goes to a new day file that starts with its own
    // header.
    Clock::setFixed(QDateTime(QDate(2026, 12, 6), QTime(0, 0, 1)));
    log_->AddEvent(1, 0, 1, 2, QStringLiteral("b"));
    QCOMPARE(readAll(dir_->filePath(QStringLiteral("LOG/26-12-06.log"))),
             EventLog::dayFileHeader() + "\"06/12/2026 00:00:01\";\"1\";\"1\";\"2\";\"b\";\"0\";\r\n");
    QCOMPARE(log_->count(), 2); // the table shows the last 24 hours across midnight
}

void EventLogTest::restartShowsTheDayAgain()
{
    log_->AddEvent(1, 0, -1, -1, QStringLiteral("start \"x\""));
    log_->AddEvent(1, 3, 2, 7, QStringLiteral("Связь потеряна; повтор"));
    // A new EventLog over the same directory starts with an empty table until loadDayFile parses
    // the file back.
    EventLog again{ProgramDir(dir_->path())};
    QVERIFY(again.loadDayFile(again.dayFilePath(Clock::now().date())));
    QCOMPARE(again.count(), 2);
    // The doubled quote in the file is read back as a single quote.
    QCOMPARE(again.at(0).message, QStringLiteral("start \"x\""));
    QCOMPARE(again.at(1).serverNr, QStringLiteral("2"));
    QCOMPARE(again.at(1).moduleNr, QStringLiteral("7"));
    // type comes from AddEvent's second argument.
    QCOMPARE(again.at(1).type, qint16(3));
    QCOMPARE(again.at(1).message, QStringLiteral("Связь потеряна; повтор"));
    QCOMPARE(again.at(0).index, 1); // numbered afresh
    QCOMPARE(again.at(1).index, 2);
    // Both records were written at the fixed clock, and the file keeps whole seconds, so the time
    // read back equals it.
    QCOMPARE(again.at(1).dateTime, Clock::now());
}

void EventLogTest::unwritableDayFileKeepsTheEvent()
{
    // LOG is a file here, so the day file cannot be created.
    QDir(dir_->path()).rmdir(QStringLiteral("LOG"));
    // A regular file named LOG now stands where the directory was.
    QFile blocker(dir_->filePath(QStringLiteral("LOG")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSignalSpy failed(log_.get(), &EventLog::fileWriteFailed);
    QSignalSpy recovered(log_.get(), &EventLog::fileWriteRecovered);
    log_->AddEvent(1, 2, -1, -1, QStringLiteral("one"));
    log_->AddEvent(1, 2, -1, -1, QStringLiteral("two"));
    // Both events stay in the table even though no file line was written.
    QCOMPARE(log_->count(), 2);
    QCOMPARE(failed.size(), 1); // told once, not for every event
    QVERIFY(QFile::remove(dir_->filePath(QStringLiteral("LOG"))));
    // With the directory back, the next write succeeds and fileWriteRecovered is emitted once.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("LOG")));
    log_->AddEvent(1, 2, -1, -1, QStringLiteral("three"));
    QCOMPARE(recovered.size(), 1);
    QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("LOG/26-12-05.log"))));
}

void EventLogTest::moduleEventsNeedAResolvedModule()
{
    // The resolver maps a module index to server and module numbers; here only index 4 resolves,
    // to server 1 and module 33.
    log_->setModuleResolver([](int index, int *server, int *module) {
        if (index != 4)
            return false;
        *server = 1;
        *module = 33;
        return true;
    });
    log_->AddModuleEvent(1, 1, -1, QStringLiteral("none"));
    log_->AddModuleEvent(1, 1, 9, QStringLiteral("unknown"));
    log_->AddModuleEvent(1, 1, 4, QStringLiteral("known"));
    // The events for index -1 and index 9 do not resolve, so only "known" is recorded.
    QCOMPARE(log_->count(), 1);
    QCOMPARE(log_->at(0).serverNr, QStringLiteral("1"));
    QCOMPARE(log_->at(0).moduleNr, QStringLiteral("33"));
}

// Runs the tests without a GUI application; the moc include supplies the Q_OBJECT code for a class
// defined in this .cpp file.
QTEST_GUILESS_MAIN(EventLogTest)
#include "EventLogTest.moc"
