/*
 * Builds link packets for a module's machine from its registry entry. Family 1 gets one text form
 * whatever the side or state; other modules are handled by the state of the chosen side. Run-mode
 * text goes through the shared encoder, which keeps a register for each server, module and side.
 */
#include "TerminalCommand.h"

#include "Mtk2Encoder.h"
#include "app/TModulesCollectionItem.h"
#include "platform/CodePage.h"

namespace TerminalCommand {

std::optional<Packet> forTyped(const TModulesCollectionItem &m, bool reserve, const QString &text, Mtk2Encoder &encoder)
{
    Packet p;
    // Family 1 addresses module number plus 0x80, masked to one byte: module 5 gives 0x85.
    if (m.family == 1) {
        p.address = quint8((m.moduleNr + 0x80) & 0xFF);
        p.data = CodePage::toCp1251(CodePage::upperLatin(text)) + "\r\n";
        return p;
    }
    const int side = reserve ? Mtk2Encoder::kReserveSide : Mtk2Encoder::kMainSide;
    const int state = reserve ? m.reserveState : m.mainState;
    // State 0 takes the run encoding and state 1 the Monitor text; any other state yields no
    // packet.
    if (state == 0)
        return forRun(m, side, text, encoder);
    if (state == 1) {
        p.address = quint8(m.moduleNr + side);
        p.data = CodePage::toCp1251(CodePage::upper1251(text)) + "\r";
        return p;
    }
    return std::nullopt;
}

Packet forRun(const TModulesCollectionItem &m, int side, const QString &text, Mtk2Encoder &encoder)
{
    Packet p;
    p.address = quint8(m.moduleNr + side);
    // The encoder key uses the same side as the address, so the register kept belongs to the
    // machine addressed.
    p.data = encoder.EncodeMtk2Command(CodePage::lower1251(text), {m.serverNr, m.moduleNr, side});
    return p;
}

Packet modeSwitch(const TModulesCollectionItem &m, bool reserve, bool toRun)
{
    Packet p;
    p.code = kCodeMode;
    p.address = quint8(m.moduleNr + (reserve ? Mtk2Encoder::kReserveSide : Mtk2Encoder::kMainSide));
    p.param = toRun ? kModeRun : kModeMonitor;
    return p;
}

} // namespace TerminalCommand
