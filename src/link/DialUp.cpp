/*
 * Runs the configured program (nmcli by default) asynchronously to test whether a named connection
 * is active and to bring one up. isActive() and dial() both go through run(), which starts the
 * program with an argument list, bounds it with a single-shot timer and calls back at most once
 * with success and, only on success, the standard output. isActive() then looks for the name among
 * the lines that parseNames() extracts.
 */
#include "DialUp.h"

#include "LinkLog.h"

#include <QProcess>
#include <QTimer>
#include <memory>

DialUp::DialUp(QString program, int timeoutMs, QObject *parent)
    : QObject(parent), program_(std::move(program)), timeout_ms_(timeoutMs)
{
}

// Each non-empty line is one name; a trailing carriage return is dropped first, so output with
// CRLF line ends gives the same names.
QStringList DialUp::parseNames(const QByteArray &terseOutput)
{
    QStringList names;
    for (const QByteArray &raw : terseOutput.split('\n')) {
        QString line = QString::fromUtf8(raw);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // Terse output escapes ":" and "\" with a backslash.
        QString name;
        for (qsizetype i = 0; i < line.size(); ++i) {
            // A backslash takes the next character literally, so "VPN\:1" becomes "VPN:1" and
            // "a\\b" becomes "a\b"; a backslash at the very end of a line is kept.
            if (line[i] == u'\\' && i + 1 < line.size())
                ++i;
            name += line[i];
        }
        names << name;
    }
    return names;
}

void DialUp::isActive(const QString &name, std::function<void(bool)> done)
{
    run({QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("NAME"), QStringLiteral("connection"),
         QStringLiteral("show"), QStringLiteral("--active")},
        [name, done](bool ok, const QByteArray &out) {
            // A failed or timed-out listing counts as not active; the name must equal a whole
            // line, compared ignoring case.
            done(ok && parseNames(out).contains(name, Qt::CaseInsensitive));
        });
}

void DialUp::dial(const QString &name, std::function<void(bool)> done)
{
    run({QStringLiteral("connection"), QStringLiteral("up"), QStringLiteral("id"), name},
        [done](bool ok, const QByteArray &) { done(ok); });
}

void DialUp::run(const QStringList &args, std::function<void(bool ok, const QByteArray &out)> done)
{
    auto *process = new QProcess(this);
    auto *limit = new QTimer(process);
    // Shared by the three handlers so that done runs at most once: after the time-out kills the
    // process, the finished signal that follows finds the flag set.
    auto finished = std::make_shared<bool>(false);
    auto finish = [process, finished, done](bool ok) {
        if (*finished)
            return;
        *finished = true;
        const QByteArray out = ok ? process->readAllStandardOutput() : QByteArray();
        // The output is read before deleteLater, which also removes the limit timer because it is
        // a child of the process.
        process->deleteLater();
        done(ok, out);
    };
    connect(process, &QProcess::finished, this, [process, finish](int code, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && code == 0);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, finish](QProcess::ProcessError e) {
        // Only a start failure ends the run here; a crash comes through finished with CrashExit
        // and fails there.
        if (e == QProcess::FailedToStart) {
            qCWarning(lcLink).noquote() << "dial-up:" << program_ << "did not start:" << process->errorString();
            finish(false);
        }
    });
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, [this, process, finish] {
        qCWarning(lcLink).noquote() << "dial-up:" << program_ << "did not finish in time";
        process->kill();
        finish(false);
    });
    process->setProgram(program_);
    process->setArguments(args);
    process->start();
    // If the start fails, the process's deletion takes this timer with it, so no late time-out
    // follows.
    limit->start(timeout_ms_);
}
