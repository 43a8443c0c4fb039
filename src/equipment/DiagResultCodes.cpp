/*
 * Holds the table that explains task and step codes, read from semicolon-separated text by
 * MemTableFile. Rows are kept in a hash keyed by task and step. load and parse both begin by
 * emptying the table, the skipped count and the missing-column list, so a failed load leaves
 * nothing from an earlier one.
 */
#include "DiagResultCodes.h"

#include "platform/MemTableFile.h"

#include <QFile>

namespace {
// The task goes in the high 16 bits and the step in the low 16: task 4Ch with step 3 gives
// 004C0003h.
quint32 diagCodeKey(int task, int step) { return quint32(task & 0xFFFF) << 16 | quint32(step & 0xFFFF); }
} // namespace

DiagResultCodes::LoadResult DiagResultCodes::load(const QString &path)
{
    rows_.clear();
    skipped_ = 0;
    missing_.clear();
    QFile file(path);
    if (!file.exists())
        return LoadResult::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Unreadable;
    return parse(file.readAll());
}

DiagResultCodes::LoadResult DiagResultCodes::parse(const QByteArray &bytes)
{
    rows_.clear();
    skipped_ = 0;
    missing_.clear();
    const MemTableFile::Table t = MemTableFile::read(bytes, u';');
    // An empty file is an empty table; a file with lines must name the columns that explain a code.
    if (t.header.isEmpty() && t.rows.isEmpty())
        return LoadResult::Loaded;
    for (const char *needed : {"N1", "N2", "FOR_PEOPLE"})
        if (t.column(QLatin1String(needed)) < 0)
            missing_.append(QLatin1String(needed));
    if (!missing_.isEmpty())
        return LoadResult::MissingColumns;
    for (int i = 0; i < t.rows.size(); ++i) {
        bool okTask = false, okStep = false;
        Row r;
        r.task = t.value(i, QStringLiteral("N1")).trimmed().toInt(&okTask);
        r.step = t.value(i, QStringLiteral("N2")).trimmed().toInt(&okStep);
        // Both codes must fit in 16 bits, or the masking in diagCodeKey would let two different
        // pairs share a key.
        if (!okTask || !okStep || r.task < 0 || r.task > 0xFFFF || r.step < 0 || r.step > 0xFFFF) {
            ++skipped_;
            continue;
        }
        // A missing or non-numeric VER gives version 0.
        r.version = t.value(i, QStringLiteral("VER")).trimmed().toInt();
        r.message = t.value(i, QStringLiteral("MESSAGE"));
        r.equipment = t.value(i, QStringLiteral("EQUIPMENT"));
        r.forPeople = t.value(i, QStringLiteral("FOR_PEOPLE"));
        r.stage = t.value(i, QStringLiteral("STAGE"));
        r.parameter = t.value(i, QStringLiteral("PARAMETER"));
        r.borders = t.value(i, QStringLiteral("BORDERS"));
        r.info = t.value(i, QStringLiteral("INFO"));
        r.comment = t.value(i, QStringLiteral("OUR_COMMEN"));
        // Only a SHOWVALUE of "true", in any letter case, shows the value; a blank or any other
        // text hides it.
        r.showValue = t.value(i, QStringLiteral("SHOWVALUE")).trimmed().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
        // The first row of a pair wins, as a lookup in the table finds it first.
        const quint32 key = diagCodeKey(r.task, r.step);
        if (!rows_.contains(key))
            rows_.insert(key, r);
    }
    return LoadResult::Loaded;
}

const DiagResultCodes::Row *DiagResultCodes::find(int task, int step) const
{
    const auto it = rows_.constFind(diagCodeKey(task, step));
    // The returned pointer points into the hash, so it is invalidated by the next load or parse.
    return it == rows_.constEnd() ? nullptr : &it.value();
}
