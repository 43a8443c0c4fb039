#pragma once

#include "MailSettings.h"
#include "SmtpSender.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <memory>

class EventLog;
class QThread;

// Alarm mail: the mail queue of texts (no duplicates, at most 500, kept in a file so that nothing is
// lost when the program ends or dies with mail pending), the mailing timer and the batches sent to
// the address list. A batch goes out on a worker thread; until the server has taken it the texts
// stay queued, so a failed batch is sent again at the next tick. Owned by the station.
class MailNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxQueue = 500;

    // mailIni: mail.ini; zelvarIni: where OnAlertMailNotification is written; queueFile: the texts
    // waiting to be mailed.
    MailNotifier(EventLog &events, QString mailIni, QString zelvarIni, QString queueFile, QObject *parent = nullptr);
    ~MailNotifier() override;

    // Reads mail.ini and the queue left by the previous run.
    void load();
    // Reads mail.ini again, discarding what the settings window changed without saving.
    void ReadFromIni();

    const MailSettings &settings() const { return settings_; }
    // Takes settings into memory (the mailing period included) and switches notification; with
    // save, writes mail.ini (owner-only when new, it may hold the password) and
    // OnAlertMailNotification of zelvar.ini. False with *error when a file could not be written.
    bool apply(const MailSettings &settings, bool enabled, bool save = true, QString *error = nullptr);

    // Notification on: the mailing timer runs.
    bool enabled() const { return timer_.isActive(); }
    void setEnabled(bool on);
    int intervalMs() const { return timer_.interval(); }

    // Queues text unless an equal text (case-sensitive) is queued already.
    void AddMsg(const QString &text);
    const QStringList &queue() const { return queue_; }
    bool sending() const { return bool(worker_); }

    void setTimeouts(const SmtpSender::Timeouts &t) { timeouts_ = t; }
    // Ends a batch in flight and writes the queue; at close.
    void closeDown();
    // Writes the queue file now (it is also written soon after every change).
    bool saveQueue();

public Q_SLOTS:
    // The mailing timer's tick: sends the queue as one batch.
    void tick();

Q_SIGNALS:
    void queueChanged();
    // A batch has ended (sent or not).
    void batchFinished(int outcome);   // a SmtpSender::Outcome

private:
    void batchDone(const SmtpSender::Result &result, const QStringList &batch);
    void scheduleSave();
    void loadQueue();
    void record(const QString &text, int type = 1);

    EventLog &events_;
    QString mail_ini_, zelvar_ini_, queue_file_;
    MailSettings settings_;
    QStringList queue_;
    QTimer timer_;
    QTimer save_timer_;
    SmtpSender::Timeouts timeouts_;
    std::unique_ptr<QThread> worker_;
    std::atomic_bool abort_{false};
    QSet<QString> reported_addresses_;
    bool overflow_reported_ = false;
    bool queue_file_failing_ = false;
};
