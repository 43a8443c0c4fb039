#include "MtxModule.h"

#include "SimPacket.h"
#include "platform/Bytes.h"

#include <QJsonArray>

namespace sim {

MtxModule::MtxModule(const ModuleDescription &description) : SimModule(description) {}

bool MtxModule::configure(QString *error)
{
    const QJsonValue boards = description().json.value(QStringLiteral("faultyBoards"));
    if (boards.isUndefined())
        return true;
    if (!boards.isArray()) {
        *error = QStringLiteral("faultyBoards: a list of packet numbers");
        return false;
    }
    for (const QJsonValue &v : boards.toArray()) {
        const auto n = jsonInteger(v);
        if (!n || *n < 0 || *n > 0xFFFF) {
            *error = QStringLiteral("faultyBoards: a packet number is 0..65535");
            return false;
        }
        faulty_boards_.insert(int(*n));
    }
    return true;
}

std::optional<QString> MtxModule::control(const QString &verb, const QStringList &args)
{
    if (verb != QLatin1String("board"))
        return std::nullopt;
    const auto packet = args.isEmpty() ? std::nullopt : parseNumber(args[0]);
    const QString state = args.value(1);
    if (!packet || *packet < 0 || *packet > 0xFFFF || args.size() > 2
        || (args.size() == 2 && state != QLatin1String("ok") && state != QLatin1String("fault")))
        return QStringLiteral("error usage: board S M PACKET [ok|fault]");
    if (state == QLatin1String("fault"))
        faulty_boards_.insert(int(*packet));
    else if (state == QLatin1String("ok"))
        faulty_boards_.remove(int(*packet));
    return QStringLiteral("ok ") + (faulty_boards_.contains(int(*packet)) ? QStringLiteral("fault") : QStringLiteral("ok"));
}

QByteArray MtxModule::answerBoardPoll(QByteArrayView body) const
{
    const int packet = quint8(body[4]) | quint8(body[5]) << 8;
    QByteArray reply = body.first(6).toByteArray();
    // A board answers as in service unless a fault was injected for it.
    reply.append(char(faulty_boards_.contains(packet) ? 0x01 : 0x02));
    reply.append(QByteArray(33, '\0'));
    return reply;
}

QList<QByteArray> MtxModule::handleFrame(QByteArrayView frame)
{
    const auto body = mtxBody(frame);
    if (!body)
        return {};
    const auto reply = answerRequest(*body);
    if (!reply)
        return {};
    return {mtxFrame(*reply)};
}

QByteArray MtxModule::peek(int bank, quint32 address, int count) const
{
    return memory_.read(bank, qsizetype(address) * 2, count);
}

bool MtxModule::poke(int bank, quint32 address, QByteArrayView bytes)
{
    return memory_.write(bank, qsizetype(address) * 2, bytes);
}

std::optional<QByteArray> MtxModule::answerRequest(QByteArrayView body)
{
    if (body.size() < 3 || quint8(body[0]) != 0xB0)
        return std::nullopt;
    const quint8 group = quint8(body[1]);
    const quint8 operation = quint8(body[2]);
    if (group == 0x22 && operation == 0x03 && body.size() >= 7)
        return answerMemoryRead(body);
    if (group == 0x21 && operation == 0x01 && body.size() >= 6)
        return answerBoardPoll(body);
    if (group == 0x22 && operation == 0x05 && body.size() >= 8) {
        // Line swap: acknowledged as done (status bytes 01 00 after the two line numbers).
        QByteArray reply = body.first(8).toByteArray();
        reply.append('\x01').append('\0');
        return reply;
    }
    if (operation & 0x80)
        return body.toByteArray(); // write commands are confirmed by their echo
    return answerWithZeros(body);
}

QByteArray MtxModule::answerMemoryRead(QByteArrayView body, int minimum) const
{
    ByteReader r(body);
    r.skip(3);
    const quint8 bank = r.u8();
    const quint16 address = r.le16();
    const quint8 count = r.u8();
    ByteWriter w;
    w.bytes(body.first(7)).u8(0);
    const int room = kMaxCommandData - 2 - int(w.size());
    w.bytes(peek(bank, address, qMin<int>(qMax<int>(count, minimum), room)));
    return w.take();
}

QByteArray MtxModule::answerWithZeros(QByteArrayView body)
{
    QByteArray reply = body.first(qMin<qsizetype>(body.size(), kMaxCommandData - 2 - 32)).toByteArray();
    if (reply.size() < 8)
        reply.resize(8, '\0');
    reply.append(QByteArray(32, '\0'));
    return reply;
}

} // namespace sim
