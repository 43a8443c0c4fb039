#include "Lbr8Module.h"

#include "SimPacket.h"
#include "platform/Bytes.h"

namespace sim {

namespace {
constexpr quint8 kAckBase = 0x40;
constexpr quint8 kRestart = 0x80;
constexpr int kMaxReadCount = kMaxCommandData - 6 - 3; // frame overhead and the reply's operation and address
} // namespace

Lbr8Module::Lbr8Module(const ModuleDescription &description) : SimModule(description) {}

QList<QByteArray> Lbr8Module::handleFrame(QByteArrayView frame)
{
    const auto request = parseLbr8Request(frame);
    if (!request)
        return {};
    const quint8 sequence = request->sequence & 0x3F;
    QList<QByteArray> out{lbr8ModuleFrame(quint8(kAckBase | sequence), 0, request->sender, {})};
    ByteReader r(request->body);
    const quint8 operation = r.u8();
    ByteWriter reply;
    if (operation == 0x01) {
        const quint16 address = r.le16();
        const quint8 count = r.u8();
        if (!r.ok())
            return out;
        reply.u8(0x81).le16(address).bytes(peek(0, address, qMin<int>(count, kMaxReadCount)));
    } else if (operation == 0x02) {
        const quint16 address = r.le16();
        const quint8 count = r.u8();
        if (!r.ok())
            return out;
        poke(0, address, QByteArrayView(request->body).sliced(4).first(qMin<qsizetype>(count, r.remaining())));
        reply.u8(0x82).le16(address);
    } else if (operation == 0x03) {
        reply.u8(0x83).u8(0xFF);
    } else {
        return out;
    }
    out.append(lbr8ModuleFrame(sequence, 0, request->sender, reply.data()));
    return out;
}

QByteArray Lbr8Module::peek(int bank, quint32 address, int count) const
{
    return memory_.read(bank, address, count);
}

bool Lbr8Module::poke(int bank, quint32 address, QByteArrayView bytes)
{
    return address + bytes.size() <= 0x10000 && memory_.write(bank, address, bytes);
}

QByteArray Lbr8Module::restartFrame()
{
    return lbr8ModuleFrame(kRestart, 0, 0xFF, {});
}

} // namespace sim
