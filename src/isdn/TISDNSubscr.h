#pragma once

#include <QString>

// One subscriber entry of a basic-rate block: where it sits (board, line, position on the line),
// whether it is active, its directory number as formed from the block's digits, and its
// supplementary services.
struct TISDNSubscr {
    QString number;          // at most 20 characters
    int type = 0;            // 0 inactive, 1 active
    int defaultFlag = 0;     // 0, or 8 = default (the nibble as read)
    int board = 0;           // 0..15
    int line = 0;            // 0..15
    int position = 0;        // 0..7 on its board and line
    bool CF1 = false, CF2 = false, CF3 = false;   // the three call-forwarding services
    bool HOLD = false, ETC = false, CD = false;
    int CLIR = 0;            // 0..3
    int COLR = 0;            // 0..3
    bool CLIP = false, COLP = false, OVERR = false;

    bool anyForwarding() const { return CF1 || CF2 || CF3; }
};
