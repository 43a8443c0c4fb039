/*
 * Classifies received terminal lines by fixed character positions in their prefix and by marker
 * words, picks each line's palette colour and margin icon, filters lines for a page bound to one
 * machine, builds page and panel texts, and maps keys between the Cyrillic and Latin keyboard
 * rows. Positions are 1-based through termAt and termMid, so position 5 is string index 4. A short
 * line yields a null character or an empty piece there, so it simply fails each test. In colour
 * and icon, later tests overwrite earlier ones, so the last matching rule wins.
 */
#include "TerminalLine.h"

namespace TerminalLine {

namespace {

// Indexed by the colour constants of the header; paletteRgb masks its argument with 0x0F, so any
// int selects one of the 16 entries.
constexpr quint32 termPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                     0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Character at a 1-based position, or a null character past the end.
QChar termAt(const QString &line, int position)
{
    return position >= 1 && position <= line.size() ? line.at(position - 1) : QChar();
}

// A start past the end gives an empty string, so comparisons such as origin == "--" just fail on
// short lines.
QString termMid(const QString &line, int position, int length) { return line.mid(position - 1, length); }

// True only when both characters, at position and position + 1, are ASCII digits; a null character
// from a short line fails the test.
bool termDigits(const QString &line, int position)
{
    const QChar a = termAt(line, position), b = termAt(line, position + 1);
    return a >= u'0' && a <= u'9' && b >= u'0' && b <= u'9';
}

// Called only after termDigits has passed, so the two characters always parse, e.g. "07" gives 7.
int termNumber(const QString &line, int position) { return termMid(line, position, 2).toInt(); }

// QString::contains is case-sensitive here, so a lowercase "error" does not count.
bool termHasErrorWord(const QString &line)
{
    return line.contains(QLatin1String("ERROR")) || line.contains(QStringLiteral("Ошиб"))
        || line.contains(QStringLiteral("ОШИБ"));
}

// Index i of a Cyrillic row and index i of the matching Latin row are the same key, so the four
// rows must keep the same length (32) and order.
const QString &termCyrillicRow(bool upper)
{
    static const QString lower = QStringLiteral("йцукенгшщзхъфывапролджэячсмитьбю");
    static const QString upperRow = QStringLiteral("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ");
    return upper ? upperRow : lower;
}

const QString &termLatinRow(bool upper)
{
    static const QString lower = QStringLiteral("qwertyuiop[]asdfghjkl;'zxcvbnm,.");
    static const QString upperRow = QStringLiteral("QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>");
    return upper ? upperRow : lower;
}

// Searches the lowercase rows first, then the uppercase ones. For example, 'ф' is at index 12 of
// the Cyrillic lowercase row, so toLatin gives 'a'. A character in neither row comes back
// unchanged.
QChar termSwap(QChar c, bool toLatinRow)
{
    for (bool upper : {false, true}) {
        const QString &from = toLatinRow ? termCyrillicRow(upper) : termLatinRow(upper);
        const qsizetype at = from.indexOf(c);
        if (at >= 0)
            return (toLatinRow ? termLatinRow(upper) : termCyrillicRow(upper)).at(at);
    }
    return c;
}

} // namespace

quint32 paletteRgb(int colour) { return termPalette[colour & 0x0F]; }

// Each later test overwrites the result, so a "[01:--]" line is in the server colour unless it
// also carries an alarm marker (an error word, "!!", '+' at position 10, or "++" first found at
// index 11), which wins.
int colour(const QString &line)
{
    int c = kColourDefault;
    const QString origin = termMid(line, 5, 2);
    if (origin == QLatin1String("--"))
        c = kColourServer;
    if (origin == QLatin1String("**"))
        c = kColourServerAlt;
    if (termAt(line, 9) == u'!')
        c = kColourMark;
    if (termAt(line, 10) == u'+' || line.contains(QStringLiteral("НЕПОНЯТНАЯ КОМАНДА")) || termHasErrorWord(line)
        || line.indexOf(QLatin1String("++")) == 11 || line.contains(QLatin1String("!!")))
        c = kColourAlarm;
    return c;
}

// Server-origin lines return at once, so they never get the prompt, notice or error icon. For
// other lines, '>' found first at index 9 (position 10) gives the prompt icon. The error test
// comes last and overrides the others when an error word appears or the first "++" starts at index
// 4 to 11.
int icon(const QString &line)
{
    const QString origin = termMid(line, 5, 2);
    if (origin == QLatin1String("--"))
        return IconServer;
    if (origin == QLatin1String("**"))
        return IconServerAlt;
    int result = NoIcon;
    if (line.indexOf(u'>') == 9)
        result = IconPrompt;
    if (line.contains(QStringLiteral("НЕПОНЯТНАЯ КОМАНДА")))
        result = IconUnknownCommand;
    if (termAt(line, 10) == u'!')
        result = IconNotice;
    const qsizetype plus = line.indexOf(QLatin1String("++"));
    if (termHasErrorWord(line) || (plus >= 4 && plus <= 11))
        result = IconError;
    return result;
}

// For a page {1, 3, false}: "[01:03] ..." is shown, "[01:03]S..." is not, and "[01:--] ..." is
// shown because position 5 is not a digit, so only the server number is compared. With the filter
// on, a line without digits at position 2 is never shown.
bool shownOnPage(const QString &line, bool filter, const Machine &page)
{
    if (line.isEmpty())
        return false;
    if (!filter)
        return true;
    if (!termDigits(line, 2))
        return false;
    const int server = termNumber(line, 2);
    if (!termDigits(line, 5))
        return server == page.serverNr;
    const bool reserve = termAt(line, 8) == u'S';
    return server == page.serverNr && termNumber(line, 5) == page.moduleNr && reserve == page.reserve;
}

QString stateLabel(int state, bool lbr8)
{
    if (state == 0)
        return QStringLiteral("Run");
    if (state == 1)
        return lbr8 ? QStringLiteral("LBR") : QStringLiteral("Monitor");
    return {};
}

// Example: Monitor gives 1 and Run gives 2 on an MTX module, so both are openable. On an LBR8
// module, Monitor gives 2 and Run gives 3, so only Monitor is openable.
int stateIcon(int state, bool lbr8)
{
    const int k = lbr8 ? 1 : 0;
    if (state == 0)
        return 2 + k;
    if (state == 1)
        return 1 + k;
    return 0;
}

// For example, (1, "M1", true, "Run") gives "1:M1 | Slave | Run"; the server number is not
// zero-padded here, unlike in panelItem0.
QString caption(int serverNr, const QString &moduleName, bool reserve, const QString &label)
{
    return QStringLiteral("%1:%2 | %3 | %4")
        .arg(serverNr)
        .arg(moduleName, reserve ? QStringLiteral("Slave") : QStringLiteral("Master"), label);
}

// For example, (1, 3, "MTX32") gives " [01:03] - MTX32".
QString panelItem0(int serverNr, int moduleNr, const QString &typeName)
{
    return QStringLiteral(" [%1:%2] - %3")
        .arg(serverNr, 2, 10, QLatin1Char('0'))
        .arg(moduleNr, 2, 10, QLatin1Char('0'))
        .arg(typeName);
}

QString typeName(int kindCode, bool mtx128)
{
    if (kindCode == 1 || kindCode == 2)
        return mtx128 ? QStringLiteral("MTX128") : QStringLiteral("MTX32");
    if (kindCode == 4)
        return QStringLiteral("LBR8");
    return {};
}

QChar toLatin(QChar c) { return termSwap(c, true); }
QChar toCyrillic(QChar c) { return termSwap(c, false); }

// Family 1 takes precedence over the state. In state 0, the blank before the caret decides between
// Latin and Cyrillic.
QChar typed(QChar c, int family, int state, bool blankBeforeCaret)
{
    if (family == 1)
        return toLatin(c);
    if (state == 1)
        return toLatin(c);
    if (state == 0)
        return blankBeforeCaret ? toLatin(c) : toCyrillic(c);
    return c;
}

// Each control code unit is replaced one for one, so the length and the character positions that
// colour, icon and shownOnPage test are kept.
QString cleaned(const QString &line)
{
    QString out = line;
    for (QChar &c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    return out;
}

} // namespace TerminalLine
