#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

// The rules of a received terminal line: its colour and margin icon by its prefix, kind mark and
// text, whether a page shows it, and the names, captions and keyboard conversions of the pages.
// A line starts with "[ss:mm]S" (a module machine; S for the reserve one), "[ss:--] " or
// "[ss:**] " (the server's own lines), then a blank, the kind mark and a blank.
namespace TerminalLine {

// Colours of the 16-colour text-mode palette used by the pages.
inline constexpr int kColourDefault = 0;      // black
inline constexpr int kColourServer = 2;       // green: "[ss:--]"
inline constexpr int kColourServerAlt = 12;   // light red: "[ss:**]"
inline constexpr int kColourMark = 13;        // light magenta
inline constexpr int kColourAlarm = 9;        // light blue
inline constexpr int kColourBackground = 15;  // white
// The palette as 0xRRGGBB.
quint32 paletteRgb(int colour);

// Margin icons (0 none).
enum Icon { NoIcon = 0, IconPrompt = 1, IconError = 2, IconServer = 3, IconServerAlt = 4, IconUnknownCommand = 5,
            IconNotice = 6 };

int colour(const QString &line);
int icon(const QString &line);

// The module machine a page is bound to.
struct Machine {
    int serverNr = 0;
    int moduleNr = 0;
    bool reserve = false;
};
// Whether a page of the machine shows the line: with the filter off every non-empty line; with it
// on the lines of the machine itself and the lines of its server's own origins.
bool shownOnPage(const QString &line, bool filter, const Machine &page);

// The state label of a page: "Run" (state 0), "Monitor" or "LBR" for an LBR8 module (state 1).
QString stateLabel(int state, bool lbr8);
// The icon of a machine state in the panels: 2 + k for RUN, 1 + k for Monitor, 0 otherwise, with
// k = 1 for an LBR8 module.
int stateIcon(int state, bool lbr8);
// A machine can be opened and switched when its icon is 1 or 2.
inline bool openable(int icon) { return icon == 1 || icon == 2; }
// "server:module name | Master|Slave | label".
QString caption(int serverNr, const QString &moduleName, bool reserve, const QString &label);
// " [ss:mm] - T" of a module panel.
QString panelItem0(int serverNr, int moduleNr, const QString &typeName);
// The type name of a module kind: MTX128 or MTX32 for kinds 1 and 2, LBR8 for kind 4, else empty.
QString typeName(int kindCode, bool mtx128);

// The keyboard layout: a Cyrillic letter to the Latin key at its place, and back. Other characters
// stay as they are.
QChar toLatin(QChar c);
QChar toCyrillic(QChar c);
// The character a page's command box takes for a typed one: Latin for LBR8 modules and machines in
// Monitor; in RUN the command word in Cyrillic and, after a blank before the caret, its parameters
// in Latin; unchanged in any other state.
QChar typed(QChar c, int family, int state, bool blankBeforeCaret);

// The line as pages and logs take it: characters that would break it into lines (CR, LF and other
// control characters) become blanks.
QString cleaned(const QString &line);

} // namespace TerminalLine
