#pragma once

#include <QString>

// Board types of the module branches: the board-name and line-name tables (38 entries each, by
// board type code 0..37, from the string registry so that a language file names the exchange's
// boards) and what the LBR8 branch knows of a slot's board type.
namespace BoardTypes {

inline constexpr int kCount = 38;
// Board type codes the MTX branches use by number.
inline constexpr int kSubscriber16 = 3;   // 16-line subscriber board
inline constexpr int kDiagnostics = 14;   // diagnostics board (KUV)
inline constexpr int kSubscriber32 = 36;  // 32-line subscriber board of a 640-line block
inline constexpr int kMtxLineName = 3;    // line-name entry of every line of an MTX module

// Registers the TS and TCS keys with the string registry.
void registerStrings();

// The names as the tables hold them: at most 20 characters, empty for code 37 and codes outside
// the tables. Read from the registry at every call, so a translation applies at once.
QString boardName(int code);
QString lineName(int code);

// Type codes 0 and 37 mark an empty slot of an LBR8 module.
bool isEmptySlot(int code);

// An LBR8 slot's board: its number of lines (0: a board without lines) and whether a whole-set
// test (bit 0 of its flags) and a line test (bit 1) can be ordered for it.
struct Lbr8Board {
    int lines = 0;
    bool wholeSetTest = false;
    bool lineTest = false;
};
Lbr8Board lbr8Board(int code);

} // namespace BoardTypes
