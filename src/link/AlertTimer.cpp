/*
 * Requests the melody on every tick while an alert runs, and asks for the alarm box only once
 * until boxClosed clears the text and stops the timer.
 */
#include "AlertTimer.h"

#include "LinkStrings.h"

AlertTimer::AlertTimer(int intervalMs, QObject *parent) : QObject(parent)
{
    timer_.setObjectName(QStringLiteral("tmrAlert"));
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &AlertTimer::tmrAlertTimer);
}

void AlertTimer::start(const QString &text)
{
    text_ = text;
    // An interval of 0 or less never starts, so no alert ticks.
    if (timer_.interval() > 0)
        timer_.start();
}

void AlertTimer::tmrAlertTimer()
{
    Q_EMIT melodyRequested(kMelody);
    if (box_open_)
        return;
    box_open_ = true;
    Q_EMIT boxRequested(S(linkstr::kAlarm) + QLatin1String(": ") + text_);
}

void AlertTimer::boxClosed()
{
    box_open_ = false;
    text_.clear();
    timer_.stop();
}
