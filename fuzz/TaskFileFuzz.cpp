// The task file: any bytes as zelvar.tsk, read by the task list at its first tick and run minute by
// minute against a registry with an MTX module in RUN on its main machine, one in RUN on its
// reserve machine and an LBR8 module: each command goes out as the module's family takes it (the
// teleprinter codes, or the text).

#include "FuzzSupport.h"

#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "app/TaskList.h"
#include "events/EventLog.h"
#include "platform/Clock.h"
#include "terminal/Mtk2Encoder.h"

#include <algorithm>

namespace {

class RecordingTaskList : public TaskList {
public:
    using TaskList::TaskList;
    int sent = 0;

protected:
    bool sendCommand(int serverIndex, quint8 address, const QByteArray &data) override
    {
        fuzz::check(serverIndex >= 0 && serverIndex < 2, "a command for a server that has no module");
        fuzz::check(!data.isEmpty(), "an empty command sent");
        ++sent;
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::ScratchStation station;
    static const Settings settings;
    static EventLog events(station.dir());
    fuzz::check(station.write(QStringLiteral("zelvar.tsk"), fuzz::bytes(data, size)), "cannot write zelvar.tsk");
    events.clear();

    ModuleRegistry registry(station.dir(), settings, events, nullptr);
    registry.SetModuleState(registry.AddModule(0, 0x1F, 2), 0, 6);
    registry.SetModuleState(registry.AddModule(0, 0x05, 2), 6, 0);
    registry.SetModuleState(registry.AddModule(1, 0x05, 4), 0, 0);
    Mtk2Encoder encoder;

    const QDateTime start(QDate(2000, 1, 1), QTime(0, 0));
    Clock::setFixed(start);
    RecordingTaskList tasks(station.dir(), registry, events, encoder, nullptr);
    tasks.tmrTaskListTimer();   // the first tick reads the file

    // Every minute that has a task, in order (a few of them), each one tick.
    QList<QDateTime> minutes;
    for (const TaskList::Task &t : tasks.tasks())
        minutes.append(QDateTime(t.date.isValid() ? t.date : start.date(), t.time));
    std::sort(minutes.begin(), minutes.end());
    minutes.erase(std::unique(minutes.begin(), minutes.end()), minutes.end());
    for (qsizetype i = 0; i < qMin<qsizetype>(minutes.size(), 16); ++i) {
        Clock::setFixed(minutes[i]);
        tasks.tmrTaskListTimer();
    }
    fuzz::check(tasks.sent <= tasks.tasks().size() * 16, "a task sent more often than its minutes came");
    Clock::reset();
    return 0;
}
