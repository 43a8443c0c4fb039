/*
 * Runs one simulated exchange control server over UDP. The system socket answers echoes,
 * end-of-connection requests and open requests. An accepted open creates a command socket and a
 * Session record, and every later command, delayed handler and send is checked against that
 * record's id. Incoming command packets go to the modules as frames, to a RUN or monitor echo as
 * text, to configuration and logging answers, or to mode switches that change a module's state
 * bytes. Every received and sent packet passes through the fault plan, which may drop, duplicate
 * or delay it, and named counters record each outcome.
 */
#include "SimServer.h"

#include "MtxModule.h"
#include "SimModule.h"
#include "SimText.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <cstdio>

namespace sim {

namespace {

// An open request whose time stamp is more than 90 seconds off the server's clock, skew included,
// is refused with status 18.
constexpr qint64 kMaxTimeDifference = 90;   // seconds between a station's time stamp and ours
// Each module entry is 4 bytes, so one configuration report holds 142 / 4 = 35 entries.
constexpr int kEntriesPerReport = kMaxCommandData / 4;
constexpr int kLingerMs = 10000;             // life of a command socket after its session

} // namespace

// Computes the expected check value once, from the password and salt as CP1251 bytes, so each open
// request only compares two numbers.
SimServer::SimServer(int index, const ServerDescription &description, const QHostAddress &bindAddress,
                     QRandomGenerator &random, bool verbose, QObject *parent)
    : QObject(parent), index_(index), description_(description), bind_(bindAddress), random_(random),
      verbose_(verbose), expectedCheck_(passwordCheck(toCp1251(description.password), toCp1251(description.salt)))
{
}

SimServer::~SimServer() = default;

// Builds the modules in description order, keyed by number, so a later description with the same
// number replaces an earlier one. The first failure stops the build and puts the server index in
// front of createModule's reason.
bool SimServer::buildModules(QString *errorText)
{
    for (const ModuleDescription &d : description_.modules) {
        auto m = createModule(d, errorText);
        if (!m) {
            *errorText = QStringLiteral("server %1: %2").arg(index_).arg(*errorText);
            return false;
        }
        modules_[d.number] = std::move(m);
    }
    return true;
}

bool SimServer::start(QString *errorText)
{
    // The socket binds to the description's port on the given address; readyRead is connected only
    // after the bind succeeds.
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
    // Before start there is no socket and the port reads 0; with a description port of 0, this
    // gives the port the system picked.
    return system_ ? system_->localPort() : 0;
}

quint32 SimServer::now() const
{
    // Gives seconds since 1970 shifted by skew_. The same value stamps outgoing packets and checks
    // a station's time stamp.
    return quint32(QDateTime::currentSecsSinceEpoch() + skew_);
}

bool SimServer::isDown() const
{
    // The server counts as down until downUntil_ expires. While down, both sockets still read
    // datagrams, but they count and ignore them.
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
    // Each datagram is decoded, counted and passed through the inbound fault plan. Every copy the
    // plan asks for is handled, either at once or after the delay, with its own copy of the
    // packet, sender and port.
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
        // A wrong terminal id is only counted; the packet is still handled.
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
    // Code 0 is echoed back as code 1 with the same data, and codes 16 and 17 are open requests.
    // Any other code is counted and gets no answer.
    switch (p.code) {
    case 0: {
        SystemPacket reply;
        reply.code = 1;
        reply.data = p.data;
        sendSystem(reply, from, port);
        break;
    }
    case 4:
        // Only the session's own station may end it: it must have the same address and, when
        // stations are told apart by port, the same system port.
        if (session_ && session_->address.isEqual(from) && (!description_.stationsByPort || session_->stationSysPort == port))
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
    // A pending refusal answers the next open request whatever that request contains, then clears
    // itself so later requests go through the normal checks.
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
    // A time stamp 100 s away from now() is refused with status 18 and no text; one 90 s away is
    // still accepted.
    if (qAbs(qint64(p.timeStamp) - qint64(now())) > kMaxTimeDifference) {
        refuse(18, {}, "refused-time");
        return;
    }
    // A live session belongs to another station when the address differs or, with stationsByPort,
    // when the system port differs.
    const bool otherStation = session_
        && (!session_->address.isEqual(from) || (description_.stationsByPort && session_->stationSysPort != port));
    // A code-16 request gives way to a holder or another station: the reply has status 19 with
    // that holder's IPv4 address and port, and the session is left unchanged.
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
        // Clearing holder_ on a take-over means later plain opens are no longer answered busy
        // because of it.
        holder_.reset();
        count(QStringLiteral("takeovers"));
    }
    // Any earlier session, even one of this same station, ends before the new one starts; its
    // socket lingers.
    endSession();
    auto *socket = new QUdpSocket(this);
    // Port 0 lets the system pick the command port, which the reply then tells the station.
    if (!socket->bind(bind_, 0)) {
        delete socket;
        refuse(2, QByteArrayLiteral("NO SOCKET"), "refused-socket");
        return;
    }
    connect(socket, &QUdpSocket::readyRead, this, &SimServer::readCommandSocket);
    Session s;
    // Session ids only grow, so delayed packets and timers of an old session never match a new
    // one.
    s.id = nextSessionId_++;
    s.address = from;
    s.stationSysPort = port;
    // The station's command port comes from the request's port field, not from the sender's
    // address.
    s.stationCmdPort = p.port;
    s.socket = socket;
    // The host text is the request data up to its first zero byte, or all of the data when there
    // is no zero byte.
    s.hostText = fromCp1251(p.data.left(p.data.indexOf('\0') < 0 ? p.data.size() : p.data.indexOf('\0')));
    session_ = s;
    count(QStringLiteral("opens"));
    reply.status = description_.acceptStatus;
    reply.port = socket->localPort();
    sendSystem(reply, from, port);
}

void SimServer::readCommandSocket()
{
    // Every command socket, lingering ones included, calls this slot, so sender() tells which
    // socket fired.
    auto *socket = qobject_cast<QUdpSocket *>(sender());
    if (!socket)
        return;
    // A packet may end the session in the middle of the loop; what is left belongs to a session
    // that has ended.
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
        // The id is captured so that a delayed copy is dropped if its session has ended in the
        // meantime.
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
    // Datagrams left on a socket whose session has ended are read, thrown away and counted as
    // late. The BoundState test stops this once the linger timer has closed the socket.
    while (socket->state() == QAbstractSocket::BoundState && socket->hasPendingDatagrams()
           && (!session_ || session_->socket != socket)) {
        socket->receiveDatagram();
        count(QStringLiteral("cmd-late"));
    }
}

void SimServer::handleCommand(const CommandPacket &p, quint64 sessionId)
{
    if (!session_ || session_->id != sessionId)
        return; // a delayed packet of a session that has ended
    // Code 1 is taken and ignored. Code 16 carries either a module frame (kind 0Fh) or terminal
    // text, 18 asks for the configuration and 19 switches logging.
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
        // Logging is on only for parameter 1; the reply shows the setting in the status, 8000h for
        // on and 0 for off.
        session_->logOn = p.param == 1;
        CommandPacket reply;
        reply.code = 19;
        reply.status = session_->logOn ? 0x8000 : 0;
        reply.address = kNoModuleAddress;
        sendCommand(reply);
        break;
    }
    case 21:
        handleModeSwitch(p);
        break;
    default:
        count(QStringLiteral("cmd-unknown"));
        break;
    }
}

void SimServer::handleModuleFrame(const CommandPacket &p)
{
    // The low six bits give the module number, so address bytes C5h and 85h both reach module 5.
    const int number = p.address & 0x3F;
    SimModule *m = module(number);
    if (!m) {
        count(QStringLiteral("no-module"));
        return;
    }
    count(QStringLiteral("mod-%1-rx").arg(number));
    // The last frame is stored before the mute check, so frames sent to a muted module are still
    // recorded.
    lastFrames_[number] = p.data;
    auto mute = mutes_.find(number);
    if (mute != mutes_.end()) {
        count(QStringLiteral("mod-%1-muted").arg(number));
        // A positive mute count swallows that many frames and then lifts the mute; a count of zero
        // or less keeps the module muted.
        if (*mute > 0 && --*mute == 0)
            mutes_.erase(mute);
        return;
    }
    if (m->family() == SimModule::Family::Mtx) {
        const auto body = mtxBody(p.data);
        // MTX bodies that start B0 21 07 01 are requests for a module behind this one, and the
        // relayed module answers them instead.
        if (body && body->size() >= 4 && body->startsWith(QByteArrayView("\xB0\x21\x07\x01", 4))) {
            handleRelayed(*m, p, *body);
            return;
        }
    }
    const QList<QByteArray> frames = m->handleFrame(p.data);
    if (frames.isEmpty())
        count(QStringLiteral("mod-%1-unanswered").arg(number));
    // Each answer frame goes back as its own code-17 packet with kind 0Fh and the request's
    // address byte, in the order the module gave them.
    const auto send = [this, number, address = p.address](const QList<QByteArray> &out) {
        for (const QByteArray &frame : out) {
            CommandPacket reply;
            reply.code = 17;
            reply.kind = 0x0F;
            reply.address = address;
            reply.data = frame;
            count(QStringLiteral("mod-%1-tx").arg(number));
            sendCommand(reply);
        }
    };
    // A module that takes its time (a diagnosis) answers later, in the session of the moment.
    if (const int delay = m->answerDelayMs(); delay > 0 && !frames.isEmpty())
        QTimer::singleShot(delay, this, [send, frames] { send(frames); });
    else
        send(frames);
}

// A request for a module reached through `relay`: B0 21 07 01, inner length + 1, direction, inner
// request. The module behind that direction answers; the reply goes back wrapped the same way, its
// length byte holding the inner reply's length.
void SimServer::handleRelayed(SimModule &relay, const CommandPacket &p, const QByteArray &body)
{
    count(QStringLiteral("relayed"));
    // The length byte must count the direction byte and the inner request. For example, a 10-byte
    // body needs 05h at index 4, which leaves the direction at index 5 and a 4-byte inner request.
    if (body.size() < 6 || quint8(body[4]) != body.size() - 5) {
        count(QStringLiteral("relay-bad"));
        return;
    }
    const int direction = quint8(body[5]);
    const QByteArray inner = body.mid(6);
    MtxModule *target = nullptr;
    // The first MTX module found whose description names this relay as its through module and
    // matches the direction is the one that answers.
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
    // The reply leaves with the request's address byte and is counted as a send by the relay, not
    // by the target.
    count(QStringLiteral("mod-%1-tx").arg(relay.number()));
    sendCommand(reply);
}

namespace {

// The teleprinter codes a machine in RUN reads: three registers (Russian, figures, Latin) of 32
// codes, switched by the shift codes 0, 27 and 31; carriage return, space and line feed are the
// same in every register.
constexpr quint8 simShiftRussian = 0, simShiftFigures = 27, simShiftLatin = 31;

// A code outside the 32-entry table gives a null character. Any register other than figures or
// Latin reads as Russian.
QChar simTeleprinterChar(quint8 reg, quint8 code)
{
    static const QString russian = QString::fromUtf16(u"\0т\rо хнм\nлргипцжездбсыфьавй уяк ", 32);
    static const QString figures = QString::fromUtf16(u"\0" u"5\r9 щ,.\n)4ш80:=3+*?\"6э/-2ю 71( ", 32);
    static const QString latin = QString::fromUtf16(u"\0T\rO HNM\nLRGIPCVEZDBSYFXAWJ UQK ", 32);
    const QString &table = reg == simShiftFigures ? figures : reg == simShiftLatin ? latin : russian;
    return code < table.size() ? table.at(code) : QChar();
}

} // namespace

void SimServer::sendTerminalLine(quint8 kind, quint8 address, const QByteArray &cp866)
{
    CommandPacket line;
    line.code = 17;
    line.kind = kind;
    line.address = address;
    // Text longer than 142 bytes is cut to what fits in one command packet.
    line.data = cp866.left(kMaxCommandData);
    sendCommand(line);
}

void SimServer::handleTerminalInput(const CommandPacket &p)
{
    const int number = p.address & 0x3F;
    count(QStringLiteral("mod-%1-text").arg(number));
    const qsizetype end = p.data.indexOf('\0');
    // A command in teleprinter codes may hold code 0 (the shift to Russian): only text ends at zero.
    SimModule *mod = module(number);
    // Bits 7–6 equal to 01 select the reserve machine. RUN needs an MTX module, bit 7 clear and
    // bit 08h set in that machine's state byte.
    const bool reserve = (p.address & 0xC0) == 0x40;
    const quint8 state = mod ? (reserve ? mod->reserveState() : mod->mainState()) : 0;
    const bool run = mod && mod->family() == SimModule::Family::Mtx && (p.address & 0x80) == 0 && (state & 0x08);
    // In RUN, all of the data is read as codes; otherwise the text stops at its first zero byte,
    // or runs to the end when there is none.
    const QByteArray text = run || end < 0 ? p.data : p.data.left(end);
    // The text is recorded even when the module number is unknown.
    lastTexts_[number] = text;
    if (!mod) {
        count(QStringLiteral("no-module"));
        return;
    }
    if (run) {
        // The machine reads the codes in the register of its last shift, kept from command to
        // command; it takes a command up to its end mark "-" (or a lone line feed).
        quint8 &reg = teleprinterRegisters_[p.address];
        QString command;
        bool understood = true;
        for (char byte : text) {
            const quint8 code = quint8(byte);
            // A shift code only changes the register, which is kept per address byte from one
            // command to the next.
            if (code == simShiftRussian || code == simShiftFigures || code == simShiftLatin) {
                reg = code;
                continue;
            }
            // Codes above 31 mark the command as not understood, but reading continues. Code 4
            // reads as a space in any register.
            if (code > 31 || (reg != simShiftRussian && reg != simShiftFigures && reg != simShiftLatin && code != 4)) {
                understood = false;
                continue;
            }
            const QChar c = code == 4 ? QChar(u' ') : simTeleprinterChar(reg, code);
            // Carriage returns and line feeds are dropped, so the command becomes a single line.
            if (c == u'\n' || c == u'\r')
                continue;
            command.append(c);
        }
        receivedTexts_[number].append({p.address, command});
        // The machine first echoes what it read as kind 07h, then answers as kind 00h. It reports
        // success with the command, or not understood when a code was unreadable or nothing was
        // read.
        sendTerminalLine(0x07, p.address, toCp866(command));
        if (understood && !command.isEmpty())
            sendTerminalLine(0x00, p.address, toCp866(QStringLiteral("ВЫПОЛНЕНО: ") + command));
        else
            sendTerminalLine(0x00, p.address, toCp866(QStringLiteral("НЕПОНЯТНАЯ КОМАНДА")));
        return;
    }
    // A machine in Monitor (and an LBR8 module) repeats the command and prompts for the next one.
    QByteArray plain = text;
    // Trailing CR and LF bytes are removed before the echo. The text arrives in CP1251 and is
    // echoed in CP866.
    while (plain.endsWith('\r') || plain.endsWith('\n'))
        plain.chop(1);
    receivedTexts_[number].append({p.address, fromCp1251(plain)});
    sendTerminalLine(0x07, p.address, toCp866(fromCp1251(plain)));
    sendTerminalLine(0x07, p.address, toCp866(mod->family() == SimModule::Family::Lbr8 ? QStringLiteral("LBR>")
                                                                                     : QStringLiteral("MON>")));
}

void SimServer::handleModeSwitch(const CommandPacket &p)
{
    count(QStringLiteral("mode-switch"));
    SimModule *mod = module(p.address & 0x3F);
    // Only MTX modules switch, and only with parameter 8000h or 4000h.
    if (!mod || mod->family() != SimModule::Family::Mtx || (p.param != 0x8000 && p.param != 0x4000)) {
        count(QStringLiteral("mode-switch-bad"));
        return;
    }
    // 8000h sets state 08h, the bit that RUN detection tests; 4000h sets 04h.
    const quint8 state = p.param == 0x8000 ? 0x08 : 0x04;
    const bool reserve = (p.address & 0x40) != 0;
    // Only the addressed machine's state byte changes; the other machine keeps its value.
    mod->setStates(reserve ? mod->mainState() : state, reserve ? state : mod->reserveState());
    // A machine that restarts in another mode reads from no register until its first shift.
    teleprinterRegisters_.remove(p.address);
    CommandPacket report;
    report.code = 20;
    report.address = kNoModuleAddress;
    // The report holds a single 4-byte entry (number, kind, main state, reserve state), laid out
    // like a configuration entry.
    report.data = QByteArray(4, '\0');
    report.data[0] = char(mod->number());
    report.data[1] = char(mod->kind());
    report.data[2] = char(mod->mainState());
    report.data[3] = char(mod->reserveState());
    sendCommand(report);
}

void SimServer::floodStep()
{
    if (!flood_)
        return;
    Flood &f = *flood_;
    // The lines due are those the rate allows since the start, plus one, capped at the total. At
    // 50 per second and 100 ms elapsed, 6 lines are due.
    const qint64 due = qMin(f.total, f.clock.elapsed() * f.perSecond / 1000 + 1);
    while (f.sent < due && session_) {
        ++f.sent;
        sendTerminalLine(f.kind, quint8(f.module), toCp866(QStringLiteral("%1 %2").arg(f.text).arg(f.sent)));
        count(QStringLiteral("flood-tx"));
    }
    // The flood stops when every line is out or the session has gone. Its timer is deleted later,
    // not inside its own signal.
    if (f.sent >= f.total || !session_) {
        f.timer->deleteLater();
        flood_.reset();
        count(QStringLiteral("flood-done"));
    }
}

void SimServer::sendConfiguration(quint16 code)
{
    // An empty module list still yields one report with no entries, because the loop body runs at
    // least once. Forty modules give two reports, of 35 and 5 entries.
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
    // The socket stays bound a while and swallows the station's last packets (its end of connection
    // after a take-over, say): closed at once, this host would answer them with "port unreachable",
    // which the station's socket reports as a network error.
    QUdpSocket *socket = session_->socket;
    // The session is cleared first, so sends and delayed work that check it find none; the socket
    // outlives the session by 10 s.
    session_.reset();
    // The socket is the timer's context, so the timer is dropped if the socket is deleted sooner.
    QTimer::singleShot(kLingerMs, socket, [socket] {
        socket->close();
        socket->deleteLater();
    });
}

// ---- sending -------------------------------------------------------------------------------------

void SimServer::sendSystem(SystemPacket p, const QHostAddress &to, quint16 port)
{
    // Every outgoing system packet carries this server's terminal id and current time, replacing
    // whatever the caller set.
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
    // Without a session there is nowhere to send, so the packet is dropped without being counted.
    if (!session_)
        return;
    p.termId = description_.termId;
    // The sequence number is taken before the fault plan runs, so a dropped packet still uses one
    // up and the next packet skips it.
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
            // A delayed copy is sent only if the session that queued it is still the current one,
            // using that session's socket and port.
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

} // namespace sim
