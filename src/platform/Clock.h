#pragma once

#include <QDateTime>
#include <QString>

// "Now" for the whole program. Tests set a fixed time or move it on; the program reads the system
// clock. Local time is what the logs and file names use.
class Clock {
public:
    static QDateTime now();
    static QDateTime nowUtc();
    static void setFixed(const QDateTime &t);   // tests only
    static void advance(qint64 msecs);          // tests only; needs a fixed time
    static void reset();                        // back to the system clock

    // The daily stamp of file names, yy-MM-dd of the local date (7 March 2025 gives "25-03-07").
    static QString dailyStamp(const QDate &date);
    static QString dailyStamp() { return dailyStamp(now().date()); }

    // The short date and long time of displays, files and the operator log.
    static QString shortDate(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }
    static QString longTime(const QTime &t) { return t.toString(QStringLiteral("H:mm:ss")); }
    static QString shortDateLongTime(const QDateTime &t) { return shortDate(t.date()) + u' ' + longTime(t.time()); }
};
