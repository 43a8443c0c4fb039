/*
 * Simulates an MTX-family module: configure fills three tables (kit states, diagnosis plans,
 * faulty boards) from the module's JSON description, and the kit, board and diag control verbs
 * change the same tables at run time. handleFrame unwraps each frame and sends diagnosis commands
 * (B0 23 01) to answerDiagnosis, which may yield several result frames and sets the answer delay.
 * Every other body goes through answerRequest, which dispatches on the group and operation bytes
 * to memory reads, board polls, statistics, line swaps, echoed writes or zero-filled replies.
 * Memory is addressed in 16-bit words, so peek and poke double the word address to get the byte
 * offset.
 */
#include "MtxModule.h"

#include "SimPacket.h"
#include "platform/Bytes.h"

#include <QJsonArray>
#include <QJsonObject>

namespace sim {

MtxModule::MtxModule(const ModuleDescription &description) : SimModule(description) {}

// The three keys are optional and are checked in turn. The first malformed entry ends the call
// with a message in *error; entries inserted before it stay in the tables.
bool MtxModule::configure(QString *error)
{
    // "kits": [{"kind": "jq", "kit": 5, "state": "talk", "partner": 7, ...}, ...]
    const QJsonValue kits = description().json.value(QStringLiteral("kits"));
    if (!kits.isUndefined()) {
        if (!kits.isArray()) {
            *error = QStringLiteral("kits: a list of kit states");
            return false;
        }
        for (const QJsonValue &v : kits.toArray()) {
            const QJsonObject o = v.toObject();
            // The kind may be a name or a number. A number is turned into text, so 2, 6 and 7
            // match as well as jq, ik and vk; a missing or non-numeric kind becomes "-1", which
            // kitKindCode rejects.
            const auto kind = kitKindCode(o.value(QStringLiteral("kind")).isString() ? o.value(QStringLiteral("kind")).toString()
                                                                                     : QString::number(o.value(QStringLiteral("kind")).toInt(-1)));
            const auto kit = jsonInteger(o.value(QStringLiteral("kit")));
            if (!kind || !kit || *kit < 0 || *kit > 0xFFFF) {
                *error = QStringLiteral("kits: kind jq|ik|vk (2, 6, 7) and kit 0..65535");
                return false;
            }
            // The state word goes first, so the explicit fields override it. {"state": "talk",
            // "address": 5} yields code 2 and address 5, not the made-up address.
            QStringList words{o.value(QStringLiteral("state")).toString(QStringLiteral("idle"))};
            // Only the listed keys become key=value words. toInt turns a non-numeric JSON value
            // into 0.
            for (const char *key : {"code", "address", "trunk", "partner", "direction"})
                if (o.contains(QLatin1String(key)))
                    words << QLatin1String(key) + u'=' + QString::number(o.value(QLatin1String(key)).toInt());
            // Each configured kit starts from the default idle state rather than any earlier one.
            // A repeated kind and kit pair therefore replaces the earlier entry.
            KitState state;
            QString why;
            if (!applyKitWords(state, int(*kit), words, &why)) {
                *error = QStringLiteral("kits: ") + why;
                return false;
            }
            kits_.insert(kitKey(*kind, int(*kit)), state);
        }
    }
    // "diagnostics": [{"packet": P, "line": L, "answer": "fail 3 0x35 0x25", "delayMs": 500}, ...]
    const QJsonValue diagnostics = description().json.value(QStringLiteral("diagnostics"));
    if (!diagnostics.isUndefined()) {
        if (!diagnostics.isArray()) {
            *error = QStringLiteral("diagnostics: a list of answers");
            return false;
        }
        for (const QJsonValue &v : diagnostics.toArray()) {
            const QJsonObject o = v.toObject();
            const auto packet = jsonInteger(o.value(QStringLiteral("packet")));
            const auto line = jsonInteger(o.value(QStringLiteral("line")));
            if (!packet || !line || *packet < 0 || *packet > 0xFF || *line < 0 || *line > 0xFFFF) {
                *error = QStringLiteral("diagnostics: packet 0..255 and line 0..65535");
                return false;
            }
            // A missing answer means "pass". Splitting drops empty parts, so repeated spaces are
            // harmless.
            QStringList words = o.value(QStringLiteral("answer")).toString(QStringLiteral("pass")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (o.contains(QStringLiteral("delayMs")))
                words.prepend(QStringLiteral("delay=") + QString::number(o.value(QStringLiteral("delayMs")).toInt()));
            QString why;
            const auto plan = parseDiagPlan(words, &why);
            if (!plan) {
                *error = QStringLiteral("diagnostics: ") + why;
                return false;
            }
            diag_plans_.insert(quint32(*packet) << 16 | quint32(*line), *plan);
        }
    }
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
        // A packet listed twice is stored once.
        faulty_boards_.insert(int(*n));
    }
    return true;
}

std::optional<QString> MtxModule::control(const QString &verb, const QStringList &args)
{
    // kit and diag are handed on. Any verb other than board gets no answer from this module.
    if (verb == QLatin1String("kit"))
        return kitControl(args);
    if (verb != QLatin1String("board"))
        return verb == QLatin1String("diag") ? diagControl(args) : std::nullopt;
    // A missing or unparsable packet becomes -1 and fails the range check below.
    const qint64 number = parseNumber(args.value(0)).value_or(-1);
    const int packet = number < 0 || number > 0xFFFF ? -1 : int(number);
    const QString state = args.value(1);
    // With only the packet given, the state is left alone and just reported. Any extra argument is
    // a usage error.
    if (packet < 0 || packet > 0xFFFF || args.size() > 2
        || (args.size() == 2 && state != QLatin1String("ok") && state != QLatin1String("fault")))
        return QStringLiteral("error usage: board S M PACKET [ok|fault]");
    if (state == QLatin1String("fault"))
        faulty_boards_.insert(packet);
    else if (state == QLatin1String("ok"))
        faulty_boards_.remove(packet);
    // The reply reports the board's state after the change, e.g. "ok fault".
    return QStringLiteral("ok ") + (faulty_boards_.contains(packet) ? QStringLiteral("fault") : QStringLiteral("ok"));
}

QByteArray MtxModule::answerBoardPoll(QByteArrayView body) const
{
    // The packet number is bytes 4 and 5, low byte first. answerRequest sends only bodies of six
    // or more bytes here.
    const int packet = quint8(body[4]) | quint8(body[5]) << 8;
    QByteArray reply = body.first(6).toByteArray();
    // A board answers as in service unless a fault was injected for it.
    reply.append(char(faulty_boards_.contains(packet) ? 0x01 : 0x02));
    // The reply is 6 + 1 + 33 = 40 bytes.
    reply.append(QByteArray(33, '\0'));
    return reply;
}

QList<QByteArray> MtxModule::handleFrame(QByteArrayView frame)
{
    // The delay is reset for every frame, so only a diagnosis answer can make it non-zero.
    answer_delay_ms_ = 0;
    const auto body = mtxBody(frame);
    if (!body)
        return {};
    // Diagnosis needs eight bytes because answerDiagnosis reads the packet and line from bytes 5
    // to 7. Each planned answer becomes its own frame, so a "none" plan sends nothing.
    if (body->size() >= 8 && body->startsWith(QByteArrayView("\xB0\x23\x01", 3))) {
        QList<QByteArray> frames;
        for (const QByteArray &b : answerDiagnosis(*body))
            frames.append(mtxFrame(b));
        return frames;
    }
    const auto reply = answerRequest(*body);
    if (!reply)
        return {};
    return {mtxFrame(*reply)};
}

QByteArray MtxModule::peek(int bank, quint32 address, int count) const
{
    // Word address a is byte offset 2a: word 0x576D reads from byte 0xAEDA of the bank.
    return memory_.read(bank, qsizetype(address) * 2, count);
}

bool MtxModule::poke(int bank, quint32 address, QByteArrayView bytes)
{
    return memory_.write(bank, qsizetype(address) * 2, bytes);
}

std::optional<QByteArray> MtxModule::answerRequest(QByteArrayView body)
{
    // A body that is shorter than three bytes, or that does not start with B0h, gets no reply.
    if (body.size() < 3 || quint8(body[0]) != 0xB0)
        return std::nullopt;
    const quint8 group = quint8(body[1]);
    const quint8 operation = quint8(body[2]);
    // A known group and operation whose body is too short falls through to the lines below. For
    // example, a five-byte B0 22 03 has bit 7 clear and is answered with zeros.
    if (group == 0x22 && operation == 0x03 && body.size() >= 7)
        return answerMemoryRead(body);
    if (group == 0x21 && operation == 0x01 && body.size() >= 6)
        return answerBoardPoll(body);
    if (group == 0x22 && operation == 0x02 && body.size() >= 6)
        return answerStatistics(body);
    if (group == 0x22 && operation == 0x05 && body.size() >= 8) {
        // Line swap: acknowledged as done (status bytes 01 00 after the two line numbers).
        QByteArray reply = body.first(8).toByteArray();
        // The reply is 10 bytes: the eight request bytes, then 01h and 00h.
        reply.append('\x01').append('\0');
        return reply;
    }
    // Any operation with bit 7 set is echoed whole, whatever its group.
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
    // The room left for data is the command limit less two, less the eight header bytes already
    // written. The requested count is first raised to `minimum` and then capped at this room.
    const int room = kMaxCommandData - 2 - int(w.size());
    w.bytes(peek(bank, address, qMin<int>(qMax<int>(count, minimum), room)));
    return w.take();
}

QByteArray MtxModule::answerWithZeros(QByteArrayView body)
{
    // The copy is cut so that the 32 zero bytes still fit within kMaxCommandData - 2. A 5-byte
    // body is padded to 8, giving a 40-byte reply.
    QByteArray reply = body.first(qMin<qsizetype>(body.size(), kMaxCommandData - 2 - 32)).toByteArray();
    if (reply.size() < 8)
        reply.resize(8, '\0');
    reply.append(QByteArray(32, '\0'));
    return reply;
}

// ---- Diagnosis -----------------------------------------------------------------------------------

// [delay=MS] pass | none | fail STEP [RANGE VALUE] | value RANGE VALUE | codes CODE[:STEP[:RANGE[:VALUE]]]...
std::optional<MtxModule::DiagPlan> MtxModule::parseDiagPlan(const QStringList &wordsIn, QString *error)
{
    QStringList words = wordsIn;
    DiagPlan plan;
    // The delay is recognised only as the first word and must lie between 0 and 600000.
    if (!words.isEmpty() && words[0].startsWith(QLatin1String("delay="))) {
        const auto ms = parseNumber(words.takeFirst().mid(6));
        if (!ms || *ms < 0 || *ms > 600000) {
            *error = QStringLiteral("delay is 0..600000 ms");
            return std::nullopt;
        }
        plan.delayMs = int(*ms);
    }
    const QString kind = words.value(0);
    QList<int> n;
    // For codes the words hold colons, so numbers are parsed per field further down rather than
    // here.
    for (qsizetype i = 1; i < words.size() && kind != QLatin1String("codes"); ++i) {
        const auto v = parseNumber(words[i]);
        if (!v || *v < 0 || *v > 0xFF) {
            *error = QStringLiteral("numbers are 0..255");
            return std::nullopt;
        }
        n.append(int(*v));
    }
    // Pass, fail and value plans all begin with this accepted answer (code 42h). A codes plan
    // lists every answer itself.
    const DiagAnswer accepted{0x42, 0, 0, 0};
    if (kind == QLatin1String("pass") && n.isEmpty()) {
        plan.answers = {accepted, {0x90, 0, 0, 0}};
    } else if (kind == QLatin1String("none") && n.isEmpty()) {
        plan.answers.clear();
    } else if (kind == QLatin1String("fail") && (n.size() == 1 || n.size() == 3)) {
        const quint8 step = quint8(n[0]);
        // "fail 3 0x35 0x25" gives {42,0,0,0}, {A0,3,35,25} and {91,3,0,0}. With the step alone,
        // range and value are 0.
        plan.answers = {accepted, {0xA0, step, quint8(n.value(1)), quint8(n.value(2))}, {0x91, step, 0, 0}};
    } else if (kind == QLatin1String("value") && n.size() == 2) {
        plan.answers = {accepted, {0x38, 0, quint8(n[0]), quint8(n[1])}};
    } else if (kind == QLatin1String("codes") && words.size() > 1) {
        // Each word is one answer, and fields left out stay 0. "0x42 0xA0:2" gives {42,0,0,0} and
        // {A0,2,0,0}.
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QStringList parts = words[i].split(QLatin1Char(':'));
            DiagAnswer a;
            quint8 *fields[] = {&a.code, &a.step, &a.range, &a.value};
            if (parts.size() > 4) {
                *error = QStringLiteral("codes are CODE[:STEP[:RANGE[:VALUE]]]");
                return std::nullopt;
            }
            for (qsizetype k = 0; k < parts.size(); ++k) {
                const auto v = parseNumber(parts[k]);
                if (!v || *v < 0 || *v > 0xFF) {
                    *error = QStringLiteral("numbers are 0..255");
                    return std::nullopt;
                }
                *fields[k] = quint8(*v);
            }
            plan.answers.append(a);
        }
    } else {
        *error = QStringLiteral("answer: [delay=MS] pass | none | fail STEP [RANGE VALUE] | value RANGE VALUE | codes C[:S[:R[:V]]]...");
        return std::nullopt;
    }
    return plan;
}

std::optional<QString> MtxModule::diagControl(const QStringList &args)
{
    const auto packet = parseNumber(args.value(0));
    const auto line = parseNumber(args.value(1));
    // Packet, line and at least one plan word are required. The packet is limited to one byte
    // because the diagnosis command carries it in a single byte.
    if (!packet || !line || *packet < 0 || *packet > 0xFF || *line < 0 || *line > 0xFFFF || args.size() < 3)
        return QStringLiteral("error usage: diag S M PACKET LINE [delay=MS] pass|none|fail STEP [RANGE VALUE]|value RANGE VALUE|codes ...");
    QString why;
    const auto plan = parseDiagPlan(args.mid(2), &why);
    if (!plan)
        return QStringLiteral("error ") + why;
    diag_plans_.insert(quint32(*packet) << 16 | quint32(*line), *plan);
    // The reply counts the planned answers: "pass" gives "ok 2" and "none" gives "ok 0".
    return QStringLiteral("ok %1").arg(plan->answers.size());
}

QList<QByteArray> MtxModule::answerDiagnosis(QByteArrayView body)
{
    const int packet = quint8(body[5]);
    const int line = quint8(body[6]) | quint8(body[7]) << 8;
    const auto it = diag_plans_.constFind(quint32(packet) << 16 | quint32(line));
    // A packet and line without a plan answer as passed, with no delay.
    const DiagPlan plan = it != diag_plans_.constEnd() ? *it : DiagPlan{{{0x42, 0, 0, 0}, {0x90, 0, 0, 0}}, 0};
    // The plan's delay becomes the delay for this frame, as reported by answerDelayMs.
    answer_delay_ms_ = plan.delayMs;
    QList<QByteArray> replies;
    for (const DiagAnswer &a : plan.answers) {
        // Each result is the command's first eight bytes plus four answer bytes, 12 bytes in all.
        QByteArray r = body.first(8).toByteArray();
        r.append(char(a.code)).append(char(a.step)).append(char(a.range)).append(char(a.value));
        replies.append(r);
    }
    return replies;
}

// ---- Statistics ----------------------------------------------------------------------------------

QByteArray MtxModule::answerStatistics(QByteArrayView body) const
{
    const int kind = quint8(body[3]);
    const int kit = quint8(body[4]) | quint8(body[5]) << 8;
    // A kit that was never set reads as all zeros, so its address is 0 and it has no connection.
    const KitState s = kits_.value(kitKey(kind, kit));
    QByteArray reply = body.first(6).toByteArray();
    reply.append(2, '\0');
    reply.append(char(s.address & 0xFF)).append(char(s.address >> 8 & 0xFF));
    reply.append(char(s.code & 0xFF)).append('\0');
    // The trunk and partner keep 12 bits: the high byte is masked to its low four bits.
    reply.append(char(s.trunk & 0xFF)).append(char(s.trunk >> 8 & 0x0F));
    reply.append(char(s.partner & 0xFF)).append(char(s.partner >> 8 & 0x0F));
    reply.append(char(s.direction & 0xFF));
    // The 17 bytes written so far are padded with zeros to 24.
    reply.resize(24, '\0');
    return reply;
}

std::optional<int> MtxModule::kitKindCode(const QString &text)
{
    // Matching ignores case, and each kind accepts its name or its code.
    const QString t = text.toLower();
    if (t == QLatin1String("jq") || t == QLatin1String("2"))
        return 2;
    if (t == QLatin1String("ik") || t == QLatin1String("6"))
        return 6;
    if (t == QLatin1String("vk") || t == QLatin1String("7"))
        return 7;
    return std::nullopt;
}

bool MtxModule::applyKitWords(KitState &state, int kit, const QStringList &words, QString *error)
{
    // A kit in a connection has a switching-field address; one is made up when none is given.
    const int madeUpAddress = 0x1000 | (kit & 0x0FFF);
    // Words apply in order, so later words override earlier ones. On failure `state` may already
    // be partly changed; every caller works on a copy and stores it only on success.
    for (const QString &word : words) {
        if (word == QLatin1String("idle")) {
            // Idle clears every field, address included, so a following dial gets a fresh made-up
            // address.
            state = KitState();
        } else if (word == QLatin1String("dial") || word == QLatin1String("talk") || word == QLatin1String("released")) {
            // dial is 1, talk is 2 and released is 3. An existing address is kept and a missing
            // one is made up.
            state.code = word == QLatin1String("dial") ? 1 : word == QLatin1String("talk") ? 2 : 3;
            if (state.address == 0)
                state.address = madeUpAddress;
        } else {
            const qsizetype eq = word.indexOf(u'=');
            const QString key = word.left(eq);
            // A word without '=', or with '=' first, gets value -1. It is therefore reported as a
            // range error before the key is looked at.
            const qint64 value = eq > 0 ? parseNumber(word.mid(eq + 1)).value_or(-1) : -1;
            // The limit is picked before the key is known to be valid. An unknown key with an
            // acceptable value is reported by the field check below.
            const qint64 limit = key == QLatin1String("address") ? 0xFFFF : key == QLatin1String("code") || key == QLatin1String("direction") ? 0xFF : 0x0FFF;
            if (value < 0 || value > limit) {
                *error = QStringLiteral("kit words: idle|dial|talk|released, code=0..255 address=0..65535 trunk=0..4095 partner=0..4095 direction=0..255");
                return false;
            }
            int *field = key == QLatin1String("code")      ? &state.code
                         : key == QLatin1String("address") ? &state.address
                         : key == QLatin1String("trunk")   ? &state.trunk
                         : key == QLatin1String("partner") ? &state.partner
                         : key == QLatin1String("direction") ? &state.direction
                                                             : nullptr;
            if (!field) {
                *error = QStringLiteral("kit: unknown field ") + key;
                return false;
            }
            *field = int(value);
        }
    }
    return true;
}

QString MtxModule::kitAnswer(int kindCode, int kit) const
{
    // A kit that was never set is reported with all fields 0.
    const KitState s = kits_.value(kitKey(kindCode, kit));
    return QStringLiteral("ok kind=%1 kit=%2 address=%3 code=%4 trunk=%5 partner=%6 direction=%7")
        .arg(kindCode).arg(kit).arg(s.address).arg(s.code).arg(s.trunk).arg(s.partner).arg(s.direction);
}

void MtxModule::setSubscriberKitsInCall(int line, int partner, bool talking)
{
    // kitKindCode always yields 2 for "jq".
    const int jq = *kitKindCode(QStringLiteral("jq"));
    // Talking sets the kit to talk, with the other line as partner when there is one. Releasing
    // sets code 3 and leaves the other fields as they were.
    auto set = [&](int kit, int other) {
        KitState state = kits_.value(kitKey(jq, kit));
        QStringList words{talking ? QStringLiteral("talk") : QStringLiteral("released")};
        if (talking && other >= 0)
            words << QStringLiteral("partner=") + QString::number(other);
        QString ignored;
        if (applyKitWords(state, kit, words, &ignored))
            kits_.insert(kitKey(jq, kit), state);
    };
    if (!talking && partner < 0 && line >= 0) {
        // The end of a call releases both lines that were talking to each other.
        const KitState own = kits_.value(kitKey(jq, line));
        if (own.code == 2 && kits_.value(kitKey(jq, own.partner)).partner == line && own.partner != line)
            partner = own.partner;
    }
    if (line >= 0)
        set(line, partner);
    if (partner >= 0)
        set(partner, line);
}

std::optional<QString> MtxModule::kitControl(const QStringList &args)
{
    const auto kind = kitKindCode(args.value(0));
    const auto kit = parseNumber(args.value(1));
    if (!kind || !kit || *kit < 0 || *kit > 0xFFFF)
        return QStringLiteral("error usage: kit S M jq|ik|vk KIT [idle|dial|talk|released] [code=N] [address=A] [trunk=T] [partner=P] [direction=D]");
    // The kit's current state is the starting point, so the words change it rather than replace
    // it. It is stored only if every word is accepted.
    KitState state = kits_.value(kitKey(*kind, int(*kit)));
    QString why;
    if (!applyKitWords(state, int(*kit), args.mid(2), &why))
        return QStringLiteral("error ") + why;
    kits_.insert(kitKey(*kind, int(*kit)), state);
    return kitAnswer(*kind, int(*kit));
}

} // namespace sim
