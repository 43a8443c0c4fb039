/*
 * Joins the registry, the encoder and the link. Each incoming line is cleaned, written to the log
 * under an ident made from the server index and module number, and then emitted. Each send method
 * checks the module index against the registry, builds its packet through TerminalCommand, and
 * hands it to the link after checking the server number against the link's server count. Without a
 * link no lines arrive, and every valid module gets NotSent.
 */
#include "TerminalHub.h"

#include "CommandHistory.h"
#include "Mtk2Encoder.h"
#include "TerminalCommand.h"
#include "TerminalLine.h"
#include "TerminalLog.h"
#include "app/ModuleRegistry.h"
#include "link/ServerLink.h"

TerminalHub::TerminalHub(ModuleRegistry &registry, Mtk2Encoder &encoder, ServerLink *link, const QString &logFolder,
                         const QString &historyPath, int maxLineCount, QObject *parent)
    : QObject(parent),
      registry_(registry),
      encoder_(encoder),
      link_(link),
      max_lines_(qMax(1, maxLineCount)),
      log_(std::make_unique<TerminalLog>(logFolder, max_lines_)),
      history_(std::make_unique<CommandHistory>(historyPath))
{
    // The history is loaded here, so the pages find it filled as soon as they are created.
    history_->load();
    if (link_)
        connect(link_, &ServerLink::terminalLineReceived, this,
                [this](int index, int moduleNumber, quint8, quint8, const QString &line) {
                    AddStrToTetminal(index, moduleNumber, line);
                });
}

TerminalHub::~TerminalHub() = default;

void TerminalHub::AddStrToTetminal(int serverIndex, int moduleNumber, const QString &line)
{
    const QString clean = TerminalLine::cleaned(line);
    log_->WriteTerminalLog(TerminalLog::ident(serverIndex, moduleNumber), clean);
    Q_EMIT lineReceived(clean);
}

bool TerminalHub::send(int serverNr, quint16 code, const QByteArray &data, quint8 address, quint16 param)
{
    // A missing link or an out-of-range server gives false, so the caller reports NotSent, the
    // same as a packet the link refuses.
    if (!link_ || serverNr < 0 || serverNr >= link_->serverCount())
        return false;
    return link_->SendCmdPacket(serverNr, code, 0, data, address, 0, param);
}

TerminalHub::SendResult TerminalHub::sendTyped(int moduleIndex, bool reserve, const QString &text)
{
    if (moduleIndex < 0 || moduleIndex >= registry_.count())
        return SendResult::NoModule;
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    const auto packet = TerminalCommand::forTyped(m, reserve, text, encoder_);
    // No packet means the chosen side is in neither state 0 nor state 1.
    if (!packet)
        return SendResult::NoMachine;
    return send(m.serverNr, packet->code, packet->data, packet->address, packet->param) ? SendResult::Sent
                                                                                         : SendResult::NotSent;
}

TerminalHub::SendResult TerminalHub::sendRun(int moduleIndex, const QString &text)
{
    if (moduleIndex < 0 || moduleIndex >= registry_.count())
        return SendResult::NoModule;
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    // Only family 2 takes run-mode commands; other families count as NoModule.
    if (m.family != 2)
        return SendResult::NoModule;
    // The reserve side is chosen only when the main machine is not in state 0 and the reserve one
    // is: main 1, reserve 0 gives reserve; both 1 gives main.
    const int side = m.mainState != 0 && m.reserveState == 0 ? Mtk2Encoder::kReserveSide : Mtk2Encoder::kMainSide;
    const TerminalCommand::Packet p = TerminalCommand::forRun(m, side, text, encoder_);
    return send(m.serverNr, p.code, p.data, p.address, p.param) ? SendResult::Sent : SendResult::NotSent;
}

TerminalHub::SendResult TerminalHub::switchMode(int moduleIndex, bool reserve, bool toRun)
{
    if (moduleIndex < 0 || moduleIndex >= registry_.count())
        return SendResult::NoModule;
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    // The switch is sent for any family, and the encoder's register for that machine is left as it
    // is.
    const TerminalCommand::Packet p = TerminalCommand::modeSwitch(m, reserve, toRun);
    return send(m.serverNr, p.code, p.data, p.address, p.param) ? SendResult::Sent : SendResult::NotSent;
}
