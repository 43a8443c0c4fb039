#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

// Paints a window at most once a frame: Qt repaints a window on the first turn of the event loop
// after any of its widgets changed, which under a stream of changes (a reply every few tens of
// microseconds) means a repaint for nearly every change. The window's repaint request is held back
// until a frame has passed since the last repaint; the changes in between are painted together.
// Installed on one top-level window, owned by it.
class FrameThrottle : public QObject {
    Q_OBJECT
public:
    explicit FrameThrottle(QWidget *window, int frameMs = 16);

    // Called once, when the window is painted for the first time.
    void setFirstPaintCallback(std::function<void()> callback) { first_paint_ = std::move(callback); }
    // Repaint requests held back so far.
    int heldBack() const { return held_back_; }

public Q_SLOTS:
    // The frame has ended: a repaint held back goes out now (the frame timer's handler).
    void releaseFrame();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:

    QWidget *window_;
    int frame_ms_;
    QElapsedTimer last_;
    QTimer release_;
    bool releasing_ = false;
    int held_back_ = 0;
    std::function<void()> first_paint_;
};
