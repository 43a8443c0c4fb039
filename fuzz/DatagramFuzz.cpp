// Received datagrams: one datagram as a control server's socket delivers it, taken apart as the
// link takes it. As a system packet and as a command packet (the fields read must write back to
// the same bytes, and the simulator's own decoder, written apart from the program's, must read the
// same fields); the traffic log line of both; the terminal line of a text packet; the reply buffer
// of a module frame; a status report applied entry by entry, as the server link applies it, to a
// real module registry that lives from input to input as it lives through a run.

#include "FuzzSupport.h"

#include "SimPacket.h"
#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "events/EventLog.h"
#include "link/ModuleFrameCodec.h"
#include "link/PacketCodec.h"
#include "link/TerminalText.h"
#include "link/TrafficLog.h"

using namespace lnk;

namespace {

void systemPacket(const QByteArray &datagram)
{
    SystemPacket p;
    const DecodeResult r = decodeSystemPacket(datagram, &p);
    const auto theirs = sim::SystemPacket::decode(datagram);
    fuzz::check(r.ok() == theirs.has_value(), "system packet: the simulator's decoder disagrees on taking it");
    (void)TrafficLog::receivedSystem(0, datagram);
    if (!r.ok())
        return;
    fuzz::check(p.termId == theirs->termId && p.code == theirs->code && p.status == theirs->status
                    && p.port == theirs->port && p.check == theirs->check && p.address == theirs->field12
                    && p.timeStamp == theirs->timeStamp && p.data == theirs->data,
                "system packet: a field differs from the simulator's reading");
    fuzz::check(encodeSystemPacket(p) == datagram.first(qMin<qsizetype>(datagram.size(), kSysPacketMax)),
                "system packet: the fields read do not write back to the bytes received");
    (void)textUpToZero(p.data);
    (void)addressText(p.address);
}

// The registry lives as long as the link's does: the modules a report names are added once, and
// every report changes their states. Each input starts as after a drop of the server, with every
// machine state unknown, so that what it does follows from its own reports.
void statusReport(const QByteArray &data)
{
    static fuzz::ScratchStation station;
    static const Settings settings;
    static EventLog events(station.dir());
    static ModuleRegistry registry(station.dir(), settings, events, nullptr);
    events.clear();
    for (int m = 0; m < registry.count(); ++m)
        registry.SetModuleState(m, 6, 6);
    for (const StatusEntry &e : decodeStatusReport(data)) {
        if (e.module > kMaxReportedModule)
            continue;
        const int kind = ModuleRegistry::kindCodeFromByte(e.kind);
        int module = registry.findModule(0, e.module);
        if (module < 0)
            module = registry.AddModule(0, e.module, kind);
        registry.SetModuleType(module, kind);
        registry.SetModuleState(module, ModuleRegistry::machineStateFromByte(e.main),
                                ModuleRegistry::machineStateFromByte(e.reserve));
    }
    fuzz::check(registry.count() <= kMaxReportedModule + 1, "a module added twice");
    (void)registry.statusLineText();
    (void)registry.connectedModuleNames();
    (void)registry.moduleSelectorNames();
}

void commandPacket(const QByteArray &datagram)
{
    CommandPacket p;
    const DecodeResult r = decodeCommandPacket(datagram, &p);
    const auto theirs = sim::CommandPacket::decode(datagram);
    fuzz::check(r.ok() == theirs.has_value(), "command packet: the simulator's decoder disagrees on taking it");
    (void)TrafficLog::receivedCommand(0, datagram);
    if (!r.ok())
        return;
    fuzz::check(p.termId == theirs->termId && p.code == theirs->code && p.status == theirs->status
                    && p.param == theirs->param && p.seq == theirs->sequence && p.kind == theirs->kind
                    && p.address == theirs->address && p.data == theirs->data,
                "command packet: a field differs from the simulator's reading");
    // Bytes 10 to 17 of the header carry nothing and are written as zero.
    QByteArray expected = datagram.first(qMin<qsizetype>(datagram.size(), kCmdPacketMax));
    expected.replace(10, 8, QByteArray(8, '\0'));
    fuzz::check(encodeCommandPacket(p) == expected, "command packet: the fields read do not write back");

    switch (p.code) {
    case Cmd::EchoRequest:
    case Cmd::EchoReply:
        (void)textUpToZero(p.data);
        break;
    case Cmd::FromModule:
        if ((p.kind & 0x0F) == kKindModuleFrame) {
            QByteArray reply;
            if (replyBuffer(datagram, &reply))
                fuzz::check(!reply.isEmpty() && quint8(reply[0]) <= reply.size(), "reply buffer longer than received");
        } else {
            const QString line = TerminalText::line(0, p.kind, p.address, TerminalText::decodeText(p.data));
            (void)TerminalText::isAlarm(p.kind);
            (void)line.contains(QLatin1String("!!"));
        }
        break;
    case Cmd::Configuration:
    case Cmd::StatusReport:
        statusReport(p.data);
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram = fuzz::bytes(data, size);
    systemPacket(datagram);
    commandPacket(datagram);
    return 0;
}
