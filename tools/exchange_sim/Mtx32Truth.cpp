/*
 * Holds what an MTX32 module knows: its lines, class-of-service words, packet, block and group
 * tables, trunk circuits, black-list flags and module-wide values. It loads them from a
 * description's JSON, edits them through key=value assignments, and lays them out as (address,
 * bytes) areas for a memory image. The JSON loaders turn most entries into the same assignment
 * text that control commands give (valueText, setLine, setClass, setModuleField), so both paths
 * take the same values. load() reads the prefix list, then the tables, classes, trunks, black list
 * and lines, and only then the module-wide keys, so "lastLine" can override the value worked out
 * from the described lines.
 */
#include "Mtx32Truth.h"

#include "ExchangeDescription.h"

#include <QJsonArray>

namespace sim {

namespace {

// Flags of the class-of-service records as the station numbers their bytes: standard class bytes
// 1..8 are these bits of its word; extended class bytes 1..17 are these (word, bit) pairs.
constexpr std::array<int, 8> kStandardFlagBits = {0, 1, 2, 3, 5, 7, 8, 9};
// Index i of this table is flag character i of an extended class; the pair names word 0 or word 1
// and the bit in it. For example, character 4 is word 1, bit 13.
constexpr std::array<std::pair<int, int>, 17> kExtendedFlagBits = {{
    {0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 13}, {0, 7}, {0, 8}, {0, 9},
    {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 5}, {1, 14}, {1, 7}, {1, 9}, {1, 8},
}};

// The count sits in bits 7..9 and kSovaBit is bit 9, so SOVA is the count's top bit. Count 5
// (101b) gives 0x0280, which includes 0x0200.
constexpr quint16 kCountMask = 0x0380; // bits 7..9 of the state word
constexpr quint16 kSovaBit = 0x0200;

// Keeps only values inside min..max, both ends included; anything unparsed or out of range gives
// nullopt.
std::optional<qint64> intValue(const QString &text, qint64 min, qint64 max)
{
    const auto n = parseNumber(text);
    if (!n || *n < min || *n > max)
        return std::nullopt;
    return n;
}

std::optional<bool> boolValue(const QString &text)
{
    // Trimmed and lowercased first, so " Yes " counts as true and "2" as neither.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes"))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("no"))
        return false;
    return std::nullopt;
}

// A string of 0 and 1 of exactly n characters.
std::optional<QList<bool>> flagString(const QString &text, int n)
{
    // The length must match exactly: "0101" is refused when five flags are wanted.
    if (text.size() != n)
        return std::nullopt;
    QList<bool> out;
    for (const QChar c : text) {
        if (c != QLatin1Char('0') && c != QLatin1Char('1'))
            return std::nullopt;
        out.append(c == QLatin1Char('1'));
    }
    return out;
}

// A JSON value of a description entry as the text a control command would give for it.
std::optional<QString> valueText(const QJsonValue &v)
{
    // Strings pass as they are and booleans become "1" or "0". Numbers must be whole: 3.5 gives
    // nullopt. Null, arrays and objects give nullopt as well.
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d != double(qint64(d)))
            return std::nullopt;
        return QString::number(qint64(d));
    }
    return std::nullopt;
}

// In a range entry a list gives one value per line, cycled; anything else is the same for all.
QJsonValue pick(const QJsonValue &v, int i)
{
    if (!v.isArray())
        return v;
    const QJsonArray a = v.toArray();
    return a.isEmpty() ? QJsonValue() : a.at(i % a.size());
}

QString bit(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

QString hexWord(quint16 w) { return QStringLiteral("0x") + QString::number(w, 16).rightJustified(4, QLatin1Char('0')).toUpper(); }

// Little-endian words, low byte first: 0x1234 becomes 34 12.
QByteArray words(const QList<quint16> &values)
{
    QByteArray out;
    for (const quint16 v : values)
        out.append(char(v & 0xFF)).append(char(v >> 8));
    return out;
}

} // namespace

// Defaults: row p carries packet p % 32 both in and out, so packetOfLine finds a packet for every
// row. Block k uses row k, and group word j holds packets 2j (low byte) and 2j+1 (high byte); for
// example, j = 3 gives 0x0706.
Mtx32Truth::Mtx32Truth() : signature_(QByteArray::fromHex("006D"))
{
    for (int p = 0; p < kRows; ++p)
        rows_[p] = Row{quint8(p % 32), quint8(p % 32)};
    for (int k = 0; k < kBlocks; ++k)
        blocks_[k] = quint8(k);
    for (int j = 0; j < 16; ++j)
        groups_[j] = quint16((2 * j) | (2 * j + 1) << 8);
}

// ---- the description -----------------------------------------------------------------------------

bool Mtx32Truth::load(const QJsonObject &module, QString *error)
{
    // Prefixes are read before the lines so that setNumber finds them by position instead of
    // appending duplicates.
    const QJsonValue prefixes = module.value(QLatin1String("prefixes"));
    if (!prefixes.isUndefined()) {
        const QJsonArray a = prefixes.toArray();
        // toArray() of a non-array is an empty list, so the isArray check is what refuses a wrong
        // type. Each prefix is zero-padded to five digits: "12" becomes "00012".
        if (!prefixes.isArray() || a.size() > kPrefixes) {
            *error = QStringLiteral("\"prefixes\" must be a list of at most 128 prefixes");
            return false;
        }
        for (const QJsonValue v : a) {
            const auto t = valueText(v);
            const QString digits = t ? *t : QString();
            if (digits.isEmpty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); })) {
                *error = QStringLiteral("prefix \"%1\" is not one to five digits").arg(digits);
                return false;
            }
            prefixes_.append(digits.rightJustified(5, QLatin1Char('0')));
        }
    }
    // Short-circuits at the first loader that fails, leaving its message in *error. Whatever
    // earlier loaders already set stays set.
    if (!loadTables(module, error) || !loadClasses(module.value(QLatin1String("classes")), error)
        || !loadTrunks(module.value(QLatin1String("trunks")), error)
        || !loadBlackList(module.value(QLatin1String("blackList")), error)
        || !loadLines(module.value(QLatin1String("lines")), error))
        return false;

    // lastLine_ becomes the highest described line, or 0 when none is described.
    int last = 0;
    for (int n = 0; n < kLines; ++n)
        if (lines_[n].described)
            last = n;
    lastLine_ = quint16(last);
    // Pairs each JSON key with the key setModuleField uses, so a description and set-mtx share one
    // parser.
    static const QList<QPair<const char *, const char *>> moduleKeys = {
        {"signature", "signature"},         {"lastLine", "last-line"},   {"serviceNibbles", "service-nibbles"},
        {"blackListDigits", "bl-digits"}, {"blackListCode", "bl-code"},
    };
    for (const auto &[jsonKey, key] : moduleKeys) {
        const QJsonValue v = module.value(QLatin1String(jsonKey));
        if (v.isUndefined())
            continue;
        const auto text = valueText(v);
        if (!text || !setModuleField(QLatin1String(key), *text, error)) {
            if (!text)
                *error = QStringLiteral("\"%1\" must be a number or a text").arg(QLatin1String(jsonKey));
            return false;
        }
    }
    return true;
}

bool Mtx32Truth::loadTables(const QJsonObject &module, QString *error)
{
    // A row is either one number (in = out) or {"in", "out"}. Rows beyond the list keep their
    // defaults.
    const QJsonValue packets = module.value(QLatin1String("packets"));
    if (!packets.isUndefined()) {
        const QJsonArray a = packets.toArray();
        if (!packets.isArray() || a.size() > kRows) {
            *error = QStringLiteral("\"packets\" must be a list of at most 64 rows");
            return false;
        }
        for (int p = 0; p < a.size(); ++p) {
            std::optional<qint64> in, out;
            if (a[p].isObject()) {
                in = jsonInteger(a[p].toObject().value(QLatin1String("in")));
                out = jsonInteger(a[p].toObject().value(QLatin1String("out")));
            } else {
                in = out = jsonInteger(a[p]);
            }
            if (!in || !out || *in < 0 || *in > 31 || *out < 0 || *out > 31) {
                *error = QStringLiteral("\"packets\" row %1: packet numbers are 0..31").arg(p);
                return false;
            }
            rows_[p] = Row{quint8(*in), quint8(*out)};
        }
    }
    const QJsonValue blocks = module.value(QLatin1String("blocks"));
    if (!blocks.isUndefined()) {
        const QJsonArray a = blocks.toArray();
        if (!blocks.isArray() || a.size() > kBlocks) {
            *error = QStringLiteral("\"blocks\" must be a list of at most 32 rows");
            return false;
        }
        for (int k = 0; k < a.size(); ++k) {
            const auto row = jsonInteger(a[k]);
            if (!row || *row < 0 || *row >= kRows) {
                *error = QStringLiteral("\"blocks\" entry %1: a row 0..63").arg(k);
                return false;
            }
            blocks_[k] = quint8(*row);
        }
    }
    const QJsonValue groups = module.value(QLatin1String("groups"));
    if (!groups.isUndefined()) {
        const QJsonArray a = groups.toArray();
        if (!groups.isArray() || a.size() > 16) {
            *error = QStringLiteral("\"groups\" must be a list of at most 16 pairs");
            return false;
        }
        // Giving "groups" clears all 16 words, so entries not listed become 0, which groupOfPacket
        // skips.
        groups_.fill(0);
        for (int j = 0; j < a.size(); ++j) {
            const QJsonArray pair = a[j].isArray() ? a[j].toArray() : QJsonArray{a[j]};
            // 0xFF marks a half with no packet; null or -1 keeps it. [5, null] gives 0xFF05, and a
            // bare 5 is treated as [5].
            quint8 half[2] = {0xFF, 0xFF};
            if (pair.size() > 2) {
                *error = QStringLiteral("\"groups\" entry %1: at most two packets").arg(j);
                return false;
            }
            for (int h = 0; h < pair.size(); ++h) {
                if (pair[h].isNull())
                    continue;
                const auto p = jsonInteger(pair[h]);
                if (!p || *p < -1 || *p > 31) {
                    *error = QStringLiteral("\"groups\" entry %1: packet numbers are 0..31 (null or -1: none)").arg(j);
                    return false;
                }
                if (*p >= 0)
                    half[h] = quint8(*p);
            }
            groups_[j] = quint16(half[0] | half[1] << 8);
        }
    }
    return true;
}

// Standard classes map to records 0..7 and extended classes to 8..23 (first + k). Each class
// object becomes assignments for setClass, so validation lives in one place.
bool Mtx32Truth::loadClasses(const QJsonValue &value, QString *error)
{
    if (value.isUndefined())
        return true;
    if (!value.isObject()) {
        *error = QStringLiteral("\"classes\" must be an object with \"standard\" and \"extended\"");
        return false;
    }
    const QJsonObject o = value.toObject();
    for (const auto &[key, first, count] : {std::tuple{"standard", 0, 8}, std::tuple{"extended", 8, 16}}) {
        const QJsonValue list = o.value(QLatin1String(key));
        if (list.isUndefined())
            continue;
        const QJsonArray a = list.toArray();
        if (!list.isArray() || a.size() > count) {
            *error = QStringLiteral("\"classes\".\"%1\" must be a list of at most %2 classes").arg(QLatin1String(key)).arg(count);
            return false;
        }
        for (int k = 0; k < a.size(); ++k) {
            QStringList assignments;
            const QJsonObject c = a[k].toObject();
            for (auto it = c.begin(); it != c.end(); ++it) {
                // "words" is an array: its first element becomes word= and its second word2=.
                // Further elements are ignored.
                if (it.key() == QLatin1String("words")) {
                    const QJsonArray w = it.value().toArray();
                    for (int i = 0; i < w.size() && i < 2; ++i)
                        assignments << (i == 0 ? QStringLiteral("word=") : QStringLiteral("word2=")) + valueText(w[i]).value_or(QString());
                    continue;
                }
                // A value that valueText cannot render is passed as empty text, leaving setClass
                // to accept or refuse it.
                assignments << it.key() + QLatin1Char('=') + valueText(it.value()).value_or(QString());
            }
            QString why;
            if (!setClass(first + k, assignments, &why)) {
                *error = QStringLiteral("\"classes\".\"%1\" entry %2: %3").arg(QLatin1String(key)).arg(k).arg(why);
                return false;
            }
        }
    }
    return true;
}

bool Mtx32Truth::loadTrunks(const QJsonValue &value, QString *error)
{
    if (value.isUndefined())
        return true;
    if (!value.isArray()) {
        *error = QStringLiteral("\"trunks\" must be a list of rows");
        return false;
    }
    for (const QJsonValue v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const auto row = jsonInteger(o.value(QLatin1String("row")));
        if (!row || *row < 0 || *row >= kRows) {
            *error = QStringLiteral("\"trunks\": every entry needs \"row\" 0..63");
            return false;
        }
        // The optional per-row header byte; rows without one keep their current header.
        const QJsonValue header = o.value(QLatin1String("header"));
        if (!header.isUndefined()) {
            const auto h = jsonInteger(header);
            if (!h || *h < 0 || *h > 255) {
                *error = QStringLiteral("\"trunks\" row %1: \"header\" is a byte").arg(*row);
                return false;
            }
            headers_[*row] = quint8(*h);
        }
        for (const auto &[key, present, values] :
             {std::tuple{"ik", &ikPresent_, &ikValues_}, std::tuple{"vk", &vkPresent_, &vkValues_}}) {
            const QJsonValue circuits = o.value(QLatin1String(key));
            if (circuits.isUndefined())
                continue;
            const QJsonArray a = circuits.toArray();
            if (!circuits.isArray() || a.size() > 16) {
                *error = QStringLiteral("\"trunks\" row %1: \"%2\" is a list of at most 16 values").arg(*row).arg(QLatin1String(key));
                return false;
            }
            (*present)[*row] = 0;
            for (int j = 0; j < a.size(); ++j) {
                if (a[j].isNull())
                    continue;
                const auto n = jsonInteger(a[j]);
                if (!n || *n < 0 || *n > 255) {
                    *error = QStringLiteral("\"trunks\" row %1: \"%2\" values are bytes or null").arg(*row).arg(QLatin1String(key));
                    return false;
                }
                (*present)[*row] |= quint16(1 << j);
                (*values)[*row][j] = quint8(*n);
            }
        }
    }
    return true;
}

bool Mtx32Truth::loadBlackList(const QJsonValue &value, QString *error)
{
    if (value.isUndefined())
        return true;
    if (!value.isArray()) {
        *error = QStringLiteral("\"blackList\" must be a list");
        return false;
    }
    for (const QJsonValue v : value.toArray()) {
        const QJsonObject o = v.toObject();
        // "number" takes precedence over "from" and "to". A missing flag counts as 0, while an
        // unparseable flag makes flagA or flagB empty, and the entry is refused.
        const auto single = jsonInteger(o.value(QLatin1String("number")));
        const auto from = single ? single : jsonInteger(o.value(QLatin1String("from")));
        const auto to = single ? single : jsonInteger(o.value(QLatin1String("to")));
        const auto a = valueText(o.value(QLatin1String("a")));
        const auto b = valueText(o.value(QLatin1String("b")));
        const auto flagA = a ? boolValue(*a) : std::optional<bool>(false);
        const auto flagB = b ? boolValue(*b) : std::optional<bool>(false);
        if (!from || !to || *from < 0 || *to > 99999 || *from > *to || !flagA || !flagB) {
            *error = QStringLiteral("\"blackList\": entries are {\"number\": N} or {\"from\": N, \"to\": M} "
                                    "(0..99999) with flags \"a\" and \"b\"");
            return false;
        }
        // Flag A is bit 1 (value 2) and flag B is bit 0. {"from":100,"to":102,"a":1} sets numbers
        // 100..102 to 2, replacing earlier flags.
        for (qint64 n = *from; n <= *to; ++n)
            blackList_[int(n)] = quint8((*flagA ? 2 : 0) | (*flagB ? 1 : 0));
    }
    return true;
}

bool Mtx32Truth::loadLines(const QJsonValue &value, QString *error)
{
    if (value.isUndefined())
        return true;
    if (!value.isArray()) {
        *error = QStringLiteral("\"lines\" must be a list");
        return false;
    }
    int index = 0;
    for (const QJsonValue v : value.toArray()) {
        const QString where = QStringLiteral("\"lines\" entry %1").arg(index++);
        const QJsonObject o = v.toObject();
        std::optional<qint64> from, to;
        if (o.contains(QLatin1String("line"))) {
            from = to = jsonInteger(o.value(QLatin1String("line")));
        } else {
            from = jsonInteger(o.value(QLatin1String("from")));
            to = jsonInteger(o.value(QLatin1String("to")));
        }
        // The range is checked against kLines. A single "line" gives from = to.
        if (!from || !to || *from < 0 || *to >= kLines || *from > *to) {
            *error = where + QStringLiteral(": needs \"line\", or \"from\" and \"to\", within 0..2047");
            return false;
        }
        // The step defaults to 1. A step of 0 gives every line in the range the same number.
        const auto step = o.contains(QLatin1String("numberStep")) ? jsonInteger(o.value(QLatin1String("numberStep")))
                                                                   : std::optional<qint64>(1);
        if (!step || *step < 0) {
            *error = where + QStringLiteral(": \"numberStep\" must be a number from 0");
            return false;
        }
        for (qint64 n = *from; n <= *to; ++n) {
            const int i = int(n - *from);
            QStringList assignments;
            for (auto it = o.begin(); it != o.end(); ++it) {
                const QString key = it.key();
                // These keys shape the range or annotate it; every other key becomes an assignment
                // for each line.
                if (key == QLatin1String("line") || key == QLatin1String("from") || key == QLatin1String("to")
                    || key == QLatin1String("numberStep") || key == QLatin1String("comment"))
                    continue;
                auto text = valueText(pick(it.value(), i));
                if (!text) {
                    *error = where + QStringLiteral(": \"%1\" must be a number, a text or a list of them").arg(key);
                    return false;
                }
                // A number given as one text counts on from it, line by line, keeping its width.
                if (key == QLatin1String("number") && !it.value().isArray() && i > 0 && *step != 0) {
                    QString digits = *text;
                    digits.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
                    bool ok = false;
                    const qint64 base = digits.toLongLong(&ok);
                    const QString next = QString::number(base + i * *step).rightJustified(digits.size(), QLatin1Char('0'));
                    if (!ok || next.size() > digits.size()) {
                        *error = where + QStringLiteral(": the numbers from \"%1\" run out of digits").arg(*text);
                        return false;
                    }
                    text = next;
                }
                assignments << key + QLatin1Char('=') + *text;
            }
            // A line the description names is equipped unless it says otherwise.
            Mtx32Line l = lines_[n];
            if (!l.described) {
                l = Mtx32Line();
                l.equipped = true;
            }
            QString why;
            if (!applyAssignments(l, assignments, &why)) {
                *error = QStringLiteral("%1, line %2: %3").arg(where).arg(n).arg(why);
                return false;
            }
            lines_[n] = l;
        }
    }
    return true;
}

// ---- lines -----------------------------------------------------------------------------------------

int Mtx32Truth::prefixPosition(const QString &prefix, QString *error)
{
    // Lines can refer only to the first kLinePrefixes positions. A prefix found further down
    // counts as absent, and then the list is already too long to append it, so it is refused.
    const qsizetype at = prefixes_.indexOf(prefix);
    if (at >= 0 && at < kLinePrefixes)
        return int(at);
    if (prefixes_.size() >= kLinePrefixes) {
        *error = QStringLiteral("prefix %1 is not among the first 32 of the prefix table, and no room is left there").arg(prefix);
        return -1;
    }
    prefixes_.append(prefix);
    return int(prefixes_.size() - 1);
}

// Dashes and spaces are dropped. The last two digits become tens, and the rest, zero-padded to
// five, is looked up or added as a prefix. "5551234" gives prefix "55512" and tens 34; "123" gives
// "00001" and 23.
bool Mtx32Truth::setNumber(Mtx32Line &l, const QString &text, QString *error)
{
    QString digits = text;
    digits.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    if (digits.size() < 3 || digits.size() > 7 || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); })) {
        *error = QStringLiteral("number \"%1\" is not three to seven digits").arg(text);
        return false;
    }
    const int position = prefixPosition(digits.left(digits.size() - 2).rightJustified(5, QLatin1Char('0')), error);
    if (position < 0)
        return false;
    l.prefix = position;
    l.tens = digits.right(2).toInt();
    return true;
}

// Applies one key to the line copy. It returns false with *error set, leaving any earlier keys
// applied to that copy.
bool Mtx32Truth::setLineField(Mtx32Line &l, const QString &key, const QString &value, QString *error)
{
    auto number = [&](qint64 min, qint64 max) {
        const auto n = intValue(value, min, max);
        if (!n)
            *error = QStringLiteral("%1 must be %2..%3").arg(key).arg(min).arg(max);
        return n;
    };
    auto flag = [&]() {
        const auto b = boolValue(value);
        if (!b)
            *error = QStringLiteral("%1 must be 0 or 1").arg(key);
        return b;
    };
    // Example: count 5 writes (5 << 7) & 0x0380 = 0x0280 and keeps all other state bits.
    auto setBits = [&](quint16 mask, int shift, qint64 v) { l.state = quint16((l.state & ~mask) | (v << shift & mask)); };

    if (key == QLatin1String("number"))
        return setNumber(l, value, error);
    if (key == QLatin1String("equipped")) {
        const auto b = flag();
        if (b)
            l.equipped = *b;
        return b.has_value();
    }
    if (key == QLatin1String("sova") || key == QLatin1String("ban-ld") || key == QLatin1String("ban-local")
        || key == QLatin1String("ban-dept")) {
        const auto b = flag();
        if (!b)
            return false;
        // The three bans are state bits 0, 1 and 2; SOVA is bit 9.
        const quint16 mask = key == QLatin1String("sova")        ? kSovaBit
                             : key == QLatin1String("ban-ld")    ? 1
                             : key == QLatin1String("ban-local") ? 2
                                                                 : 4;
        l.state = quint16(*b ? l.state | mask : l.state & ~mask);
        return true;
    }
    if (key == QLatin1String("key")) {
        // Digit i goes into nibble i, so the first digit sits lowest: "1234" gives 0x4321.
        // lineText reads the key back in the same order.
        if (value.size() != 4 || !std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); })) {
            *error = QStringLiteral("key must be four digits");
            return false;
        }
        l.key = 0;
        for (int i = 0; i < 4; ++i)
            l.key |= quint16(value[i].digitValue() << (4 * i));
        return true;
    }
    if (key == QLatin1String("services")) {
        // Character i sets or clears bit kServiceBits[i]. Service-word bits not in that table are
        // left as they were.
        const auto flags = flagString(value, int(kServiceBits.size()));
        if (!flags) {
            *error = QStringLiteral("services must be ten characters 0 or 1");
            return false;
        }
        for (size_t i = 0; i < kServiceBits.size(); ++i) {
            const quint16 mask = quint16(1 << kServiceBits[i]);
            l.services = quint16((*flags)[i] ? l.services | mask : l.services & ~mask);
        }
        return true;
    }
    struct Field {
        const char *name;
        qint64 min, max;
    };
    // "prefix" is a position in the prefix table, not digits. "bans", "type" and "count" are
    // packed into the state word; the others are whole fields.
    static const Field fields[] = {{"prefix", 0, 31}, {"tens", 0, 127}, {"cli", 0, 15}, {"class", 0, 23}, {"bans", 0, 7},
                                   {"type", 0, 15},   {"count", 0, 7},  {"extra", 0, 15}};
    for (const Field &f : fields) {
        if (key != QLatin1String(f.name))
            continue;
        const auto n = number(f.min, f.max);
        if (!n)
            return false;
        if (key == QLatin1String("prefix"))
            l.prefix = int(*n);
        else if (key == QLatin1String("tens"))
            l.tens = int(*n);
        else if (key == QLatin1String("cli"))
            l.cli = int(*n);
        else if (key == QLatin1String("class"))
            l.cls = int(*n);
        else if (key == QLatin1String("bans"))
            setBits(0x0007, 0, *n);
        else if (key == QLatin1String("type"))
            setBits(0xF000, 12, *n);
        else if (key == QLatin1String("count"))
            setBits(kCountMask, 7, *n);
        else
            l.extra = int(*n);
        return true;
    }
    *error = QStringLiteral("unknown line field \"%1\"").arg(key);
    return false;
}

// Splits each entry at its first '='; an entry with no key before '=' is refused. Assignments
// apply in order on the caller's copy, so a later key overrides an earlier one.
bool Mtx32Truth::applyAssignments(Mtx32Line &l, const QStringList &assignments, QString *error)
{
    std::optional<int> count;
    std::optional<bool> sova;
    for (const QString &a : assignments) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            *error = QStringLiteral("\"%1\" is not key=value").arg(a);
            return false;
        }
        const QString key = a.left(eq);
        if (!setLineField(l, key, a.mid(eq + 1), error))
            return false;
        if (key == QLatin1String("count"))
            count = l.count();
        if (key == QLatin1String("sova"))
            sova = l.sova();
    }
    // Checked only when both count and SOVA appear in this list. count=5 sova=0 is refused because
    // 5 >> 2 = 1.
    if (count && sova && (*count >> 2 != 0) != *sova) {
        *error = QStringLiteral("count %1 and sova %2 disagree: SOVA is the count's top bit").arg(*count).arg(*sova ? 1 : 0);
        return false;
    }
    // Marks the line as described, which counts it in describedLines and for lastLine_ at load.
    l.described = true;
    return true;
}

bool Mtx32Truth::setLine(int n, const QStringList &assignments, QString *error)
{
    // Works on a copy and stores it only on success, so a failed set-line leaves the line as it
    // was.
    Mtx32Line l = lines_[n];
    const QStringList prefixes = prefixes_; // a number may add a prefix: all or nothing
    if (!applyAssignments(l, assignments, error)) {
        prefixes_ = prefixes;
        return false;
    }
    lines_[n] = l;
    return true;
}

// The opcode's high nibble picks the field and the low nibble is the value. 0x25 gives extended
// class 13 (8 + 5), 0x33 gives standard class 3, 0x11 marks the line not equipped, and 0x73 sets
// type 3 in bits 12..15. Every refusal returns before anything is changed.
bool Mtx32Truth::applyLineWrite(int n, quint8 opcode)
{
    Mtx32Line &l = lines_[n];
    const int v = opcode & 0x0F;
    switch (opcode >> 4) {
    case 0x0:
        if (v > 7)
            return false;
        l.state = quint16((l.state & ~0x0007) | v);
        break;
    case 0x1:
        if (v > 1)
            return false;
        l.equipped = v == 0;
        break;
    case 0x2:
        l.cls = 8 + v;
        break;
    case 0x3:
        if (v > 7)
            return false;
        l.cls = v;
        break;
    case 0x4:
        l.cli = v;
        break;
    case 0x5:
        // Three bits hold the count; its top bit is SOVA.
        l.state = quint16((l.state & ~kCountMask) | (v & 7) << 7);
        break;
    case 0x6:
        if (v > 1)
            return false;
        l.state = quint16(v ? l.state | kSovaBit : l.state & ~kSovaBit);
        break;
    case 0x7:
        l.state = quint16((l.state & 0x0FFF) | v << 12);
        break;
    default:
        return false;
    }
    l.described = true;
    return true;
}

void Mtx32Truth::swapNumbers(int a, int b)
{
    // Only the directory number (prefix position and tens) moves; class, services, key and state
    // stay with their lines.
    std::swap(lines_[a].prefix, lines_[b].prefix);
    std::swap(lines_[a].tens, lines_[b].tens);
    lines_[a].described = lines_[b].described = true;
}

QString Mtx32Truth::directoryNumber(int n) const
{
    const Mtx32Line &l = lines_[n];
    // An unequipped line has no number: seven dashes.
    if (!l.equipped)
        return QStringLiteral("-------");
    // A prefix position outside the table reads as "00000". Tens are padded to two digits, so
    // prefix "00555" with tens 7 gives "0055507".
    return prefixes_.value(l.prefix, QStringLiteral("00000")) + QStringLiteral("%1").arg(l.tens, 2, 10, QLatin1Char('0'));
}

int Mtx32Truth::packetOfLine(int n) const
{
    const Row r = rows_[blocks_[n / 128]];
    return r.in == r.out ? r.in : -1;
}

int Mtx32Truth::groupOfPacket(int packet) const
{
    if (packet < 0)
        return -1;
    for (int j = 0; j < 16; ++j) {
        const quint16 w = groups_[j];
        if (w == 0)
            continue;
        if ((w & 0xFF) == packet)
            return 2 * j + 2;
        if ((w >> 8) == packet)
            return 2 * j + 3;
    }
    return 0;
}

int Mtx32Truth::describedLines() const
{
    return int(std::count_if(lines_.begin(), lines_.end(), [](const Mtx32Line &l) { return l.described; }));
}

QString Mtx32Truth::lineText(int n) const
{
    const Mtx32Line &l = lines_[n];
    QString services;
    for (const int b : kServiceBits)
        services += bit(l.services >> b & 1);
    QString key;
    // Nibbles print lowest first, so a key set as "1234" prints as "1234". The fields use
    // setLine's key names, except line, packet and group, which are derived here.
    for (int i = 0; i < 4; ++i)
        key += QString::number(l.key >> (4 * i) & 0xF);
    const int packet = packetOfLine(n);
    return QStringLiteral("line=%1 equipped=%2 prefix=%3 tens=%4 number=%5 cli=%6 class=%7 bans=%8 ban-ld=%9 ")
               .arg(n).arg(bit(l.equipped)).arg(l.prefix).arg(l.tens).arg(directoryNumber(n)).arg(l.cli).arg(l.cls)
               .arg(l.bans()).arg(bit(l.state & 1))
         + QStringLiteral("ban-local=%1 ban-dept=%2 type=%3 count=%4 sova=%5 key=%6 services=%7 extra=%8 packet=%9 ")
               .arg(bit(l.state & 2)).arg(bit(l.state & 4)).arg(l.type()).arg(l.count()).arg(bit(l.sova()))
               .arg(key, services).arg(l.extra).arg(packet)
         + QStringLiteral("group=%1").arg(groupOfPacket(packet));
}

// ---- classes ---------------------------------------------------------------------------------------

QString Mtx32Truth::classText(int record) const
{
    QString flags;
    // The standard type is the word's top nibble, the same nibble "type=" in setClass writes.
    if (record < 8) {
        const quint16 w = standard_[record];
        for (const int b : kStandardFlagBits)
            flags += bit(w >> b & 1);
        return QStringLiteral("class=%1 table=3 index=%1 word=%2 type=%3 flags=%4").arg(record).arg(hexWord(w)).arg(w >> 12).arg(flags);
    }
    const auto &w = extended_[record - 8];
    for (const auto &[which, b] : kExtendedFlagBits)
        flags += bit(w[which] >> b & 1);
    return QStringLiteral("class=%1 table=2 index=%2 word=%3 word2=%4 flags=%5")
        .arg(record).arg(record - 8).arg(hexWord(w[0]), hexWord(w[1]), flags);
}

bool Mtx32Truth::setClass(int record, const QStringList &assignments, QString *error)
{
    // Starts from the stored words, so fields not named stay. The words are stored only at the
    // end, so a refused assignment leaves the class unchanged.
    const bool standard = record < 8;
    std::array<quint16, 2> w = standard ? std::array<quint16, 2>{standard_[record], 0} : extended_[record - 8];
    for (const QString &a : assignments) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        const QString key = a.left(eq);
        const QString value = a.mid(eq + 1);
        if (eq <= 0) {
            *error = QStringLiteral("\"%1\" is not key=value").arg(a);
            return false;
        }
        // word2 exists only for extended classes and type only for standard ones; anything else
        // falls to the unknown-field error.
        if (key == QLatin1String("word") || (key == QLatin1String("word2") && !standard)) {
            const auto n = intValue(value, 0, 0xFFFF);
            if (!n) {
                *error = key + QStringLiteral(" must be 0..0xFFFF");
                return false;
            }
            w[key == QLatin1String("word") ? 0 : 1] = quint16(*n);
        } else if (key == QLatin1String("type") && standard) {
            const auto n = intValue(value, 0, 15);
            if (!n) {
                *error = QStringLiteral("type must be 0..15");
                return false;
            }
            w[0] = quint16((w[0] & 0x0FFF) | *n << 12);
        } else if (key == QLatin1String("flags")) {
            const auto flags = flagString(value, standard ? 8 : 17);
            if (!flags) {
                *error = QStringLiteral("flags must be %1 characters 0 or 1").arg(standard ? 8 : 17);
                return false;
            }
            for (int i = 0; i < flags->size(); ++i) {
                // For an extended class, flag character 4 goes to word 1, bit 13, by
                // kExtendedFlagBits.
                const auto [which, b] = standard ? std::pair<int, int>{0, kStandardFlagBits[i]} : kExtendedFlagBits[i];
                w[which] = quint16((*flags)[i] ? w[which] | 1 << b : w[which] & ~(1 << b));
            }
        } else {
            *error = QStringLiteral("unknown field \"%1\" of a%2 class").arg(key, standard ? QStringLiteral(" standard")
                                                                                          : QStringLiteral("n extended"));
            return false;
        }
    }
    if (standard)
        standard_[record] = w[0];
    else
        extended_[record - 8] = w;
    return true;
}

// ---- module-wide values ------------------------------------------------------------------------------

bool Mtx32Truth::setModuleField(const QString &key, const QString &value, QString *error)
{
    if (key == QLatin1String("signature")) {
        // Spaces are removed first. fromHex skips characters that are not hex digits, so comparing
        // lengths refuses them, and refuses an odd count of digits too.
        QString hex = value;
        hex.remove(QLatin1Char(' '));
        const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
        if (bytes.isEmpty() || bytes.size() > 32 || bytes.size() * 2 != hex.size()) {
            *error = QStringLiteral("signature must be 1 to 32 bytes in hexadecimal");
            return false;
        }
        signature_ = bytes;
        return true;
    }
    if (key == QLatin1String("last-line")) {
        const auto n = intValue(value, 0, 0xFFFF);
        if (!n) {
            *error = QStringLiteral("last-line must be 0..0xFFFF (the word at 5F92h)");
            return false;
        }
        lastLine_ = quint16(*n);
        return true;
    }
    if (key == QLatin1String("service-nibbles")) {
        if (value.size() > 30 || !std::all_of(value.begin(), value.end(), [](QChar c) { return isxdigit(c.toLatin1()); })) {
            *error = QStringLiteral("service-nibbles must be up to 30 hexadecimal digits");
            return false;
        }
        // Digits not given are zero. Digit i is nibble i, and imageAreas packs two nibbles to a
        // byte.
        serviceNibbles_.fill(0);
        for (int i = 0; i < value.size(); ++i)
            serviceNibbles_[i] = quint8(QString(value[i]).toInt(nullptr, 16));
        return true;
    }
    if (key == QLatin1String("bl-digits")) {
        if (value.size() > 12 || !std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); })) {
            *error = QStringLiteral("bl-digits must be up to 12 digits");
            return false;
        }
        // Kept as text; imageAreas packs it four digits to a word.
        blackListDigits_ = value;
        return true;
    }
    if (key == QLatin1String("bl-code")) {
        if (value.isEmpty() || value.size() > 2 || !std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); })) {
            *error = QStringLiteral("bl-code must be one or two digits");
            return false;
        }
        // One decimal digit per nibble: "7" gives 0x07 and "42" gives 0x42.
        const QString code = value.rightJustified(2, QLatin1Char('0'));
        blackListCode_ = quint8(code[0].digitValue() << 4 | code[1].digitValue());
        return true;
    }
    *error = QStringLiteral("unknown module field \"%1\"").arg(key);
    return false;
}

bool Mtx32Truth::setModule(const QStringList &assignments, QString *error)
{
    // A copy of the whole truth is kept, so a failure at any assignment restores all earlier ones:
    // all or nothing.
    Mtx32Truth before = *this;
    for (const QString &a : assignments) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        if (eq <= 0 || !setModuleField(a.left(eq), a.mid(eq + 1), error)) {
            if (eq <= 0)
                *error = QStringLiteral("\"%1\" is not key=value").arg(a);
            *this = before;
            return false;
        }
    }
    return true;
}

QString Mtx32Truth::moduleText() const
{
    QString nibbles;
    for (const quint8 n : serviceNibbles_)
        nibbles += QString::number(n, 16).toUpper();
    // "lines" is the count of described lines, not lastLine_. bl-code prints as its two nibbles,
    // so 0x42 prints "42".
    return QStringLiteral("signature=%1 last-line=%2 lines=%3 prefixes=%4 service-nibbles=%5 bl-digits=%6 bl-code=%7%8")
        .arg(QString::fromLatin1(signature_.toHex().toUpper()))
        .arg(lastLine_)
        .arg(describedLines())
        .arg(prefixes_.isEmpty() ? QStringLiteral("-") : prefixes_.join(QLatin1Char(',')))
        .arg(nibbles, blackListDigits_.isEmpty() ? QStringLiteral("-") : blackListDigits_)
        .arg(blackListCode_ >> 4)
        .arg(blackListCode_ & 0xF);
}

// ---- trunk circuits ----------------------------------------------------------------------------------

bool Mtx32Truth::trunkPresent(int table, int k) const
{
    const auto &present = table == 1 ? ikPresent_ : vkPresent_;
    // Entry k is circuit k % 16 of row k / 16: k = 35 is circuit 3 of row 2. Table 1 is IK and any
    // other table reads VK here.
    return k >= 0 && k < kRows * 16 && (present[k / 16] >> (k % 16) & 1);
}

quint8 Mtx32Truth::trunkValue(int table, int k) const
{
    // Out-of-range entries and unknown tables read as 0.
    if (k < 0 || k >= kRows * 16 || (table != 1 && table != 2))
        return 0;
    return (table == 1 ? ikValues_ : vkValues_)[k / 16][k % 16];
}

void Mtx32Truth::setTrunkValue(int table, int k, quint8 value)
{
    // Only the value changes; the presence bit is left as it is.
    if (k < 0 || k >= kRows * 16 || (table != 1 && table != 2))
        return;
    (table == 1 ? ikValues_ : vkValues_)[k / 16][k % 16] = value;
}

// ---- the memory image ----------------------------------------------------------------------------------

QList<QPair<quint16, QByteArray>> Mtx32Truth::imageAreas() const
{
    QList<QPair<quint16, QByteArray>> areas;
    areas.append({0x576D, signature_});

    QList<quint16> in, out, blocks, ik, vk, headers, groups;
    for (const Row &r : rows_) {
        in << quint16(r.in << 10);
        out << quint16(r.out << 10);
    }
    for (const quint8 b : blocks_)
        blocks << quint16(b << 4);
    for (int i = 0; i < kRows; ++i) {
        ik << ikPresent_[i];
        vk << vkPresent_[i];
        headers << headers_[i];
    }
    for (const quint16 g : groups_)
        groups << g;
    areas.append({0x5E40, words(in)});
    areas.append({0x5E80, words(out)});
    areas.append({0x5F92, words({lastLine_})});
    // Two nibbles to a byte, the even index low: nibbles 1 and 2 give 0x21.
    QByteArray nibbles(15, '\0');
    for (int i = 0; i < 30; ++i)
        nibbles[i / 2] = char(quint8(nibbles[i / 2]) | serviceNibbles_[i] << (i % 2 ? 4 : 0));
    areas.append({0x6004, nibbles});
    areas.append({0x6280, words(blocks)});
    areas.append({0x6A10, words(ik)});
    areas.append({0x6B80, words(headers)});
    areas.append({0x6BC0, words(vk)});

    // Prefix digits: five planes of 32 words; plane d holds digit d of every position, four
    // positions to a word, the lowest position in the lowest nibble.
    QList<quint16> planes(5 * 32, 0);
    // A position with no prefix writes zeros. Prefix "00123" at position 5 puts digit '1' (d = 2)
    // in nibble 1 of word 32 * 2 + 1.
    for (int i = 0; i < kPrefixes; ++i) {
        const QString p = prefixes_.value(i, QStringLiteral("00000"));
        for (int d = 0; d < 5; ++d)
            planes[32 * d + i / 4] |= quint16(p[d].digitValue() << (4 * (i % 4)));
    }
    areas.append({0x6E10, words(planes)});
    areas.append({0x7120, words(groups)});
    areas.append({0x7F20, words({blackListCode_})});
    // Words start at 0xFFFF so unused nibbles stay F. Digit i goes to nibble i % 4 of word i / 4:
    // "123" gives 0xF321, 0xFFFF, 0xFFFF.
    QList<quint16> digits(3, 0xFFFF);
    for (int i = 0; i < blackListDigits_.size(); ++i) {
        const int shift = 4 * (i % 4);
        digits[i / 4] = quint16((digits[i / 4] & ~(0xF << shift)) | blackListDigits_[i].digitValue() << shift);
    }
    areas.append({0x7F30, words(digits)});
    return areas;
}

} // namespace sim
