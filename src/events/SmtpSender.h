#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>

#include "MailSettings.h"

// One SMTP exchange through libcurl: connect (plain, STARTTLS or SMTPS), log in when a password is
// set, send one message to the recipients, quit. Blocking, with bounded time-outs; meant for a
// worker thread, never the window thread. The password is handed to the library only.
namespace SmtpSender {

enum class Outcome {
    Sent,
    ConnectFailed,    // the server could not be reached (refused, unknown host, no answer to connect)
    TimedOut,         // the server stopped answering within the time-out
    LoginRefused,
    Failed,           // any other failure of the exchange (a refused recipient, a TLS fault ...)
    Aborted,          // the program is closing
};

struct Result {
    Outcome outcome = Outcome::Failed;
    QString detail;   // the library's words, without the password
};

struct Timeouts {
    int connectMs = 15000;
    int totalMs = 60000;
};

Result send(const MailSettings &settings, const QStringList &recipients, const QByteArray &message,
            const Timeouts &timeouts, const std::atomic_bool *abort);

} // namespace SmtpSender
