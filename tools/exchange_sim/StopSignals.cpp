/*
 * Routes SIGTERM and SIGINT into the Qt event loop through a socket pair: the handler writes the
 * signal number to one end, and a notifier on the other end reads it back and emits stopRequested.
 * With watchStdin, end of file or a read error on standard input emits the same signal. If the
 * socket pair cannot be made, no handlers are installed. The destructor puts back the default
 * handling of both signals.
 */
#include "StopSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

namespace {
int g_signalFds[2] = {-1, -1};

void onSignal(int signalNumber)
{
    const char b = char(signalNumber);
    [[maybe_unused]] const auto n = ::write(g_signalFds[1], &b, 1);
}
} // namespace

StopSignals::StopSignals(bool watchStdin, QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) == 0) {
        ::fcntl(g_signalFds[1], F_SETFL, O_NONBLOCK);
        signalNotifier_ = new QSocketNotifier(g_signalFds[0], QSocketNotifier::Read, this);
        connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
            char b = 0;
            [[maybe_unused]] const auto n = ::read(g_signalFds[0], &b, 1);
            emit stopRequested();
        });
        struct sigaction sa = {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &sa, nullptr);
        ::sigaction(SIGINT, &sa, nullptr);
    }
    if (watchStdin) {
        stdinNotifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(stdinNotifier_, &QSocketNotifier::activated, this, [this] {
            char buffer[256];
            const auto n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            // Zero or less means end of file or an error; disabling the notifier stops it firing
            // again on a spent descriptor.
            if (n <= 0) {
                stdinNotifier_->setEnabled(false);
                emit stopRequested();
            }
        });
    }
}

StopSignals::~StopSignals()
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

} // namespace sim
