/*
 * Validates a block's bytes before a write and returns the first fault as text, or an empty string
 * when none is found. check first screens the length against the header size, then hands blocks
 * whose first byte is 1 to checkBri; blocks of any other kind pass once that screen is cleared.
 * checkBri works in a fixed order: declared length and fixed size, every subscriber entry with
 * per-line activity, the four thousands digits, the digit count, then the four AON digits.
 */
#include "IsdnBlockCheck.h"

#include "IsdnStrings.h"
#include "TISDNBRI.h"

#include <array>

QString IsdnBlockCheck::check(const QByteArray &block)
{
    if (block.size() < TISDNObject::kHeaderSize)
        return S(isdnText::kWrongLength).arg(block.size()).arg(TISDNObject::kHeaderSize);
    if (quint8(block[0]) == 1)
        return checkBri(block);
    return {};
}

QString IsdnBlockCheck::checkBri(const QByteArray &block)
{
    const auto at = [&block](int i) { return quint8(block[i]); };
    // The length field is bytes 4 (low) and 5 (high), counted in 8-byte units on top of the 8-byte
    // header; for example, 10 and 0 give 8 + 80 = 88.
    const int declared = 8 + 8 * (at(5) * 256 + at(4));
    if (block.size() != declared)
        return S(isdnText::kWrongLength).arg(block.size()).arg(declared);
    if (block.size() != TISDNBRI::kBlockSize)
        return S(isdnText::kWrongLength).arg(block.size()).arg(TISDNBRI::kBlockSize);

    // Active subscribers per board and line: at most eight positions on a line.
    std::array<int, 256> active{};
    for (int i = 0; i < TISDNBRI::kSubscribers; ++i) {
        const int offset = TISDNBRI::kEntries + 2 * i;
        const int type = at(offset) & 0x0F;
        const int def = at(offset) >> 4;
        if (type != 0 && type != 1)
            return S(isdnText::kEntryType).arg(i).arg(offset).arg(type);
        if (def != 0 && def != 8)
            return S(isdnText::kEntryDefault).arg(i).arg(offset).arg(def);
        const int boardLine = at(offset + 1);
        if (type == 1 && ++active[size_t(boardLine)] > 8)
            return S(isdnText::kLineOverfull).arg(boardLine >> 4).arg(boardLine & 0x0F).arg(i);
    }

    const auto digit = [&](int offset) -> QString {
        // Only the low nibble is tested. The message shows 0x30 plus that nibble, so a nibble of
        // 0xA appears as ':'.
        if ((at(offset) & 0x0F) <= 9)
            return {};
        return S(isdnText::kNotDigit).arg(offset).arg(QChar(char16_t(0x30 + (at(offset) & 0x0F))));
    };
    for (int k = 0; k < 4; ++k) {
        if (QString e = digit(TISDNBRI::kThousands + k); !e.isEmpty())
            return e;
    }
    // The two hundreds may hold no digit (a nibble above 9).
    const int count = at(TISDNBRI::kDigitCount);
    if (count < 3 || count > 7)
        return S(isdnText::kDigitCountRange).arg(count);
    for (int k = 0; k < 4; ++k) {
        if (QString e = digit(TISDNBRI::kAon + k); !e.isEmpty())
            return e;
    }
    return {};
}
