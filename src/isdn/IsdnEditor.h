#pragma once

#include <QString>
#include <optional>

class TISDNBRI;
struct TISDNSubscr;

// The operator's edits of a basic-rate block as the ISDN tab makes them: the checks of the values
// typed into the parameter and services grids, the rules that tie call hold to call forwarding,
// the activity of a subscriber, and the basic-rate parameters with the renumbering they bring.
// The caller rebuilds the block (BuildData) after each.
class IsdnEditor {
public:
    // Rows of the parameter grid.
    enum ParameterRow { Thousands, FirstHundred, SecondHundred, DigitCount, Aon, ParameterRows };
    // Rows of the services grid.
    enum ServiceRow { CF, HOLD, ETC, CD, CLIR, COLR, CLIP, COLP, OVERR, ServiceRows };

    // A value typed into the parameter grid: 1 to 4 characters; the hundreds a digit or x (cut to
    // that one character), the others digits only. The value to keep, or nothing with the reason.
    static std::optional<QString> checkParameter(int row, const QString &text, QString *error);
    // A value typed into the services grid: only CLIR and COLR take text, one of 0, 1, 2.
    static std::optional<QString> checkService(int row, const QString &text, QString *error);

    // The services as the grid shows them, after a check box was clicked: without call forwarding
    // there is no call hold; call hold brings all three forwardings.
    struct Services {
        bool cf = false, hold = false, etc = false, cd = false;
        int clir = 0, colr = 0;
        bool clip = false, colp = false, overr = false;
    };
    static Services settle(Services s);
    static void applyServices(TISDNSubscr &subscriber, const Services &s);
    static Services servicesOf(const TISDNSubscr &subscriber);

    // Ticks or clears a subscriber's activity; a subscriber at board 0, line 0, position 0 keeps
    // its state (false).
    static bool setActive(TISDNSubscr &subscriber, bool active);

    // The parameter grid's OK: thousands, hundreds ("x" held as FFh), renumbering, digit count and
    // АОН. A digit count that is not a number leaves it as it was.
    static void applyParameters(TISDNBRI &bri, const QString &thousands, const QString &first, const QString &second,
                                const QString &digitCount, const QString &aon);
};
