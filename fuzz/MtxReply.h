#pragma once

// What the MTX reply targets share: a module in RUN on a real module registry starts its full read
// by the plan of its family, and every message of the input arrives as the answer frame of a
// command packet, taken by the link's reply buffer and handed to the reader, which decodes it into
// the module's image, records and subscriber lines and sends the next request. A second module is
// reached through the first, so that transit replies have a module to go to.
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

namespace fuzz {

inline QByteArray answerDatagram(const QByteArray &frameAfterStart, quint8 address)
{
    lnk::CommandPacket p;
    p.code = lnk::Cmd::FromModule;
    p.kind = lnk::kKindModuleFrame;
    p.address = address;
    p.data = QByteArray(1, char(lnk::kMtxFrameStart)) + frameAfterStart.first(qMin<qsizetype>(frameAfterStart.size(), lnk::kCmdDataMax - 1));
    return lnk::encodeCommandPacket(p);
}

// One input against a module of the 128-line family or of the 32-line one.
inline int mtxReplyInput(const uint8_t *data, size_t size, bool mtx128)
{
    static fuzz::ScratchStation station;
    static const bool written =
        station.write(QStringLiteral("modules.ini"), QByteArray("[0:1]\r\nName=MTX fuzz\r\nMTX128=") + (mtx128 ? "1" : "0")
                                                         + "\r\n[0:2]\r\nName=relayed\r\nThrough=1\r\nNapr=3\r\n");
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
    fuzz::check(m.MTX128 == mtx128, "the module lost its family");
    fuzz::check(m.operationState >= 0 && m.operationState <= 3, "operation state out of range");
    for (int i = 0; i < registry.subscriberCount(); ++i) {
        const TSubscrCollectionItem &s = registry.subscriber(i);
        fuzz::check(registry.isValidIndex(s.moduleIndex), "a subscriber record of no module");
    }
    (void)registry.statusLineText();
    return 0;
}

} // namespace fuzz
