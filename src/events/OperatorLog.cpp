/*
 * Appends one Windows-1251 line per call to the operator log file and reports a write failure as
 * an error event once per run of failures.
 */
#include "OperatorLog.h"

#include "EventLog.h"
#include "EventsStrings.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/SafeFile.h"

OperatorLog::OperatorLog(const QString &path, EventLog *events, QObject *parent)
    : QObject(parent), path_(path), events_(events)
{
}

QByteArray OperatorLog::line(const QDateTime &t, const QString &text)
{
    // Layout: long time, "/", short date, "/", the text, then CR LF; the whole line is encoded to
    // Windows-1251.
    return CodePage::toCp1251(Clock::longTime(t.time()) + u'/' + Clock::shortDate(t.date()) + u'/' + text) + "\r\n";
}

void OperatorLog::WriteOpLog(const QString &text)
{
    QString reason;
    if (SafeFile::append(path_, line(Clock::now(), text), &reason)) {
        failing_ = false;
        Q_EMIT lineWritten(text);
        return;
    }
    // failing_ suppresses repeat events while writes keep failing, and a success resets it, so the
    // next failure is reported again.
    if (!failing_ && events_)
        events_->AddEvent(1, 3, -1, -1, S(events::kOpLogWriteFailed).arg(path_, reason));
    failing_ = true;
}
