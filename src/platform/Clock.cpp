/*
 * Clock::now returns the fixed time while one is set and the system clock otherwise; advance
 * without a fixed time leaves it invalid, and reset clears it.
 */
#include "Clock.h"

namespace {
QDateTime g_fixed;
}

QDateTime Clock::now() { return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime(); }
QDateTime Clock::nowUtc() { return now().toUTC(); }
void Clock::setFixed(const QDateTime &t) { g_fixed = t; }
void Clock::advance(qint64 msecs) { g_fixed = g_fixed.addMSecs(msecs); }
void Clock::reset() { g_fixed = QDateTime(); }

QString Clock::dailyStamp(const QDate &date) { return date.toString(QStringLiteral("yy-MM-dd")); }
