/*
 * Keeps re-crossings pending per module and commits them into the journal, where a record that
 * reverses an earlier row removes that row instead of being appended. It converts the journal to
 * and from a seven-column table file through MemTableFile, reading back either a comma or a
 * semicolon delimiter. load and save track whether the file was only partly read and whether the
 * journal changed since. That lets save leave a bad file alone, or move it aside before
 * overwriting it.
 */
#include "CrossJournal.h"

#include "DirectoryNumber.h"
#include "SubscribersStrings.h"
#include "app/TModulesCollectionItem.h"
#include "app/TSubscrCollectionItem.h"
#include "platform/Clock.h"
#include "platform/MemTableFile.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// The columns of the journal file, in this order.
const QString kModuleName = QStringLiteral("Modulename");
const QString kDate = QStringLiteral("Date");
const QString kComments = QStringLiteral("Comments");
const QString kLna1 = QStringLiteral("LNA1");
const QString kSnn1 = QStringLiteral("SNN1");
const QString kLna2 = QStringLiteral("LNA2");
const QString kSnn2 = QStringLiteral("SNN2");

QDateTime parseDate(const QString &text)
{
    // The dotted day-first form written by fileBytes is tried first, then ISO 8601. An invalid
    // result means neither form matched.
    QDateTime t = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy H:mm:ss"));
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    return t;
}

// P undoes J: the same module and the same two lines with the numbers exchanged back, the lines
// named in the same or in the other order.
bool cancels(const CrossRecord &j, const CrossRecord &p)
{
    if (j.moduleName != p.moduleName)
        return false;
    return (j.LNA1 == p.LNA1 && j.LNA2 == p.LNA2 && j.SNN1 == p.SNN2 && j.SNN2 == p.SNN1)
        || (j.LNA1 == p.LNA2 && j.LNA2 == p.LNA1 && j.SNN1 == p.SNN1 && j.SNN2 == p.SNN2);
}

} // namespace

void CrossJournal::AddCross(const TModulesCollectionItem &module, const QDateTime &when, const QString &comment,
                            const TSubscrCollectionItem &line1, const TSubscrCollectionItem &line2)
{
    CrossRecord r;
    // The cuts match the column widths declared in fileBytes.
    r.moduleName = module.name.left(kModuleNameLength);
    r.date = when;
    r.comment = comment.left(kCommentLength);
    r.LNA1 = quint16(line1.lineNumber);
    r.SNN1 = DirectoryNumber::text(module, line1).left(DirectoryNumber::kMaxLength);
    r.LNA2 = quint16(line2.lineNumber);
    r.SNN2 = DirectoryNumber::text(module, line2).left(DirectoryNumber::kMaxLength);
    addPending(r);
}

void CrossJournal::addPending(const CrossRecord &record)
{
    pending_.push_back(record);
}

void CrossJournal::WriteCross(const QString &moduleName)
{
    bool changed = false;
    // The iterator advances either by ++p or by erase's return value, since erasing invalidates p.
    for (auto p = pending_.begin(); p != pending_.end();) {
        if (p->moduleName != moduleName) {
            ++p;
            continue;
        }
        // Only the first cancelled row is removed, and the cancelling record is not appended.
        const auto j = std::find_if(journal_.begin(), journal_.end(), [&](const CrossRecord &r) { return cancels(r, *p); });
        if (j != journal_.end())
            journal_.erase(j);
        else
            journal_.push_back(*p);
        p = pending_.erase(p);
        changed = true;
    }
    // No signal and no change mark when this module had nothing pending.
    if (!changed)
        return;
    changed_ = true;
    Q_EMIT journalChanged();
}

void CrossJournal::discardPending(const QString &moduleName)
{
    // Only pending records go; committed journal rows of the module stay.
    std::erase_if(pending_, [&](const CrossRecord &r) { return r.moduleName == moduleName; });
}

void CrossJournal::setJournal(std::vector<CrossRecord> rows)
{
    journal_ = std::move(rows);
    // setJournal always marks the journal changed; load clears the mark again after using it.
    changed_ = true;
    Q_EMIT journalChanged();
}

int CrossJournal::dropEmptyRows()
{
    const auto n = std::erase_if(journal_, [](const CrossRecord &r) {
        // Date, comment and line numbers are not looked at; a row with any of the three texts set
        // stays.
        return r.moduleName.isEmpty() && r.SNN1.isEmpty() && r.SNN2.isEmpty();
    });
    if (n > 0) {
        changed_ = true;
        Q_EMIT journalChanged();
    }
    return int(n);
}

QByteArray CrossJournal::fileBytes(const std::vector<CrossRecord> &rows)
{
    // The order matches the column list in parseFile. Width 0 is given for the DateTime and
    // Integer columns.
    const QList<MemTableFile::Column> columns = {
        {kModuleName, QStringLiteral("String"), kModuleNameLength},
        {kDate, QStringLiteral("DateTime"), 0},
        {kComments, QStringLiteral("String"), kCommentLength},
        {kLna1, QStringLiteral("Integer"), 0},
        {kSnn1, QStringLiteral("String"), DirectoryNumber::kMaxLength},
        {kLna2, QStringLiteral("Integer"), 0},
        {kSnn2, QStringLiteral("String"), DirectoryNumber::kMaxLength},
    };
    QList<QStringList> values;
    values.reserve(qsizetype(rows.size()));
    for (const CrossRecord &r : rows)
        values.append({r.moduleName, r.date.isValid() ? Clock::shortDateLongTime(r.date) : QString(), r.comment,
                       QString::number(r.LNA1), r.SNN1, QString::number(r.LNA2), r.SNN2});
    return MemTableFile::write(columns, values, u',');
}

std::optional<std::vector<CrossRecord>> CrossJournal::parseFile(const QByteArray &bytes, QString *problem)
{
    // A spreadsheet may save the journal again in UTF-8 with a byte-order mark, and with the
    // delimiter of its locale.
    const QStringList columns = {kModuleName, kDate, kComments, kLna1, kSnn1, kLna2, kSnn2};
    MemTableFile::Table t;
    bool known = false;
    // After the loop, t holds the table of the last delimiter tried, even when neither matched.
    for (const QChar delimiter : {QChar(u','), QChar(u';')}) {
        t = MemTableFile::read(bytes, delimiter);
        // Columns are mapped by name; a header that names none of them is no journal's.
        known = std::any_of(columns.begin(), columns.end(), [&](const QString &c) { return t.column(c) >= 0; });
        if (known)
            break;
    }
    // An empty file (no header at all) is an empty journal.
    if (!known && !(t.header.isEmpty() && t.rows.isEmpty())) {
        if (problem)
            *problem = S(subscribersText::kCrossUnknownHeader);
        return std::nullopt;
    }
    std::vector<CrossRecord> rows;
    rows.reserve(size_t(t.rows.size()));
    for (int i = 0; i < t.rows.size(); ++i) {
        // A blank line is no row.
        if (t.rows[i].size() == 1 && t.rows[i][0].trimmed().isEmpty())
            continue;
        CrossRecord r;
        // A line number is a number (or empty); a date, when there is one, is a date.
        auto lineNumber = [&](const QString &column, bool *ok) {
            const QString v = t.value(i, column).trimmed();
            const uint n = v.isEmpty() ? 0 : v.toUInt(ok);
            *ok = (v.isEmpty() || *ok) && n <= 0xFFFF;
            return n;
        };
        bool lna1 = false, lna2 = false;
        r.moduleName = t.value(i, kModuleName).left(kModuleNameLength);
        const QString date = t.value(i, kDate);
        r.date = parseDate(date);
        r.comment = t.value(i, kComments).left(kCommentLength);
        const uint l1 = lineNumber(kLna1, &lna1);
        r.SNN1 = t.value(i, kSnn1).left(DirectoryNumber::kMaxLength);
        const uint l2 = lineNumber(kLna2, &lna2);
        r.SNN2 = t.value(i, kSnn2).left(DirectoryNumber::kMaxLength);
        // The row number in the message is i + 1, counting data rows from 1, skipped blank lines
        // included.
        if (!lna1 || !lna2 || (!date.trimmed().isEmpty() && !r.date.isValid())) {
            if (problem)
                *problem = S(subscribersText::kCrossBadRow).arg(i + 1);
            return std::nullopt;
        }
        r.LNA1 = quint16(l1);
        r.LNA2 = quint16(l2);
        rows.push_back(std::move(r));
    }
    return rows;
}

CrossJournal::LoadResult CrossJournal::load(const QString &path, QString *error)
{
    file_not_read_ = false;
    QFile f(path);
    // A missing file leaves file_not_read_ false and changed_ false, so the next save writes
    // normally.
    if (!f.exists()) {
        setJournal({});
        changed_ = false;
        return LoadResult::Missing;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        // An unopenable file leaves the journal as it was, with file_not_read_ false.
        return LoadResult::Unreadable;
    }
    std::optional<std::vector<CrossRecord>> rows = parseFile(f.readAll(), error);
    // A failed parse still replaces the journal with an empty one and emits journalChanged.
    setJournal(rows ? std::move(*rows) : std::vector<CrossRecord>{});
    changed_ = false;
    if (!rows) {
        file_not_read_ = true;
        return LoadResult::NotRead;
    }
    return LoadResult::Loaded;
}

bool CrossJournal::save(const QString &path, QString *error, QString *keptAs) const
{
    // This applies only while the unread file is still there; once it is gone, the ordinary save
    // below runs.
    if (file_not_read_ && QFileInfo::exists(path)) {
        // The file that could not be read stays as it is, unless this run has rows of its own:
        // then it goes aside and the backup keeps the last good journal.
        if (!changed_)
            return true;
        const QString aside = SafeFile::keepAside(path, Clock::now(), error);
        // An empty name from keepAside means moving the file aside failed; nothing is written
        // then.
        if (aside.isEmpty())
            return false;
        if (keptAs)
            *keptAs = aside;
        // This write makes no backup, so the .bak from the last good save is not replaced by the
        // unread file.
        return SafeFile::write(path, fileBytes(journal_), error);
    }
    // The ordinary path writes the new file and keeps the previous one as the .bak.
    return SafeFile::writeWithBackup(path, fileBytes(journal_), error);
}
