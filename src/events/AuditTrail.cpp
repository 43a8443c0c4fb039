/*
 * Appends one CSV line per audit record to a CP1251 file and reads such a file back into rows.
 * record builds the cells, encodes them with line and appends them through SafeFile, putting the
 * header first when the file is missing or empty. recorded is emitted only after a successful
 * write. A failed write is reported to the event log only on the first of a run of failures. parse
 * reverses line: it reads quoted cells with doubled quotes, takes CR LF, CR or LF as a row end and
 * drops the first row as the header.
 */
#include "AuditTrail.h"

#include "EventLog.h"
#include "EventsStrings.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>

AuditTrail::AuditTrail(const QString &path, EventLog *events, QObject *parent)
    : QObject(parent), path_(path), events_(events)
{
}

QStringList AuditTrail::header()
{
    return {S(events::kAuditTime),   S(events::kAuditUser),  S(events::kAuditServer),
            S(events::kAuditModule), S(events::kAuditTarget), S(events::kAuditField),
            S(events::kAuditOld),    S(events::kAuditNew),    S(events::kAuditOutcome)};
}

QString AuditTrail::outcomeText(AuditRecord::Outcome outcome)
{
    switch (outcome) {
    case AuditRecord::Outcome::Confirmed: return S(events::kAuditConfirmed);
    case AuditRecord::Outcome::NotConfirmed: return S(events::kAuditNotConfirmed);
    case AuditRecord::Outcome::Aborted: return S(events::kAuditAborted);
    }
    return {};
}

QStringList AuditTrail::cells(const QDateTime &time, const QString &user, const AuditRecord &r)
{
    return {Clock::shortDateLongTime(time), user, r.server, r.module, r.target, r.field, r.oldValue, r.newValue,
            outcomeText(r.outcome)};
}

// Every cell is quoted, inner quotes are doubled and line breaks become spaces. For example, a"b,
// CR LF, c is written as "a""b c".
QByteArray AuditTrail::line(const QStringList &cells)
{
    QString text;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            text += u',';
        QString cell = cells[i];
        // A cell is one line of the file whatever the value holds.
        cell.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
        text += u'"' + cell.replace(u'"', QLatin1String("\"\"")) + u'"';
    }
    return CodePage::toCp1251(text) + "\r\n";
}

void AuditTrail::record(const AuditRecord &record)
{
    // With no user source set, the user cell is empty.
    const QStringList c = cells(Clock::now(), user_ ? user_() : QString(), record);
    QByteArray bytes = line(c);
    // A new or empty file starts with its header line.
    if (QFileInfo(path_).size() == 0)
        bytes.prepend(line(header()));
    QString reason;
    if (SafeFile::append(path_, bytes, &reason)) {
        failing_ = false;
        Q_EMIT recorded(c);
        return;
    }
    // Example: three failed writes in a row give one event, and a success clears failing_ so the
    // next failure is reported again.
    if (!failing_ && events_)
        events_->AddEvent(1, 3, -1, -1, S(events::kAuditWriteFailed).arg(path_, reason));
    failing_ = true;
}

QList<QStringList> AuditTrail::parse(const QByteArray &bytes)
{
    const QString text = CodePage::fromCp1251(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;      // inside a quoted cell
    bool wasQuoted = false;   // the cell began with a quotation mark
    bool first = true;        // the header line comes first
    auto endCell = [&] {
        row << cell;
        cell.clear();
        wasQuoted = false;
    };
    auto endRow = [&] {
        endCell();
        // Drops the first row, which is the header, and any row made of one empty cell, such as a
        // blank line.
        if (first)
            first = false;
        else if (!(row.size() == 1 && row.first().isEmpty()))
            rows << row;
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside a quoted cell stands for one quote. A single quote closes
                // the cell.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        // A quote opens quoting only at the very start of a cell. Elsewhere it is kept as an
        // ordinary character.
        if (c == u'"' && cell.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == u',') {
            endCell();
        } else if (c == u'\r' || c == u'\n') {
            // CR LF counts as one row end.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            endRow();
        } else {
            cell += c;
        }
    }
    // A last row with no line ending is still kept.
    if (!cell.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}

bool AuditTrail::read(const QString &path, QList<QStringList> *rows, QString *error)
{
    // The rows are cleared first, so they are empty after an open failure.
    rows->clear();
    QFile f(path);
    // A missing file is not an error: the result is true with no rows.
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    *rows = parse(f.readAll());
    return true;
}
