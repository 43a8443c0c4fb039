#include "Mtx32Module.h"

#include "SimPacket.h"
#include "platform/Bytes.h"

#include <QRegularExpression>

namespace sim {

namespace {

constexpr quint8 kGroupData = 0x22;
// Every memory reply carries at least this many bytes: the stations store 32 bytes of each one,
// whatever the count, and read 15 bytes behind the count of 8 at 6004h.
constexpr int kMemoryReplyBytes = 32;

QString hexByte(int v) { return QString::number(v, 16).rightJustified(2, QLatin1Char('0')).toUpper(); }

// The first n bytes of a request, zero-padded when it is shorter.
QByteArray head(QByteArrayView body, int n)
{
    QByteArray h = body.first(qMin<qsizetype>(n, body.size())).toByteArray();
    h.resize(n, '\0');
    return h;
}

} // namespace

Mtx32Module::Mtx32Module(const ModuleDescription &description, MtxTruth::Family family)
    : MtxModule(description), truth_(family)
{
}

bool Mtx32Module::configure(QString *error)
{
    if (!MtxModule::configure(error) || !truth_.load(description().json, error)
        || !isdn_.configure(description().json.value(QStringLiteral("isdn")), error))
        return false;
    regenerateImage();
    isdn_.layImage(*this);
    return true;
}

void Mtx32Module::regenerateImage()
{
    for (const auto &[address, bytes] : truth_.imageAreas())
        poke(0, address, bytes);
    for (const MemoryPatch &p : description().memory)
        poke(p.bank, p.address, p.bytes);
}

std::optional<QByteArray> Mtx32Module::answerRequest(QByteArrayView body)
{
    if (auto isdn = isdn_.answer(body))
        return isdn;
    if (body.size() < 6 || quint8(body[0]) != 0xB0 || quint8(body[1]) != kGroupData)
        return MtxModule::answerRequest(body);
    const quint8 operation = quint8(body[2]);
    const quint8 operand = quint8(body[3]);
    const quint16 word = getLe16(body, 4);
    switch (operation) {
    case 0x03:
        if (body.size() < 7)
            break;
        return answerMemoryRead(body, kMemoryReplyBytes);
    case 0x01:
        return subscriberReply(body, word);
    case 0x81: {
        const QString key = QStringLiteral("81-") + hexByte(operand);
        countWrite(key);
        bool silent = false;
        if (writeFails(key, &silent)) {
            if (silent)
                return std::nullopt;
        } else if (word < truth_.lines() && truth_.applyLineWrite(word, operand)) {
            regenerateImage();
        }
        return subscriberReply(body, word);
    }
    case 0x04:
        return classReply(body, operand, quint8(body[4]));
    case 0x84: {
        const QString key = QStringLiteral("84-") + hexByte(operand);
        countWrite(key);
        const int k = quint8(body[4]);
        bool silent = false;
        if (writeFails(key, &silent)) {
            // A refused class is answered with the words the module keeps.
            if (silent)
                return std::nullopt;
            return classReply(body, operand, k);
        }
        if (operand == 0x03 && k < 8 && body.size() >= 8)
            truth_.setStandardWord(k, getLe16(body, 6));
        else if (operand == 0x02 && k < 16 && body.size() >= 10)
            truth_.setExtendedWords(k, getLe16(body, 6), getLe16(body, 8));
        regenerateImage();
        return classReply(body, operand, k);
    }
    case 0x05:
        if (body.size() < 8)
            break;
        return swapReply(body);
    case 0x06: {
        // B0 22 06 table kLo kHi: the value of circuit k (zero for a circuit that is not there).
        ByteWriter w;
        w.bytes(head(body, 6)).u8(truth_.trunkValue(operand, word)).u8(0);
        return w.take();
    }
    case 0x86: {
        const QString key = QStringLiteral("86-") + hexByte(operand);
        countWrite(key);
        bool silent = false;
        if (writeFails(key, &silent)) {
            if (silent)
                return std::nullopt;
            return head(body, 8);
        }
        if (body.size() >= 7) {
            truth_.setTrunkValue(operand, word, quint8(body[6]));
            regenerateImage();
        }
        return head(body, 8);
    }
    case 0x07:
    case 0x87:
        if (body.size() < 7)
            break;
        return blackListReply(body);
    default:
        break;
    }
    return MtxModule::answerRequest(body);
}

QByteArray Mtx32Module::subscriberReply(QByteArrayView body, int n) const
{
    const MtxLine l = n < truth_.lines() ? truth_.line(n) : MtxLine();
    const bool extended = l.cls >= 8;
    // Record bytes from offset 7 of the reply buffer (whose byte 0 is the frame's length byte).
    quint16 state = l.state;
    if (extended)
        state = quint16(state | (l.cls - 8) << 3);
    const quint8 classByte = extended ? 0x80 : quint8(l.cls << 4);
    ByteWriter w;
    w.bytes(head(body, 6))
        .zeros(2)                                   // 07h, 08h
        .le16(l.services)                           // 09h: service word
        .zeros(2)                                   // 0Bh
        .le16(l.key)                                // 0Dh: key-password nibbles
        .zeros(2)                                   // 0Fh
        .u8(quint8((l.tens & 0x7F) | (l.prefix & 1) << 7)) // 11h: tens and units, prefix bit 0
        .u8(quint8(l.prefix >> 1 & 0x0F))           // 12h: prefix bits 1..4
        .le16(state)                                // 13h: bans, extended class, count, SOVA, type
        .u8(l.equipped ? 0x00 : 0xFF)               // 15h
        .u8(l.equipped ? classByte : 0xFF)          // 16h: extended flag or standard class
        .zeros(3)                                   // 17h
        .u8(quint8(l.cli << 4))                     // 1Ah: CLI category
        .zeros(3)                                   // 1Bh
        .u8(quint8(l.extra << 4))                   // 1Eh
        .zeros(2);                                  // 1Fh
    return w.take();
}

QByteArray Mtx32Module::classReply(QByteArrayView body, int table, int index) const
{
    quint16 w1 = 0, w2 = 0;
    if (table == 0x03 && index < 8) {
        w1 = truth_.standardWord(index);
    } else if (table == 0x02 && index < 16) {
        w1 = truth_.extendedWord(index, 0);
        w2 = truth_.extendedWord(index, 1);
    }
    ByteWriter w;
    w.bytes(head(body, 6)).zeros(2).le16(w1).le16(w2);
    return w.take();
}

QByteArray Mtx32Module::swapReply(QByteArrayView body)
{
    // B0 22 05 01 a b: the two lines exchange their directory numbers; the reply repeats the
    // eight bytes and adds the status word, 1 when done.
    countWrite(QStringLiteral("05"));
    const quint16 a = getLe16(body, 4);
    const quint16 b = getLe16(body, 6);
    quint16 status = 0x0001;
    if (swapsToRefuse_ > 0) {
        --swapsToRefuse_;
        status = refusalStatus_;
    } else if (quint8(body[3]) != 0x01 || a >= truth_.lines() || b >= truth_.lines()) {
        status = 0x0000;
    }
    if (status == 0x0001) {
        truth_.swapNumbers(a, b);
        regenerateImage();
        countWrite(QStringLiteral("05-done"));
    } else {
        countWrite(QStringLiteral("05-refused"));
    }
    ByteWriter w;
    w.bytes(head(body, 8)).le16(status);
    return w.take();
}

bool Mtx32Module::writeFails(const QString &key, bool *silent)
{
    // The most particular order wins: "84-03" before "84".
    for (const QString &kind : {key, key.left(2)}) {
        auto it = writeFailures_.find(kind);
        if (it == writeFailures_.end() || it->count <= 0)
            continue;
        *silent = it->silent;
        if (--it->count == 0)
            writeFailures_.erase(it);
        countWrite(key + QStringLiteral("-failed"));
        return true;
    }
    return false;
}

std::optional<QByteArray> Mtx32Module::blackListReply(QByteArrayView body)
{
    // B0 22 07|87 op x y z: x = tens and units, y = thousands and hundreds, z = ten-thousands,
    // one decimal digit per nibble. The reply repeats eight bytes and adds the flags (bit 1 A,
    // bit 0 B).
    const quint8 x = quint8(body[4]), y = quint8(body[5]), z = quint8(body[6]);
    const int number = (x & 0x0F) + (x >> 4) * 10 + (y & 0x0F) * 100 + (y >> 4) * 1000 + (z & 0x0F) * 10000;
    if (quint8(body[2]) == 0x87) {
        const quint8 op = quint8(body[3]);
        const QString key = QStringLiteral("87-") + hexByte(op);
        countWrite(key);
        bool silent = false;
        // A refused change is answered with the flags the module keeps.
        if (writeFails(key, &silent)) {
            if (silent)
                return std::nullopt;
        } else if (op <= 3) {
            const quint8 mask = op & 1 ? 2 : 1; // 03/01: flag A, 02/00: flag B
            const quint8 flags = truth_.blackListFlags(number);
            truth_.setBlackListFlags(number, op >= 2 ? flags | mask : flags & ~mask);
        }
    }
    ByteWriter w;
    w.bytes(head(body, 8)).u8(truth_.blackListFlags(number)).u8(0);
    return w.take();
}

// ---- control commands ----------------------------------------------------------------------------

std::optional<QString> Mtx32Module::control(const QString &verb, const QStringList &args)
{
    if (auto isdn = isdn_.control(verb, args))
        return isdn;
    auto fail = [](const QString &reason) { return QStringLiteral("error ") + reason; };
    auto ok = [](const QString &text) { return text.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + text; };
    auto number = [&](int i, qint64 min, qint64 max) -> std::optional<qint64> {
        const auto n = i < args.size() ? parseNumber(args[i]) : std::nullopt;
        if (!n || *n < min || *n > max)
            return std::nullopt;
        return n;
    };

    if (verb == QLatin1String("call") || verb == QLatin1String("hangup"))
        return callControl(verb == QLatin1String("call"), args);
    if (verb == QLatin1String("line") || verb == QLatin1String("set-line")) {
        const bool set = verb == QLatin1String("set-line");
        const auto n = number(0, 0, truth_.lines() - 1);
        if (!n || (set ? args.size() < 2 : args.size() != 1))
            return fail(set ? QStringLiteral("usage: set-line S M LINE key=value ...") : QStringLiteral("usage: line S M LINE"));
        if (set) {
            QString why;
            if (!truth_.setLine(int(*n), args.mid(1), &why))
                return fail(why);
            regenerateImage();
        }
        return ok(truth_.lineText(int(*n)));
    }
    if (verb == QLatin1String("class") || verb == QLatin1String("set-class")) {
        const bool set = verb == QLatin1String("set-class");
        const auto r = number(0, 0, 23);
        if (!r || (set ? args.size() < 2 : args.size() != 1))
            return fail(set ? QStringLiteral("usage: set-class S M RECORD key=value ... (0..7 standard, 8..23 extended)")
                            : QStringLiteral("usage: class S M RECORD (0..7 standard, 8..23 extended)"));
        if (set) {
            QString why;
            if (!truth_.setClass(int(*r), args.mid(1), &why))
                return fail(why);
            regenerateImage();
        }
        return ok(truth_.classText(int(*r)));
    }
    if (verb == QLatin1String("mtx-info") || verb == QLatin1String("set-mtx")) {
        if (verb == QLatin1String("set-mtx")) {
            QString why;
            if (args.isEmpty() || !truth_.setModule(args, &why))
                return fail(args.isEmpty() ? QStringLiteral("usage: set-mtx S M key=value ...") : why);
            regenerateImage();
        } else if (!args.isEmpty()) {
            return fail(QStringLiteral("usage: mtx-info S M"));
        }
        return ok(truth_.moduleText());
    }
    if (verb == QLatin1String("refuse-swap")) {
        std::optional<qint64> status = 0;
        for (const QString &a : args.mid(1)) {
            if (!a.startsWith(QLatin1String("status=")))
                return fail(QStringLiteral("usage: refuse-swap S M N|off [status=WORD]"));
            status = parseNumber(a.mid(7));
        }
        if (!status || *status < 0 || *status > 0xFFFF || *status == 1)
            return fail(QStringLiteral("the refusal status is a word other than 1 (1 means done)"));
        if (args.value(0) == QLatin1String("off")) {
            swapsToRefuse_ = 0;
            return ok({});
        }
        const auto n = number(0, 1, 1000000);
        if (!n)
            return fail(QStringLiteral("usage: refuse-swap S M N|off [status=WORD]"));
        swapsToRefuse_ = int(*n);
        refusalStatus_ = quint16(*status);
        return ok({});
    }
    if (verb == QLatin1String("writes")) {
        if (args.size() > 1)
            return fail(QStringLiteral("usage: writes S M [KEY|reset]"));
        if (args.value(0) == QLatin1String("reset")) {
            writes_.clear();
            return ok({});
        }
        if (args.size() == 1) {
            // Keys mix hexadecimal opcodes ("81-0A") and words ("05-done"): any letter case names them.
            int count = 0;
            for (auto it = writes_.cbegin(); it != writes_.cend(); ++it)
                if (it.key().compare(args[0], Qt::CaseInsensitive) == 0)
                    count = it.value();
            return ok(QString::number(count));
        }
        QStringList parts;
        for (auto it = writes_.cbegin(); it != writes_.cend(); ++it)
            parts << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
        return ok(parts.join(QLatin1Char(' ')));
    }
    if (verb == QLatin1String("ikvk")) {
        const QString table = args.value(0);
        const auto k = number(1, 0, truth_.rows() * 16 - 1);
        if (args.size() != 2 || !k || (table != QLatin1String("ik") && table != QLatin1String("vk")))
            return fail(QStringLiteral("usage: ikvk S M ik|vk ENTRY (row * 16 + circuit)"));
        const int t = table == QLatin1String("ik") ? 1 : 2;
        return ok(QStringLiteral("present=%1 value=%2").arg(truth_.trunkPresent(t, int(*k)) ? 1 : 0).arg(truth_.trunkValue(t, int(*k))));
    }
    if (verb == QLatin1String("set-ikvk")) {
        // The exchange's own staff change a circuit's value: a station sees it at its next read.
        const QString table = args.value(0);
        const auto k = number(1, 0, truth_.rows() * 16 - 1);
        const auto v = number(2, 0, 255);
        const int t = table == QLatin1String("ik") ? 1 : 2;
        if (args.size() != 3 || !k || !v || (table != QLatin1String("ik") && table != QLatin1String("vk")))
            return fail(QStringLiteral("usage: set-ikvk S M ik|vk ENTRY VALUE (row * 16 + circuit, 0..255)"));
        if (!truth_.trunkPresent(t, int(*k)))
            return fail(QStringLiteral("no such circuit"));
        truth_.setTrunkValue(t, int(*k), quint8(*v));
        regenerateImage();
        return ok(QStringLiteral("present=1 value=%1").arg(*v));
    }
    if (verb == QLatin1String("blacklist") || verb == QLatin1String("set-blacklist")) {
        const bool set = verb == QLatin1String("set-blacklist");
        const auto n = number(0, 0, 99999);
        if (!n || (set ? args.size() < 2 : args.size() != 1))
            return fail(set ? QStringLiteral("usage: set-blacklist S M NUMBER [a=0|1] [b=0|1]")
                            : QStringLiteral("usage: blacklist S M NUMBER (0..99999)"));
        quint8 flags = truth_.blackListFlags(int(*n));
        for (const QString &a : args.mid(1)) {
            const QString key = a.section(QLatin1Char('='), 0, 0);
            const QString value = a.section(QLatin1Char('='), 1);
            const quint8 mask = key == QLatin1String("a") ? 2 : key == QLatin1String("b") ? 1 : 0;
            if (!mask || (value != QLatin1String("0") && value != QLatin1String("1")))
                return fail(QStringLiteral("usage: set-blacklist S M NUMBER [a=0|1] [b=0|1]"));
            flags = value == QLatin1String("1") ? quint8(flags | mask) : quint8(flags & ~mask);
        }
        if (set)
            truth_.setBlackListFlags(int(*n), flags);
        return ok(QStringLiteral("a=%1 b=%2").arg(flags >> 1 & 1).arg(flags & 1));
    }
    if (verb == QLatin1String("fail-write")) {
        // fail-write S M KIND N|off [silent]: KIND is a write operation (81, 84, 86, 87), alone or
        // with its operand byte as `writes` counts it ("84-03").
        static const QRegularExpression kind(QStringLiteral("^(81|84|86|87)(-[0-9A-Fa-f]{2})?$"));
        const QString usage = QStringLiteral("usage: fail-write S M KIND N|off [silent] (KIND 81, 84, 86, 87 or e.g. 84-03)");
        if (args.size() < 2 || args.size() > 3 || !kind.match(args[0]).hasMatch()
            || (args.size() == 3 && args[2] != QLatin1String("silent")))
            return fail(usage);
        const QString key = args[0].toUpper();
        if (args[1] == QLatin1String("off")) {
            writeFailures_.remove(key);
            return ok({});
        }
        const auto n = number(1, 1, 1000000);
        if (!n)
            return fail(usage);
        writeFailures_[key] = {int(*n), args.size() == 3};
        return ok({});
    }
    return MtxModule::control(verb, args);
}


// Call reports of monitored subscribers: "call S M A B [force]" reports a call in progress from
// line A to line B, "hangup S M A [force]" its end. A and B are line numbers, or "n=DIGITS" for a
// directory number of no line. The module reports only lines that have the monitoring class
// (`monitoringClass` of the description, default 30); "force" reports any line.
std::optional<QString> Mtx32Module::callControl(bool call, const QStringList &args)
{
    const bool force = args.size() == (call ? 3 : 2) && args.last() == QLatin1String("force");
    if (args.size() != (call ? 2 : 1) + (force ? 1 : 0))
        return call ? QStringLiteral("error usage: call S M A B [force]") : QStringLiteral("error usage: hangup S M A [force]");
    auto numberOf = [this](const QString &word, int *line) -> std::optional<QString> {
        *line = -1;
        if (word.startsWith(QLatin1String("n="))) {
            const QString digits = word.mid(2);
            bool ok = !digits.isEmpty() && digits.size() <= 7;
            for (QChar c : digits)
                ok = ok && c.isDigit();
            return ok ? std::optional<QString>(digits) : std::nullopt;
        }
        const auto n = parseNumber(word);
        if (!n || *n < 0 || *n >= truth_.lines() || !truth_.line(int(*n)).equipped)
            return std::nullopt;
        *line = int(*n);
        return truth_.directoryNumber(int(*n));
    };
    int lineA = -1, lineB = -1;
    const auto a = numberOf(args[0], &lineA);
    const auto b = call ? numberOf(args[1], &lineB) : std::optional<QString>(QString());
    if (!a || !b)
        return QStringLiteral("error no such line or number");
    // Tracing sees the call on the lines' subscriber kits whether or not it is reported.
    if (call)
        setSubscriberKitsInCall(lineA, lineB, true);
    else if (lineA >= 0)
        setSubscriberKitsInCall(lineA, -1, false);
    // The module knows classes by their one-byte code only (30h + c up to 7, 20h + c - 8 above).
    auto code = [](int c) { return c <= 7 ? 0x30 + c : 0x20 + (c - 8); };
    const int monitoring = description().json.value(QStringLiteral("monitoringClass")).toInt(30);
    if (!force && (lineA < 0 || code(truth_.line(lineA).cls) != code(monitoring)))
        return QStringLiteral("ok not reported: line A is not monitored");
    // A: the hexadecimal digit count, then the number in a 7-digit field, as bytes 4, 3, 6, 5.
    const QString field = QString::number(a->size(), 16) + a->rightJustified(7, QLatin1Char('0'));
    auto byteAt = [&field](int i) { return quint8(field.mid(i * 2, 2).toUInt(nullptr, 16)); };
    QByteArray body;
    body.append(char(0xB0)).append(char(0x25));
    body.append(char(byteAt(1))).append(char(byteAt(0))).append(char(byteAt(3))).append(char(byteAt(2)));
    body.append(char(call ? 3 : 0));
    body.append(char(b->size()));
    for (qsizetype i = 0; i < b->size(); i += 2) {
        const int lo = b->at(i).digitValue();
        const int hi = i + 1 < b->size() ? b->at(i + 1).digitValue() : 0;
        body.append(char(lo | hi << 4));
    }
    spontaneous_.append(mtxFrame(body));
    return QStringLiteral("ok ") + *a + (call ? QStringLiteral(" -> ") + *b : QString());
}
} // namespace sim
