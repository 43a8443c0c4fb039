#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class EventLog;

// One value written to a module: where it went, what it was and what it was to become, and what
// the module answered. The writers of every module family fill it; the audit trail adds the time
// and the user.
struct AuditRecord {
    enum class Outcome {
        Confirmed,      // the module confirmed the command
        NotConfirmed,   // the run ended without the module's confirmation
        Aborted,        // the run was broken off before the module confirmed it
    };
    QString server;     // the control server's name
    QString module;     // the module's name
    QString target;     // the line ("ЛНА 1A5") or the table entry ("СКО 3", "РКО 2", ...)
    QString field;      // the value's name
    QString oldValue;   // as last read from the module
    QString newValue;   // as written
    Outcome outcome = Outcome::NotConfirmed;
};

// The audit trail DATA/audit.csv: one line for every value written to a module, with the time, the
// logged-in user and the module's answer, so that an administrator can tell who changed what and
// whether it took. Comma-separated cells in double quotation marks (inner quotation marks doubled),
// Windows-1251, CR LF, a header line first; every line is appended on its own (the file is opened,
// written, flushed and closed per line), so a crash never loses or cuts earlier lines. Owned by the
// station; every module family's writer records through record(). A file that cannot be written is
// reported as one error event, and again after a later success.
class AuditTrail : public QObject {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 9;

    AuditTrail(const QString &path, EventLog *events, QObject *parent = nullptr);

    const QString &path() const { return path_; }
    // The logged-in user, asked at every record.
    void setUserProvider(std::function<QString()> user) { user_ = std::move(user); }

    // The one recording call: appends the record as a line with the current time and user.
    void record(const AuditRecord &record);

    // The cells of a record's line, in column order (time, user, server, module, line or table,
    // field, old value, new value, outcome).
    static QStringList cells(const QDateTime &time, const QString &user, const AuditRecord &record);
    static QStringList header();
    static QString outcomeText(AuditRecord::Outcome outcome);
    // One line of the file: the cells quoted, joined by commas, Windows-1251, CR LF.
    static QByteArray line(const QStringList &cells);
    // The rows of a file's text (the header line left out); unquoted cells are read as they stand.
    static QList<QStringList> parse(const QByteArray &bytes);
    // Reads the file; false with the reason when it exists and cannot be read (a missing file is
    // an empty trail).
    static bool read(const QString &path, QList<QStringList> *rows, QString *error);

Q_SIGNALS:
    // A line was appended (the window of the audit trail shows it at once).
    void recorded(const QStringList &cells);

private:
    QString path_;
    EventLog *events_;
    std::function<QString()> user_;
    bool failing_ = false;
};
