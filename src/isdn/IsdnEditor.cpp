/*
 * Stateless helpers behind the ISDN tab's edits. They check text typed into the grids, reconcile
 * the hold and forwarding flags, and copy service flags and parameters between grid values and the
 * TISDNSubscr and TISDNBRI records. Each takes its input and returns or writes its result
 * directly.
 */
#include "IsdnEditor.h"

#include "IsdnStrings.h"
#include "TISDNBRI.h"

#include <algorithm>

namespace {

bool isdnAllDigits(const QString &t)
{
    // Only ASCII 0 to 9 count. An empty text passes, which is why checkParameter rejects empty
    // input before calling this.
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Indexed by ParameterRow. The lookup clamps the row to 0..4, so even a refused row outside the
// grid still gets a name.
const char *const kIsdnParameterNames[] = {"Тысячи", "Перв. сотня", "Вторая сотня", "Кол-во цифр", "АОН"};

} // namespace

std::optional<QString> IsdnEditor::checkParameter(int row, const QString &text, QString *error)
{
    const auto refuse = [&]() -> std::optional<QString> {
        if (error)
            *error = S(isdnText::kValueRefused).arg(text, QString::fromUtf8(kIsdnParameterNames[qBound(0, row, 4)]));
        return std::nullopt;
    };
    if (row < 0 || row >= ParameterRows || text.isEmpty() || text.size() > 4)
        return refuse();
    // Only the first character is checked and kept, so "5ab" yields "5" and "X" yields "X".
    if (row == FirstHundred || row == SecondHundred) {
        const QChar c = text[0];
        if (!(c.isDigit() && c.unicode() < 128) && c != u'x' && c != u'X')
            return refuse();
        return QString(c);
    }
    if (!isdnAllDigits(text))
        return refuse();
    return text;
}

std::optional<QString> IsdnEditor::checkService(int row, const QString &text, QString *error)
{
    // Every other row refuses any text, and its error names that row by its number.
    if ((row == CLIR || row == COLR) && (text == u"0" || text == u"1" || text == u"2"))
        return text;
    if (error)
        *error = S(isdnText::kValueRefused).arg(text, row == CLIR ? QStringLiteral("4.CLIR")
                                                       : row == COLR ? QStringLiteral("5.COLR")
                                                                     : QString::number(row));
    return std::nullopt;
}

IsdnEditor::Services IsdnEditor::settle(Services s)
{
    // Hold is cleared when forwarding is off, so hold only survives alongside forwarding.
    if (!s.cf)
        s.hold = false;
    if (s.hold)
        s.cf = true;
    return s;
}

void IsdnEditor::applyServices(TISDNSubscr &sub, const Services &s)
{
    // The grid shows a single forwarding box that sets all three forwardings, and servicesOf reads
    // back CF1 alone.
    sub.CF1 = sub.CF2 = sub.CF3 = s.cf;
    sub.HOLD = s.hold;
    sub.ETC = s.etc;
    sub.CD = s.cd;
    sub.CLIR = s.clir;
    sub.COLR = s.colr;
    sub.CLIP = s.clip;
    sub.COLP = s.colp;
    sub.OVERR = s.overr;
}

IsdnEditor::Services IsdnEditor::servicesOf(const TISDNSubscr &sub)
{
    Services s;
    s.cf = sub.CF1;
    s.hold = sub.HOLD;
    s.etc = sub.ETC;
    s.cd = sub.CD;
    s.clir = sub.CLIR;
    s.colr = sub.COLR;
    s.clip = sub.CLIP;
    s.colp = sub.COLP;
    s.overr = sub.OVERR;
    return s;
}

bool IsdnEditor::setActive(TISDNSubscr &sub, bool active)
{
    if (sub.board == 0 && sub.line == 0 && sub.position == 0)
        return false;
    sub.type = active ? 1 : 0;
    return true;
}

void IsdnEditor::applyParameters(TISDNBRI &bri, const QString &thousands, const QString &first, const QString &second,
                                 const QString &digitCount, const QString &aon)
{
    bri.thousands = thousands.trimmed().left(4);
    const auto hundred = [](const QString &v) {
        // An empty or "x" hundred is stored as 0xFF; otherwise only its first character is taken.
        if (v.isEmpty() || v == u"x" || v == u"X")
            return QChar(0xFF);
        return v[0];
    };
    bri.firstHundred = hundred(first.trimmed());
    bri.secondHundred = hundred(second.trimmed());
    // Runs after the thousands and both hundreds are stored, and before the digit count and AON
    // change.
    bri.renumber();
    bool ok = false;
    const int n = digitCount.trimmed().toInt(&ok);
    if (ok)
        bri.digitCount = n;
    bri.AON = aon.trimmed().left(4);
}
