// Reading a full MTX32 module (2,048 lines, 2,112 requests) from zelvar-sim over loopback, three ways:
//   - the program's core in this process (station, server link, request exchange, MTX32 reader),
//     timed from its first request to the end of its last reply;
//   - the real zelvar with its windows (offscreen platform) as a process, timed from its first
//     request to the module's "Чтение данных завершено" by the monotonic stamps it logs;
//   - a replay client on plain POSIX sockets that sends the same requests, each packet encoded
//     before the clock starts, each sent when the answer to the one before has come;
//   - for reference, the same replay waiting in a Qt event loop (a read notifier on its socket, a
//     timer running as the program's do) instead of a blocking read: the least that any program
//     pays that keeps its exchange with the server on its event loop.
// Each round pairs one side with a replay run right before or right after it (the order alternates
// from round to round); the figure is the median of the per-round ratios. Prints figures and the
// machine's load; never fails on time.
//
//     Mtx32ReadBench [rounds]

#include "../BenchSupport.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "link/ModuleFrameCodec.h"
#include "link/ModuleRequests.h"
#include "link/PacketCodec.h"
#include "link/ServerLink.h"
#include "protocol/Mtx32Reader.h"
#include "support/SimProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <arpa/inet.h>
#include <QSocketNotifier>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

constexpr int kModule = 1;

const char *kExchange = R"({
  "servers": [
    { "name": "Стенд", "password": "bench",
      "modules": [
        { "number": 1, "model": "mtx32", "name": "МТХ-32 полный",
          "lines": [ { "from": 0, "to": 2047, "number": "2340000", "class": [0, 3, 9, 14], "cli": [0, 1, 4],
                       "equipped": [1, 1, 1, 1, 1, 1, 1, 0] } ],
          "ini": { "Timeout": 4000 } }
      ] }
  ]
})";

double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct Run {
    double wallMs = 0;
    double cpuMs = 0;
    int requests = 0;   // module requests the simulator received meanwhile (the program only)
};

// The core in this process: a station on the simulator's files; the status report of the
// connection starts the read. The requests are noted for the replay.
std::optional<Run> runCore(SimProcess &sim, QList<QByteArray> *requests)
{
    QTemporaryDir dir;
    SimProcess::StationOptions options;
    options.options.insert(QStringLiteral("DebugLogLevel"), QStringLiteral("1"));
    if (!sim.writeStation(dir.path(), options))
        return std::nullopt;
    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    if (station.initialize() != Station::StartResult::Ok || station.createLink() != Station::LinkResult::Ok)
        return std::nullopt;
    Run run;
    qint64 t0 = 0;
    double cpu0 = 0;
    requests->clear();
    station.mtx32().setRequestSender([&](int index, const QByteArray &request) {
        if (requests->isEmpty()) {
            t0 = bench::monotonicNs();
            cpu0 = cpuMs();
        }
        requests->append(request);
        station.requests().SendModuleRequest(index, request);
    });
    QEventLoop loop;
    bool done = false;
    QObject::connect(&station.mtx32(), &Mtx32Reader::runEnded, &loop, [&](int, int, bool aborted) {
        done = !aborted;
        run.wallMs = double(bench::monotonicNs() - t0) / 1e6;
        run.cpuMs = cpuMs() - cpu0;
        loop.quit();
    });
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    station.link().ConnectToServer(0);
    loop.exec();
    const int index = station.modules().findModule(0, kModule);
    const bool read = done && index >= 0 && station.modules().module(index).dataState == 1
                      && station.modules().subscriberCount() == 2048;
    station.close();
    return read ? std::optional<Run>(run) : std::nullopt;
}

// The real program with its windows: started on a fresh station that connects at start and reads
// the module as soon as it is reported; ended with SIGTERM after the read.
std::optional<Run> runProgram(SimProcess &sim)
{
    QTemporaryDir dir;
    SimProcess::StationOptions options;
    options.connectOnStartup = true;
    options.activityTimeoutMs = 15000;
    options.timeoutMs = 4000;
    for (const auto &[key, value] : {std::pair{"DefaultUser", "ADMIN"}, {"DefaultPassw", "demo"}, {"AutoLogin", "1"},
                                     {"DebugLogLevel", "1"}, {"Stativ", "1"}, {"Diagn", "1"},
                                     {"SaveLastReadedModules", "0"}})
        options.options.insert(QString::fromLatin1(key), QString::fromLatin1(value));
    options.serverKeys.insert(QStringLiteral("StativFile"), QStringLiteral("Stativ1.xml"));
    if (!sim.writeStation(dir.path(), options))
        return std::nullopt;
    const QString demo = QStringLiteral(ZELVAR_SOURCE_DIR "/demo/");
    QFile::copy(demo + QStringLiteral("zelvar.psw"), dir.filePath(QStringLiteral("zelvar.psw")));
    QFile::copy(demo + QStringLiteral("Stativ1.xml"), dir.filePath(QStringLiteral("Stativ1.xml")));

    // The module is off while the program starts, connects and builds its windows; the read starts
    // when the simulator reports it running, once the program has settled.
    sim.command(QStringLiteral("state 0 %1 off off").arg(kModule));
    bench::ChildProcess zelvar;
    if (!zelvar.start(qEnvironmentVariable("ZELVAR_BIN_DIR") + QStringLiteral("/zelvar"), {QStringLiteral("--home"), dir.path()},
                      {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                       QStringLiteral("QT_LOGGING_RULES=protocol.mtx32.info=true;app.startup.info=true")}))
        return std::nullopt;
    const auto painted = zelvar.waitForLine("main window painted", 60000);
    bool connected = false;
    for (int i = 0; painted && i < 1200 && !connected; ++i) {
        connected = sim.command(QStringLiteral("session 0")).startsWith(QLatin1String("ok client"));
        if (!connected)
            QThread::msleep(50);
    }
    QThread::msleep(2000);
    const qint64 requestsBefore = sim.counter(0, QStringLiteral("cmd-rx-16"));
    sim.command(QStringLiteral("state 0 %1 run run").arg(kModule));
    const auto started = connected ? zelvar.waitForLine("full read started", 60000) : std::nullopt;
    const auto finished = started ? zelvar.waitForLine("full read finished", 300000) : std::nullopt;
    const qint64 requests = sim.counter(0, QStringLiteral("cmd-rx-16")) - requestsBefore;
    zelvar.terminate(60000);
    if (!finished) {
        std::fprintf(stderr, "%s", zelvar.output().constData());
        return std::nullopt;
    }
    Run run;
    run.wallMs = double(bench::stampOf(*finished) - bench::stampOf(*started)) / 1e6;
    run.cpuMs = bench::cpuOf(*finished) - bench::cpuOf(*started);
    run.requests = int(requests);
    return run;
}

// The replay client: its own system and command sockets, the open request, then the requests as
// module frames in command packets, encoded beforehand.
class Replay {
public:
    explicit Replay(SimProcess &sim) : sim_(sim) {}

    void prepare(const QList<QByteArray> &requests)
    {
        packets_.clear();
        quint16 seq = 0;
        for (const QByteArray &request : requests) {
            lnk::CommandPacket p;
            p.termId = 1;
            p.code = lnk::Cmd::ToModule;
            p.seq = ++seq;
            p.kind = lnk::kKindModuleFrame;
            p.address = quint8(lnk::kAddressMtx + kModule);
            p.data = lnk::mtxFrame(request);
            packets_.push_back(lnk::encodeCommandPacket(p));
        }
    }

    // inLoop: wait for each answer in an event loop instead of a blocking read.
    std::optional<Run> run(bool inLoop = false)
    {
        const int sys = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int cmd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const auto cleanup = qScopeGuard([&] {
            ::close(sys);
            ::close(cmd);
        });
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof local;
        if (bind(sys, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
            || bind(cmd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
            || getsockname(cmd, reinterpret_cast<sockaddr *>(&local), &len) != 0)
            return std::nullopt;
        timeval timeout{5, 0};
        setsockopt(sys, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(cmd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(sim_.sysPort(0));
        lnk::SystemPacket open;
        open.termId = 1;
        open.code = lnk::Sys::Open;
        open.port = ntohs(local.sin_port);
        open.check = lnk::passwordCheckValue(sim_.password(0), sim_.salt(0));
        open.timeStamp = lnk::currentTimeStamp();
        open.data = QByteArrayLiteral("127.0.0.1");
        const QByteArray openBytes = lnk::encodeSystemPacket(open);
        sendto(sys, openBytes.constData(), size_t(openBytes.size()), 0, reinterpret_cast<sockaddr *>(&server), sizeof server);
        quint16 serverPort = 0;
        char buf[512];
        while (serverPort == 0) {
            const ssize_t n = recv(sys, buf, sizeof buf, 0);
            if (n <= 0)
                return std::nullopt;
            lnk::SystemPacket answer;
            if (lnk::decodeSystemPacket(QByteArrayView(buf, n), &answer).ok() && answer.code == lnk::Sys::Open
                && answer.status == lnk::Sys::StatusAccepted)
                serverPort = answer.port;
        }
        sockaddr_in commands = server;
        commands.sin_port = htons(serverPort);
        if (::connect(cmd, reinterpret_cast<sockaddr *>(&commands), sizeof commands) != 0)
            return std::nullopt;

        Run run;
        const double cpu0 = cpuMs();
        const qint64 t0 = bench::monotonicNs();
        if (inLoop) {
            if (!runInLoop(cmd))
                return std::nullopt;
        } else
        for (const QByteArray &packet : packets_) {
            if (send(cmd, packet.constData(), size_t(packet.size()), 0) != packet.size())
                return std::nullopt;
            // The answer: a command packet of code 17 carrying a module frame; anything else waits.
            for (;;) {
                const ssize_t n = recv(cmd, buf, sizeof buf, 0);
                if (n <= 0)
                    return std::nullopt;
                if (isModuleAnswer(buf, n))
                    break;
            }
        }
        run.wallMs = double(bench::monotonicNs() - t0) / 1e6;
        run.cpuMs = cpuMs() - cpu0;

        lnk::SystemPacket close;
        close.termId = 1;
        close.code = lnk::Sys::EndOfConnection;
        close.timeStamp = lnk::currentTimeStamp();
        const QByteArray closeBytes = lnk::encodeSystemPacket(close);
        sendto(sys, closeBytes.constData(), size_t(closeBytes.size()), 0, reinterpret_cast<sockaddr *>(&server), sizeof server);
        return run;
    }

private:
    static bool isModuleAnswer(const char *buf, ssize_t n)
    {
        return n >= lnk::kHeaderSize && quint8(buf[0]) == lnk::kMarker && quint8(buf[2]) == lnk::Cmd::FromModule
               && buf[3] == 0 && (quint8(buf[18]) & 0x0F) == lnk::kKindModuleFrame;
    }

    bool runInLoop(int cmd)
    {
        fcntl(cmd, F_SETFL, fcntl(cmd, F_GETFL) | O_NONBLOCK);
        QSocketNotifier notifier(qintptr(cmd), QSocketNotifier::Read);
        QEventLoop loop;
        QTimer housekeeping;   // the program always has timers running
        housekeeping.start(100);
        QTimer::singleShot(30000, &loop, [&] { loop.exit(1); });
        size_t next = 0;
        auto sendNext = [&] {
            if (next == packets_.size()) {
                loop.exit(0);
                return;
            }
            const QByteArray &packet = packets_[next++];
            if (send(cmd, packet.constData(), size_t(packet.size()), 0) != packet.size())
                loop.exit(1);
        };
        QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
            char buf[512];
            const ssize_t n = recv(cmd, buf, sizeof buf, 0);
            if (isModuleAnswer(buf, n))
                sendNext();
        });
        sendNext();
        const bool ok = loop.exec() == 0;
        fcntl(cmd, F_SETFL, fcntl(cmd, F_GETFL) & ~O_NONBLOCK);
        return ok;
    }

    SimProcess &sim_;
    std::vector<QByteArray> packets_;
};

struct Series {
    std::vector<double> side, replay, ratio, sideCpu, replayCpu;
};

void printSeries(const char *name, const Series &s, int requests)
{
    std::printf("  %s: median %7.1f ms, replay median %7.1f ms; per-round ratio median %.2f (min %.2f, max %.2f)\n", name,
                bench::median(s.side), bench::median(s.replay), bench::median(s.ratio),
                *std::min_element(s.ratio.begin(), s.ratio.end()), bench::worst(s.ratio));
    if (!s.sideCpu.empty())
        std::printf("  %*s  CPU per reply %.1f us, replay %.1f us\n", int(std::strlen(name)), "",
                    bench::median(s.sideCpu) * 1000 / requests, bench::median(s.replayCpu) * 1000 / requests);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 9;
    if (qEnvironmentVariableIsEmpty("ZELVAR_BIN_DIR"))
        qputenv("ZELVAR_BIN_DIR", QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).toUtf8());
    SimProcess sim(QJsonDocument::fromJson(kExchange).object());
    if (!sim.start()) {
        std::fprintf(stderr, "zelvar-sim: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    const QString loadBefore = bench::loadAverage();

    QList<QByteArray> requests;
    if (!runCore(sim, &requests)) {
        std::fprintf(stderr, "the core's read did not complete\n");
        return 1;
    }
    Replay replay(sim);
    replay.prepare(requests);

    Series core, program, loop;
    for (int round = 1; round <= rounds; ++round) {
        const bool replayFirst = round % 2 == 0;
        auto pair = [&](Series &series, auto &&side, const char *name) {
            std::optional<Run> a, r;
            if (replayFirst)
                r = replay.run();
            a = side();
            if (!replayFirst)
                r = replay.run();
            if (!a || !r) {
                std::fprintf(stderr, "round %d: %s did not complete\n", round, !a ? name : "the replay");
                std::exit(1);
            }
            series.side.push_back(a->wallMs);
            series.replay.push_back(r->wallMs);
            series.ratio.push_back(a->wallMs / r->wallMs);
            if (a->cpuMs > 0) {
                series.sideCpu.push_back(a->cpuMs);
                series.replayCpu.push_back(r->cpuMs);
            }
            std::printf("round %d: %-7s %8.1f ms (cpu %6.1f ms%s), replay %8.1f ms (%s first), ratio %.2f\n", round, name,
                        a->wallMs, a->cpuMs,
                        a->requests > 0 ? qPrintable(QStringLiteral(", %1 requests").arg(a->requests)) : "", r->wallMs,
                        replayFirst ? "replay" : name, a->wallMs / r->wallMs);
        };
        QList<QByteArray> again;
        pair(core, [&] { return runCore(sim, &again); }, "core");
        pair(program, [&] { return runProgram(sim); }, "program");
        pair(loop, [&] { return replay.run(true); }, "loop");
        std::fflush(stdout);
    }

    std::printf("\nMTX32 module of 2,048 lines, %lld requests, %d rounds; load average %s before, %s after\n",
                qint64(requests.size()), rounds, qPrintable(loadBefore), qPrintable(bench::loadAverage()));
    printSeries("core without windows (target at most 1.10)", core, int(requests.size()));
    printSeries("zelvar with its windows (target at most 1.20)", program, int(requests.size()));
    printSeries("the replay in a Qt event loop (reference)", loop, int(requests.size()));
    return 0;
}
