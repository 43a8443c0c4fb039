#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// The alert timer tmrAlert: while an alert is raised it asks for melody 10 every tick and keeps one
// "Авария" box open; closing the box ends the alert. The text is shared by every alert source of
// the link. Owned by the server link; the box itself is the window layer's.
class AlertTimer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMelody = 10;

    explicit AlertTimer(int intervalMs = 1000, QObject *parent = nullptr);

    bool idle() const { return !timer_.isActive(); }
    const QString &text() const { return text_; }
    bool boxOpen() const { return box_open_; }
    // Sets the text and starts the timer (the caller checks "Sounds" and idle()).
    void start(const QString &text);

public Q_SLOTS:
    void tmrAlertTimer();
    // The "Авария" box was closed: the alert ends.
    void boxClosed();

Q_SIGNALS:
    void melodyRequested(int preset);
    void boxRequested(const QString &text);

private:
    QTimer timer_;
    QString text_;
    bool box_open_ = false;
};
