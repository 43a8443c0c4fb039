// The MTX128 reply dispatch on a real module registry: a module configured for the 128-line family
// in RUN starts its full read by that family's plan, and every message of the input arrives as the
// answer frame of a command packet, taken by the link's reply buffer and handed to the reader,
// which checks the type signature and decodes the image (board types, the 256-entry tables, the
// 640-line groups), the records and the subscriber lines. A second module is reached through the
// first, so that transit replies have a module to go to.
//
// Input: one flag byte (bit 0: the read plan with the ISDN area), then the answer frames, each a
// length byte and the frame after its start byte (its own length byte, then the body).

#include "FuzzSupport.h"

#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "events/EventLog.h"
#include "link/ModuleFrameCodec.h"
#include "link/PacketCodec.h"
#include "protocol/Mtx32Reader.h"

namespace {

QByteArray answerDatagram(const QByteArray &frameAfterStart, quint8 address)
{
    lnk::CommandPacket p;
    p.code = lnk::Cmd::FromModule;
    p.kind = lnk::kKindModuleFrame;
    p.address = address;
    p.data = QByteArray(1, char(lnk::kMtxFrameStart)) + frameAfterStart.first(qMin<qsizetype>(frameAfterStart.size(), lnk::kCmdDataMax - 1));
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
                                              "[0:1]\r\nName=MTX128 fuzz\r\nMTX128=1\r\n[0:2]\r\nName=relayed\r\nThrough=1\r\nNapr=3\r\n");
    fuzz::check(written, "cannot write the station's modules.ini");
    static EventLog events(station.dir());
    if (size == 0)
        return 0;
    Settings settings;
    settings.isdn = (data[0] & 1) ? 1 : 0;
    events.clear();

    ModuleRegistry registry(station.dir(), settings, events, nullptr);
    Mtx32Reader reader(registry, events, settings);
    // What the request exchange does with each request sent: it becomes the module's request in
    // flight.
    reader.setRequestSender([&registry](int index, const QByteArray &request) {
        TModulesCollectionItem &m = registry.module(index);
        m.currentRequest = request;
        m.awaitingReply = true;
    });
    const int module = registry.AddModule(0, 1, 2);
    const int relayed = registry.AddModule(0, 2, 2);
    registry.SetModuleState(module, 0, 0);
    registry.SetModuleState(relayed, 0, 6);
    reader.StartModuleRead(module, QStringLiteral("fuzz"));

    for (const QByteArray &frame : fuzz::messages(fuzz::bytes(data + 1, size - 1))) {
        QByteArray reply;
        if (!lnk::replyBuffer(answerDatagram(frame, quint8(lnk::kAddressMtx + 1)), &reply))
            continue;
        reader.DispatchModuleReply(reply, module);
    }

    const TModulesCollectionItem &m = registry.module(module);
    fuzz::check(m.MTX128, "the module lost its family");
    fuzz::check(m.operationState >= 0 && m.operationState <= 3, "operation state out of range");
    for (int i = 0; i < registry.subscriberCount(); ++i) {
        const TSubscrCollectionItem &s = registry.subscriber(i);
        fuzz::check(registry.isValidIndex(s.moduleIndex), "a subscriber record of no module");
    }
    (void)registry.statusLineText();
    return 0;
}
