// The control commands of a simulated server: unsolicited traffic, faults and queries ordered
// through the control interface (README.md lists them).

#include "Lbr8Module.h"
#include "SimModule.h"
#include "SimServer.h"
#include "SimText.h"

#include <QUdpSocket>

namespace sim {

namespace {

std::optional<qint64> number(const ControlLine &a, qsizetype i, qint64 min, qint64 max)
{
    if (i >= a.words.size())
        return std::nullopt;
    const auto n = parseNumber(a.words[i]);
    if (!n || *n < min || *n > max)
        return std::nullopt;
    return n;
}

// Takes the words "key=value" out of a command's words, from position `from` on, while they come
// before the free text (or anywhere when `anywhere`).
QMap<QString, QString> options(const ControlLine &a, qsizetype &from, bool anywhere = false)
{
    // With "terminal 0 5 kind=1 addr=7 HI x=y" and from = 3, kind and addr are taken and from
    // becomes 5. "HI" ends the scan, so x=y stays in the free text.
    QMap<QString, QString> out;
    for (qsizetype i = from; i < a.words.size(); ++i) {
        const qsizetype eq = a.words[i].indexOf(QLatin1Char('='));
        // A word with no '=' or starting with '=' (eq == 0) is not an option. In anywhere mode it
        // is skipped for the caller to collect; otherwise it marks where the free text begins.
        if (eq <= 0) {
            if (anywhere)
                continue;
            break;
        }
        // QMap::insert replaces, so a repeated key keeps its last value.
        out.insert(a.words[i].left(eq), a.words[i].mid(eq + 1));
        // Only the ordered mode moves `from`, leaving it just past the last leading option; in
        // anywhere mode `from` stays where it was.
        if (!anywhere)
            from = i + 1;
    }
    return out;
}

QString error(const QString &reason) { return QStringLiteral("error ") + reason; }
// An empty text gives the bare answer "ok", so an empty hex dump or an empty counter list is
// answered as "ok" alone.
QString ok(const QString &text = {}) { return text.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + text; }

} // namespace

// Words are runs of non-space characters, and starts records where each begins in the original
// line. For "  terminal 0 5  A  B" the words are terminal, 0, 5, A, B at offsets 2, 11, 13, 16,
// 19.
ControlLine ControlLine::split(const QString &line)
{
    ControlLine c;
    c.line = line;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i].isSpace())
            ++i;
        // Trailing whitespace ends the scan here, so no empty word is appended.
        if (i >= line.size())
            break;
        const qsizetype start = i;
        while (i < line.size() && !line[i].isSpace())
            ++i;
        c.words.append(line.mid(start, i - start));
        c.starts.append(start);
    }
    return c;
}

// Cuts the original line at the word's start, so inner spacing survives. In the example above
// restFrom(3) is "A  B". A word past the end gives an empty string, so a command without text
// sends empty data.
QString ControlLine::restFrom(qsizetype word) const
{
    if (word >= starts.size())
        return {};
    QString rest = line.mid(starts[word]);
    while (!rest.isEmpty() && rest.back().isSpace())
        rest.chop(1);
    return rest;
}

// ---- control commands ----------------------------------------------------------------------------

QString SimServer::execute(const ControlLine &a)
{
    // An empty line gives an empty verb and falls through to "unknown command". The verbs are
    // compared one by one, and words[1], the server index, is not read here.
    const QString verb = a.words.value(0);
    if (verb == QLatin1String("terminal"))
        return cmdTerminal(a, 0x00);
    if (verb == QLatin1String("alarm"))
        return cmdTerminal(a, 0x01);
    if (verb == QLatin1String("report"))
        return cmdReport(a);
    if (verb == QLatin1String("state"))
        return cmdState(a);
    if (verb == QLatin1String("down"))
        return cmdDown(a);
    if (verb == QLatin1String("takeover"))
        return cmdTakeover(a);
    if (verb == QLatin1String("hold"))
        return cmdHold(a);
    if (verb == QLatin1String("forget")) {
        endSession(); // the station is not told: its next packets go to a closed socket
        return ok();
    }
    if (verb == QLatin1String("release")) {
        // Only the recorded holder is dropped; a connected station's session is left alone.
        holder_.reset();
        return ok();
    }
    if (verb == QLatin1String("refuse"))
        return cmdRefuse(a);
    if (verb == QLatin1String("skew")) {
        // The bounds are ±100 × 365 × 86400 = ±3 153 600 000 seconds, and exactly three words are
        // required.
        const auto s = number(a, 2, -100LL * 365 * 86400, 100LL * 365 * 86400);
        if (!s || a.words.size() != 3)
            return error(QStringLiteral("usage: skew S SECONDS"));
        skew_ = *s;
        return ok();
    }
    if (verb == QLatin1String("drop"))
        return cmdFault(a, FaultPlan::Kind::Drop);
    if (verb == QLatin1String("delay"))
        return cmdFault(a, FaultPlan::Kind::Delay);
    if (verb == QLatin1String("duplicate"))
        return cmdFault(a, FaultPlan::Kind::Duplicate);
    if (verb == QLatin1String("garbage"))
        return cmdGarbage(a);
    if (verb == QLatin1String("foreign"))
        return cmdForeign(a);
    // Resets faults, mutes, a pending refusal, the down time and the received terminal state.
    // Counters ("reset"), the holder ("release"), skew, the session, a running flood and the last
    // frames and texts are kept.
    if (verb == QLatin1String("clear")) {
        faults_.clear();
        mutes_.clear();
        refusal_.reset();
        // A zero deadline has already expired, so any down time ordered earlier is cancelled.
        downUntil_ = QDeadlineTimer(0);
        receivedTexts_.clear();
        teleprinterRegisters_.clear();
        return ok();
    }
    if (verb == QLatin1String("flood"))
        return cmdFlood(a);
    if (verb == QLatin1String("texts"))
        return cmdTexts(a);
    if (verb == QLatin1String("session"))
        return cmdSession();
    if (verb == QLatin1String("counters"))
        return cmdCounters();
    if (verb == QLatin1String("counter")) {
        if (a.words.size() != 3)
            return error(QStringLiteral("usage: counter S NAME"));
        // A name never counted answers "ok 0", since QMap::value returns a default 0.
        return ok(QString::number(counters_.value(a.words[2])));
    }
    if (verb == QLatin1String("reset")) {
        counters_.clear();
        return ok();
    }
    if (verb == QLatin1String("mute"))
        return cmdMute(a);
    if (verb == QLatin1String("mem"))
        return cmdMem(a);
    if (verb == QLatin1String("poke"))
        return cmdPoke(a);
    if (verb == QLatin1String("last-frame") || verb == QLatin1String("last-text")) {
        // The module number is only range-checked here, so a number with no module answers a bare
        // "ok", like a module that was never sent anything.
        const auto m = number(a, 2, 0, 63);
        if (!m || a.words.size() != 3)
            return error(QStringLiteral("usage: %1 S M").arg(verb));
        const auto &map = verb == QLatin1String("last-frame") ? lastFrames_ : lastTexts_;
        return ok(QString::fromLatin1(map.value(int(*m)).toHex().toUpper()));
    }
    // The family check is what makes the static_cast below valid. The session check comes before
    // restart(), so with no station connected the model keeps its state.
    if (verb == QLatin1String("restart")) {
        const auto m = number(a, 2, 0, 63);
        SimModule *mod = m ? module(int(*m)) : nullptr;
        if (!mod || mod->family() != SimModule::Family::Lbr8)
            return error(QStringLiteral("usage: restart S M (an LBR8 module)"));
        if (!session_)
            return error(QStringLiteral("no station connected"));
        // The module starts again from what its ROM holds.
        static_cast<Lbr8Module *>(mod)->restart();
        // The restart frame travels like the module's spontaneous frames: code 17, kind 0x0F, at
        // the module's frame address.
        CommandPacket p;
        p.code = 17;
        p.kind = 0x0F;
        p.address = mod->frameAddress();
        p.data = Lbr8Module::restartFrame();
        sendCommand(p);
        return ok();
    }
    // The verb and the words after the module number go to the model; nullopt from control() means
    // that model has no such verb.
    if (kModuleDataCommands.contains(verb)) {
        // Commands about a module's own data are the module model's.
        const auto m = number(a, 2, 0, 63);
        SimModule *mod = m ? module(int(*m)) : nullptr;
        if (!mod)
            return error(QStringLiteral("usage: %1 S M ... (a module of the server)").arg(verb));
        const auto answer = mod->control(verb, a.words.mid(3));
        if (!answer)
            return error(QStringLiteral("module %1 (model %2) has no command %3").arg(mod->number()).arg(mod->description().model, verb));
        // Frames the command produced are taken from the model even when no station is connected.
        // They are then discarded, and the model's own answer is replaced by "ok not sent".
        const QList<QByteArray> frames = mod->takeSpontaneousFrames();
        if (!frames.isEmpty() && !session_)
            return QStringLiteral("ok not sent: no station connected");
        for (const QByteArray &frame : frames) {
            CommandPacket p;
            p.code = 17;
            p.kind = 0x0F;
            p.address = mod->frameAddress();
            p.data = frame;
            // Each frame is counted under "mod-N-tx", e.g. "mod-5-tx" for module 5.
            count(QStringLiteral("mod-%1-tx").arg(mod->number()));
            sendCommand(p);
        }
        return *answer;
    }
    return error(QStringLiteral("unknown command ") + verb);
}

// The kind defaults to 0x00 for "terminal" and 0x01 for "alarm", and the address byte defaults to
// the module number. The number is only range-checked, not looked up in modules_. For example,
// "alarm 0 5 kind=2 TEXT" sends kind 2 at address 5.
QString SimServer::cmdTerminal(const ControlLine &a, quint8 defaultKind)
{
    const auto m = number(a, 2, 0, 63);
    if (!m)
        return error(QStringLiteral("usage: %1 S M [kind=K] [addr=A] TEXT").arg(a.words.value(0)));
    qsizetype textAt = 3;
    const auto opts = options(a, textAt);
    quint8 kind = defaultKind;
    quint8 address = quint8(*m);
    if (opts.contains(QStringLiteral("kind"))) {
        const auto k = parseNumber(opts.value(QStringLiteral("kind")));
        if (!k || *k < 0 || *k > 0xFF)
            return error(QStringLiteral("bad kind"));
        kind = quint8(*k);
    }
    if (opts.contains(QStringLiteral("addr"))) {
        const auto k = parseNumber(opts.value(QStringLiteral("addr")));
        if (!k || *k < 0 || *k > 0xFF)
            return error(QStringLiteral("bad addr"));
        address = quint8(*k);
    }
    const QByteArray text = toCp866(a.restFrom(textAt));
    // The length limit is checked before the session, so an over-long text is refused even with no
    // station connected.
    if (text.size() > kMaxCommandData)
        return error(QStringLiteral("text longer than %1 bytes").arg(kMaxCommandData));
    if (!session_)
        return error(QStringLiteral("no station connected"));
    CommandPacket p;
    p.code = 17;
    p.kind = kind;
    p.address = address;
    p.data = text;
    sendCommand(p);
    return ok();
}

// Every word after the server index must be an option, so from has to reach the end. The code
// defaults to 20.
QString SimServer::cmdReport(const ControlLine &a)
{
    qsizetype from = 2;
    const auto opts = options(a, from);
    if (from != a.words.size())
        return error(QStringLiteral("usage: report S [code=18|20] [raw=HEX]"));
    const auto code = parseNumber(opts.value(QStringLiteral("code"), QStringLiteral("20")));
    if (!code || (*code != 18 && *code != 20))
        return error(QStringLiteral("code must be 18 or 20"));
    if (!session_)
        return error(QStringLiteral("no station connected"));
    // raw= sends the decoded bytes as the report body unchanged, at the no-module address; without
    // it the configuration is built by sendConfiguration.
    if (opts.contains(QStringLiteral("raw"))) {
        const QByteArray raw = QByteArray::fromHex(opts.value(QStringLiteral("raw")).toLatin1());
        if (raw.size() > kMaxCommandData)
            return error(QStringLiteral("raw report longer than %1 bytes").arg(kMaxCommandData));
        CommandPacket p;
        p.code = quint16(*code);
        p.address = kNoModuleAddress;
        p.data = raw;
        sendCommand(p);
        return ok();
    }
    sendConfiguration(quint16(*code));
    return ok();
}

// Options may sit anywhere after the module number; the words without '=' are the one or two
// machine states. A missing RESERVE keeps the module's current reserve state.
QString SimServer::cmdState(const ControlLine &a)
{
    qsizetype from = 3;
    const auto m = number(a, 2, 0, 63);
    SimModule *mod = m ? module(int(*m)) : nullptr;
    if (!mod || a.words.size() < 4)
        return error(QStringLiteral("usage: state S M MAIN [RESERVE] [code=18|20] (a module of the server)"));
    const auto opts = options(a, from, true);
    QStringList states;
    for (qsizetype i = 3; i < a.words.size(); ++i)
        if (!a.words[i].contains(QLatin1Char('=')))
            states.append(a.words[i]);
    if (states.isEmpty() || states.size() > 2)
        return error(QStringLiteral("usage: state S M MAIN [RESERVE] [code=18|20]"));
    const auto main = parseStateByte(states[0]);
    const auto reserve = states.size() > 1 ? parseStateByte(states[1]) : std::optional<quint8>(mod->reserveState());
    if (!main || !reserve)
        return error(QStringLiteral("bad machine state"));
    const auto code = parseNumber(opts.value(QStringLiteral("code"), QStringLiteral("20")));
    if (!code || (*code != 18 && *code != 20))
        return error(QStringLiteral("code must be 18 or 20"));
    // The model takes the new states even without a station, and the answer then says the report
    // was not sent.
    mod->setStates(*main, *reserve);
    if (!session_)
        return ok(QStringLiteral("not sent: no station connected"));
    CommandPacket p;
    p.code = quint16(*code);
    p.address = kNoModuleAddress;
    // The report body is four bytes: module number, module kind, main state and reserve state.
    p.data = QByteArray(4, '\0');
    p.data[0] = char(mod->number());
    p.data[1] = char(mod->kind());
    p.data[2] = char(*main);
    p.data[3] = char(*reserve);
    sendCommand(p);
    return ok();
}

// MS ranges from 0 to 3 600 000, one hour. Without MS the deadline is zero, already expired, so
// the session is ended but no down time is ordered.
QString SimServer::cmdDown(const ControlLine &a)
{
    qint64 ms = 0;
    if (a.words.size() == 3) {
        const auto n = number(a, 2, 0, 3600000);
        if (!n)
            return error(QStringLiteral("usage: down S [MS]"));
        ms = *n;
    } else if (a.words.size() != 2) {
        return error(QStringLiteral("usage: down S [MS]"));
    }
    if (session_) {
        // Code 3 is sent before endSession, while the session socket still exists. The down time
        // is set even when no station was connected.
        CommandPacket p;
        p.code = 3;
        p.address = kNoModuleAddress;
        sendCommand(p);
        endSession();
    }
    downUntil_ = QDeadlineTimer(ms);
    return ok();
}

// With ADDR PORT, the holder is installed after the session ends, so the station's next open
// request finds another station holding the server. Port 0 is accepted.
QString SimServer::cmdTakeover(const ControlLine &a)
{
    std::optional<Holder> next;
    if (a.words.size() == 4) {
        QHostAddress address;
        const auto port = number(a, 3, 0, 65535);
        if (!address.setAddress(a.words[2]) || address.protocol() != QAbstractSocket::IPv4Protocol || !port)
            return error(QStringLiteral("usage: takeover S [ADDR PORT]"));
        next = Holder{address.toIPv4Address(), quint16(*port)};
    } else if (a.words.size() != 2) {
        return error(QStringLiteral("usage: takeover S [ADDR PORT]"));
    }
    // Arguments are checked first, so with no station connected the command fails and no holder is
    // recorded.
    if (!session_)
        return error(QStringLiteral("no station connected"));
    CommandPacket p;
    p.code = 22;
    p.address = kNoModuleAddress;
    sendCommand(p);
    endSession();
    if (next)
        holder_ = next;
    return ok();
}

QString SimServer::cmdHold(const ControlLine &a)
{
    QHostAddress address;
    const auto port = number(a, 3, 0, 65535);
    if (a.words.size() != 4 || !address.setAddress(a.words[2])
        || address.protocol() != QAbstractSocket::IPv4Protocol || !port)
        return error(QStringLiteral("usage: hold S ADDR PORT"));
    // Unlike takeover, the current session is left running; only later open requests are affected.
    holder_ = Holder{address.toIPv4Address(), quint16(*port)};
    return ok();
}

QString SimServer::cmdRefuse(const ControlLine &a)
{
    const auto status = number(a, 2, 0, 0xFFFF);
    if (!status)
        return error(QStringLiteral("usage: refuse S STATUS [TEXT]"));
    // The text is converted to CP1251 and cut to what fits in a system datagram after its header.
    // An absent text gives empty data.
    refusal_ = qMakePair(quint16(*status), toCp1251(a.restFrom(3)).left(kMaxSystemDatagram - kHeaderSize));
    return ok();
}

QString SimServer::cmdFault(const ControlLine &a, FaultPlan::Kind kind)
{
    QString reason;
    const auto rule = FaultPlan::parseRule(kind, a.words.mid(2), &reason);
    if (!rule)
        return error(reason);
    // Rules accumulate with each command until "clear" empties the plan.
    faults_.add(*rule);
    return ok();
}

// N ranges from 1 to 100000, and the mode defaults to mixed. In mixed mode even-numbered datagrams
// are short and odd ones full-length, so N = 3 sends short, long, short.
QString SimServer::cmdGarbage(const ControlLine &a)
{
    const QString socketName = a.words.value(2);
    const auto n = number(a, 3, 1, 100000);
    const QString mode = a.words.value(4, QStringLiteral("mixed"));
    if (a.words.size() < 4 || a.words.size() > 5 || (socketName != QLatin1String("sys") && socketName != QLatin1String("cmd"))
        || !n || (mode != QLatin1String("short") && mode != QLatin1String("nomarker") && mode != QLatin1String("mixed")))
        return error(QStringLiteral("usage: garbage S sys|cmd N [short|nomarker|mixed]"));
    if (!session_)
        return error(QStringLiteral("no station connected"));
    const bool cmd = socketName == QLatin1String("cmd");
    QUdpSocket *socket = cmd ? session_->socket : system_;
    const quint16 port = cmd ? session_->stationCmdPort : session_->stationSysPort;
    const int maxSize = cmd ? kMaxCommandDatagram : kMaxSystemDatagram;
    for (qint64 i = 0; i < *n; ++i) {
        const bool shortOne = mode == QLatin1String("short") || (mode == QLatin1String("mixed") && i % 2 == 0);
        // QRandomGenerator::bounded(low, high) excludes high. Short datagrams therefore have 1 to
        // kHeaderSize - 1 bytes, always less than a header, and long ones kHeaderSize to maxSize
        // bytes.
        const int size = shortOne ? int(random_.bounded(1, kHeaderSize)) : int(random_.bounded(kHeaderSize, maxSize + 1));
        QByteArray bytes(size, '\0');
        for (char &b : bytes)
            b = char(random_.bounded(256));
        // A long datagram that happened to start with the marker byte is changed so it does not.
        // The "nomarker" mode only differs from "short" in producing long datagrams.
        if (!shortOne && quint8(bytes[0]) == kMarker)
            bytes[0] = char(kMarker + 1);
        sendDatagram(socket, bytes, session_->address, port, cmd ? "cmd" : "sys");
    }
    // The counter grows by N once, after the loop, not per datagram.
    count(QStringLiteral("garbage-tx"), *n);
    return ok();
}

QString SimServer::cmdForeign(const ControlLine &a)
{
    const QString socketName = a.words.value(2);
    const auto code = number(a, 3, 0, 0xFFFF);
    qsizetype from = 4;
    const auto opts = options(a, from);
    const auto status = parseNumber(opts.value(QStringLiteral("status"), QStringLiteral("0")));
    if ((socketName != QLatin1String("sys") && socketName != QLatin1String("cmd")) || !code || !status
        || *status < 0 || *status > 0xFFFF || from != a.words.size())
        return error(QStringLiteral("usage: foreign S sys|cmd CODE [status=ST]"));
    if (!session_)
        return error(QStringLiteral("no station connected"));
    // Binding to port 0 takes an ephemeral port, so the packet comes from a port other than the
    // session's command socket and the server's system socket.
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(bind_, 0)) {
        delete socket;
        return error(QStringLiteral("cannot bind a socket"));
    }
    QByteArray bytes;
    quint16 port = 0;
    if (socketName == QLatin1String("sys")) {
        SystemPacket p;
        // The packet carries the server's own termId and the given code and status, which defaults
        // to 0. The system form also carries the current time stamp.
        p.termId = description_.termId;
        p.code = quint16(*code);
        p.status = quint16(*status);
        p.timeStamp = now();
        bytes = p.encode();
        port = session_->stationSysPort;
    } else {
        CommandPacket p;
        p.termId = description_.termId;
        p.code = quint16(*code);
        p.status = quint16(*status);
        p.address = kNoModuleAddress;
        bytes = p.encode();
        port = session_->stationCmdPort;
    }
    sendDatagram(socket, bytes, session_->address, port, "foreign");
    // deleteLater rather than delete, because the socket is owned by this object and may still be
    // in use by the event loop.
    socket->deleteLater();
    count(QStringLiteral("foreign-tx"));
    return ok();
}

QString SimServer::cmdMute(const ControlLine &a)
{
    const auto m = number(a, 2, 0, 63);
    const QString amount = a.words.value(3);
    // Unlike most module commands, mute requires the module to exist in modules_.
    if (!m || !module(int(*m)) || a.words.size() != 4)
        return error(QStringLiteral("usage: mute S M N|all|off (a module of the server)"));
    if (amount == QLatin1String("off")) {
        mutes_.remove(int(*m));
        return ok();
    }
    if (amount == QLatin1String("all")) {
        // -1 means every frame to the module is ignored until "mute … off" or "clear".
        mutes_[int(*m)] = -1;
        return ok();
    }
    const auto n = parseNumber(amount);
    // A count of zero or less is rejected; "off" is the way to stop muting.
    if (!n || *n < 1)
        return error(QStringLiteral("usage: mute S M N|all|off"));
    mutes_[int(*m)] = *n;
    return ok();
}

QString SimServer::cmdMem(const ControlLine &a)
{
    qsizetype from = 5;
    // bank= is the only option and must come after COUNT. Bank defaults to 0 and must fit 0 to
    // 255, the address 0 to 0xFFFF, and the count 1 to 4096.
    const auto opts = options(a, from);
    const auto m = number(a, 2, 0, 63);
    const auto address = number(a, 3, 0, 0xFFFF);
    const auto n = number(a, 4, 1, 4096);
    const auto bank = parseNumber(opts.value(QStringLiteral("bank"), QStringLiteral("0")));
    SimModule *mod = m ? module(int(*m)) : nullptr;
    if (!mod || !address || !n || !bank || *bank < 0 || *bank > 255 || from != a.words.size())
        return error(QStringLiteral("usage: mem S M ADDR COUNT [bank=B] (a module of the server)"));
    return ok(QString::fromLatin1(mod->peek(int(*bank), quint32(*address), int(*n)).toHex().toUpper()));
}

QString SimServer::cmdPoke(const ControlLine &a)
{
    qsizetype from = 5;
    const auto opts = options(a, from);
    const auto m = number(a, 2, 0, 63);
    const auto address = number(a, 3, 0, 0xFFFF);
    const QString hex = a.words.value(4);
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    const auto bank = parseNumber(opts.value(QStringLiteral("bank"), QStringLiteral("0")));
    SimModule *mod = m ? module(int(*m)) : nullptr;
    // QByteArray::fromHex skips invalid characters, so requiring twice as many hex digits as bytes
    // rejects odd lengths and stray characters. For example, "ABC" decodes to 2 bytes, and 4 ≠ 3.
    if (!mod || !address || bytes.isEmpty() || bytes.size() * 2 != hex.size() || !bank || *bank < 0 || *bank > 255
        || from != a.words.size())
        return error(QStringLiteral("usage: poke S M ADDR HEX [bank=B] (a module of the server)"));
    if (!mod->poke(int(*bank), quint32(*address), bytes))
        return error(QStringLiteral("the bytes do not fit the module's memory"));
    return ok();
}

QString SimServer::cmdSession() const
{
    QStringList parts;
    if (session_) {
        // The server port shown is the session's command socket, where the station sends its
        // commands.
        parts << QStringLiteral("client %1 sys-port %2 cmd-port %3 server-port %4 log %5")
                     .arg(session_->address.toString())
                     .arg(session_->stationSysPort)
                     .arg(session_->stationCmdPort)
                     .arg(session_->socket->localPort())
                     .arg(session_->logOn ? QStringLiteral("on") : QStringLiteral("off"));
    }
    if (holder_)
        parts << QStringLiteral("held %1 %2").arg(ipv4Text(holder_->address)).arg(holder_->port);
    // "ok none" means neither a connected station nor a recorded holder.
    if (parts.isEmpty())
        parts << QStringLiteral("none");
    return ok(parts.join(QLatin1Char(' ')));
}

QString SimServer::cmdCounters() const
{
    QStringList parts;
    // QMap iterates in key order, so counters are listed sorted by name; with none the answer is a
    // bare "ok".
    for (auto it = counters_.cbegin(); it != counters_.cend(); ++it)
        parts << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    return ok(parts.join(QLatin1Char(' ')));
}

} // namespace sim

namespace sim {

QString SimServer::cmdFlood(const ControlLine &a)
{
    const auto m = number(a, 2, 0, 63);
    // N lines per second for T seconds: N is 1 to 100000 and T is 1 to 3600. The module number is
    // only range-checked.
    const auto perSecond = number(a, 3, 1, 100000);
    const auto seconds = number(a, 4, 1, 3600);
    if (!m || !perSecond || !seconds)
        return error(QStringLiteral("usage: flood S M N T [kind=K] [TEXT]"));
    qsizetype textAt = 5;
    const auto opts = options(a, textAt);
    quint8 kind = 0;
    if (opts.contains(QStringLiteral("kind"))) {
        const auto k = parseNumber(opts.value(QStringLiteral("kind")));
        if (!k || *k < 0 || *k > 0xFF)
            return error(QStringLiteral("bad kind"));
        kind = quint8(*k);
    }
    if (!session_)
        return error(QStringLiteral("no station connected"));
    // Only one flood runs at a time, and the kind is validated before this check.
    if (flood_)
        return error(QStringLiteral("a flood is running"));
    Flood f;
    f.module = int(*m);
    f.kind = kind;
    f.perSecond = int(*perSecond);
    // Total lines are N × T, at most 360 000 000. For example, "flood 0 3 50 4" answers "ok 200".
    f.total = *perSecond * *seconds;
    f.text = textAt < a.words.size() ? a.restFrom(textAt) : QStringLiteral("СТРОКА");
    // The timer is owned by this object and shared by pointer with the copy stored in flood_. The
    // elapsed clock is started before the copy, so floodStep measures from this moment.
    f.timer = new QTimer(this);
    f.timer->setTimerType(Qt::PreciseTimer);
    connect(f.timer, &QTimer::timeout, this, &SimServer::floodStep);
    f.clock.start();
    flood_ = f;
    // A 5 ms precise timer drives floodStep.
    flood_->timer->start(5);
    return ok(QString::number(f.total));
}

QString SimServer::cmdTexts(const ControlLine &a)
{
    const auto m = number(a, 2, 0, 63);
    if (!m || a.words.size() != 3)
        return error(QStringLiteral("usage: texts S M"));
    QStringList parts;
    // An unknown module yields an empty list, answered as "ok 0".
    const auto list = receivedTexts_.value(int(*m));
    parts << QString::number(list.size());
    for (const auto &[address, text] : list)
        parts << QStringLiteral("%1:%2").arg(address, 2, 16, QLatin1Char('0')).arg(text);
    return ok(parts.join(u'\t'));
}

} // namespace sim
