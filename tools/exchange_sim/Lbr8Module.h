#pragma once

#include "SimModule.h"

#include <QJsonValue>

namespace sim {

// An LBR8 module: its own framed, acknowledged protocol. Every valid frame is acknowledged
// (sequence byte 40h + the frame's sequence), then answered: reads (01) with the bytes of its
// byte-addressed memory (RAM), writes (02) stored in RAM and confirmed, the copy of RAM into ROM
// (03) confirmed with FFh. A restart loads RAM from ROM. Frames with a wrong check byte or length
// are ignored, as the module would. A frame repeated with the same sequence number (its
// acknowledgement was lost) is acknowledged and carried out again.
//
// With the keys of its region in the description (README.md, "LBR8 modules"), the module holds
// data: its lines, prefixes, classes with their black lists and board slots are laid out in RAM by
// its own encoder where the stations' read looks, and the control commands read them back from RAM
// by its own decoder, so that what the stations write is what the queries show. Faults ordered by
// the description or the control interface: acknowledgements lost, frames sent with a wrong check
// byte, acknowledgements carrying the sequence number of the frame before, frames not answered.
class Lbr8Module : public SimModule {
public:
    explicit Lbr8Module(const ModuleDescription &description);

    Family family() const override { return Family::Lbr8; }
    bool configure(QString *error) override;
    QList<QByteArray> handleFrame(QByteArrayView frame) override;
    QByteArray peek(int bank, quint32 address, int count) const override;
    bool poke(int bank, quint32 address, QByteArrayView bytes) override;
    std::optional<QString> control(const QString &verb, const QStringList &args) override;

    // The frame by which the module reports that it restarted (sequence byte 80h).
    static QByteArray restartFrame();
    // The module restarts: RAM is loaded from ROM.
    void restart();

private:
    // The region of the lines, prefixes and classes: BaseAddr and the two sizes of the modules file.
    struct Region {
        quint16 base = 0;
        int hundreds = 0;
        int valency = 0;
        int prefixDigits() const { return hundreds * (valency - 1); }
        int classTable() const { return 520 + prefixDigits(); }
        int blackDigits() const { return classTable() + 32; }
        int pointers() const { return classTable() + 96; }
        int length() const { return prefixDigits() + 632; }
    };
    enum Fault { LoseAck, BadCheck, RepeatSeq, Silent, FaultCount };

    bool loadRegion(QString *error);
    bool loadData(QString *error);
    bool hit(Fault fault);
    quint8 byteAt(int offset) const { return quint8(peek(0, region_.base + offset, 1)[0]); }
    void putByte(int offset, quint8 b) { memory_.write(0, region_.base + offset, QByteArray(1, char(b))); }
    QString numberText(int line) const;
    QString lineText(int line) const;
    QString classText(int k) const;
    QString infoText() const;
    void takeRom();

    bool hasRegion_ = false;
    Region region_;
    ModuleMemory rom_;
    bool romTaken_ = false;
    quint8 lastSequence_ = 0xFF;   // the sequence of the last frame taken
    quint8 lastAcked_ = 0x3F;      // the sequence last acknowledged
    qint64 frames_ = 0;
    qint64 repeats_ = 0;
    qint64 faults_[FaultCount] = {0, 0, 0, 0}; // frames still to hit; -1: all
};

} // namespace sim
