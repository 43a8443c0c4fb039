#pragma once

#include "SimModule.h"

namespace sim {

// An LBR8 module: its own framed, acknowledged protocol. Every valid frame is acknowledged
// (sequence byte 40h + the frame's sequence), then answered: reads (01) with the bytes of its
// byte-addressed memory, writes (02) stored and confirmed, the ROM copy (03) confirmed with FFh.
// Frames with a wrong check byte or length are ignored, as the module would.
class Lbr8Module : public SimModule {
public:
    explicit Lbr8Module(const ModuleDescription &description);

    Family family() const override { return Family::Lbr8; }
    QList<QByteArray> handleFrame(QByteArrayView frame) override;
    QByteArray peek(int bank, quint32 address, int count) const override;
    bool poke(int bank, quint32 address, QByteArrayView bytes) override;

    // The frame by which the module reports that it restarted (sequence byte 80h).
    static QByteArray restartFrame();
};

} // namespace sim
