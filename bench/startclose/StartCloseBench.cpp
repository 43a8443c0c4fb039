// Start and close of the real zelvar (offscreen platform) on a station with a 300,000-row subscriber
// directory (DATA/subscr.csv, about 30 MB): from the start of the process to the main window's first
// paint, and from SIGTERM to its exit, with the process's peak resident memory. Three stations, run
// in turn, the order changing from round to round:
//   - without a directory;
//   - with the directory, nothing changed in it (the close leaves the file alone);
//   - with the directory, a module read from zelvar-sim whose lines the directory lacks (the close
//     appends them and writes the file).
// Each is closed three seconds after its first paint (after the read, for the third).
// Prints the median and the worst round of each and the machine's load; never fails on time.
//
//     StartCloseBench [rounds]

#include "../BenchSupport.h"
#include "support/SimProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <map>

namespace {

const char *kExchange = R"({
  "servers": [
    { "name": "Стенд", "password": "bench",
      "modules": [
        { "number": 1, "model": "mtx32", "name": "МТХ-32 полный",
          "lines": [ { "from": 0, "to": 2047, "number": "2340000", "class": [0, 3, 9, 14], "cli": [0, 1, 4] } ],
          "ini": { "Timeout": 4000 } }
      ] }
  ]
})";

enum class Kind { NoDirectory, Unchanged, Changed };
const char *name(Kind k)
{
    switch (k) {
    case Kind::NoDirectory: return "no directory";
    case Kind::Unchanged: return "directory, unchanged";
    case Kind::Changed: return "directory, module read";
    }
    return "";
}

struct Figures {
    std::vector<double> startMs, closeMs, peakMB;
    int written = 0;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 7;
    if (qEnvironmentVariableIsEmpty("ZELVAR_BIN_DIR"))
        qputenv("ZELVAR_BIN_DIR", QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).toUtf8());
    SimProcess sim(QJsonDocument::fromJson(kExchange).object());
    if (!sim.start()) {
        std::fprintf(stderr, "zelvar-sim: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    // 5 servers of 30 modules of 2,000 lines; the simulator's module (server 0, module 1) is left out.
    const QByteArray directory = bench::directoryFile(5, 30, 2000);
    const QByteArray withoutModule = bench::directoryFile(5, 30, 2000, 1);
    std::printf("directory: %d rows, %.1f MB\n", 5 * 30 * 2000, double(directory.size()) / 1e6);

    std::map<Kind, QTemporaryDir> dirs;
    for (const Kind k : {Kind::NoDirectory, Kind::Unchanged, Kind::Changed}) {
        SimProcess::StationOptions options;
        options.connectOnStartup = k == Kind::Changed;
        options.activityTimeoutMs = 15000;
        options.timeoutMs = 4000;
        for (const auto &[key, value] : {std::pair{"DefaultUser", "ADMIN"}, {"DefaultPassw", "demo"}, {"AutoLogin", "1"},
                                         {"DebugLogLevel", "1"}, {"Stativ", "1"}, {"SaveLastReadedModules", "0"}})
            options.options.insert(QString::fromLatin1(key), QString::fromLatin1(value));
        const QString path = dirs[k].path();
        if (!sim.writeStation(path, options)
            || !QFile::copy(QStringLiteral(ZELVAR_SOURCE_DIR "/demo/zelvar.psw"), path + QStringLiteral("/zelvar.psw"))
            || !QDir(path).mkpath(QStringLiteral("DATA"))) {
            std::fprintf(stderr, "cannot write the station %s\n", qPrintable(path));
            return 1;
        }
        if (k == Kind::Unchanged && !writeFile(path + QStringLiteral("/DATA/subscr.csv"), directory))
            return 1;
    }

    const QString loadBefore = bench::loadAverage();
    std::map<Kind, Figures> figures;
    const Kind order[] = {Kind::NoDirectory, Kind::Unchanged, Kind::Changed};
    for (int round = 1; round <= rounds; ++round) {
        for (int i = 0; i < 3; ++i) {
            const Kind k = order[(i + round) % 3];
            const QString path = dirs[k].path();
            const QString csv = path + QStringLiteral("/DATA/subscr.csv");
            if (k == Kind::Changed) {
                // The directory as it was before the module was first read.
                QFile::remove(csv + QStringLiteral(".bak"));
                if (!writeFile(csv, withoutModule))
                    return 1;
            }
            const QDateTime before = QFileInfo(csv).lastModified();
            bench::ChildProcess zelvar;
            if (!zelvar.start(qEnvironmentVariable("ZELVAR_BIN_DIR") + QStringLiteral("/zelvar"), {QStringLiteral("--home"), path},
                              {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                               QStringLiteral("QT_LOGGING_RULES=app.startup.info=true;protocol.mtx32.info=true")}))
                return 1;
            const auto painted = zelvar.waitForLine("main window painted", 60000);
            if (!painted || (k == Kind::Changed && !zelvar.waitForLine("full read finished", 120000))) {
                std::fprintf(stderr, "round %d, %s: the program did not come up\n%s", round, name(k), zelvar.output().constData());
                return 1;
            }
            const double startMs = double(bench::stampOf(*painted) - zelvar.startedAt()) / 1e6;
            // Closed once the start is over (the directory read, the window settled), as an
            // operator closes it.
            QThread::msleep(3000);
            const auto ending = zelvar.terminate(60000);
            if (!ending || ending->status != 0) {
                std::fprintf(stderr, "round %d, %s: the program did not end cleanly\n%s", round, name(k), zelvar.output().constData());
                return 1;
            }
            const bool written = QFileInfo(csv).lastModified() != before;
            Figures &f = figures[k];
            f.startMs.push_back(startMs);
            f.closeMs.push_back(ending->ms);
            f.peakMB.push_back(double(ending->peakRssKiB) * 1024.0 / 1e6);
            f.written += written;
            std::printf("round %d: %-24s start %7.1f ms, close %7.1f ms, peak %6.1f MB%s\n", round, name(k), startMs,
                        ending->ms, double(ending->peakRssKiB) * 1024.0 / 1e6, written ? ", directory written" : "");
            std::fflush(stdout);
        }
    }

    std::printf("\n%d rounds; load average %s before, %s after\n", rounds, qPrintable(loadBefore), qPrintable(bench::loadAverage()));
    std::printf("%-24s %22s %22s %22s\n", "", "start ms (median/worst)", "close ms (median/worst)", "peak MB (median/worst)");
    for (const Kind k : order) {
        const Figures &f = figures[k];
        std::printf("%-24s %10.1f / %9.1f %10.1f / %9.1f %10.1f / %9.1f   directory written %d of %d\n", name(k),
                    bench::median(f.startMs), bench::worst(f.startMs), bench::median(f.closeMs), bench::worst(f.closeMs),
                    bench::median(f.peakMB), bench::worst(f.peakMB), f.written, rounds);
    }
    std::printf("targets: start at most 1000 ms, peak at most 150 MB, close at most 500 ms unchanged and 1000 ms otherwise\n");
    return 0;
}
