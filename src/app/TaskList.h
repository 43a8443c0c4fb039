#pragma once

#include "platform/ProgramDir.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTime>
#include <QTimer>
#include <utility>

class EventLog;
class ModuleRegistry;
class Mtk2Encoder;
class ServerLink;

// The task list: terminal commands that the task file "zelvar.tsk" of the station directory sends
// to modules at set times of day, once on a date or every day. The timer ticks once a minute; it
// reads the file at its first tick and then every 61st, and runs the tasks of every minute since
// the last one it ran, each minute exactly once, so that a late or early tick neither loses a task
// nor sends one twice. LBR8 modules get the command as text; MTX modules get it teleprinter-coded
// on the machine that is in RUN. Owned by the station beside the server link; GUI thread only.
class TaskList : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultIntervalMs = 60000;
    static constexpr int kReadEveryTicks = 61;
    static constexpr int kMaxCatchUpMinutes = 5;
    static constexpr int kMaxCommandLength = 255;

    struct Task {
        QTime time;          // hour and minute, seconds 0
        QDate date;          // null: every day
        qint32 serverIndex = 0;
        qint32 moduleNr = 0;
        QString command;     // at most 255 characters
        friend bool operator==(const Task &, const Task &) = default;
    };

    enum class LineKind {
        NoTask,        // the line does not match the task pattern: ignored
        Task,
        BadDateTime,   // matches, but its date or hour is impossible: skipped and reported
    };
    // One line of the task file (without its line end).
    static LineKind parseLine(const QString &line, Task *task);

    struct FileContent {
        QList<Task> tasks;
        QStringList badLines;   // lines of kind BadDateTime, in file order
        // Every line that is not a task and not blank, with the reason, in file order.
        QList<std::pair<QString, QString>> rejected;
    };
    // Why a line is no task: its date or its time is impossible, or it does not follow the task
    // pattern; empty for a task or a blank line.
    static QString rejectionReason(const QString &line);
    // The text of a task file, lines ending in CR LF, LF or CR.
    static FileContent parse(const QString &text);

    // link may be null (nothing is sent then, unless sendCommand is overridden).
    TaskList(const ProgramDir &dir, ModuleRegistry &registry, EventLog &events, Mtk2Encoder &encoder,
             ServerLink *link, int intervalMs = kDefaultIntervalMs, QObject *parent = nullptr);
    ~TaskList() override;

    QString taskFilePath() const;
    const QList<Task> &tasks() const { return tasks_; }

    // What became of a task's last run.
    enum class Outcome {
        NotRun,      // not run since the program started
        Sent,        // the command went to the module's server
        NotSent,     // the server was not connected: the command was lost
        NoModule,    // the registry has no such module
        NoMachine,   // an MTX module with neither machine in RUN
    };
    struct TaskState {
        QDateTime lastRun;   // the minute the task last ran (null: not yet)
        Outcome outcome = Outcome::NotRun;
    };
    // The state of task i (as tasks() lists it).
    TaskState state(int i) const { return states_.value(i); }
    // The next minute the task runs, from `now` on; null for a dated task whose day has passed.
    static QDateTime nextRun(const Task &task, const QDateTime &now);
    static QString outcomeText(Outcome outcome);
    // The lines of the file read last that are no tasks, with the reasons.
    const QList<std::pair<QString, QString>> &rejectedLines() const { return rejected_; }
    // When the file was read last (null: not yet), whether it was there, and when it is read next.
    QDateTime lastReading() const { return last_reading_; }
    bool fileFound() const { return file_found_; }
    QDateTime nextReading() const;
    // The minute (seconds since 1970 / 60) whose tasks ran last; at first the minute of creation.
    qint64 lastMinute() const { return last_minute_; }
    int ticks() const { return ticks_; }

    void start() { timer_.start(); }
    void stop() { timer_.stop(); }
    QTimer &timer() { return timer_; }

public Q_SLOTS:
    // One tick of the task timer.
    void tmrTaskListTimer();

Q_SIGNALS:
    // The file was read or a task ran: the task window shows the list anew.
    void tasksChanged();

protected:
    // Sends command data to a module: a command packet of code 16, kind byte 00h and the address
    // byte, on the server's command socket. Tests override it to see what goes out.
    virtual bool sendCommand(int serverIndex, quint8 address, const QByteArray &data);

private:
    void readTaskFile();
    void runMinute(const QDateTime &minute);
    Outcome runTask(const Task &task);

    ProgramDir dir_;
    ModuleRegistry &registry_;
    EventLog &events_;
    Mtk2Encoder &encoder_;
    ServerLink *link_ = nullptr;
    QTimer timer_;
    QList<Task> tasks_;
    QList<TaskState> states_;
    QList<std::pair<QString, QString>> rejected_;
    QDateTime last_reading_;
    bool file_found_ = false;
    QSet<QString> reported_;   // bad lines already reported in this run
    qint64 last_minute_ = 0;
    int ticks_ = 0;
};
