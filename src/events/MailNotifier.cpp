/*
 * Queues notification texts and mails them in batches. AddMsg drops duplicates and the oldest
 * texts beyond kMaxQueue, then schedules a write of the queue file. Each timer tick composes the
 * whole queue into one message and sends it on a worker thread; the result comes back on this
 * object's thread through batchDone. Only a successful send removes texts, and only those of the
 * sent batch, so other outcomes keep the queue for the next tick. load reads the settings before
 * the saved queue, and closeDown stops a running send and flushes a pending save.
 */
#include "MailNotifier.h"

#include "EventLog.h"
#include "MailMessage.h"
#include "MailStrings.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QThread>

namespace {

// One text a line; backslash, CR and LF escaped so that a text is always one line.
QByteArray mailEscapeLine(const QString &text)
{
    // The backslash is escaped first so the escapes added after it are not escaped again;
    // mailUnescapeLine reverses this.
    QString t = text;
    t.replace(u'\\', QLatin1String("\\\\"));
    t.replace(u'\r', QLatin1String("\\r"));
    t.replace(u'\n', QLatin1String("\\n"));
    return t.toUtf8() + '\n';
}

QString mailUnescapeLine(const QString &line)
{
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // A backslash before n or r gives LF or CR, and before any other character gives that
        // character, so a doubled backslash gives one; a trailing lone backslash stays as it is.
        if (c == u'\\' && i + 1 < line.size()) {
            const QChar n = line.at(++i);
            out += n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

MailNotifier::MailNotifier(EventLog &events, QString mailIni, QString zelvarIni, QString queueFile, QObject *parent)
    : QObject(parent), events_(events), mail_ini_(std::move(mailIni)), zelvar_ini_(std::move(zelvarIni)),
      queue_file_(std::move(queueFile))
{
    timer_.setObjectName(QStringLiteral("tmrMail"));
    // Uses the default settings' delay until ReadFromIni or apply replaces it.
    timer_.setInterval(settings_.timerDelayMinutes * 60000);
    connect(&timer_, &QTimer::timeout, this, &MailNotifier::tick);
    // Bursts of alarm lines are written to the queue file once.
    save_timer_.setSingleShot(true);
    // A zero-interval single shot: any number of AddMsg calls within one event-loop pass lead to
    // one write.
    save_timer_.setInterval(0);
    connect(&save_timer_, &QTimer::timeout, this, &MailNotifier::saveQueue);
}

MailNotifier::~MailNotifier() { closeDown(); }

void MailNotifier::load()
{
    ReadFromIni();
    loadQueue();
}

void MailNotifier::ReadFromIni()
{
    settings_ = MailSettings::read(IniFile::load(mail_ini_));
    timer_.setInterval(settings_.timerDelayMinutes * 60000);
}

bool MailNotifier::apply(const MailSettings &settings, bool enabled, bool save, QString *error)
{
    settings_ = settings;
    // The delay is bounded to kMinDelay..kMaxDelay minutes before it sets the timer interval.
    settings_.timerDelayMinutes = qBound(MailSettings::kMinDelay, settings.timerDelayMinutes, MailSettings::kMaxDelay);
    timer_.setInterval(settings_.timerDelayMinutes * 60000);
    setEnabled(enabled);
    // Without save, the new settings take effect at once but no file is touched.
    if (!save)
        return true;
    IniFile mail = IniFile::load(mail_ini_);
    settings_.write(mail);
    QString why;
    if (!mail.saveAs(mail_ini_, &why, true)) {
        record(S(mail::kSaveFailed).arg(mail_ini_, why), 3);
        if (error)
            *error = S(mail::kSaveFailed).arg(mail_ini_, why);
        return false;
    }
    // The password makes the file a secret: readable by its owner only, also when it existed.
    if (!settings_.password.isEmpty())
        QFile::setPermissions(mail_ini_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    IniFile zelvar = IniFile::load(zelvar_ini_);
    // The enabled flag goes to the second ini file under Options; if this save fails, the mail
    // settings are already saved.
    zelvar.writeString(QStringLiteral("Options"), QStringLiteral("OnAlertMailNotification"),
                       enabled ? QStringLiteral("1") : QStringLiteral("0"));
    if (!zelvar.saveAs(zelvar_ini_, &why)) {
        record(S(mail::kSaveFailed).arg(zelvar_ini_, why), 3);
        if (error)
            *error = S(mail::kSaveFailed).arg(zelvar_ini_, why);
        return false;
    }
    return true;
}

void MailNotifier::setEnabled(bool on)
{
    // QTimer::start would restart the countdown, so an active timer is left running.
    if (on && !timer_.isActive())
        timer_.start();
    else if (!on)
        timer_.stop();
}

void MailNotifier::AddMsg(const QString &text)
{
    // A text already queued is ignored, so a repeated alarm appears once in a batch.
    if (queue_.contains(text))
        return;
    queue_.append(text);
    // The oldest texts are dropped first; the overflow is reported once until a batch is sent.
    if (queue_.size() > kMaxQueue) {
        queue_.erase(queue_.begin(), queue_.begin() + (queue_.size() - kMaxQueue));
        if (!overflow_reported_) {
            overflow_reported_ = true;
            record(S(mail::kQueueFull), 2);
        }
    }
    scheduleSave();
    Q_EMIT queueChanged();
}

void MailNotifier::tick()
{
    // No send starts while another is running; the queue waits for a later tick.
    if (worker_ || queue_.isEmpty())
        return;
    if (settings_.smtpServer.trimmed().isEmpty()) {
        // Nowhere to send: the queue is discarded, as every tick does without a server.
        queue_.clear();
        scheduleSave();
        Q_EMIT queueChanged();
        return;
    }
    QStringList recipients;
    // Addresses are trimmed and deduplicated; each invalid address is reported once for the life
    // of this object, keyed by its untrimmed text.
    for (const QString &a : settings_.addresses) {
        const QString address = a.trimmed();
        if (MailSettings::isValidAddress(address)) {
            if (!recipients.contains(address))
                recipients.append(address);
        } else if (!reported_addresses_.contains(a)) {
            reported_addresses_.insert(a);
            record(S(mail::kBadAddress).arg(a), 2);
        }
    }
    // Missing recipients or user name leave the queue as it is; the next tick tries again.
    if (recipients.isEmpty() || settings_.userName.trimmed().isEmpty()) {
        record(S(mail::kIncompleteHeader));
        record(S(mail::kRetryLater).arg(S(recipients.isEmpty() ? mail::kNoRecipients : mail::kNoSender)), 2);
        return;
    }
    if (settings_.portNumber() == 0) {
        record(S(mail::kConnectError));
        record(S(mail::kRetryLater).arg(S(mail::kBadPort).arg(settings_.smtpPort)), 2);
        return;
    }
    // The batch is a copy, so texts added during the send stay queued after batchDone removes the
    // batch.
    const QStringList batch = queue_;
    const QByteArray message = MailMessage::compose(settings_, recipients, batch, Clock::now());
    record(S(mail::kSendMail));
    abort_ = false;
    // The worker gets copies of the settings and timeouts, so apply during a send does not change
    // that send; abort_ is the state shared with the thread.
    const MailSettings settings = settings_;
    const SmtpSender::Timeouts timeouts = timeouts_;
    worker_.reset(QThread::create([this, settings, recipients, message, timeouts, batch] {
        const SmtpSender::Result r = SmtpSender::send(settings, recipients, message, timeouts, &abort_);
        // The result is posted to this object's thread, where batchDone works on the queue.
        QMetaObject::invokeMethod(this, [this, r, batch] { batchDone(r, batch); }, Qt::QueuedConnection);
    }));
    worker_->setObjectName(QStringLiteral("mail"));
    worker_->start();
}

void MailNotifier::batchDone(const SmtpSender::Result &result, const QStringList &batch)
{
    if (worker_) {
        // The worker has posted its result and is ending; waiting here lets the thread object be
        // released.
        worker_->wait();
        worker_.reset();
    }
    using SmtpSender::Outcome;
    switch (result.outcome) {
    case Outcome::Sent:
        record(S(mail::kSent));
        for (const QString &t : batch)
            queue_.removeOne(t);
        // A successful send rearms the overflow report.
        overflow_reported_ = false;
        scheduleSave();
        Q_EMIT queueChanged();
        break;
    case Outcome::ConnectFailed:
        record(S(mail::kConnectError));
        record(S(mail::kRetryLater).arg(result.detail), 2);
        break;
    case Outcome::TimedOut:
        record(S(mail::kConnectError));
        // totalMs is shown in seconds; for example 30000 gives 30.
        record(S(mail::kRetryLater).arg(S(mail::kTimedOut).arg(timeouts_.totalMs / 1000.0)), 2);
        break;
    case Outcome::LoginRefused:
        record(S(mail::kFailure));
        record(S(mail::kRetryLater).arg(S(mail::kLoginRefused)), 2);
        break;
    case Outcome::Failed:
        record(S(mail::kFailure));
        record(S(mail::kRetryLater).arg(result.detail), 2);
        break;
    // An abort comes from closeDown and is not recorded.
    case Outcome::Aborted:
        break;
    }
    Q_EMIT batchFinished(int(result.outcome));
}

void MailNotifier::closeDown()
{
    if (worker_) {
        // Asks the running send to stop, then waits for the thread to end.
        abort_ = true;
        worker_->wait();
        worker_.reset();
    }
    // A pending queue save is written now rather than left on the timer.
    if (save_timer_.isActive()) {
        save_timer_.stop();
        saveQueue();
    }
}

void MailNotifier::scheduleSave() { save_timer_.start(); }

bool MailNotifier::saveQueue()
{
    save_timer_.stop();
    // Without a queue file, nothing is written and success is reported.
    if (queue_file_.isEmpty())
        return true;
    QByteArray bytes;
    // The whole queue is written each time; an empty queue gives an empty file.
    for (const QString &t : queue_)
        bytes += mailEscapeLine(t);
    QString why;
    if (!SafeFile::write(queue_file_, bytes, &why)) {
        // A failure is recorded once until a write succeeds again.
        if (!queue_file_failing_)
            record(S(mail::kQueueFileFailed).arg(queue_file_, why), 3);
        queue_file_failing_ = true;
        return false;
    }
    queue_file_failing_ = false;
    return true;
}

void MailNotifier::loadQueue()
{
    QFile f(queue_file_);
    // A missing file or an empty file name leaves the queue as it is.
    if (queue_file_.isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QString text = mailUnescapeLine(QString::fromUtf8(line));
        // Texts already queued are not added twice; afterwards only the newest kMaxQueue are kept.
        if (!queue_.contains(text))
            queue_.append(text);
    }
    while (queue_.size() > kMaxQueue)
        queue_.removeFirst();
    Q_EMIT queueChanged();
}

// Level 1 puts these texts in the event table and the day file; server and module -1 show there as
// "-".
void MailNotifier::record(const QString &text, int type) { events_.AddEvent(1, type, -1, -1, text); }
