#pragma once

#include "platform/ProgramDir.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTime>
#include <QTimer>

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
    };
    // The text of a task file, lines ending in CR LF, LF or CR.
    static FileContent parse(const QString &text);

    // link may be null (nothing is sent then, unless sendCommand is overridden).
    TaskList(const ProgramDir &dir, ModuleRegistry &registry, EventLog &events, Mtk2Encoder &encoder,
             ServerLink *link, int intervalMs = kDefaultIntervalMs, QObject *parent = nullptr);
    ~TaskList() override;

    QString taskFilePath() const;
    const QList<Task> &tasks() const { return tasks_; }
    // The minute (seconds since 1970 / 60) whose tasks ran last; at first the minute of creation.
    qint64 lastMinute() const { return last_minute_; }
    int ticks() const { return ticks_; }

    void start() { timer_.start(); }
    void stop() { timer_.stop(); }
    QTimer &timer() { return timer_; }

public Q_SLOTS:
    // One tick of the task timer.
    void tmrTaskListTimer();

protected:
    // Sends command data to a module: a command packet of code 16, kind byte 00h and the address
    // byte, on the server's command socket. Tests override it to see what goes out.
    virtual bool sendCommand(int serverIndex, quint8 address, const QByteArray &data);

private:
    void readTaskFile();
    void runMinute(const QDateTime &minute);
    void runTask(const Task &task);

    ProgramDir dir_;
    ModuleRegistry &registry_;
    EventLog &events_;
    Mtk2Encoder &encoder_;
    ServerLink *link_ = nullptr;
    QTimer timer_;
    QList<Task> tasks_;
    QSet<QString> reported_;   // bad lines already reported in this run
    qint64 last_minute_ = 0;
    int ticks_ = 0;
};
