/*
 * Filters the window's events: the first Paint runs the one-shot callback, and an UpdateRequest
 * arriving less than frame_ms_ after the last one let through is swallowed and counted, with a
 * timer set for the rest of the frame. releaseFrame posts a fresh request and sets releasing_ so
 * the filter passes it whatever the elapsed time.
 */
#include "FrameThrottle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

FrameThrottle::FrameThrottle(QWidget *window, int frameMs) : QObject(window), window_(window), frame_ms_(frameMs)
{
    release_.setSingleShot(true);
    connect(&release_, &QTimer::timeout, this, &FrameThrottle::releaseFrame);
    window_->installEventFilter(this);
}

bool FrameThrottle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window_)
        return false;
    if (event->type() == QEvent::Paint && first_paint_) {
        // Moved out and cleared before the call, so it runs once even if it causes another paint.
        const auto callback = std::move(first_paint_);
        first_paint_ = nullptr;
        callback();
        return false;
    }
    if (event->type() != QEvent::UpdateRequest)
        return false;
    if (releasing_ || !last_.isValid() || last_.elapsed() >= frame_ms_) {
        releasing_ = false;
        last_.start();
        return false;
    }
    // Held back: Qt asks no more until this request has been served, which releaseFrame() does.
    ++held_back_;
    if (!release_.isActive())
        release_.start(int(qMax<qint64>(1, frame_ms_ - last_.elapsed())));
    return true;
}

void FrameThrottle::releaseFrame()
{
    releasing_ = true;
    QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}
