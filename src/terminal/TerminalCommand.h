#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class Mtk2Encoder;
struct TModulesCollectionItem;

// A command for a module's control machine as the link sends it (command code 16, or 21 for the
// RUN/Monitor switch): an LBR8 module takes the text with its Latin letters in upper case and
// CR LF; an MTX machine in Monitor the upper-cased text and CR; an MTX machine in RUN the
// lower-cased text in teleprinter codes.
namespace TerminalCommand {

inline constexpr quint16 kCodeText = 16;
inline constexpr quint16 kCodeMode = 21;
inline constexpr quint16 kModeRun = 0x8000;
inline constexpr quint16 kModeMonitor = 0x4000;

struct Packet {
    quint16 code = kCodeText;
    quint8 address = 0;
    QByteArray data;
    quint16 param = 0;      // the mode word of a switch
};

// The packet of a typed command for the module's machine (reserve: its reserve machine); none when
// the machine is neither in RUN nor in Monitor.
std::optional<Packet> forTyped(const TModulesCollectionItem &m, bool reserve, const QString &text, Mtk2Encoder &encoder);
// A run-mode command (the script runner and the task list): lower-cased and encoded.
Packet forRun(const TModulesCollectionItem &m, int side, const QString &text, Mtk2Encoder &encoder);
// The switch of the machine to RUN or to Monitor.
Packet modeSwitch(const TModulesCollectionItem &m, bool reserve, bool toRun);

} // namespace TerminalCommand
