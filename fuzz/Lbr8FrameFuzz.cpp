// LBR8 frames on a real module registry: a linked LBR8 module starts its full read, and every
// message of the input arrives as a reply of the module, taken by the link's reply buffer and
// handed to the LBR8 protocol, which checks the frame, its check byte and sequence number, takes
// acknowledgements and answers, and decodes the region read into subscriber lines, classes and
// black lists. With bit 0 of the flag byte set, once the read has ended, the lines are changed and
// a write to ROM is started, so that the frames also answer the write.
//
// Input: one flag byte, then the frames, each a length byte and the frame after the command
// packet's header (what the link hands on).

#include "FuzzSupport.h"

#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "events/EventLog.h"
#include "link/ModuleFrameCodec.h"
#include "link/PacketCodec.h"
#include "protocol/Lbr8Protocol.h"

namespace {

QByteArray lbr8Datagram(const QByteArray &frame, quint8 address)
{
    lnk::CommandPacket p;
    p.code = lnk::Cmd::FromModule;
    p.kind = lnk::kKindModuleFrame;
    p.address = address;
    p.data = frame.first(qMin<qsizetype>(frame.size(), lnk::kCmdDataMax));
    return lnk::encodeCommandPacket(p);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::ScratchStation station;
    static const bool written = station.write(QStringLiteral("modules.ini"),
                                              "[0:4]\r\nName=LBR8 fuzz\r\nBaseAddr=1000\r\nHndCount=2\r\nNumValency=5\r\n");
    fuzz::check(written, "cannot write the station's modules.ini");
    static EventLog events(station.dir());
    if (size == 0)
        return 0;
    const bool write = data[0] & 1;
    Settings settings;
    events.clear();

    ModuleRegistry registry(station.dir(), settings, events, nullptr);
    Lbr8Protocol lbr8(registry, events);
    lbr8.setFrameSender([](int, const QByteArray &) {});
    const int module = registry.AddModule(0, 4, 4);
    registry.SetModuleState(module, 1, 6);
    lbr8.StartLbr8Read(module, QStringLiteral("fuzz"));

    bool writeStarted = false;
    for (const QByteArray &frame : fuzz::messages(fuzz::bytes(data + 1, size - 1))) {
        QByteArray reply;
        if (lnk::replyBuffer(lbr8Datagram(frame, quint8(lnk::kAddressLbr8 + 4)), &reply))
            lbr8.DispatchLbr8Reply(reply, module);
        TModulesCollectionItem &m = registry.module(module);
        if (write && !writeStarted && m.operationState == 1 && m.imageAnalysed) {
            // An operator's edit of every line of the module, then the write.
            for (int i = 0; i < registry.subscriberCount(); ++i) {
                TSubscrCollectionItem &s = registry.subscriber(i);
                if (s.moduleIndex == module && s.equipped)
                    s.cliCategory = quint8((s.cliCategory + 1) % 10);
            }
            lbr8.UpdateLbr8Image(module);
            writeStarted = lbr8.WriteLbr8ToRom(module);
        }
    }

    const TModulesCollectionItem &m = registry.module(module);
    fuzz::check(m.operationState >= 0 && m.operationState <= 3, "operation state out of range");
    for (int i = 0; i < registry.subscriberCount(); ++i) {
        const TSubscrCollectionItem &s = registry.subscriber(i);
        fuzz::check(s.moduleIndex == module, "a subscriber record of no module");
        fuzz::check(s.lineNumber >= 0 && s.lineNumber < 128, "a line outside the module");
    }
    (void)lbr8.hasDifferences(module);
    return 0;
}
