#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the event loop, so that a session logout or a
// service manager closes the program in order instead of killing it mid-write.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Whether a termination signal has arrived, already before the event loop delivers it: long
    // steps of the start that run before the loop ask this to stop early.
    static bool pending();

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier *notifier_ = nullptr;
};
