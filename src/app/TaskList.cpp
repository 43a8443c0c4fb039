#include "TaskList.h"

#include "ModuleRegistry.h"
#include "TaskStrings.h"
#include "events/EventLog.h"
#include "link/PacketCodec.h"
#include "link/ServerLink.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "terminal/Mtk2Encoder.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcTasks, "app.tasks", QtWarningMsg)

namespace {

// A task line: day.month.year, hour:minute, server and module in hexadecimal, the command in
// double quotation marks (up to the last one of the line). Any character separates the parts of
// the date and of the time.
const QRegularExpression &taskPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"re(^(\s*|.*\s)([0-3]?\d).([0-1]?\d).(\d\d).*\s([0-2]?\d).([0-5]\d).*\s([0-9A-Fa-f]?[0-9A-Fa-f]).*\s([0-9A-Fa-f]?[0-9A-Fa-f]).*\s\"(.*)\")re"));
    return re;
}

qint64 minuteOf(const QDateTime &t)
{
    const qint64 secs = t.toSecsSinceEpoch();
    return secs >= 0 ? secs / 60 : (secs - 59) / 60;
}

} // namespace

TaskList::LineKind TaskList::parseLine(const QString &line, Task *task)
{
    const QRegularExpressionMatch m = taskPattern().match(line);
    if (!m.hasMatch())
        return LineKind::NoTask;
    const int day = m.capturedView(2).toInt();
    const int month = m.capturedView(3).toInt();
    const int year = m.capturedView(4).toInt();
    const int hour = m.capturedView(5).toInt();
    const int minute = m.capturedView(6).toInt();

    Task t;
    t.time = QTime(hour, minute);
    if (!t.time.isValid())
        return LineKind::BadDateTime;
    // A day or month of 0 makes the task run every day.
    if (day != 0 && month != 0) {
        t.date = QDate(2000 + year, month, day);
        if (!t.date.isValid())
            return LineKind::BadDateTime;
    }
    t.serverIndex = qint32(m.capturedView(7).toUInt(nullptr, 16));
    t.moduleNr = qint32(m.capturedView(8).toUInt(nullptr, 16));
    t.command = m.captured(9).left(kMaxCommandLength);
    if (task)
        *task = t;
    return LineKind::Task;
}

QString TaskList::rejectionReason(const QString &line)
{
    const QRegularExpressionMatch m = taskPattern().match(line);
    if (!m.hasMatch())
        return line.trimmed().isEmpty() ? QString() : S(tasks::kReasonPattern);
    if (!QTime(m.capturedView(5).toInt(), m.capturedView(6).toInt()).isValid())
        return S(tasks::kReasonTime);
    const int day = m.capturedView(2).toInt(), month = m.capturedView(3).toInt();
    if (day != 0 && month != 0 && !QDate(2000 + m.capturedView(4).toInt(), month, day).isValid())
        return S(tasks::kReasonDate);
    return {};
}

TaskList::FileContent TaskList::parse(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    FileContent content;
    for (const QString &line : text.split(lineEnd)) {
        Task t;
        switch (parseLine(line, &t)) {
        case LineKind::Task:
            content.tasks.append(t);
            break;
        case LineKind::BadDateTime:
            content.badLines.append(line);
            content.rejected.append({line, rejectionReason(line)});
            break;
        case LineKind::NoTask:
            if (!line.trimmed().isEmpty())
                content.rejected.append({line, rejectionReason(line)});
            break;
        }
    }
    return content;
}

QDateTime TaskList::nextRun(const Task &task, const QDateTime &now)
{
    // Runs happen at whole minutes; a task of the current minute has run or runs at this tick.
    const QDateTime minute(now.date(), QTime(now.time().hour(), now.time().minute()));
    if (task.date.isValid()) {
        const QDateTime at(task.date, task.time);
        return at > minute ? at : QDateTime();
    }
    const QDateTime today(now.date(), task.time);
    return today > minute ? today : QDateTime(now.date().addDays(1), task.time);
}

QString TaskList::outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::NotRun: return S(tasks::kOutcomeNotRun);
    case Outcome::Sent: return S(tasks::kOutcomeSent);
    case Outcome::NotSent: return S(tasks::kOutcomeNotSent);
    case Outcome::NoModule: return S(tasks::kOutcomeNoModule);
    case Outcome::NoMachine: return S(tasks::kOutcomeNoMachine);
    }
    return {};
}

QDateTime TaskList::nextReading() const
{
    // The file is read at the first tick, then at every 61st.
    const int ticksLeft = ticks_ == 0 ? 1 : kReadEveryTicks - ((ticks_ - 1) % kReadEveryTicks);
    return Clock::now().addMSecs(qint64(ticksLeft) * timer_.interval());
}

TaskList::TaskList(const ProgramDir &dir, ModuleRegistry &registry, EventLog &events, Mtk2Encoder &encoder,
                   ServerLink *link, int intervalMs, QObject *parent)
    : QObject(parent), dir_(dir), registry_(registry), events_(events), encoder_(encoder), link_(link)
{
    StringRegistry::instance().registerKeys(tasks::kAll, std::size(tasks::kAll));
    StringRegistry::instance().registerKeys(tasks::kColumns, std::size(tasks::kColumns));
    StringRegistry::instance().registerKeys(tasks::kRejectedColumns, std::size(tasks::kRejectedColumns));
    timer_.setObjectName(QStringLiteral("tmrTaskList"));
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &TaskList::tmrTaskListTimer);
    // The minute of the start counts as done: the first tick runs the minutes after it.
    last_minute_ = minuteOf(Clock::now());
}

TaskList::~TaskList() = default;

QString TaskList::taskFilePath() const { return dir_.file(QStringLiteral("zelvar.tsk")); }

void TaskList::tmrTaskListTimer()
{
    ++ticks_;
    if (ticks_ % kReadEveryTicks == 1)
        readTaskFile();

    // Every minute since the last one run, up to the current one, runs once; after a stall only
    // the last few minutes are caught up.
    const qint64 now = minuteOf(Clock::now());
    const qint64 from = qMax(last_minute_ + 1, now - kMaxCatchUpMinutes + 1);
    for (qint64 minute = from; minute <= now; ++minute)
        runMinute(QDateTime::fromSecsSinceEpoch(minute * 60));
    last_minute_ = qMax(last_minute_, now);
}

void TaskList::readTaskFile()
{
    const QString path = taskFilePath();
    last_reading_ = Clock::now();
    file_found_ = QFileInfo::exists(path);
    if (!file_found_) {
        Q_EMIT tasksChanged();
        return;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcTasks) << "cannot read" << path << f.errorString();
        rejected_ = {{path, f.errorString()}};
        Q_EMIT tasksChanged();
        return;
    }
    FileContent content = parse(CodePage::fromCp1251(f.readAll()));
    // A task that stays in the file keeps what became of its last run.
    QList<TaskState> states;
    for (const Task &t : std::as_const(content.tasks)) {
        const qsizetype old = tasks_.indexOf(t);
        states.append(old >= 0 ? states_.value(old) : TaskState());
    }
    tasks_ = std::move(content.tasks);
    states_ = std::move(states);
    rejected_ = std::move(content.rejected);
    Q_EMIT tasksChanged();
    // A bad line is told once per run, not at every reading of the file.
    for (const QString &line : content.badLines) {
        if (reported_.contains(line))
            continue;
        reported_.insert(line);
        events_.AddEvent(1, 2, -1, -1, S(tasks::kBadTaskLine).arg(line));
    }
}

void TaskList::runMinute(const QDateTime &minute)
{
    const QDate date = minute.date();
    const QTime time = minute.time();
    bool ran = false;
    for (qsizetype i = 0; i < tasks_.size(); ++i) {
        const Task task = tasks_[i];
        if (task.date.isValid() && task.date != date)
            continue;
        if (task.time.hour() != time.hour() || task.time.minute() != time.minute())
            continue;
        const Outcome outcome = runTask(task);
        if (i < states_.size())
            states_[i] = {minute, outcome};
        ran = true;
    }
    if (ran)
        Q_EMIT tasksChanged();
}

TaskList::Outcome TaskList::runTask(const Task &task)
{
    const int index = registry_.findModule(task.serverIndex, task.moduleNr);
    if (index < 0)
        return Outcome::NoModule;
    const TModulesCollectionItem &m = registry_.module(index);
    if (m.family == 1) {
        // An LBR8 module takes the text itself, its Latin letters in upper case.
        const QByteArray data = CodePage::toCp1251(CodePage::upperLatin(task.command)) + "\r\n";
        return sendCommand(m.serverNr, quint8(0x80 + m.moduleNr), data) ? Outcome::Sent : Outcome::NotSent;
    }
    // An MTX module takes it on the machine that runs: the main one, else the reserve one.
    int side;
    if (m.mainState == 0)
        side = Mtk2Encoder::kMainSide;
    else if (m.reserveState == 0)
        side = Mtk2Encoder::kReserveSide;
    else
        return Outcome::NoMachine;
    const QByteArray codes =
        encoder_.EncodeMtk2Command(CodePage::lower1251(task.command), {m.serverNr, m.moduleNr, side});
    return sendCommand(m.serverNr, quint8(m.moduleNr + side), codes) ? Outcome::Sent : Outcome::NotSent;
}

bool TaskList::sendCommand(int serverIndex, quint8 address, const QByteArray &data)
{
    if (!link_)
        return false;
    const bool sent = link_->SendCmdPacket(serverIndex, lnk::Cmd::ToModule, 0, data, address, 0, 0);
    if (!sent)
        qCDebug(lcTasks) << "task for server" << serverIndex << "address" << Qt::hex << address << "not sent";
    return sent;
}
