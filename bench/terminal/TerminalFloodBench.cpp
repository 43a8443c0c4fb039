// A flood of terminal lines into one page: the simulated exchange sends N lines a second for T
// seconds (2,000 for 10 by default) from one module machine whose page is shown, with a day log of
// 20,000 lines already present. Printed: the longest gap of a 10 ms timer on the GUI thread (and
// how many gaps passed 50 ms), the lines that reached the day file and the machine's file, the
// resident memory before, during (peak) and after the flood, and the CPU time.
//
//     build/bench/TerminalFloodBench [lines-per-second] [seconds]

#include "../BenchSupport.h"
#include "access/AccessRights.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/ui/TMainForm.h"
#include "link/ServerLink.h"
#include "link/TSrvRecord.h"
#include "platform/CodePage.h"
#include "support/SimProcess.h"
#include "terminal/TerminalHub.h"
#include "terminal/TerminalLog.h"
#include "terminal/ui/TerminalLineModel.h"
#include "terminal/ui/TerminalTab.h"
#include "terminal/ui/TerminalUi.h"
#include "terminal/ui/TfrmTerminal.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

qint64 countLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    qint64 n = 0;
    while (!f.atEnd())
        n += f.read(1 << 20).count('\n');
    return n;
}

// Runs the event loop until done() holds, sleeping between events (a 50 ms tick wakes it), so that
// the waiting itself costs no CPU.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;
    // WaitForMoreEvents blocks until some event arrives; this 50 ms tick ensures the deadline is
    // rechecked, so a timeout can overshoot by up to about one tick.
    tick.start(50);
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen rendering lets the bench run without a display; a platform already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi yields 0 for a non-numeric argument, which makes the expected total 0.
    const int perSecond = argc > 1 ? atoi(argv[1]) : 2000;
    const int seconds = argc > 2 ? atoi(argv[2]) : 10;
    const int existing = 20000;

    SimProcess sim;
    if (!sim.start()) {
        fprintf(stderr, "simulator: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    QTemporaryDir dir;
    SimProcess::StationOptions o;
    o.options.insert(QStringLiteral("Term"), QStringLiteral("1"));
    o.activityTimeoutMs = 600000;
    if (!sim.writeStation(dir.path(), o))
        return 1;
    // The day's log as a busy day leaves it.
    const QString folder = dir.filePath(QStringLiteral("TerminalLog"));
    QDir().mkpath(folder);
    {
        // The pre-filled day log is named for today's date and placed in the TerminalLog folder;
        // later the count of new day lines subtracts these 20,000 from whatever file
        // log.dayFilePath() reports.
        QFile day(folder + u'/' + QDate::currentDate().toString(QStringLiteral("yy-MM-dd")) + QLatin1String(".log"));
        if (!day.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block;
        for (int i = 1; i <= existing; ++i)
            block += CodePage::toCp1251(QStringLiteral("[00:01]  : СТРОКА ДНЯ %1").arg(i)) + "\r\n";
        day.write(block);
    }

    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    if (station.initialize() != Station::StartResult::Ok)
        return 1;
    TMainForm form(station);
    if (station.createLink() != Station::LinkResult::Ok)
        return 1;
    station.rights().setUser(QStringLiteral("bench"), AccessRights::kAllRights);
    auto *ui = new TerminalUi(form, station);
    form.resize(1200, 800);
    form.show();
    form.pageControl()->setCurrentWidget(form.tabSheet(QStringLiteral("TabSheet8")));
    station.link().ConnectToServer(0);
    // Waits up to 30 s until server 0 is connected, the registry holds exactly two modules, and a
    // terminal page exists for module 1 of server 0.
    if (!waitFor([&] { return station.link().server(0).state == SrvState::Connected && station.modules().count() == 2
                              && ui->tab()->page(station.modules().findModule(0, 1), false); },
                 30000)) {
        fprintf(stderr, "no connection or no page\n");
        return 1;
    }
    TfrmTerminal *page = ui->tab()->page(station.modules().findModule(0, 1), false);
    TerminalLog &log = ui->hub().log();

    // The GUI thread's heartbeat.
    qint64 last = bench::monotonicNs(), worst = 0;
    int over50 = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = bench::monotonicNs();
        const qint64 gap = now - last;
        last = now;
        worst = std::max(worst, gap);
        if (gap > 50'000'000)
            ++over50;
    });
    long peak = 0;
    QTimer sampler;
    // Samples resident memory every 200 ms, so a peak that rises and falls between two samples is
    // not seen.
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentKiB()); });

    // A 500 ms idle wait lets start-up events settle before the baseline memory and CPU readings.
    waitFor([] { return false; }, 500);
    const long before = residentKiB();
    const double cpu0 = bench::processCpuMs();
    // The product is taken in 64 bits: with int, a large rate times a long run could overflow.
    const qint64 total = qint64(perSecond) * seconds;
    // Resetting the reference just before the timer starts keeps set-up time out of the first
    // measured gap.
    last = bench::monotonicNs();
    beat.start(10);
    sampler.start(200);
    const qint64 t0 = bench::monotonicNs();
    const QString answer = sim.command(QStringLiteral("flood 0 1 %1 %2 ПОТОК").arg(perSecond).arg(seconds));
    if (!answer.startsWith(QLatin1String("ok"))) {
        fprintf(stderr, "flood: %s\n", qPrintable(answer));
        return 1;
    }
    const QString dayPath = log.dayFilePath();
    const QString machinePath = log.machineFilePath(TerminalLog::ident(0, 1));
    qint64 received = 0;
    QObject::connect(&ui->hub(), &TerminalHub::lineReceived, [&received] { ++received; });
    // The limit is the flood's length plus 60 s; the result is not checked here, and any shortfall
    // shows up in the exit code.
    waitFor([&] { return received >= total; }, (seconds + 60) * 1000);
    const qint64 t1 = bench::monotonicNs();
    // 300 ms more lets gaps and memory changes that trail the last line be recorded before the
    // timers stop.
    waitFor([] { return false; }, 300);
    beat.stop();
    sampler.stop();
    const double cpu = bench::processCpuMs() - cpu0;
    const long after = residentKiB();
    // The page's buffered lines are flushed before rowCount is read, so the printed count includes
    // them.
    page->flushLines();

    const qint64 dayLines = countLines(dayPath) - existing;
    const qint64 machineLines = countLines(machinePath);
    printf("load average %s\n", qPrintable(bench::loadAverage()));
    printf("flood: %d lines/s for %d s = %lld lines, day log had %d lines\n", perSecond, seconds, total, existing);
    printf("received by the terminal: %lld in %.2f s\n", received, double(t1 - t0) / 1e9);
    printf("day file: %lld new lines, machine file: %lld lines\n", dayLines, machineLines);
    printf("page holds %d lines (limit %d)\n", page->lines()->rowCount(), ui->hub().maxLineCount());
    printf("longest gap of the 10 ms timer: %.1f ms; gaps over 50 ms: %d\n", double(worst) / 1e6, over50);
    printf("resident memory: before %ld KiB, peak %ld KiB, after %ld KiB\n", before, peak, after);
    printf("process CPU during the flood: %.0f ms\n", cpu);
    // Exit code 0 means every flooded line was received, appended to the day file and written to
    // the machine file; 2 means a count fell short or differed; set-up failures return 1.
    return received == total && dayLines == total && machineLines == total ? 0 : 2;
}
