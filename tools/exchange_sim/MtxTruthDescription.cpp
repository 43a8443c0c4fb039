// Reading an MTX32 module's truth from its part of the exchange description (README.md, "MTX32
// modules"): lines in single entries or ranges, classes, tables, trunk circuits, black list.

#include "MtxTruth.h"

#include "ExchangeDescription.h"

#include <QJsonArray>
#include <algorithm>

namespace sim {

namespace {

// A JSON value of a description entry as the text a control command would give for it.
std::optional<QString> valueText(const QJsonValue &v)
{
    // JSON strings pass through unchanged, so a control command and a description entry give the
    // same text to the same setter.
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // A number converts only if it is a whole number: 3.0 becomes "3", 2.5 fails. Null, arrays,
    // objects and missing keys fail at the end and give nullopt.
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

} // namespace

// Each part is read in place with no rollback, so a failure part way leaves the earlier parts of
// this module, and any earlier lines of the failing entry, applied.
bool MtxTruth::load(const QJsonObject &module, QString *error)
{
    const QJsonValue prefixes = module.value(QLatin1String("prefixes"));
    if (!prefixes.isUndefined()) {
        const QJsonArray a = prefixes.toArray();
        // toArray() of a non-array is empty, so the isArray() test is what rejects a wrong type.
        // The same pattern recurs in the loaders below.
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
            // Shorter prefixes are padded on the left to five digits: "12" is stored as "00012".
            // Entries are appended to what prefixes_ already holds, in list order.
            prefixes_.append(digits.rightJustified(5, QLatin1Char('0')));
        }
    }
    // Prefixes, tables, classes, trunks and the black list are all read before the lines. Loading
    // stops at the first part that fails and keeps that part's error.
    if (!loadTables(module, error) || !loadClasses(module.value(QLatin1String("classes")), error)
        || !loadTrunks(module.value(QLatin1String("trunks")), error)
        || !loadBlackList(module.value(QLatin1String("blackList")), error)
        || !loadLines(module.value(QLatin1String("lines")), error))
        return false;

    // lastLine_ defaults to the highest described line, or 0 when none is described. A "lastLine"
    // key in the module is applied after this default and replaces it.
    int last = 0;
    for (int n = 0; n < lines(); ++n)
        if (lines_[n].described)
            last = n;
    lastLine_ = quint16(last);
    // Maps the description's module keys to the control command's keys, so setModuleField checks
    // them exactly as the `module` command does.
    static const QList<QPair<const char *, const char *>> moduleKeys = {
        {"signature", "signature"},         {"lastLine", "last-line"},   {"serviceNibbles", "service-nibbles"},
        {"blackListDigits", "bl-digits"}, {"blackListCode", "bl-code"},
    };
    for (const auto &[jsonKey, key] : moduleKeys) {
        const QJsonValue v = module.value(QLatin1String(jsonKey));
        if (v.isUndefined())
            continue;
        const auto text = valueText(v);
        // A value that converts to no text gets the message here; otherwise setModuleField has
        // already set *error.
        if (!text || !setModuleField(QLatin1String(key), *text, error)) {
            if (!text)
                *error = QStringLiteral("\"%1\" must be a number or a text").arg(QLatin1String(jsonKey));
            return false;
        }
    }
    return true;
}

bool MtxTruth::loadTables(const QJsonObject &module, QString *error)
{
    const QJsonValue packets = module.value(QLatin1String("packets"));
    if (!packets.isUndefined()) {
        const QJsonArray a = packets.toArray();
        // "packets" may be shorter than rows(); rows past its end keep their values.
        if (!packets.isArray() || a.size() > rows()) {
            *error = QStringLiteral("\"packets\" must be a list of at most %1 rows").arg(rows());
            return false;
        }
        for (int p = 0; p < a.size(); ++p) {
            std::optional<qint64> in, out;
            // A row is either {"in": x, "out": y} or a single number used for both directions.
            // Either way, both numbers must lie within 0..maxPacket(), which is 31 or 255.
            if (a[p].isObject()) {
                in = jsonInteger(a[p].toObject().value(QLatin1String("in")));
                out = jsonInteger(a[p].toObject().value(QLatin1String("out")));
            } else {
                in = out = jsonInteger(a[p]);
            }
            if (!in || !out || *in < 0 || *in > maxPacket() || *out < 0 || *out > maxPacket()) {
                *error = QStringLiteral("\"packets\" row %1: packet numbers are 0..%2").arg(p).arg(maxPacket());
                return false;
            }
            rows_[p] = Row{quint8(*in), quint8(*out)};
        }
    }
    const QJsonValue blocks = module.value(QLatin1String("blocks"));
    if (!blocks.isUndefined()) {
        const QJsonArray a = blocks.toArray();
        // this-> is needed because the local "blocks" hides the member function here.
        if (!blocks.isArray() || a.size() > this->blocks()) {
            *error = QStringLiteral("\"blocks\" must be a list of at most %1 rows").arg(this->blocks());
            return false;
        }
        for (int k = 0; k < a.size(); ++k) {
            const auto row = jsonInteger(a[k]);
            if (!row || *row < 0 || *row >= rows()) {
                *error = QStringLiteral("\"blocks\" entry %1: a row 0..%2").arg(k).arg(rows() - 1);
                return false;
            }
            // Block entry k holds a packet-table row number, 0..rows() - 1.
            blocks_[k] = quint8(*row);
        }
    }
    // MTX128 takes its groups per row and its board types from their own loaders and returns here.
    // The pair-of-packets groups below apply to MTX32 only.
    if (is128())
        return loadGroups128(module.value(QLatin1String("groups")), error)
            && loadBoards(module.value(QLatin1String("boards")), error);
    const QJsonValue groups = module.value(QLatin1String("groups"));
    if (!groups.isUndefined()) {
        const QJsonArray a = groups.toArray();
        if (!groups.isArray() || a.size() > 16) {
            *error = QStringLiteral("\"groups\" must be a list of at most 16 pairs");
            return false;
        }
        // A given "groups" list replaces the whole table, so words past the end of the list are
        // left at zero.
        groups_.fill(0);
        for (int j = 0; j < a.size(); ++j) {
            // A single value is wrapped as a one-element pair, so its second half stays FFh. For
            // example, 5 gives the word FF05h.
            const QJsonArray pair = a[j].isArray() ? a[j].toArray() : QJsonArray{a[j]};
            quint8 half[2] = {0xFF, 0xFF};
            if (pair.size() > 2) {
                *error = QStringLiteral("\"groups\" entry %1: at most two packets").arg(j);
                return false;
            }
            for (int h = 0; h < pair.size(); ++h) {
                // null, like -1, leaves that half at FFh (no packet). For example, [3, null] gives
                // FF03h.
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
            // The first packet goes in the low byte and the second in the high byte.
            groups_[j] = quint16(half[0] | half[1] << 8);
        }
    }
    return true;
}

bool MtxTruth::loadGroups128(const QJsonValue &value, QString *error)
{
    if (value.isUndefined())
        return true;
    const QJsonArray a = value.toArray();
    if (!value.isArray() || a.size() > rows()) {
        *error = QStringLiteral("\"groups\" must be a list of at most %1 rows").arg(rows());
        return false;
    }
    for (int k = 0; k < a.size(); ++k) {
        std::optional<qint64> first, second;
        // Each row holds one group number for both copies, or {"a": x, "b": y}. "a" fills the in
        // copy and "b" fills the out copy.
        if (a[k].isObject()) {
            first = jsonInteger(a[k].toObject().value(QLatin1String("a")));
            second = jsonInteger(a[k].toObject().value(QLatin1String("b")));
        } else {
            first = second = jsonInteger(a[k]);
        }
        if (!first || !second || *first < 0 || *first > 255 || *second < 0 || *second > 255) {
            *error = QStringLiteral("\"groups\" row %1: a group 0..255, or {\"a\": x, \"b\": y} for the two copies").arg(k);
            return false;
        }
        rowGroups_[k] = Row{quint8(*first), quint8(*second)};
    }
    return true;
}

// Board types 0..4 go to the first entries of boards_; entries past the list keep their values.
bool MtxTruth::loadBoards(const QJsonValue &value, QString *error)
{
    if (value.isUndefined())
        return true;
    const QJsonArray a = value.toArray();
    if (!value.isArray() || a.size() > kBoardBlocks) {
        *error = QStringLiteral("\"boards\" must be a list of at most 128 board types");
        return false;
    }
    for (int k = 0; k < a.size(); ++k) {
        const auto type = jsonInteger(a[k]);
        if (!type || *type < 0 || *type > 4) {
            *error = QStringLiteral("\"boards\" entry %1: a board type 0..4").arg(k);
            return false;
        }
        boards_[k] = quint8(*type);
    }
    return true;
}

// Standard entries become records 0..7 and extended entries records 8..23 (first + k). Each entry
// is turned into "key=value" words and checked by setClass, the same way as the `class` control
// command.
bool MtxTruth::loadClasses(const QJsonValue &value, QString *error)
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
                // Only the first two elements of "words" are used, as word= and word2=; any
                // further elements are ignored.
                if (it.key() == QLatin1String("words")) {
                    const QJsonArray w = it.value().toArray();
                    for (int i = 0; i < w.size() && i < 2; ++i)
                        assignments << (i == 0 ? QStringLiteral("word=") : QStringLiteral("word2=")) + valueText(w[i]).value_or(QString());
                    continue;
                }
                // A value that converts to no text is passed as an empty value, and setClass
                // decides on it. An entry that is not an object yields no assignments at all.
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

// Entries are applied in order, so a later entry for the same row overrides the earlier one's
// header and whichever circuit lists it gives.
bool MtxTruth::loadTrunks(const QJsonValue &value, QString *error)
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
        if (!row || *row < 0 || *row >= rows()) {
            *error = QStringLiteral("\"trunks\": every entry needs \"row\" 0..%1").arg(rows() - 1);
            return false;
        }
        // The header byte is optional and is only written when given.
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
            // A given list first clears the row's presence mask, so it replaces the row's circuits
            // of that table. Bytes of circuits left absent keep their old values.
            const QJsonArray a = circuits.toArray();
            if (!circuits.isArray() || a.size() > 16) {
                *error = QStringLiteral("\"trunks\" row %1: \"%2\" is a list of at most 16 values").arg(*row).arg(QLatin1String(key));
                return false;
            }
            (*present)[*row] = 0;
            // Circuit j present sets bit j of the mask. For example, "ik": [5, null, 7] gives the
            // mask 0005h with bytes 5 and 7 at circuits 0 and 2.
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

bool MtxTruth::loadBlackList(const QJsonValue &value, QString *error)
{
    if (value.isUndefined())
        return true;
    if (!value.isArray()) {
        *error = QStringLiteral("\"blackList\" must be a list");
        return false;
    }
    for (const QJsonValue v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const auto single = jsonInteger(o.value(QLatin1String("number")));
        // "number" takes precedence over "from"/"to"; a single number is a range of one.
        const auto from = single ? single : jsonInteger(o.value(QLatin1String("from")));
        const auto to = single ? single : jsonInteger(o.value(QLatin1String("to")));
        const auto a = valueText(o.value(QLatin1String("a")));
        const auto b = valueText(o.value(QLatin1String("b")));
        // A missing flag, or one that converts to no text such as null, counts as false. Booleans
        // reach parseFlag as "1"/"0".
        const auto flagA = a ? parseFlag(*a) : std::optional<bool>(false);
        const auto flagB = b ? parseFlag(*b) : std::optional<bool>(false);
        if (!from || !to || *from < 0 || *to > 99999 || *from > *to || !flagA || !flagB) {
            *error = QStringLiteral("\"blackList\": entries are {\"number\": N} or {\"from\": N, \"to\": M} "
                                    "(0..99999) with flags \"a\" and \"b\"");
            return false;
        }
        // Every number in from..to inclusive gets the same byte: flag A in bit 1 and flag B in bit
        // 0, so a=1, b=0 gives 2.
        for (qint64 n = *from; n <= *to; ++n)
            blackList_[int(n)] = quint8((*flagA ? 2 : 0) | (*flagB ? 1 : 0));
    }
    return true;
}

bool MtxTruth::loadLines(const QJsonValue &value, QString *error)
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
        // "line" takes precedence over "from"/"to" when an entry has both.
        if (o.contains(QLatin1String("line"))) {
            from = to = jsonInteger(o.value(QLatin1String("line")));
        } else {
            from = jsonInteger(o.value(QLatin1String("from")));
            to = jsonInteger(o.value(QLatin1String("to")));
        }
        if (!from || !to || *from < 0 || *to >= lines() || *from > *to) {
            *error = where + QStringLiteral(": needs \"line\", or \"from\" and \"to\", within 0..%1").arg(lines() - 1);
            return false;
        }
        // "numberStep" (default 1, 0 allowed) counts the directory number on from line to line.
        // "step" (default 1) is the stride through the line range.
        const auto step = o.contains(QLatin1String("numberStep")) ? jsonInteger(o.value(QLatin1String("numberStep")))
                                                                   : std::optional<qint64>(1);
        const auto lineStep = o.contains(QLatin1String("step")) ? jsonInteger(o.value(QLatin1String("step")))
                                                                 : std::optional<qint64>(1);
        if (!step || *step < 0 || !lineStep || *lineStep < 1) {
            *error = where + QStringLiteral(": \"numberStep\" must be a number from 0, \"step\" one from 1");
            return false;
        }
        for (qint64 n = *from; n <= *to; n += *lineStep) {
            const int i = int((n - *from) / *lineStep);
            QStringList assignments;
            for (auto it = o.begin(); it != o.end(); ++it) {
                const QString key = it.key();
                // Keys that place the entry are skipped; every other key becomes a "key=value"
                // word for the line.
                if (key == QLatin1String("line") || key == QLatin1String("from") || key == QLatin1String("to")
                    || key == QLatin1String("step") || key == QLatin1String("numberStep") || key == QLatin1String("comment"))
                    continue;
                auto text = valueText(pick(it.value(), i));
                if (!text) {
                    *error = where + QStringLiteral(": \"%1\" must be a number, a text or a list of them").arg(key);
                    return false;
                }
                // A number given as one text counts on from it, line by line, keeping its width.
                if (key == QLatin1String("number") && !it.value().isArray() && i > 0 && *step != 0) {
                    // Dashes and spaces are dropped before counting, so a counted number has none,
                    // while the first line keeps the text as written.
                    QString digits = *text;
                    digits.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
                    bool ok = false;
                    const qint64 base = digits.toLongLong(&ok);
                    // For example, "2345600" with numberStep 1 gives "2345605" at i = 5. "99" with
                    // i = 1 gives "100", which is wider than two digits and fails.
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
            MtxLine l = lines_[n];
            // An already described line keeps its fields, so later entries add to or override
            // earlier ones for the same line.
            if (!l.described) {
                l = MtxLine();
                l.equipped = true;
            }
            QString why;
            // Assignments go to a copy, so a line that fails is left as it was.
            if (!applyAssignments(l, assignments, &why)) {
                *error = QStringLiteral("%1, line %2: %3").arg(where).arg(n).arg(why);
                return false;
            }
            // The line is written back only after all of its assignments succeed.
            lines_[n] = l;
        }
    }
    return true;
}

} // namespace sim
