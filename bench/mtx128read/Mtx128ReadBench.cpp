// Reading a full MTX128 module (10,240 lines) from zelvar-sim over loopback: the program's core
// (station, server link, request exchange, MTX reader by the 128-line plan) against a minimal
// client that replays the same request sequence on its own sockets, one request at a time, against
// the same simulator. The two alternate round by round, so that the load of a shared machine falls
// on both alike; the medians are compared. Prints wall time, replies per second, CPU time per reply
// and the load average before and after; never fails on time.

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "link/ModuleFrameCodec.h"
#include "link/ModuleRequests.h"
#include "link/PacketCodec.h"
#include "link/ServerLink.h"
#include "protocol/Mtx32Reader.h"
#include "support/SimProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kRounds = 9;
constexpr int kModule = 1;
constexpr int kLines = 10240;

// Every line of the module, numbers in 103 prefixes, boards of all types; the word at 5F92h
// names the last line, 27FFh.
const char *kExchange = R"({
  "servers": [
    { "name": "Стенд", "password": "bench",
      "modules": [
        { "number": 1, "model": "mtx128", "name": "МТХ-128 полный",
          "lines": [ { "from": 0, "to": 10239, "number": "3400000", "class": [0, 3, 9, 14], "cli": [0, 1, 4],
                       "equipped": [1, 1, 1, 1, 1, 1, 1, 0] } ],
          "boards": [1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 4],
          "ini": { "MTX128": "1", "Timeout": 4000 } }
      ] }
  ]
})";

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
}

struct Figures {
    double wallMs = 0;
    double cpuMs = 0;
    int replies = 0;
};

// The program: a station started on the simulator's files; the status report of the connection
// starts the read, which is timed from its first request to the end of its last reply.
bool runProgram(SimProcess &sim, Figures *out, QList<QByteArray> *requests)
{
    QTemporaryDir dir;
    if (!sim.writeStation(dir.path()))
        return false;
    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    if (station.initialize() != Station::StartResult::Ok || station.createLink() != Station::LinkResult::Ok)
        return false;

    QElapsedTimer wall;
    double cpu0 = 0;
    requests->clear();
    // The reader's requests go to the request exchange as always; they are also noted for the replay.
    station.mtx32().setRequestSender([&](int index, const QByteArray &request) {
        if (requests->isEmpty()) {
            wall.start();
            cpu0 = cpuSeconds();
        }
        requests->append(request);
        station.requests().SendModuleRequest(index, request);
    });
    QEventLoop loop;
    bool done = false;
    QObject::connect(&station.mtx32(), &Mtx32Reader::runEnded, &loop, [&](int, int, bool aborted) {
        done = !aborted;
        out->wallMs = double(wall.nsecsElapsed()) / 1e6;
        out->cpuMs = (cpuSeconds() - cpu0) * 1000;
        loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    station.link().ConnectToServer(0);
    loop.exec();
    out->replies = int(requests->size());
    const int index = station.modules().findModule(0, kModule);
    const bool read = done && index >= 0 && station.modules().module(index).MTX128
                      && station.modules().module(index).dataState == 1 && station.modules().subscriberCount() == kLines;
    station.close();
    return read;
}

// The minimal client: its own system and command sockets, the open request, then every request as
// a module frame in a command packet, each sent when the answer of the one before has come.
bool runReplay(SimProcess &sim, const QList<QByteArray> &requests, Figures *out)
{
    QUdpSocket sys, cmd;
    if (!sys.bind(QHostAddress::LocalHost, 0) || !cmd.bind(QHostAddress::LocalHost, 0))
        return false;
    lnk::SystemPacket open;
    open.termId = 1;
    open.code = lnk::Sys::Open;
    open.port = cmd.localPort();
    open.check = lnk::passwordCheckValue(sim.password(0), sim.salt(0));
    open.timeStamp = lnk::currentTimeStamp();
    open.data = QByteArrayLiteral("127.0.0.1");
    sys.writeDatagram(lnk::encodeSystemPacket(open), QHostAddress::LocalHost, sim.sysPort(0));
    quint16 serverPort = 0;
    while (serverPort == 0) {
        if (!sys.waitForReadyRead(5000))
            return false;
        QByteArray d(int(sys.pendingDatagramSize()), '\0');
        sys.readDatagram(d.data(), d.size());
        lnk::SystemPacket answer;
        if (lnk::decodeSystemPacket(d, &answer).ok() && answer.code == lnk::Sys::Open
            && answer.status == lnk::Sys::StatusAccepted)
            serverPort = answer.port;
    }

    QByteArray datagram(lnk::kCmdPacketMax, '\0');
    quint16 seq = 0;
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    for (const QByteArray &request : requests) {
        lnk::CommandPacket p;
        p.termId = 1;
        p.code = lnk::Cmd::ToModule;
        p.seq = ++seq;
        p.kind = lnk::kKindModuleFrame;
        p.address = quint8(lnk::kAddressMtx + kModule);
        p.data = lnk::mtxFrame(request);
        cmd.writeDatagram(lnk::encodeCommandPacket(p), QHostAddress::LocalHost, serverPort);
        for (bool answered = false; !answered;) {
            if (!cmd.hasPendingDatagrams() && !cmd.waitForReadyRead(5000))
                return false;
            const qint64 n = cmd.readDatagram(datagram.data(), datagram.size());
            lnk::CommandPacket reply;
            answered = n > 0 && lnk::decodeCommandPacket(QByteArrayView(datagram).first(n), &reply).ok()
                       && reply.code == lnk::Cmd::FromModule && reply.kind == lnk::kKindModuleFrame;
        }
    }
    out->wallMs = double(wall.nsecsElapsed()) / 1e6;
    out->cpuMs = (cpuSeconds() - cpu0) * 1000;
    out->replies = int(requests.size());
    return true;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("ZELVAR_BIN_DIR"))
        qputenv("ZELVAR_BIN_DIR", (QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).toUtf8());
    SimProcess sim(QJsonDocument::fromJson(kExchange).object());
    if (!sim.start()) {
        std::fprintf(stderr, "zelvar-sim: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    const QByteArray loadBefore = loadAverage();

    QList<double> programWall, programCpu, replayWall, replayCpu, ratios;
    int replies = 0;
    for (int round = 1; round <= kRounds; ++round) {
        Figures program, replay;
        QList<QByteArray> requests;
        if (!runProgram(sim, &program, &requests)) {
            std::fprintf(stderr, "round %d: the program's read did not complete\n", round);
            return 1;
        }
        if (!runReplay(sim, requests, &replay)) {
            std::fprintf(stderr, "round %d: the replay got no answer\n", round);
            return 1;
        }
        replies = program.replies;
        std::printf("round %d: program %8.1f ms (cpu %7.1f ms), replay %8.1f ms (cpu %7.1f ms), %d requests\n", round,
                    program.wallMs, program.cpuMs, replay.wallMs, replay.cpuMs, program.replies);
        std::fflush(stdout);
        programWall << program.wallMs;
        programCpu << program.cpuMs;
        replayWall << replay.wallMs;
        replayCpu << replay.cpuMs;
        ratios << program.wallMs / replay.wallMs;
    }

    const double pw = median(programWall), rw = median(replayWall);
    std::printf("\nMTX128 module of %d lines, %d requests, %d alternating rounds\n", kLines, replies, kRounds);
    std::printf("  load average before: %s, after: %s\n", loadBefore.constData(), loadAverage().constData());
    std::printf("  program: median %8.1f ms (%6.0f replies/s), CPU %5.1f us per reply\n", pw, replies / pw * 1000,
                median(programCpu) * 1000 / replies);
    std::printf("  replay:  median %8.1f ms (%6.0f replies/s), CPU %5.1f us per reply\n", rw, replies / rw * 1000,
                median(replayCpu) * 1000 / replies);
    std::printf("  program / replay: ratio of the medians %.2f, median of the round ratios %.2f (target at most 1.30)\n",
                pw / rw, median(ratios));
    return 0;
}
