#include "SimServer.h"

#include "Lbr8Module.h"
#include "MtxModule.h"
#include "SimModule.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>
#include <QUdpSocket>
#include <cstdio>

namespace sim {

namespace {

constexpr qint64 kMaxTimeDifference = 90;   // seconds between a station's time stamp and ours
constexpr int kEntriesPerReport = kMaxCommandData / 4;
constexpr quint8 kNoModuleAddress = 0x80;

QByteArray toCp866(const QString &text)
{
    QStringEncoder e("IBM866");
    return e.encode(text);
}

QByteArray toCp1251(const QString &text)
{
    QStringEncoder e("windows-1251");
    return e.encode(text);
}

QString fromCp1251(QByteArrayView bytes)
{
    QStringDecoder d("windows-1251");
    return d.decode(bytes);
}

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
    QMap<QString, QString> out;
    for (qsizetype i = from; i < a.words.size(); ++i) {
        const qsizetype eq = a.words[i].indexOf(QLatin1Char('='));
        if (eq <= 0) {
            if (anywhere)
                continue;
            break;
        }
        out.insert(a.words[i].left(eq), a.words[i].mid(eq + 1));
        if (!anywhere)
            from = i + 1;
    }
    return out;
}

QString error(const QString &reason) { return QStringLiteral("error ") + reason; }
QString ok(const QString &text = {}) { return text.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + text; }

} // namespace

ControlLine ControlLine::split(const QString &line)
{
    ControlLine c;
    c.line = line;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i].isSpace())
            ++i;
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

QString ControlLine::restFrom(qsizetype word) const
{
    if (word >= starts.size())
        return {};
    QString rest = line.mid(starts[word]);
    while (!rest.isEmpty() && rest.back().isSpace())
        rest.chop(1);
    return rest;
}

SimServer::SimServer(int index, const ServerDescription &description, const QHostAddress &bindAddress,
                     QRandomGenerator &random, bool verbose, QObject *parent)
    : QObject(parent), index_(index), description_(description), bind_(bindAddress), random_(random),
      verbose_(verbose), expectedCheck_(passwordCheck(toCp1251(description.password), toCp1251(description.salt)))
{
}

SimServer::~SimServer() = default;

bool SimServer::start(QString *errorText)
{
    for (const ModuleDescription &d : description_.modules) {
        auto m = createModule(d, errorText);
        if (!m) {
            *errorText = QStringLiteral("server %1: %2").arg(index_).arg(*errorText);
            return false;
        }
        modules_[d.number] = std::move(m);
    }
    system_ = new QUdpSocket(this);
    // Exclusive: a second simulator on the same port must fail, not share the datagrams.
    if (!system_->bind(bind_, description_.sysPort, QAbstractSocket::DontShareAddress)) {
        *errorText = QStringLiteral("server %1: cannot bind the system socket to %2:%3: %4")
                         .arg(index_)
                         .arg(bind_.toString())
                         .arg(description_.sysPort)
                         .arg(system_->errorString());
        return false;
    }
    connect(system_, &QUdpSocket::readyRead, this, &SimServer::readSystemSocket);
    return true;
}

quint16 SimServer::sysPort() const
{
    return system_ ? system_->localPort() : 0;
}

quint32 SimServer::now() const
{
    return quint32(QDateTime::currentSecsSinceEpoch() + skew_);
}

bool SimServer::isDown() const
{
    return !downUntil_.hasExpired();
}

SimModule *SimServer::module(int number) const
{
    const auto it = modules_.find(number);
    return it == modules_.end() ? nullptr : it->second.get();
}

// ---- received datagrams -------------------------------------------------------------------------

void SimServer::readSystemSocket()
{
    while (system_->hasPendingDatagrams()) {
        const QNetworkDatagram d = system_->receiveDatagram();
        if (!d.isValid())
            continue;
        if (verbose_)
            std::fprintf(stderr, "[%d] sys rx %s:%d %s\n", index_, qPrintable(d.senderAddress().toString()),
                         d.senderPort(), d.data().toHex(' ').constData());
        const auto p = SystemPacket::decode(d.data());
        if (!p) {
            count(QStringLiteral("sys-garbage"));
            continue;
        }
        if (isDown()) {
            count(QStringLiteral("down-ignored"));
            continue;
        }
        count(QStringLiteral("sys-rx"));
        count(QStringLiteral("sys-rx-%1").arg(p->code));
        if (p->termId != description_.termId)
            count(QStringLiteral("termid-mismatch"));
        const auto decision = faults_.decide(FaultPlan::Direction::In, FaultPlan::Socket::System, p->code, random_);
        if (decision.drop) {
            count(QStringLiteral("in-dropped"));
            continue;
        }
        const QHostAddress from = d.senderAddress();
        const quint16 port = quint16(d.senderPort());
        if (decision.copies > 1)
            count(QStringLiteral("in-duplicated"), decision.copies - 1);
        for (int i = 0; i < decision.copies; ++i) {
            if (decision.delayMs > 0) {
                count(QStringLiteral("in-delayed"));
                QTimer::singleShot(decision.delayMs, this, [this, p = *p, from, port] { handleSystem(p, from, port); });
            } else {
                handleSystem(*p, from, port);
            }
        }
    }
}

void SimServer::handleSystem(const SystemPacket &p, const QHostAddress &from, quint16 port)
{
    switch (p.code) {
    case 0: {
        SystemPacket reply;
        reply.code = 1;
        reply.data = p.data;
        sendSystem(reply, from, port);
        break;
    }
    case 4:
        if (session_ && session_->address.isEqual(from))
            endSession();
        break;
    case 16:
    case 17:
        handleOpen(p, from, port);
        break;
    default:
        count(QStringLiteral("sys-unknown"));
        break;
    }
}

void SimServer::handleOpen(const SystemPacket &p, const QHostAddress &from, quint16 port)
{
    SystemPacket reply;
    reply.code = p.code;
    auto refuse = [&](quint16 status, const QByteArray &text, const char *counterName) {
        reply.status = status;
        reply.data = text;
        count(QString::fromLatin1(counterName));
        sendSystem(reply, from, port);
    };
    if (refusal_) {
        const auto [status, text] = *refusal_;
        refusal_.reset();
        refuse(status, text, "refused");
        return;
    }
    // The check value comes first: a station that cannot prove the password learns nothing more.
    if (p.check != expectedCheck_) {
        refuse(description_.badPasswordStatus, toCp1251(description_.badPasswordText), "refused-password");
        return;
    }
    if (qAbs(qint64(p.timeStamp) - qint64(now())) > kMaxTimeDifference) {
        refuse(18, {}, "refused-time");
        return;
    }
    const bool otherStation = session_ && !session_->address.isEqual(from);
    if (p.code == 16 && (holder_ || otherStation)) {
        reply.status = 19;
        if (otherStation) {
            reply.field12 = session_->address.toIPv4Address();
            reply.port = session_->stationSysPort;
        } else {
            reply.field12 = holder_->address;
            reply.port = holder_->port;
        }
        count(QStringLiteral("busy"));
        sendSystem(reply, from, port);
        return;
    }
    if (p.code == 17 && (holder_ || otherStation)) {
        // Forced connection: the station that held the server is told so and loses it.
        if (otherStation) {
            CommandPacket notice;
            notice.code = 22;
            notice.address = kNoModuleAddress;
            sendCommand(notice);
        }
        holder_.reset();
        count(QStringLiteral("takeovers"));
    }
    endSession();
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(bind_, 0)) {
        delete socket;
        refuse(2, QByteArrayLiteral("NO SOCKET"), "refused-socket");
        return;
    }
    connect(socket, &QUdpSocket::readyRead, this, &SimServer::readCommandSocket);
    Session s;
    s.id = nextSessionId_++;
    s.address = from;
    s.stationSysPort = port;
    s.stationCmdPort = p.port;
    s.socket = socket;
    s.hostText = fromCp1251(p.data.left(p.data.indexOf('\0') < 0 ? p.data.size() : p.data.indexOf('\0')));
    session_ = s;
    count(QStringLiteral("opens"));
    reply.status = description_.acceptStatus;
    reply.port = socket->localPort();
    sendSystem(reply, from, port);
}

void SimServer::readCommandSocket()
{
    auto *socket = qobject_cast<QUdpSocket *>(sender());
    if (!socket)
        return;
    // A packet may end the session (and close this socket) in the middle of the loop.
    while (session_ && session_->socket == socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket->receiveDatagram();
        if (!d.isValid())
            continue;
        if (verbose_)
            std::fprintf(stderr, "[%d] cmd rx %s:%d %s\n", index_, qPrintable(d.senderAddress().toString()),
                         d.senderPort(), d.data().toHex(' ').constData());
        // Only the station that opened the command socket speaks on it.
        if (!d.senderAddress().isEqual(session_->address) || d.senderPort() != session_->stationCmdPort) {
            count(QStringLiteral("cmd-foreign"));
            continue;
        }
        const auto p = CommandPacket::decode(d.data());
        if (!p) {
            count(QStringLiteral("cmd-garbage"));
            continue;
        }
        if (isDown()) {
            count(QStringLiteral("down-ignored"));
            continue;
        }
        count(QStringLiteral("cmd-rx"));
        count(QStringLiteral("cmd-rx-%1").arg(p->code));
        if (p->termId != description_.termId)
            count(QStringLiteral("termid-mismatch"));
        const auto decision = faults_.decide(FaultPlan::Direction::In, FaultPlan::Socket::Command, p->code, random_);
        if (decision.drop) {
            count(QStringLiteral("in-dropped"));
            continue;
        }
        const quint64 id = session_->id;
        if (decision.copies > 1)
            count(QStringLiteral("in-duplicated"), decision.copies - 1);
        for (int i = 0; i < decision.copies; ++i) {
            if (decision.delayMs > 0) {
                count(QStringLiteral("in-delayed"));
                QTimer::singleShot(decision.delayMs, this, [this, p = *p, id] { handleCommand(p, id); });
            } else {
                handleCommand(*p, id);
            }
        }
    }
}

void SimServer::handleCommand(const CommandPacket &p, quint64 sessionId)
{
    if (!session_ || session_->id != sessionId)
        return; // a delayed packet of a session that has ended
    switch (p.code) {
    case 0: {
        CommandPacket reply;
        reply.code = 1;
        reply.data = p.data;
        sendCommand(reply);
        break;
    }
    case 1:
        break;
    case 4:
        endSession();
        break;
    case 16:
        if (p.kind == 0x0F)
            handleModuleFrame(p);
        else
            handleTerminalInput(p);
        break;
    case 18:
        sendConfiguration(18);
        break;
    case 19: {
        session_->logOn = p.param == 1;
        CommandPacket reply;
        reply.code = 19;
        reply.status = session_->logOn ? 0x8000 : 0;
        reply.address = kNoModuleAddress;
        sendCommand(reply);
        break;
    }
    case 21:
        break; // terminal mode switch: nothing to show for it yet
    default:
        count(QStringLiteral("cmd-unknown"));
        break;
    }
}

void SimServer::handleModuleFrame(const CommandPacket &p)
{
    const int number = p.address & 0x3F;
    SimModule *m = module(number);
    if (!m) {
        count(QStringLiteral("no-module"));
        return;
    }
    count(QStringLiteral("mod-%1-rx").arg(number));
    lastFrames_[number] = p.data;
    auto mute = mutes_.find(number);
    if (mute != mutes_.end()) {
        count(QStringLiteral("mod-%1-muted").arg(number));
        if (*mute > 0 && --*mute == 0)
            mutes_.erase(mute);
        return;
    }
    if (m->family() == SimModule::Family::Mtx) {
        const auto body = mtxBody(p.data);
        if (body && body->size() >= 4 && body->startsWith(QByteArrayView("\xB0\x21\x07\x01", 4))) {
            handleRelayed(*m, p, *body);
            return;
        }
    }
    const QList<QByteArray> frames = m->handleFrame(p.data);
    if (frames.isEmpty())
        count(QStringLiteral("mod-%1-unanswered").arg(number));
    for (const QByteArray &frame : frames) {
        CommandPacket reply;
        reply.code = 17;
        reply.kind = 0x0F;
        reply.address = p.address;
        reply.data = frame;
        count(QStringLiteral("mod-%1-tx").arg(number));
        sendCommand(reply);
    }
}

// A request for a module reached through `relay`: B0 21 07 01, inner length + 1, direction, inner
// request. The module behind that direction answers; the reply goes back wrapped the same way, its
// length byte holding the inner reply's length.
void SimServer::handleRelayed(SimModule &relay, const CommandPacket &p, const QByteArray &body)
{
    count(QStringLiteral("relayed"));
    if (body.size() < 6 || quint8(body[4]) != body.size() - 5) {
        count(QStringLiteral("relay-bad"));
        return;
    }
    const int direction = quint8(body[5]);
    const QByteArray inner = body.mid(6);
    MtxModule *target = nullptr;
    for (const auto &[number, m] : modules_) {
        if (m->description().through == relay.number() && m->description().napr == direction
            && m->family() == SimModule::Family::Mtx) {
            target = static_cast<MtxModule *>(m.get());
            break;
        }
    }
    if (!target) {
        count(QStringLiteral("relay-unknown"));
        return;
    }
    count(QStringLiteral("mod-%1-relayed").arg(target->number()));
    const auto answer = target->answerRequest(inner);
    if (!answer) {
        count(QStringLiteral("mod-%1-unanswered").arg(target->number()));
        return;
    }
    QByteArray wrapped = QByteArrayLiteral("\xB0\x21\x07\x01");
    wrapped.append(char(quint8(answer->size()))).append(char(quint8(direction))).append(*answer);
    CommandPacket reply;
    reply.code = 17;
    reply.kind = 0x0F;
    reply.address = p.address;
    reply.data = mtxFrame(wrapped);
    count(QStringLiteral("mod-%1-tx").arg(relay.number()));
    sendCommand(reply);
}

void SimServer::handleTerminalInput(const CommandPacket &p)
{
    const int number = p.address & 0x3F;
    count(QStringLiteral("mod-%1-text").arg(number));
    const qsizetype end = p.data.indexOf('\0');
    const QByteArray text = end < 0 ? p.data : p.data.left(end);
    lastTexts_[number] = text;
    if (!module(number)) {
        count(QStringLiteral("no-module"));
        return;
    }
    // The module's terminal repeats the command as an echo line.
    CommandPacket echo;
    echo.code = 17;
    echo.kind = 0x07;
    echo.address = p.address;
    echo.data = toCp866(fromCp1251(text));
    sendCommand(echo);
}

void SimServer::sendConfiguration(quint16 code)
{
    QList<QByteArray> entries;
    for (const auto &[number, m] : modules_) {
        QByteArray e(4, '\0');
        e[0] = char(number);
        e[1] = char(m->kind());
        e[2] = char(m->mainState());
        e[3] = char(m->reserveState());
        entries.append(e);
    }
    qsizetype i = 0;
    do {
        CommandPacket report;
        report.code = code;
        report.address = kNoModuleAddress;
        for (int k = 0; k < kEntriesPerReport && i < entries.size(); ++k, ++i)
            report.data.append(entries[i]);
        sendCommand(report);
    } while (i < entries.size());
}

void SimServer::endSession()
{
    if (!session_)
        return;
    session_->socket->close();
    session_->socket->deleteLater();
    session_.reset();
}

// ---- sending -------------------------------------------------------------------------------------

void SimServer::sendSystem(SystemPacket p, const QHostAddress &to, quint16 port)
{
    p.termId = description_.termId;
    p.timeStamp = now();
    count(QStringLiteral("sys-tx-%1").arg(p.code));
    const auto decision = faults_.decide(FaultPlan::Direction::Out, FaultPlan::Socket::System, p.code, random_);
    if (decision.drop) {
        count(QStringLiteral("out-dropped"));
        return;
    }
    const QByteArray bytes = p.encode();
    if (decision.copies > 1)
        count(QStringLiteral("out-duplicated"), decision.copies - 1);
    for (int i = 0; i < decision.copies; ++i) {
        if (decision.delayMs > 0) {
            count(QStringLiteral("out-delayed"));
            QTimer::singleShot(decision.delayMs, this,
                               [this, bytes, to, port] { sendDatagram(system_, bytes, to, port, "sys"); });
        } else {
            sendDatagram(system_, bytes, to, port, "sys");
        }
    }
}

void SimServer::sendCommand(CommandPacket p)
{
    if (!session_)
        return;
    p.termId = description_.termId;
    p.sequence = ++sequence_;
    count(QStringLiteral("cmd-tx-%1").arg(p.code));
    const auto decision = faults_.decide(FaultPlan::Direction::Out, FaultPlan::Socket::Command, p.code, random_);
    if (decision.drop) {
        count(QStringLiteral("out-dropped"));
        return;
    }
    const QByteArray bytes = p.encode();
    const quint64 id = session_->id;
    if (decision.copies > 1)
        count(QStringLiteral("out-duplicated"), decision.copies - 1);
    for (int i = 0; i < decision.copies; ++i) {
        if (decision.delayMs > 0) {
            count(QStringLiteral("out-delayed"));
            QTimer::singleShot(decision.delayMs, this, [this, bytes, id] {
                if (session_ && session_->id == id)
                    sendDatagram(session_->socket, bytes, session_->address, session_->stationCmdPort, "cmd");
            });
        } else {
            sendDatagram(session_->socket, bytes, session_->address, session_->stationCmdPort, "cmd");
        }
    }
}

void SimServer::sendDatagram(QUdpSocket *socket, const QByteArray &bytes, const QHostAddress &to, quint16 port,
                             const char *what)
{
    if (verbose_)
        std::fprintf(stderr, "[%d] %s tx %s:%d %s\n", index_, what, qPrintable(to.toString()), port,
                     bytes.toHex(' ').constData());
    socket->writeDatagram(bytes, to, port);
}

// ---- control commands ----------------------------------------------------------------------------

QString SimServer::execute(const ControlLine &a)
{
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
        holder_.reset();
        return ok();
    }
    if (verb == QLatin1String("refuse"))
        return cmdRefuse(a);
    if (verb == QLatin1String("skew")) {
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
    if (verb == QLatin1String("clear")) {
        faults_.clear();
        mutes_.clear();
        refusal_.reset();
        downUntil_ = QDeadlineTimer(0);
        return ok();
    }
    if (verb == QLatin1String("session"))
        return cmdSession();
    if (verb == QLatin1String("counters"))
        return cmdCounters();
    if (verb == QLatin1String("counter")) {
        if (a.words.size() != 3)
            return error(QStringLiteral("usage: counter S NAME"));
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
        const auto m = number(a, 2, 0, 63);
        if (!m || a.words.size() != 3)
            return error(QStringLiteral("usage: %1 S M").arg(verb));
        const auto &map = verb == QLatin1String("last-frame") ? lastFrames_ : lastTexts_;
        return ok(QString::fromLatin1(map.value(int(*m)).toHex().toUpper()));
    }
    if (verb == QLatin1String("restart")) {
        const auto m = number(a, 2, 0, 63);
        SimModule *mod = m ? module(int(*m)) : nullptr;
        if (!mod || mod->family() != SimModule::Family::Lbr8)
            return error(QStringLiteral("usage: restart S M (an LBR8 module)"));
        if (!session_)
            return error(QStringLiteral("no station connected"));
        CommandPacket p;
        p.code = 17;
        p.kind = 0x0F;
        p.address = mod->frameAddress();
        p.data = Lbr8Module::restartFrame();
        sendCommand(p);
        return ok();
    }
    return error(QStringLiteral("unknown command ") + verb);
}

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
    mod->setStates(*main, *reserve);
    if (!session_)
        return ok(QStringLiteral("not sent: no station connected"));
    CommandPacket p;
    p.code = quint16(*code);
    p.address = kNoModuleAddress;
    p.data = QByteArray(4, '\0');
    p.data[0] = char(mod->number());
    p.data[1] = char(mod->kind());
    p.data[2] = char(*main);
    p.data[3] = char(*reserve);
    sendCommand(p);
    return ok();
}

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
        CommandPacket p;
        p.code = 3;
        p.address = kNoModuleAddress;
        sendCommand(p);
        endSession();
    }
    downUntil_ = QDeadlineTimer(ms);
    return ok();
}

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
    holder_ = Holder{address.toIPv4Address(), quint16(*port)};
    return ok();
}

QString SimServer::cmdRefuse(const ControlLine &a)
{
    const auto status = number(a, 2, 0, 0xFFFF);
    if (!status)
        return error(QStringLiteral("usage: refuse S STATUS [TEXT]"));
    refusal_ = qMakePair(quint16(*status), toCp1251(a.restFrom(3)).left(kMaxSystemDatagram - kHeaderSize));
    return ok();
}

QString SimServer::cmdFault(const ControlLine &a, FaultPlan::Kind kind)
{
    QString reason;
    const auto rule = FaultPlan::parseRule(kind, a.words.mid(2), &reason);
    if (!rule)
        return error(reason);
    faults_.add(*rule);
    return ok();
}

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
        const int size = shortOne ? int(random_.bounded(1, kHeaderSize)) : int(random_.bounded(kHeaderSize, maxSize + 1));
        QByteArray bytes(size, '\0');
        for (char &b : bytes)
            b = char(random_.bounded(256));
        if (!shortOne && quint8(bytes[0]) == kMarker)
            bytes[0] = char(kMarker + 1);
        sendDatagram(socket, bytes, session_->address, port, cmd ? "cmd" : "sys");
    }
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
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(bind_, 0)) {
        delete socket;
        return error(QStringLiteral("cannot bind a socket"));
    }
    QByteArray bytes;
    quint16 port = 0;
    if (socketName == QLatin1String("sys")) {
        SystemPacket p;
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
    socket->deleteLater();
    count(QStringLiteral("foreign-tx"));
    return ok();
}

QString SimServer::cmdMute(const ControlLine &a)
{
    const auto m = number(a, 2, 0, 63);
    const QString amount = a.words.value(3);
    if (!m || !module(int(*m)) || a.words.size() != 4)
        return error(QStringLiteral("usage: mute S M N|all|off (a module of the server)"));
    if (amount == QLatin1String("off")) {
        mutes_.remove(int(*m));
        return ok();
    }
    if (amount == QLatin1String("all")) {
        mutes_[int(*m)] = -1;
        return ok();
    }
    const auto n = parseNumber(amount);
    if (!n || *n < 1)
        return error(QStringLiteral("usage: mute S M N|all|off"));
    mutes_[int(*m)] = *n;
    return ok();
}

QString SimServer::cmdMem(const ControlLine &a)
{
    qsizetype from = 5;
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
        parts << QStringLiteral("client %1 sys-port %2 cmd-port %3 server-port %4 log %5")
                     .arg(session_->address.toString())
                     .arg(session_->stationSysPort)
                     .arg(session_->stationCmdPort)
                     .arg(session_->socket->localPort())
                     .arg(session_->logOn ? QStringLiteral("on") : QStringLiteral("off"));
    }
    if (holder_)
        parts << QStringLiteral("held %1 %2").arg(ipv4Text(holder_->address)).arg(holder_->port);
    if (parts.isEmpty())
        parts << QStringLiteral("none");
    return ok(parts.join(QLatin1Char(' ')));
}

QString SimServer::cmdCounters() const
{
    QStringList parts;
    for (auto it = counters_.cbegin(); it != counters_.cend(); ++it)
        parts << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    return ok(parts.join(QLatin1Char(' ')));
}

} // namespace sim
