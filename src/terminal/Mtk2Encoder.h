#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>

// The teleprinter encoder of run-mode commands: a control machine in RUN takes its commands as
// 5-bit codes in three registers (Russian, figures, Latin), switched by shift codes. A machine
// keeps the register of the last shift it received, so the encoder remembers, per machine (server,
// module, side), the register it last switched that machine to and sends a shift only when a code
// needs another one. When a machine's state changes it may have restarted, so its register is
// forgotten and the next command starts with a shift. Owned by the station; the task list, the
// terminal pages and the script runner share it.
class Mtk2Encoder {
public:
    // The shift codes, which are also the register numbers kept.
    static constexpr quint8 kShiftRussian = 0;
    static constexpr quint8 kShiftFigures = 27;
    static constexpr quint8 kShiftLatin = 31;
    static constexpr quint8 kNoRegister = 255;   // nothing sent yet: the first character gets a shift

    // Side of a module's machine, as added to the module number in the address byte.
    static constexpr int kMainSide = 0x00;
    static constexpr int kReserveSide = 0x40;

    struct Machine {
        int serverNr = 0;
        int moduleNr = 0;
        int side = kMainSide;
        friend bool operator==(const Machine &, const Machine &) = default;
    };

    // Encodes a run-mode command (already lower-cased by the caller) for the machine and keeps the
    // machine's register for its next command.
    QByteArray EncodeMtk2Command(const QString &text, const Machine &machine);

    // The register the machine was last switched to (kNoRegister when none).
    quint8 currentRegister(const Machine &machine) const;
    // The machine's state changed: its next command starts with a shift.
    void resetRegister(const Machine &machine);

    // The command with its end mark: an empty text becomes a line feed; a text with "-" ends with
    // the character after its first "-"; other texts get "-" (longer than 2 characters) or " -".
    static QString terminate(const QString &text);
    // Codes of the terminated text, starting from register reg, which is left at the register of
    // the last shift. Characters that no register holds are dropped.
    static QByteArray encode(const QString &text, quint8 &reg);

private:
    QHash<quint64, quint8> registers_;
};
