/*
 * Simulates an LBR8 module speaking its framed protocol and, when the description asks for it,
 * fills its RAM with a data region for the stations to read. configure reads the fault counts. If
 * any of lines, prefixes, classes or slots is present, it takes the region's geometry from the ini
 * and encodes the data into RAM through putByte. The first frame or restart snapshots RAM as ROM.
 * handleFrame then acknowledges and serves reads and writes under the fault counts, and the
 * control verbs decode the region from the current RAM, so station writes show in the queries.
 */
#include "Lbr8Module.h"

#include "SimPacket.h"
#include "platform/Bytes.h"

#include <QJsonArray>
#include <QJsonObject>

namespace sim {

namespace {
constexpr quint8 kAckBase = 0x40;
constexpr quint8 kRestart = 0x80;
constexpr int kMaxReadCount = kMaxCommandData - 6 - 3; // frame overhead and the reply's operation and address
constexpr int kLines = 128;
constexpr int kClasses = 8;
// Hundred byte of a line without a number; any value of at least HndCount reads back as dashes.
constexpr quint8 kNoNumber = 0xFF;
constexpr quint8 kEmptySlot = 2;   // a slot byte of no board type

// A digit as the module keeps it: 1..9 the digit, 10 for "0".
quint8 digitByte(QChar c) { return c == u'0' ? 10 : quint8(c.unicode() - u'0'); }
// Inverse of digitByte for 1..10; classText calls it only for bytes up to 10.
QChar digitOf(quint8 b) { return b == 10 ? u'0' : QChar(u'0' + b); }

// A JSON number is taken as its value and a string is read as hexadecimal, so "C000" and 49152
// give the same address.
std::optional<qint64> hexText(const QJsonValue &v)
{
    if (v.isDouble())
        return qint64(v.toDouble());
    bool ok = false;
    const qint64 n = v.toString().toLongLong(&ok, 16);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

bool digitsOnly(const QString &t)
{
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Lets a field be one value for every line or an array cycled by index: [3, 5] gives 3, 5, 3 for i
// = 0, 1, 2. An empty array gives undefined.
QJsonValue pick(const QJsonValue &v, int i)
{
    if (!v.isArray())
        return v;
    const QJsonArray a = v.toArray();
    return a.isEmpty() ? QJsonValue() : a.at(i % a.size());
}

} // namespace

Lbr8Module::Lbr8Module(const ModuleDescription &description) : SimModule(description) {}

bool Lbr8Module::configure(QString *error)
{
    const QJsonObject o = description().json;
    const QJsonValue faults = o.value(QLatin1String("faults"));
    if (!faults.isUndefined()) {
        // Names are listed in Fault order. "all" becomes -1, and a number is a frame count, where
        // -1 also means all and 0 off. A "faults" value that is not an object yields no keys.
        static const char *const kNames[FaultCount] = {"loseAck", "badCheck", "repeatSeq", "silent"};
        for (int f = 0; f < FaultCount; ++f) {
            const QJsonValue v = faults.toObject().value(QLatin1String(kNames[f]));
            if (v.isUndefined())
                continue;
            const auto n = v.toString() == QLatin1String("all") ? std::optional<qint64>(-1) : jsonInteger(v);
            if (!n || *n < -1) {
                *error = QStringLiteral("\"faults\".\"%1\": a number of frames or \"all\"").arg(QLatin1String(kNames[f]));
                return false;
            }
            faults_[f] = *n;
        }
    }
    // Without any data key no region is loaded; hasRegion_ stays false and the line, class and
    // info queries refuse.
    const bool data = o.contains(QLatin1String("lines")) || o.contains(QLatin1String("prefixes"))
                      || o.contains(QLatin1String("classes")) || o.contains(QLatin1String("slots"));
    if (!data)
        return true;
    return loadRegion(error) && loadData(error);
}

bool Lbr8Module::loadRegion(QString *error)
{
    const QJsonObject ini = description().ini;
    const auto base = hexText(ini.value(QLatin1String("BaseAddr")));
    const auto hundreds = jsonInteger(ini.value(QLatin1String("HndCount")));
    const auto valency = jsonInteger(ini.value(QLatin1String("NumValency")));
    // With the base at most F000h and the region at most 680 bytes (6 hundreds of valency 9), the
    // region stays below 10000h.
    if (!base || *base <= 0 || *base > 0xF000 || !hundreds || *hundreds < 1 || *hundreds > 6 || !valency || *valency < 3
        || *valency > 9) {
        *error = QStringLiteral("an LBR8 module with data needs \"ini\" keys BaseAddr (hexadecimal), HndCount 1..6 "
                                "and NumValency 3..9");
        return false;
    }
    region_ = Region{quint16(*base), int(*hundreds), int(*valency)};
    hasRegion_ = true;
    return true;
}

bool Lbr8Module::loadData(QString *error)
{
    const QJsonObject o = description().json;
    const Region &r = region_;
    // A number has valency digits: the hundred's prefix of valency - 2 digits, then two digits
    // kept as one tens byte.
    const int prefixLength = r.valency - 2;

    // Prefixes: one per hundred, valency - 2 digits each.
    QStringList prefixes;
    for (const QJsonValue v : o.value(QLatin1String("prefixes")).toArray()) {
        const QString p = v.isDouble() ? QString::number(qint64(v.toDouble())) : v.toString();
        if (p.size() != prefixLength || !digitsOnly(p)) {
            *error = QStringLiteral("prefix \"%1\" is not %2 digits").arg(p).arg(prefixLength);
            return false;
        }
        prefixes << p;
    }
    if (prefixes.size() > r.hundreds) {
        *error = QStringLiteral("\"prefixes\": at most HndCount (%1) prefixes").arg(r.hundreds);
        return false;
    }
    // Each hundred has valency - 1 bytes from offset 520. The prefix fills the first valency - 2;
    // the last byte, like every byte of a hundred without a prefix, is 0.
    for (int h = 0; h < r.hundreds; ++h)
        for (int i = 0; i < r.valency - 1; ++i)
            putByte(520 + h * (r.valency - 1) + i, h < prefixes.size() && i < prefixLength ? digitByte(prefixes[h][i]) : 0);

    // Lines: all without number unless described.
    for (int n = 0; n < kLines; ++n) {
        // Per line n: offset n holds the hundred index, 128+n the two-digit tail, 256+n the class
        // and 384+n the CLI. Lines not described get no number, an FFh tail, class 2 and CLI 1.
        putByte(n, kNoNumber);
        putByte(128 + n, 0xFF);
        putByte(256 + n, 2);
        putByte(384 + n, 1);
    }
    int index = 0;
    for (const QJsonValue v : o.value(QLatin1String("lines")).toArray()) {
        const QString where = QStringLiteral("\"lines\" entry %1").arg(index++);
        const QJsonObject e = v.toObject();
        // "line" stands for a one-line range and serves as both from and to.
        const auto from = jsonInteger(e.value(QLatin1String(e.contains(QLatin1String("line")) ? "line" : "from")));
        const auto to = jsonInteger(e.value(QLatin1String(e.contains(QLatin1String("line")) ? "line" : "to")));
        if (!from || !to || *from < 0 || *to >= kLines || *from > *to) {
            *error = where + QStringLiteral(": needs \"line\", or \"from\" and \"to\", within 0..127");
            return false;
        }
        for (qint64 n = *from; n <= *to; ++n) {
            const int i = int(n - *from);
            const QJsonValue number = e.value(QLatin1String("number"));
            if (!number.isUndefined()) {
                QString digits = number.isArray() ? pick(number, i).toString() : number.toString();
                if (!number.isArray() && i > 0)
                    digits = QString::number(digits.toLongLong() + i).rightJustified(digits.size(), u'0');
                // The hundred byte is the index of the number's prefix in the prefixes list; when
                // a prefix is listed twice, the first match counts.
                const int hundred = int(prefixes.indexOf(digits.left(prefixLength)));
                if (digits.size() != r.valency || !digitsOnly(digits) || hundred < 0) {
                    *error = QStringLiteral("%1, line %2: number \"%3\" is not %4 digits starting with a prefix")
                                 .arg(where).arg(n).arg(digits).arg(r.valency);
                    return false;
                }
                putByte(int(n), quint8(hundred));
                putByte(128 + int(n), quint8(digits.right(2).toInt()));
                // A described number resets class and CLI to 0, before the class and cli keys
                // below may set them.
                putByte(256 + int(n), 0);
                putByte(384 + int(n), 0);
            }
            for (const auto &[key, at, max] : {std::tuple{"class", 256, 7}, std::tuple{"cli", 384, 9}}) {
                const QJsonValue f = e.value(QLatin1String(key));
                if (f.isUndefined())
                    continue;
                const auto value = jsonInteger(pick(f, i));
                if (!value || *value < 0 || *value > max) {
                    *error = QStringLiteral("%1: \"%2\" is 0..%3").arg(where, QLatin1String(key)).arg(max);
                    return false;
                }
                putByte(at + int(n), quint8(*value));
            }
        }
    }

    // Classes: the class table, then each black list in the eight bytes of its class, found
    // through its pointer.
    const QJsonArray classes = o.value(QLatin1String("classes")).toArray();
    if (classes.size() > kClasses) {
        *error = QStringLiteral("\"classes\": at most 8");
        return false;
    }
    // All eight classes are written. A missing entry is an empty object, which gives zero flags,
    // no mask, an empty list and spare 0.
    for (int k = 0; k < kClasses; ++k) {
        const QJsonObject c = classes.at(k).toObject();
        const QString flags = c.value(QLatin1String("flags")).toString(QStringLiteral("0000000000"));
        const QString mask = c.value(QLatin1String("mask")).toString();
        const QString list = c.value(QLatin1String("blackList")).toString();
        const auto spare = c.contains(QLatin1String("spare")) ? jsonInteger(c.value(QLatin1String("spare")))
                                                              : std::optional<qint64>(0);
        bool maskOk = false;
        const int maskDigit = mask.toInt(&maskOk, 16);
        if (flags.size() != 10 || flags.count(u'0') + flags.count(u'1') != 10 || mask.size() > 1
            || (mask.size() == 1 && !maskOk) || list.size() > 6 || !spare || *spare < 0 || *spare > 15
            || !std::all_of(list.begin(), list.end(), [](QChar ch) { return ch == u',' || (ch >= u'0' && ch <= u'9'); })) {
            *error = QStringLiteral("\"classes\" entry %1: \"flags\" ten 0/1, \"mask\" one hexadecimal digit, "
                                    "\"blackList\" up to six digits and commas, \"spare\" 0..15").arg(k);
            return false;
        }
        // b0 bit 0 holds flag 0, and b1 is 80h plus the mask digit, or 0. b2 holds flags 1..4 in
        // bits 0..3 and flag 5 in bit 7, and b3 holds flags 6..9 in bits 0..3 with spare above.
        // Flags 1010000001, mask A and spare 3 give 01 8A 02 38.
        auto f = [&flags](int i) { return flags[i] == u'1' ? 1 : 0; };
        const quint8 b0 = quint8(f(0));
        const quint8 b1 = mask.isEmpty() ? 0 : quint8(0x80 | maskDigit);
        const quint8 b2 = quint8(f(1) | f(2) << 1 | f(3) << 2 | f(4) << 3 | f(5) << 7);
        const quint8 b3 = quint8(f(6) | f(7) << 1 | f(8) << 2 | f(9) << 3 | *spare << 4);
        putByte(r.classTable() + 4 * k, b0);
        putByte(r.classTable() + 4 * k + 1, b1);
        putByte(r.classTable() + 4 * k + 2, b2);
        putByte(r.classTable() + 4 * k + 3, b3);
        // A trailing comma ends the list. Each of the first six bytes is a digit (0 stored as 10),
        // 0 for a comma or FFh past the text, and the last two bytes are 0. "12,5" becomes 1 2 0 5
        // 0 FF 0 0; six digits leave no room for the comma, so bytes 6 and 7 end the list.
        QString text = list;
        if (!text.endsWith(u','))
            text += u',';
        for (int i = 0; i < 8; ++i) {
            quint8 b = i < 6 ? 255 : 0;
            if (i < 6 && i < text.size())
                b = text[i] == u',' ? 0 : digitByte(text[i]);
            putByte(r.blackDigits() + 8 * k + i, b);
        }
        // The pointer is an absolute address, the base plus the list's offset, stored
        // little-endian.
        const quint16 pointer = quint16(r.base + r.blackDigits() + 8 * k);
        putByte(r.pointers() + 2 * k, quint8(pointer));
        putByte(r.pointers() + 2 * k + 1, quint8(pointer >> 8));
    }

    // Board slots: 16 slot bytes at 8000h + 64 s, then 8400h and 8800h.
    const QJsonArray slotBytes = o.value(QLatin1String("slots")).toArray();
    // Eighteen slot bytes at absolute addresses outside the region; a missing entry is an empty
    // slot.
    for (int s = 0; s < 18; ++s) {
        const auto b = s < slotBytes.size() ? jsonInteger(slotBytes[s]) : std::optional<qint64>(kEmptySlot);
        if (!b || *b < 0 || *b > 255) {
            *error = QStringLiteral("\"slots\" entry %1: a byte").arg(s);
            return false;
        }
        const quint32 address = s < 16 ? 0x8000 + 64 * s : s == 16 ? 0x8400 : 0x8800;
        memory_.write(0, address, QByteArray(1, char(*b)));
    }
    return true;
}

void Lbr8Module::takeRom()
{
    // ROM holds what the module started with (the description's memory entries included).
    if (!romTaken_) {
        // Only the first call copies; later, 03 frames replace rom_, and restart only reads it.
        rom_ = memory_;
        romTaken_ = true;
    }
}

void Lbr8Module::restart()
{
    takeRom();
    memory_ = rom_;
    // FFh never equals a six-bit sequence, so the first frame after a restart is not counted as a
    // repeat.
    lastSequence_ = 0xFF;
}

// A count of 0 never fires, a positive count fires and decrements (2 fires twice), and -1 fires
// every time.
bool Lbr8Module::hit(Fault fault)
{
    qint64 &n = faults_[fault];
    if (n == 0)
        return false;
    if (n > 0)
        --n;
    return true;
}

QList<QByteArray> Lbr8Module::handleFrame(QByteArrayView frame)
{
    takeRom();
    const auto request = parseLbr8Request(frame);
    // Silent is consulted only for a frame that parsed, so malformed frames do not use up its
    // count; a silenced frame is not counted in frames_.
    if (!request || hit(Silent))
        return {};
    ++frames_;
    const quint8 sequence = request->sequence & 0x3F;
    // A repeat is only counted; the frame is still acknowledged and carried out again.
    if (sequence == lastSequence_)
        ++repeats_;
    lastSequence_ = sequence;
    // BadCheck is consulted once per frame sent, so an acknowledgement and its reply each use up
    // one count.
    auto send = [this](quint8 seq, const QByteArray &body, quint8 sender) {
        QByteArray f = lbr8ModuleFrame(seq, 0, sender, body);
        if (hit(BadCheck))
            f[f.size() - 1] = char(quint8(f[f.size() - 1]) + 1);
        return f;
    };
    QList<QByteArray> out;
    if (!hit(LoseAck)) {
        // A repeated sequence: the acknowledgement of the frame before.
        const quint8 acked = hit(RepeatSeq) ? lastAcked_ : sequence;
        out.append(send(quint8(kAckBase | acked), {}, request->sender));
    }
    lastAcked_ = sequence;
    ByteReader r(request->body);
    const quint8 operation = r.u8();
    ByteWriter reply;
    if (operation == 0x01) {
        const quint16 address = r.le16();
        const quint8 count = r.u8();
        // A truncated request has had its acknowledgement but gets no reply.
        if (!r.ok())
            return out;
        // Reads are capped at kMaxReadCount bytes, so the reply fits in one frame whatever count
        // was asked.
        reply.u8(0x81).le16(address).bytes(peek(0, address, qMin<int>(count, kMaxReadCount)));
    } else if (operation == 0x02) {
        const quint16 address = r.le16();
        const quint8 count = r.u8();
        if (!r.ok())
            return out;
        // The data starts at body offset 4, after operation, address and count; a count beyond the
        // bytes present writes what is there. The reply is sent whether poke took the bytes or
        // not.
        poke(0, address, QByteArrayView(request->body).sliced(4).first(qMin<qsizetype>(count, r.remaining())));
        reply.u8(0x82).le16(address);
    } else if (operation == 0x03) {
        // Copies all of RAM to ROM, so a later restart keeps what the stations wrote.
        rom_ = memory_;
        reply.u8(0x83).u8(0xFF);
    } else {
        // An unknown operation gets only its acknowledgement.
        return out;
    }
    out.append(send(sequence, reply.data(), request->sender));
    return out;
}

QByteArray Lbr8Module::peek(int bank, quint32 address, int count) const
{
    return memory_.read(bank, address, count);
}

bool Lbr8Module::poke(int bank, quint32 address, QByteArrayView bytes)
{
    // Refuses, before touching memory, a write that would run past 10000h, such as 32 bytes at
    // FFF0h.
    return address + bytes.size() <= 0x10000 && memory_.write(bank, address, bytes);
}

QByteArray Lbr8Module::restartFrame()
{
    return lbr8ModuleFrame(kRestart, 0, 0xFF, {});
}

// ---- reading the region back ---------------------------------------------------------------------

QString Lbr8Module::numberText(int line) const
{
    const quint8 hundred = byteAt(line);
    // A hundred byte of at least HndCount, such as the FFh of an unnumbered line, shows as dashes.
    if (hundred >= region_.hundreds)
        return QStringLiteral("-------");
    QString text;
    // Prefix digits come first, then the tens byte padded to two digits: prefix bytes 2 10 10 10 1
    // with tens 0 give 2000100.
    for (int i = 0; i < region_.valency - 2; ++i)
        text += digitOf(byteAt(520 + hundred * (region_.valency - 1) + i));
    return text + QStringLiteral("%1").arg(byteAt(128 + line), 2, 10, QLatin1Char('0'));
}

QString Lbr8Module::lineText(int line) const
{
    const quint8 hundred = byteAt(line);
    return QStringLiteral("line=%1 prefix=%2 tens=%3 number=%4 cli=%5 class=%6")
        .arg(line)
        .arg(hundred)
        .arg(byteAt(128 + line))
        .arg(numberText(line))
        .arg(byteAt(384 + line))
        .arg(byteAt(256 + line));
}

QString Lbr8Module::classText(int k) const
{
    const int at = region_.classTable() + 4 * k;
    const quint8 b0 = byteAt(at), b1 = byteAt(at + 1), b2 = byteAt(at + 2), b3 = byteAt(at + 3);
    // Rebuilds the ten flags in the order loadData packed them.
    QString flags = QString::number(b0 & 1);
    for (int i = 0; i < 4; ++i)
        flags += QString::number(b2 >> i & 1);
    flags += QString::number(b2 >> 7 & 1);
    for (int i = 0; i < 4; ++i)
        flags += QString::number(b3 >> i & 1);
    const QString mask = b1 & 0x80 ? QString::number(b1 & 0x0F, 16).toUpper() : QStringLiteral("-");
    // The list runs from the class's pointer to the next one (the last to the pointers).
    auto offsetOf = [this](int c) {
        // Offsets come from the pointers now in RAM, clamped to the list area, so an out-of-range
        // pointer reads only inside it; class 8 stands for the end of the area. If the next
        // pointer comes before this one, the list is empty and shows as "-".
        if (c >= kClasses)
            return region_.pointers();
        const int p = byteAt(region_.pointers() + 2 * c) | byteAt(region_.pointers() + 2 * c + 1) << 8;
        return qBound(region_.blackDigits(), p - int(region_.base), region_.pointers());
    };
    QString list;
    for (int i = offsetOf(k); i < offsetOf(k + 1); ++i) {
        const quint8 b = byteAt(i);
        // The list ends at FFh or at two zero bytes in a row. 1 2 0 5 0 FF reads as "12,5," and
        // loses the trailing comma below; bytes above 10 show as '?'.
        if (b == 255 || (b == 0 && i + 1 < region_.pointers() && byteAt(i + 1) == 0))
            break;
        list += b == 0 ? QChar(u',') : b <= 10 ? digitOf(b) : QChar(u'?');
    }
    if (list.endsWith(u','))
        list.chop(1);
    return QStringLiteral("class=%1 flags=%2 mask=%3 blacklist=%4 spare=%5")
        .arg(k)
        .arg(flags, mask, list.isEmpty() ? QStringLiteral("-") : list)
        .arg(b3 >> 4);
}

QString Lbr8Module::infoText() const
{
    const quint32 base = region_.base;
    // Compares only the region's bytes; before any ROM is taken, the two count as the same.
    const bool same = !romTaken_ || rom_.read(0, base, region_.length()) == memory_.read(0, base, region_.length());
    return QStringLiteral("base=%1 hundreds=%2 valency=%3 length=%4 rom=%5 frames=%6 repeats=%7")
        .arg(base, 4, 16, QLatin1Char('0'))
        .arg(region_.hundreds)
        .arg(region_.valency)
        .arg(region_.length())
        .arg(same ? QStringLiteral("same") : QStringLiteral("differs"))
        .arg(frames_)
        .arg(repeats_);
}

std::optional<QString> Lbr8Module::control(const QString &verb, const QStringList &args)
{
    auto fail = [](const QString &reason) { return QStringLiteral("error ") + reason; };
    auto ok = [](const QString &text) { return text.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + text; };
    // Fault counts can be set without a data region; "all" is -1 and "off" is 0.
    if (verb == QLatin1String("lbr8-fault")) {
        static const QStringList kNames = {QStringLiteral("lose-ack"), QStringLiteral("bad-check"),
                                           QStringLiteral("repeat-seq"), QStringLiteral("silent")};
        const int f = int(kNames.indexOf(args.value(0)));
        const QString amount = args.value(1);
        const auto n = amount == QLatin1String("all") ? std::optional<qint64>(-1)
                       : amount == QLatin1String("off") ? std::optional<qint64>(0)
                                                         : parseNumber(amount);
        if (args.size() != 2 || f < 0 || !n || *n < -1)
            return fail(QStringLiteral("usage: lbr8-fault S M lose-ack|bad-check|repeat-seq|silent N|all|off"));
        faults_[f] = *n;
        return ok({});
    }
    // Returning nothing leaves any other verb to other handlers.
    if (verb != QLatin1String("lbr8-line") && verb != QLatin1String("lbr8-class") && verb != QLatin1String("lbr8-info"))
        return std::nullopt;
    if (!hasRegion_)
        return fail(QStringLiteral("module %1 holds no LBR8 data (no region in its description)").arg(number()));
    if (verb == QLatin1String("lbr8-info"))
        return args.isEmpty() ? ok(infoText()) : fail(QStringLiteral("usage: lbr8-info S M"));
    // The range is 0..127 for lbr8-line and 0..7 for lbr8-class.
    const int max = verb == QLatin1String("lbr8-line") ? kLines - 1 : kClasses - 1;
    const auto n = args.size() == 1 ? parseNumber(args[0]) : std::nullopt;
    if (!n || *n < 0 || *n > max)
        return fail(QStringLiteral("usage: %1 S M N (0..%2)").arg(verb).arg(max));
    return ok(verb == QLatin1String("lbr8-line") ? lineText(int(*n)) : classText(int(*n)));
}

} // namespace sim
