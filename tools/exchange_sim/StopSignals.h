#pragma once

#include <QObject>

class QSocketNotifier;

namespace sim {

// Turns SIGTERM and SIGINT, and optionally the end of standard input, into one signal on the event
// loop, so that the simulator ends in order whoever started it.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(bool watchStdin, QObject *parent = nullptr);
    ~StopSignals() override;

Q_SIGNALS:
    void stopRequested();

private:
    QSocketNotifier *signalNotifier_ = nullptr;
    QSocketNotifier *stdinNotifier_ = nullptr;
};

} // namespace sim
