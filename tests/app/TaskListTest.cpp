// The task list: task lines read by the pattern, the file read at the first tick and every 61st,
// each minute's tasks run exactly once (late, early and stalled ticks), the machine a task goes
// to, the text an LBR8 module gets, bad lines reported once, and the teleprinter register of a
// machine forgotten when its state changes.

#include "StationFixture.h"
#include "app/TaskList.h"
#include "platform/Clock.h"
#include "terminal/Mtk2Encoder.h"

#include <QTest>

namespace {

// The task list with its one send function recording what would go to the server.
class RecordingTaskList : public TaskList {
public:
    using TaskList::TaskList;
    // One recorded send: the server index, the address byte and the encoded bytes.
    struct Sent {
        int server;
        quint8 address;
        QByteArray data;
    };
    QList<Sent> sent;
    // When set, every send is refused, as with an unconnected server.
    bool serverDown = false;   // sends fail as without a connection

    // Addresses and data of the sends so far, as "address:hex" texts, and forget them.
    QStringList take()
    {
        QStringList out;
        // The address is padded to two lower-case hex digits, e.g. server 0, address 0x1F gives
        // "0/1f:" followed by the data in hex.
        for (const Sent &s : std::as_const(sent))
            out << QStringLiteral("%1/%2:%3").arg(s.server).arg(s.address, 2, 16, QChar(u'0')).arg(QString::fromLatin1(s.data.toHex()));
        sent.clear();
        return out;
    }

protected:
    // Replaces the real send, so no link is needed. A false result makes the list treat the task
    // as not sent.
    bool sendCommand(int serverIndex, quint8 address, const QByteArray &data) override
    {
        if (serverDown)
            return false;
        sent.append({serverIndex, address, data});
        return true;
    }
};

// Every date in the rows and ticks below is given relative to this day, 7 March 2025.
const QDate kDay(2025, 3, 7);

// Main and reserve machine states reported one after the other.
using StatePairs = QList<std::pair<int, int>>;

// "dir 1" and "12" as a machine gets them from no register ("dir 1") and after "dir 1" ("12").
const QString kDir1 = QStringLiteral("1f120c0a041b1d18");
const QString k12AfterFigures = QStringLiteral("1d190418");
// The same bytes as k12AfterFigures with one byte in front: what "12" becomes once the machine's
// register has been forgotten.
const QString k12WithShift = QStringLiteral("1b1d190418");

} // namespace

class TaskListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void parseLine_data();
    void parseLine();
    void fileReadAtFirstTickThenEvery61st();
    void dailyAndDatedTasks();
    void eachMinuteExactlyOnce_data();
    void eachMinuteExactlyOnce();
    void stallCatchesUpFiveMinutes();
    void machineInRun_data();
    void machineInRun();
    void lbr8GetsUpperCasedLatinText();
    void badLinesReportedOnceOtherLinesKept();
    void registerForgottenWhenMachineStateChanges_data();
    void registerForgottenWhenMachineStateChanges();
    void whatBecameOfEachTask();
    void nextRun_data();
    void nextRun();

private:
    void startTasks(const QString &taskFile, const QTime &startTime = QTime(14, 3, 30));
    void tickAt(const QTime &time, const QDate &date = kDay);
    int addMtx(int server, int module, int mainState, int reserveState);

    std::unique_ptr<StationFixture> station_;
    std::unique_ptr<RecordingTaskList> tasks_;
};

void TaskListTest::init()
{
    station_ = std::make_unique<StationFixture>();
}

void TaskListTest::cleanup()
{
    // The task list holds references to the station's module registry and event log, so it must go
    // before the station.
    tasks_.reset();
    station_.reset();
    // The fixed clock would otherwise carry into the next test.
    Clock::reset();
}

void TaskListTest::startTasks(const QString &taskFile, const QTime &startTime)
{
    // The clock is fixed before the list is built, so the list takes this moment as its start. The
    // default start is 14:03:30, before the 14:05 tasks.
    Clock::setFixed(QDateTime(kDay, startTime));
    // A null text writes no file, so any earlier zelvar.tsk stays as it is.
    if (!taskFile.isNull())
        station_->writeFile(QStringLiteral("zelvar.tsk"), taskFile);
    tasks_ = std::make_unique<RecordingTaskList>(ProgramDir(station_->dir.path()), station_->modules(),
                                                 station_->events(), station_->station->mtk2(), nullptr);
}

void TaskListTest::tickAt(const QTime &time, const QDate &date)
{
    Clock::setFixed(QDateTime(date, time));
    // One tick is one call of the timer slot at the given time.
    tasks_->tmrTaskListTimer();
}

int TaskListTest::addMtx(int server, int module, int mainState, int reserveState)
{
    ModuleRegistry &reg = station_->modules();
    // Every machine module in these tests is added with kind 2.
    const int index = reg.AddModule(server, module, 2);
    // Read already: the state change below starts no read.
    reg.module(index).dataState = 1;
    // Main state first, then reserve state; rows below treat 0 as RUN.
    reg.SetModuleState(index, mainState, reserveState);
    return index;
}

void TaskListTest::parseLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("command");

    const int task = int(TaskList::LineKind::Task);
    const int none = int(TaskList::LineKind::NoTask);
    const int bad = int(TaskList::LineKind::BadDateTime);
    // An invalid QDate marks a daily task.
    const QDate daily;

    // The module is hex, so 1F is 31.
    QTest::newRow("dated") << QStringLiteral("07.03.25 14:05 0 1F \"dir 1\"") << task << QTime(14, 5) << kDay << 0 << 31
                           << QStringLiteral("dir 1");
    // A zero day or a zero month makes the task daily whatever the other fields hold, and the year
    // is ignored.
    QTest::newRow("daily: day and month 0") << QStringLiteral("00.00.25 14:05 0 1F \"dir 1\"") << task << QTime(14, 5)
                                            << daily << 0 << 31 << QStringLiteral("dir 1");
    QTest::newRow("daily: day 0 alone") << QStringLiteral("00.03.25 08:30 1 2 \"x\"") << task << QTime(8, 30) << daily
                                        << 1 << 2 << QStringLiteral("x");
    QTest::newRow("daily: month 0 with any day") << QStringLiteral("39.00.25 08:30 1 2 \"x\"") << task << QTime(8, 30)
                                                 << daily << 1 << 2 << QStringLiteral("x");
    QTest::newRow("hex server and module, either case")
        << QStringLiteral("07.03.25 14:05 1a fF \"stat\"") << task << QTime(14, 5) << kDay << 26 << 255
        << QStringLiteral("stat");
    // Any non-digits separate the date and time fields; the server A is hex, i.e. 10.
    QTest::newRow("any separators, one-digit fields")
        << QStringLiteral("7/3/25 9-05 A 2 \"x\"") << task << QTime(9, 5) << kDay << 10 << 2 << QStringLiteral("x");
    QTest::newRow("text before the date, blanks between")
        << QStringLiteral("  задание 07.03.25   14:05  1   05   \"тест 2\"") << task << QTime(14, 5) << kDay << 1 << 5
        << QStringLiteral("тест 2");
    // The command runs to the last quotation mark, so inner quotes are kept.
    QTest::newRow("command up to the last quotation mark")
        << QStringLiteral("07.03.25 14:05 0 1 \"x=\"5\"\" trailing") << task << QTime(14, 5) << kDay << 0 << 1
        << QStringLiteral("x=\"5\"");
    // When a blank and a quotation mark occur inside, the command starts after the last such pair,
    // so "say "hi" now" gives hi" now.
    QTest::newRow("command from the last blank and quotation mark")
        << QStringLiteral("07.03.25 14:05 0 1 \"say \"hi\" now\"") << task << QTime(14, 5) << kDay << 0 << 1
        << QStringLiteral("hi\" now");
    // With 123, only the first two hex digits count, giving module 0x12.
    QTest::newRow("three hex digits: the first two are the module")
        << QStringLiteral("07.03.25 14:05 0 123 \"x\"") << task << QTime(14, 5) << kDay << 0 << 0x12 << QStringLiteral("x");
    QTest::newRow("empty command") << QStringLiteral("07.03.25 14:05 0 1 \"\"") << task << QTime(14, 5) << kDay << 0 << 1
                                   << QString();
    // 24 is read as 2024, a leap year, so 29 February is a valid date.
    QTest::newRow("leap day") << QStringLiteral("29.02.24 23:59 0 1 \"x\"") << task << QTime(23, 59) << QDate(2024, 2, 29)
                              << 0 << 1 << QStringLiteral("x");
    // 300 characters of a give a command of 255.
    QTest::newRow("command cut to 255 characters")
        << QStringLiteral("07.03.25 14:05 0 1 \"%1\"").arg(QString(300, u'a')) << task << QTime(14, 5) << kDay << 0 << 1
        << QString(255, u'a');

    QTest::newRow("no quotes") << QStringLiteral("07.03.25 14:05 0 1F dir 1") << none << QTime() << daily << 0 << 0
                               << QString();
    QTest::newRow("one quotation mark") << QStringLiteral("07.03.25 14:05 0 1F \"dir 1") << none << QTime() << daily << 0
                                        << 0 << QString();
    QTest::newRow("no module") << QStringLiteral("07.03.25 14:05 0 \"dir 1\"") << none << QTime() << daily << 0 << 0
                               << QString();
    // Minute 60 does not fit the pattern at all, so the line counts as no task; hour 24 below fits
    // the pattern but is no real time.
    QTest::newRow("minute 60") << QStringLiteral("07.03.25 14:60 0 1 \"x\"") << none << QTime() << daily << 0 << 0
                               << QString();
    QTest::newRow("empty line") << QString() << none << QTime() << daily << 0 << 0 << QString();
    QTest::newRow("comment") << QStringLiteral("; day.month.year hour:minute server module \"command\"") << none
                             << QTime() << daily << 0 << 0 << QString();

    // These lines fit the pattern but name no real date or time. A daily task still has its hour
    // checked.
    QTest::newRow("impossible date 39.02.25") << QStringLiteral("39.02.25 14:05 0 1 \"x\"") << bad << QTime() << daily
                                              << 0 << 0 << QString();
    QTest::newRow("impossible date 31.04.25") << QStringLiteral("31.04.25 14:05 0 1 \"x\"") << bad << QTime() << daily
                                              << 0 << 0 << QString();
    QTest::newRow("no leap day in 2025") << QStringLiteral("29.02.25 14:05 0 1 \"x\"") << bad << QTime() << daily << 0
                                         << 0 << QString();
    QTest::newRow("month 13") << QStringLiteral("07.13.25 14:05 0 1 \"x\"") << bad << QTime() << daily << 0 << 0
                              << QString();
    QTest::newRow("hour 24") << QStringLiteral("07.03.25 24:05 0 1 \"x\"") << bad << QTime() << daily << 0 << 0
                             << QString();
    QTest::newRow("hour 29 of a daily task") << QStringLiteral("00.00.25 29:00 0 1 \"x\"") << bad << QTime() << daily
                                             << 0 << 0 << QString();
}

void TaskListTest::parseLine()
{
    QFETCH(QString, line);
    QFETCH(int, kind);
    TaskList::Task t;
    QCOMPARE(int(TaskList::parseLine(line, &t)), kind);
    // Only Task rows fetch the remaining columns; the other rows just fill them.
    if (kind != int(TaskList::LineKind::Task))
        return;
    QFETCH(QTime, time);
    QFETCH(QDate, date);
    QFETCH(int, server);
    QFETCH(int, module);
    QFETCH(QString, command);
    QCOMPARE(t.time, time);
    QCOMPARE(t.date, date);
    QCOMPARE(t.serverIndex, server);
    QCOMPARE(t.moduleNr, module);
    QCOMPARE(t.command, command);
}

void TaskListTest::fileReadAtFirstTickThenEvery61st()
{
    // Started at 14:03:30; nothing is read until the first tick.
    startTasks(QStringLiteral("00.00.00 10:00 0 1 \"first\"\r\n"));
    QVERIFY(tasks_->tasks().isEmpty());

    tickAt(QTime(14, 4, 30));
    QCOMPARE(tasks_->tasks().size(), 1);
    QCOMPARE(tasks_->tasks().first().command, QStringLiteral("first"));

    // A change in between takes effect only at the 62nd tick.
    station_->writeFile(QStringLiteral("zelvar.tsk"),
                        QStringLiteral("00.00.00 10:00 0 1 \"second\"\n00.00.00 10:01 0 1 \"third\"\n"));
    QTime t(14, 4, 30);
    // Ticks 2 to 61 keep the list that the first tick read.
    for (int tick = 2; tick <= 61; ++tick) {
        t = t.addSecs(60);
        tickAt(t);
        QCOMPARE(tasks_->tasks().size(), 1);
    }
    // The 62nd tick is 61 ticks after the first, so it reads the file again.
    tickAt(t.addSecs(60));
    QCOMPARE(tasks_->ticks(), 62);
    QCOMPARE(tasks_->tasks().size(), 2);
    QCOMPARE(tasks_->tasks().at(0).command, QStringLiteral("second"));
    QCOMPARE(tasks_->tasks().at(1).command, QStringLiteral("third"));

    // A file that is gone at the next reading leaves the list as it was.
    QVERIFY(QFile::remove(station_->dir.filePath(QStringLiteral("zelvar.tsk"))));
    // Ticks 63 to 123 reach the next reading, at 62 + 61 = 123, and that reading finds no file.
    for (int tick = 63; tick <= 123; ++tick) {
        t = t.addSecs(60);
        tickAt(t);
    }
    QCOMPARE(tasks_->ticks(), 123);
    QCOMPARE(tasks_->tasks().size(), 2);
}

void TaskListTest::dailyAndDatedTasks()
{
    // Module 31 on server 0, with the main machine in RUN.
    addMtx(0, 31, 0, 0);
    // A task dated 7 March, one dated 8 March, a daily one at 14:06, and one for server 1, where
    // no module is reported, so it is never sent.
    startTasks(QStringLiteral("07.03.25 14:05 0 1F \"dir 1\"\r\n"
                              "08.03.25 14:05 0 1F \"ab\"\r\n"
                              "00.00.25 14:06 0 1F \"12\"\r\n"
                              "07.03.25 14:05 1 1F \"other server\"\r\n"));
    tickAt(QTime(14, 4, 30));
    QVERIFY(tasks_->take().isEmpty());
    // 14:05 on 7 March: the dated task of that day for server 0, module 31, main machine.
    tickAt(QTime(14, 5, 30));
    QCOMPARE(tasks_->take(), QStringList{QStringLiteral("0/1f:") + kDir1});
    tickAt(QTime(14, 6, 30));
    // The register left by "dir 1" gives "12" its shorter encoding.
    QCOMPARE(tasks_->take(), QStringList{QStringLiteral("0/1f:") + k12AfterFigures});

    // The next day at the same times: only the daily task and the task dated that day.
    QTime t(14, 6, 30);
    QDateTime at(kDay, t);
    // 1440 minutes would bring the clock back to 14:06:30, so 1438 minutes end at 14:04:30 on 8
    // March. Two readings of the unchanged file happen on the way.
    for (int i = 0; i < 24 * 60 - 2; ++i) {
        at = at.addSecs(60);
        tickAt(at.time(), at.date());
    }
    QCOMPARE(at, QDateTime(kDay.addDays(1), QTime(14, 4, 30)));
    QVERIFY(tasks_->take().isEmpty());
    tickAt(QTime(14, 5, 30), kDay.addDays(1));
    tickAt(QTime(14, 6, 30), kDay.addDays(1));
    // On 8 March the task dated that day goes first and then the daily one. Its bytes equal those
    // after "dir 1", since the register left by "ab" leads to the same encoding.
    QCOMPARE(tasks_->take(), (QStringList{QStringLiteral("0/1f:1f1813041b18"), QStringLiteral("0/1f:") + k12AfterFigures}));
}

void TaskListTest::eachMinuteExactlyOnce_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QList<QTime>>("ticks");
    QTest::addColumn<int>("sends");
    const QTime start(14, 3, 30);
    // The task is due at 14:05.
    QTest::newRow("on time") << start << QList<QTime>{QTime(14, 4, 30), QTime(14, 5, 30), QTime(14, 6, 30)} << 1;
    // The tick at 14:06:00.1 covers 14:05 even though no tick fell inside that minute.
    QTest::newRow("late tick skips past 14:05")
        << start << QList<QTime>{QTime(14, 4, 59, 900), QTime(14, 6, 0, 100), QTime(14, 7, 0)} << 1;
    // Two ticks fall within 14:05 and a third reaches 14:06, yet the send happens once.
    QTest::newRow("early ticks hit 14:05 twice")
        << start << QList<QTime>{QTime(14, 4, 59), QTime(14, 5, 0, 10), QTime(14, 5, 59, 990), QTime(14, 6, 59)} << 1;
    // The list starts at 14:05:00, so that minute is never run, not even by the later ticks.
    QTest::newRow("the minute of the start is not run")
        << QTime(14, 5, 0) << QList<QTime>{QTime(14, 5, 59), QTime(14, 6, 40)} << 0;
    // After the clock goes back to 14:04:30, returning to 14:05:30 does not run 14:05 again.
    QTest::newRow("clock set back over the task")
        << start << QList<QTime>{QTime(14, 5, 30), QTime(14, 4, 30), QTime(14, 5, 30)} << 1;
}

void TaskListTest::eachMinuteExactlyOnce()
{
    QFETCH(QTime, start);
    QFETCH(QList<QTime>, ticks);
    QFETCH(int, sends);
    // The main machine is in RUN; reserve state 6 is one that the machineInRun rows show does not
    // count as RUN.
    addMtx(0, 1, 0, 6);
    startTasks(QStringLiteral("00.00.00 14:05 0 1 \"dir 1\"\r\n"), start);
    for (const QTime &t : ticks)
        tickAt(t);
    QCOMPARE(int(tasks_->sent.size()), sends);
}

void TaskListTest::stallCatchesUpFiveMinutes()
{
    addMtx(0, 1, 0, 6);
    QString file;
    // Twenty-one daily tasks, one per minute from 14:05 to 14:25, each with its minute as command.
    for (int minute = 5; minute <= 25; ++minute)
        file += QStringLiteral("00.00.00 14:%1 0 1 \"m%1\"\r\n").arg(minute, 2, 10, QChar(u'0'));
    startTasks(file);
    tickAt(QTime(14, 4, 30));
    // Twenty minutes without a tick: the minutes 14:20 to 14:24 are run, each once, in order.
    tickAt(QTime(14, 24, 30));
    QStringList expected;
    // The same register variable goes to every encode call, as the list keeps one register for the
    // one machine.
    quint8 reg = Mtk2Encoder::kNoRegister;
    for (int minute = 20; minute <= 24; ++minute)
        expected << QStringLiteral("0/01:") + QString::fromLatin1(Mtk2Encoder::encode(QStringLiteral("m%1").arg(minute), reg).toHex());
    QCOMPARE(tasks_->take(), expected);
    tickAt(QTime(14, 25, 10));
    // The next tick runs only 14:25.
    QCOMPARE(tasks_->take().size(), 1);
}

void TaskListTest::machineInRun_data()
{
    QTest::addColumn<int>("mainState");
    QTest::addColumn<int>("reserveState");
    QTest::addColumn<QStringList>("sent");
    // The main machine takes the module address, 0x1F; with only the reserve in RUN the address is
    // 0x40 + 0x1F = 0x5F.
    QTest::newRow("main in RUN") << 0 << 0 << QStringList{QStringLiteral("2/1f:") + kDir1};
    QTest::newRow("only the reserve in RUN: address 40h + module")
        << 1 << 0 << QStringList{QStringLiteral("2/5f:") + kDir1};
    QTest::newRow("reserve in RUN, main without link") << 3 << 0 << QStringList{QStringLiteral("2/5f:") + kDir1};
    QTest::newRow("neither in RUN") << 1 << 1 << QStringList();
    QTest::newRow("unknown states") << 6 << 6 << QStringList();
}

void TaskListTest::machineInRun()
{
    QFETCH(int, mainState);
    QFETCH(int, reserveState);
    QFETCH(QStringList, sent);
    addMtx(2, 0x1F, mainState, reserveState);
    // Upper case in the file is lower-cased before encoding; a task for a module nobody reported
    // is skipped.
    startTasks(QStringLiteral("07.03.25 14:05 2 1F \"DIR 1\"\r\n07.03.25 14:05 2 1E \"dir 1\"\r\n"));
    // The first tick reads the file and runs 14:05 at once, since the start was at 14:03:30.
    tickAt(QTime(14, 5, 1));
    QCOMPARE(tasks_->take(), sent);
}

void TaskListTest::lbr8GetsUpperCasedLatinText()
{
    ModuleRegistry &reg = station_->modules();
    // Kind 4, with no machine states set; the task is sent all the same.
    reg.AddModule(0, 3, 4);
    startTasks(QStringLiteral("07.03.25 14:05 0 3 \"stat dir ёж z-1\"\r\n"));
    tickAt(QTime(14, 5, 1));
    QCOMPARE(tasks_->sent.size(), 1);
    QCOMPARE(tasks_->sent.first().server, 0);
    // Module 3 is sent to address 0x83.
    QCOMPARE(tasks_->sent.first().address, quint8(0x83));
    // Latin a-z upper-cased, Cyrillic and marks as they are, in Windows-1251, then CR LF.
    QCOMPARE(tasks_->sent.first().data, QByteArray("STAT DIR \xB8\xE6 Z-1\r\n"));
}

void TaskListTest::badLinesReportedOnceOtherLinesKept()
{
    addMtx(0, 1, 0, 6);
    QStringList events;
    connect(&station_->events(), &EventLog::eventAdded, this,
            [&events](int level, int type, int server, int module, const QString &text) {
                events << QStringLiteral("%1 %2 %3 %4 %5").arg(level).arg(type).arg(server).arg(module).arg(text);
            });
    const QString bad1 = QStringLiteral("39.02.25 14:05 0 1 \"x\"");
    const QString bad2 = QStringLiteral("07.03.25 25:05 0 1 \"y\"");
    const QString prefix = QStringLiteral("1 2 -1 -1 Строка файла заданий пропущена: неверная дата или время: ");
    // One good line between two bad ones; the good one still runs.
    startTasks(bad1 + QStringLiteral("\r\n00.00.00 14:05 0 1 \"dir 1\"\r\n") + bad2 + QStringLiteral("\r\n"));
    tickAt(QTime(14, 5, 1));
    QCOMPARE(tasks_->take(), QStringList{QStringLiteral("0/01:") + kDir1});
    QCOMPARE(events, (QStringList{prefix + bad1, prefix + bad2}));

    // Read again 61 ticks later: the same lines are not reported again; a new one is.
    events.clear();
    station_->writeFile(QStringLiteral("zelvar.tsk"),
                        bad1 + QStringLiteral("\r\n") + bad2 + QStringLiteral("\r\n31.04.25 10:00 0 1 \"z\"\r\n"));
    QDateTime at(kDay, QTime(14, 5, 1));
    // Ticks 2 to 62 reach the next reading.
    for (int tick = 2; tick <= 62; ++tick) {
        at = at.addSecs(60);
        tickAt(at.time());
    }
    // Bad lines are remembered across readings, so only the new one is told.
    QCOMPARE(events, QStringList{prefix + QStringLiteral("31.04.25 10:00 0 1 \"z\"")});
    // The rewritten file has no good line, so the list is emptied.
    QVERIFY(tasks_->tasks().isEmpty());
}

void TaskListTest::registerForgottenWhenMachineStateChanges_data()
{
    QTest::addColumn<StatePairs>("statesBetween");
    QTest::addColumn<QString>("second");
    // The register is forgotten only when the main machine's state really changes. A change of the
    // reserve alone, or the same states reported again, keeps it.
    QTest::newRow("no change: the register is kept") << StatePairs{} << k12AfterFigures;
    QTest::newRow("the main machine went to Monitor and back")
        << StatePairs{{1, 3}, {0, 3}} << k12WithShift;
    QTest::newRow("only the reserve machine changed") << StatePairs{{0, 5}} << k12AfterFigures;
    QTest::newRow("the same states reported again") << StatePairs{{0, 3}} << k12AfterFigures;
}

void TaskListTest::registerForgottenWhenMachineStateChanges()
{
    QFETCH(StatePairs, statesBetween);
    QFETCH(QString, second);
    // Main machine in RUN, reserve in state 3.
    const int index = addMtx(0, 1, 0, 3);
    startTasks(QStringLiteral("00.00.00 14:05 0 1 \"dir 1\"\r\n00.00.00 14:06 0 1 \"12\"\r\n"));
    tickAt(QTime(14, 5, 1));
    QCOMPARE(tasks_->take(), QStringList{QStringLiteral("0/01:") + kDir1});
    // State reports arrive between the two ticks, as the registry would get them from the server.
    for (const auto &[main, reserve] : statesBetween)
        station_->modules().SetModuleState(index, main, reserve);
    tickAt(QTime(14, 6, 1));
    QCOMPARE(tasks_->take(), QStringList{QStringLiteral("0/01:") + second});
}

void TaskListTest::whatBecameOfEachTask()
{
    // Module 1 has its main machine in RUN; module 2 has neither machine in RUN.
    addMtx(0, 1, 0, 6);
    addMtx(0, 2, 1, 1);
    const QString badDate = QStringLiteral("39.02.25 14:05 0 1 \"x\"");
    const QString badTime = QStringLiteral("07.03.25 25:05 0 1 \"y\"");
    const QString noTask = QStringLiteral("stat at noon");
    // Nine lines, five of them tasks: daily 14:05 for module 1, a task for server 2 whose module
    // 1E is never reported, one for module 2, one dated 6 March and a daily 14:06 task. The bad
    // date, a blank line, the non-task text and the bad time are no tasks.
    startTasks(QStringLiteral("00.00.00 14:05 0 1 \"dir 1\"\r\n") + badDate
               + QStringLiteral("\r\n07.03.25 14:05 2 1E \"x\"\r\n\r\n07.03.25 14:05 0 2 \"y\"\r\n") + noTask
               + QStringLiteral("\r\n06.03.25 10:00 0 1 \"old\"\r\n00.00.00 14:06 0 1 \"lost\"\r\n") + badTime
               + QStringLiteral("\r\n"));
    // Before the first tick nothing is read; the reading comes a minute after the start.
    QVERIFY(!tasks_->lastReading().isValid());
    // The first reading comes one minute after the 14:03:30 start.
    QCOMPARE(tasks_->nextReading(), QDateTime(kDay, QTime(14, 4, 30)));
    QSignalSpy changed(tasks_.get(), &TaskList::tasksChanged);

    tickAt(QTime(14, 5, 1));
    QVERIFY(changed.size() >= 1);
    QVERIFY(tasks_->fileFound());
    QCOMPARE(tasks_->lastReading(), QDateTime(kDay, QTime(14, 5, 1)));
    // States are indexed in file order among the five tasks.
    QCOMPARE(tasks_->tasks().size(), 5);
    using O = TaskList::Outcome;
    const QDateTime minute(kDay, QTime(14, 5));
    QCOMPARE(tasks_->state(0).outcome, O::Sent);
    QCOMPARE(tasks_->state(0).lastRun, minute);
    QCOMPARE(tasks_->state(1).outcome, O::NoModule);
    // Module 2 exists but neither of its machines is in RUN.
    QCOMPARE(tasks_->state(2).outcome, O::NoMachine);
    // 6 March lies before the start day, so that task never runs.
    QCOMPARE(tasks_->state(3).outcome, O::NotRun);
    QVERIFY(!tasks_->state(3).lastRun.isValid());
    // The lines that are no tasks, with the reason; blank lines are no news.
    const QList<std::pair<QString, QString>> rejected{
        {badDate, QStringLiteral("неверная дата")},
        {noTask, QStringLiteral("не по образцу задания: дд.мм.гг чч:мм сервер модуль \"команда\"")},
        {badTime, QStringLiteral("неверное время")}};
    QCOMPARE(tasks_->rejectedLines(), rejected);

    // A task whose server is not connected.
    tasks_->serverDown = true;
    // At 14:06 the daily lost task is due, but the send is refused.
    tickAt(QTime(14, 6, 2));
    QCOMPARE(tasks_->state(4).outcome, O::NotSent);
    QCOMPARE(TaskList::outcomeText(O::NotSent), QStringLiteral("не отправлена: нет связи с сервером"));

    // Read again: a task still in the file keeps what became of it.
    QDateTime at(kDay, QTime(14, 6, 2));
    // Ticks 3 to 62 reach the next reading, which keeps each task's outcome and last run.
    for (int tick = 3; tick <= 62; ++tick) {
        at = at.addSecs(60);
        tickAt(at.time());
    }
    QCOMPARE(tasks_->lastReading(), at);
    QCOMPARE(tasks_->state(1).outcome, O::NoModule);
    QCOMPARE(tasks_->state(1).lastRun, minute);
}

void TaskListTest::nextRun_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("next");
    const QDateTime now(kDay, QTime(14, 5, 30));
    // A daily task due later today runs today.
    QTest::newRow("daily, later today") << "00.00.00 14:06 0 1 \"x\"" << now << QDateTime(kDay, QTime(14, 6));
    // A daily task whose minute is the current one runs next tomorrow, even though 14:05:30 still
    // lies within 14:05.
    QTest::newRow("daily, this minute: tomorrow") << "00.00.00 14:05 0 1 \"x\"" << now << QDateTime(kDay.addDays(1), QTime(14, 5));
    QTest::newRow("daily, earlier today") << "00.00.00 06:30 0 1 \"x\"" << now << QDateTime(kDay.addDays(1), QTime(6, 30));
    QTest::newRow("dated, to come") << "08.03.25 06:30 0 1 \"x\"" << now << QDateTime(QDate(2025, 3, 8), QTime(6, 30));
    // A dated task whose time has gone has no next run, so an invalid QDateTime is expected.
    QTest::newRow("dated, gone") << "07.03.25 14:05 0 1 \"x\"" << now << QDateTime();
}

void TaskListTest::nextRun()
{
    QFETCH(QString, line);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, next);
    TaskList::Task task;
    // The line must parse as a task before its next run can be asked for.
    QCOMPARE(TaskList::parseLine(line, &task), TaskList::LineKind::Task);
    QCOMPARE(TaskList::nextRun(task, now), next);
}

QTEST_GUILESS_MAIN(TaskListTest)
#include "TaskListTest.moc"
