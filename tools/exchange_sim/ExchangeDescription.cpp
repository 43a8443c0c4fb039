/*
 * Turns the exchange description JSON into ExchangeDescription values and checks it along the way:
 * parse reads the root, readServer each server, readModule each module and readPatch each memory
 * entry. All readers keep one rule. A key that is absent or null leaves the field at its default,
 * while a wrong type or a value out of range stops the whole parse with one error text naming the
 * server, the module and the key. Numbers may be JSON numbers or texts in decimal or 0x form, and
 * state and kind bytes may also be given by name.
 */
#include "ExchangeDescription.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

namespace sim {

std::optional<qint64> parseNumber(const QString &text)
{
    // Surrounding spaces are ignored, and the 0x prefix may be in either case, so " 0X1f " gives
    // 31, as does "31". An empty text or a stray character makes toLongLong fail, and nothing is
    // returned.
    const QString t = text.trimmed();
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<quint8> parseStateByte(const QString &text)
{
    static const QList<QPair<QString, quint8>> names = {
        {QStringLiteral("run"), 0x08},          {QStringLiteral("monitor"), 0x04},
        {QStringLiteral("intermediate"), 0x02}, {QStringLiteral("nolink"), 0x01},
        {QStringLiteral("noanswer"), 0x40},     {QStringLiteral("off"), 0x80},
        {QStringLiteral("unknown"), 0x00},
    };
    // Names are compared without regard to case and tried before numbers, so "RUN" gives 0x08;
    // anything else must be a number from 0 to 255.
    for (const auto &[name, value] : names)
        if (text.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    const auto n = parseNumber(text);
    if (!n || *n < 0 || *n > 0xFF)
        return std::nullopt;
    return quint8(*n);
}

std::optional<quint8> parseKindByte(const QString &text)
{
    static const QList<QPair<QString, quint8>> names = {
        {QStringLiteral("mtx"), 0x00},
        {QStringLiteral("mtx-b"), 0x08},
        {QStringLiteral("unreadable"), 0x40},
        {QStringLiteral("lbr8"), 0x80},
    };
    // Same rule as for states: "LBR8" gives 0x80, "0x40" gives 0x40, and "256" is refused.
    for (const auto &[name, value] : names)
        if (text.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    const auto n = parseNumber(text);
    if (!n || *n < 0 || *n > 0xFF)
        return std::nullopt;
    return quint8(*n);
}

std::optional<qint64> jsonInteger(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // A JSON number is accepted only when it comes back unchanged from qint64, so 31 passes
        // and 31.5 gives nothing.
        if (d == double(qint64(d)))
            return qint64(d);
        return std::nullopt;
    }
    if (value.isString())
        return parseNumber(value.toString());
    return std::nullopt;
}

namespace {

// Reads an integer that the file may give as a JSON number or as a text ("0x1F", "31").
bool readInt(const QJsonObject &o, const char *key, qint64 min, qint64 max, qint64 &out,
             const QString &where, QString *error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // Absent or null keeps out as the caller set it, which is how every default in this file
    // survives; callers that need the key check for it themselves.
    if (v.isUndefined() || v.isNull())
        return true;
    const std::optional<qint64> n = jsonInteger(v);
    if (!n || *n < min || *n > max) {
        *error = QStringLiteral("%1: \"%2\" must be a number from %3 to %4")
                     .arg(where, QLatin1String(key)).arg(min).arg(max);
        return false;
    }
    out = *n;
    return true;
}

bool readByteName(const QJsonObject &o, const char *key, quint8 &out, bool kind, const QString &where,
                  QString *error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    std::optional<quint8> b;
    if (v.isDouble()) {
        const double d = v.toDouble();
        // A numeric value must be a whole number from 0 to 255. A string goes through the name
        // tables, and any other type leaves b empty and fails.
        if (d >= 0 && d <= 255 && d == double(int(d)))
            b = quint8(int(d));
    } else if (v.isString()) {
        b = kind ? parseKindByte(v.toString()) : parseStateByte(v.toString());
    }
    if (!b) {
        *error = QStringLiteral("%1: \"%2\" is not a %3").arg(where, QLatin1String(key),
                                                            kind ? QStringLiteral("module kind")
                                                                 : QStringLiteral("machine state"));
        return false;
    }
    out = *b;
    return true;
}

bool readText(const QJsonObject &o, const char *key, QString &out, const QString &where, QString *error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString()) {
        *error = QStringLiteral("%1: \"%2\" must be a text").arg(where, QLatin1String(key));
        return false;
    }
    out = v.toString();
    return true;
}

bool readPatch(const QJsonValue &value, MemoryPatch &patch, const QString &where, QString *error)
{
    if (!value.isObject()) {
        *error = where + QStringLiteral(": a memory entry must be an object");
        return false;
    }
    const QJsonObject o = value.toObject();
    qint64 bank = 0, address = 0;
    // bank defaults to 0; address has no usable default, so its presence is checked next.
    if (!readInt(o, "bank", 0, 255, bank, where, error) || !readInt(o, "address", 0, 0xFFFF, address, where, error))
        return false;
    if (!o.contains(QLatin1String("address"))) {
        *error = where + QStringLiteral(": a memory entry needs \"address\"");
        return false;
    }
    patch.bank = int(bank);
    patch.address = quint32(address);
    int forms = 0;
    if (o.contains(QLatin1String("hex"))) {
        ++forms;
        QString hex = o.value(QLatin1String("hex")).toString();
        hex.remove(QLatin1Char(' '));
        const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
        // Spaces were removed first, so "0A 1b" reads as "0A1b". The two size tests need an even
        // count of characters and one decoded byte for every pair.
        if (hex.size() % 2 != 0 || raw.size() * 2 != hex.size()) {
            *error = where + QStringLiteral(": \"hex\" must be pairs of hexadecimal digits");
            return false;
        }
        patch.bytes = raw;
    }
    if (o.contains(QLatin1String("words"))) {
        ++forms;
        for (const QJsonValue w : o.value(QLatin1String("words")).toArray()) {
            std::optional<qint64> n = w.isString() ? parseNumber(w.toString())
                                                   : std::optional<qint64>(qint64(w.toDouble(-1)));
            if (!n || *n < 0 || *n > 0xFFFF) {
                *error = where + QStringLiteral(": \"words\" must hold numbers from 0 to 65535");
                return false;
            }
            // Each word is stored low byte first: 0x1234 becomes the bytes 34 12.
            patch.bytes.append(char(*n & 0xFF));
            patch.bytes.append(char(*n >> 8));
        }
    }
    if (o.contains(QLatin1String("bytes"))) {
        ++forms;
        for (const QJsonValue b : o.value(QLatin1String("bytes")).toArray()) {
            std::optional<qint64> n = b.isString() ? parseNumber(b.toString())
                                                   : std::optional<qint64>(qint64(b.toDouble(-1)));
            if (!n || *n < 0 || *n > 0xFF) {
                *error = where + QStringLiteral(": \"bytes\" must hold numbers from 0 to 255");
                return false;
            }
            patch.bytes.append(char(*n));
        }
    }
    if (o.contains(QLatin1String("fill"))) {
        ++forms;
        qint64 fill = 0, count = 0;
        // fill must lie from 0 to 255 and count from 1 to 0x20000; "fill": 255 with "count": 4
        // gives four bytes of 0xFF.
        if (!readInt(o, "fill", 0, 255, fill, where, error) || !readInt(o, "count", 1, 0x20000, count, where, error))
            return false;
        patch.bytes = QByteArray(int(count), char(fill));
    }
    // forms counts the form keys present, so an entry with none and an entry with two are both
    // refused, and patch.bytes comes from one source only.
    if (forms != 1) {
        *error = where + QStringLiteral(": a memory entry needs exactly one of \"hex\", \"words\", \"bytes\", \"fill\"");
        return false;
    }
    return true;
}

bool readModule(const QJsonValue &value, ModuleDescription &m, const QString &serverWhere, QString *error)
{
    if (!value.isObject()) {
        *error = serverWhere + QStringLiteral(": a module must be an object");
        return false;
    }
    const QJsonObject o = value.toObject();
    m.json = o;
    // -1 marks "not given", since readInt leaves the value alone when the key is absent and its
    // own range 0..63 can never produce -1.
    qint64 number = -1;
    if (!readInt(o, "number", 0, 63, number, serverWhere + QStringLiteral(" module"), error))
        return false;
    if (number < 0) {
        *error = serverWhere + QStringLiteral(": a module needs \"number\" (0..63)");
        return false;
    }
    m.number = int(number);
    // Error texts before this point name only the server; from here on they also give the module
    // number.
    const QString where = serverWhere + QStringLiteral(" module %1").arg(number);
    if (!readByteName(o, "kind", m.kind, true, where, error) || !readByteName(o, "main", m.main, false, where, error)
        || !readByteName(o, "reserve", m.reserve, false, where, error))
        return false;
    // This applies only when "reserve" is absent: kind 0x80 then turns the 0x08 default into 0x00.
    // An explicit value is always kept.
    if (!o.contains(QLatin1String("reserve")) && m.kind == 0x80)
        m.reserve = 0x00; // an LBR8 module has one control machine
    if (!readText(o, "name", m.name, where, error) || !readText(o, "model", m.model, where, error))
        return false;
    // An empty or absent model follows the kind byte: 0x80 gives "lbr8", and every other kind
    // gives "mtx".
    if (m.model.isEmpty())
        m.model = m.kind == 0x80 ? QStringLiteral("lbr8") : QStringLiteral("mtx");
    qint64 through = -1, napr = 0;
    // through -1 means no relaying module. Whether a named module exists is checked by readServer
    // once every module has been read.
    if (!readInt(o, "through", -1, 63, through, where, error) || !readInt(o, "napr", 0, 255, napr, where, error))
        return false;
    m.through = int(through);
    m.napr = int(napr);
    const QJsonValue memory = o.value(QLatin1String("memory"));
    if (!memory.isUndefined()) {
        if (!memory.isArray()) {
            *error = where + QStringLiteral(": \"memory\" must be a list");
            return false;
        }
        // Patches keep the order of the list, and the first failing entry stops the module.
        for (const QJsonValue p : memory.toArray()) {
            MemoryPatch patch;
            if (!readPatch(p, patch, where, error))
                return false;
            m.memory.append(patch);
        }
    }
    const QJsonValue ini = o.value(QLatin1String("ini"));
    if (!ini.isUndefined()) {
        if (!ini.isObject()) {
            *error = where + QStringLiteral(": \"ini\" must be an object");
            return false;
        }
        m.ini = ini.toObject();
    }
    return true;
}

bool readServer(const QJsonValue &value, int index, const QString &defaultSalt, ServerDescription &s,
                QString *error)
{
    const QString where = QStringLiteral("server %1").arg(index);
    if (!value.isObject()) {
        *error = where + QStringLiteral(": must be an object");
        return false;
    }
    const QJsonObject o = value.toObject();
    s.json = o;
    // The default name counts from 1 while where counts from 0, so the first server is "Server 1"
    // by name but "server 0" in error texts.
    s.name = QStringLiteral("Server %1").arg(index + 1);
    // The fallback is the root's salt, or the root's default when the root has none; a server's
    // own "salt" key overrides it.
    s.salt = defaultSalt;
    qint64 port = 0, termId = 0xFF, accept = 0, badStatus = 1;
    if (!readText(o, "name", s.name, where, error) || !readText(o, "password", s.password, where, error)
        || !readText(o, "salt", s.salt, where, error) || !readText(o, "badPasswordText", s.badPasswordText, where, error)
        || !readInt(o, "sysPort", 0, 65535, port, where, error) || !readInt(o, "termId", 0, 255, termId, where, error)
        || !readInt(o, "acceptStatus", 0, 0xFFFF, accept, where, error)
        || !readInt(o, "badPasswordStatus", 0, 0xFFFF, badStatus, where, error))
        return false;
    if (accept != 0 && accept != 0x8000) {
        *error = where + QStringLiteral(": \"acceptStatus\" must be 0 or 0x8000");
        return false;
    }
    // Refused here: 0, 18, 19 and 0x8000. The default 1 and any other value up to 0xFFFF pass.
    if (badStatus == 0 || badStatus == 0x8000 || badStatus == 18 || badStatus == 19) {
        *error = where + QStringLiteral(": \"badPasswordStatus\" must be a refusal (not 0, 18, 19 or 0x8000)");
        return false;
    }
    s.sysPort = quint16(port);
    s.termId = quint8(termId);
    s.acceptStatus = quint16(accept);
    s.badPasswordStatus = quint16(badStatus);
    const QJsonValue byPort = o.value(QLatin1String("stationsByPort"));
    if (!byPort.isUndefined() && !byPort.isBool()) {
        *error = where + QStringLiteral(": \"stationsByPort\" must be true or false");
        return false;
    }
    // An absent key gives false; a present one has already been checked to be a boolean.
    s.stationsByPort = byPort.toBool(false);
    const QJsonValue modules = o.value(QLatin1String("modules"));
    if (!modules.isUndefined() && !modules.isArray()) {
        *error = where + QStringLiteral(": \"modules\" must be a list");
        return false;
    }
    QSet<int> numbers;
    // An absent "modules" gives an empty array here, so a server may have no modules.
    for (const QJsonValue mv : modules.toArray()) {
        ModuleDescription m;
        if (!readModule(mv, m, where, error))
            return false;
        // Module numbers must be unique within one server; different servers may use the same
        // numbers.
        if (numbers.contains(m.number)) {
            *error = where + QStringLiteral(": module %1 is given twice").arg(m.number);
            return false;
        }
        numbers.insert(m.number);
        s.modules.append(m);
    }
    // A second pass lets a module name a relaying module that is listed after it.
    for (const ModuleDescription &m : std::as_const(s.modules)) {
        if (m.through >= 0 && !numbers.contains(m.through)) {
            *error = where + QStringLiteral(" module %1: \"through\" names no module of this server").arg(m.number);
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<ExchangeDescription> ExchangeDescription::parse(const QByteArray &json, QString *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    // The error gives the byte offset where the JSON reader stopped.
    if (pe.error != QJsonParseError::NoError) {
        *error = QStringLiteral("not JSON at offset %1: %2").arg(pe.offset).arg(pe.errorString());
        return std::nullopt;
    }
    if (!doc.isObject()) {
        *error = QStringLiteral("the description must be a JSON object");
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    // Unless the root gives its own "salt", this value becomes every server's default salt.
    QString salt = QStringLiteral("ZELVAR01");
    if (!readText(root, "salt", salt, QStringLiteral("exchange"), error))
        return std::nullopt;
    const QJsonValue servers = root.value(QLatin1String("servers"));
    // A missing, non-list or empty "servers" is refused, so a parsed description always has at
    // least one server.
    if (!servers.isArray() || servers.toArray().isEmpty()) {
        *error = QStringLiteral("the description needs a non-empty list \"servers\"");
        return std::nullopt;
    }
    ExchangeDescription d;
    int index = 0;
    // index follows the list position; readServer uses it for error texts and the default name,
    // and Exchange::build gives the same position as the server's index.
    for (const QJsonValue sv : servers.toArray()) {
        ServerDescription s;
        if (!readServer(sv, index, salt, s, error))
            return std::nullopt;
        d.servers.append(s);
        ++index;
    }
    return d;
}

} // namespace sim
