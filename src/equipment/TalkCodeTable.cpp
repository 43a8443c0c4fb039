/*
 * Reads the talk-code CSV into a hash from state code to text. load opens the file and hands its
 * bytes to parse, which can also be called on bytes directly.
 */
#include "TalkCodeTable.h"

#include "platform/MemTableFile.h"

#include <QFile>

TalkCodeTable::LoadResult TalkCodeTable::load(const QString &path)
{
    // Cleared before the file checks, so a missing or unreadable file leaves an empty table and a
    // zero skip count.
    codes_.clear();
    skipped_ = 0;
    QFile file(path);
    if (!file.exists())
        return LoadResult::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Unreadable;
    return parse(file.readAll());
}

TalkCodeTable::LoadResult TalkCodeTable::parse(const QByteArray &bytes)
{
    codes_.clear();
    skipped_ = 0;
    const MemTableFile::Table t = MemTableFile::read(bytes, u',');
    if (t.header.isEmpty() && t.rows.isEmpty())
        return LoadResult::Loaded;
    if (t.column(QStringLiteral("Index")) < 0 || t.column(QStringLiteral("Code")) < 0)
        return LoadResult::MissingColumns;
    for (int i = 0; i < t.rows.size(); ++i) {
        bool ok = false;
        const int code = t.value(i, QStringLiteral("Index")).trimmed().toInt(&ok);
        if (!ok) {
            ++skipped_;
            continue;
        }
        if (!codes_.contains(code))
            codes_.insert(code, t.value(i, QStringLiteral("Code")).left(kMaxCodeLength));
    }
    return LoadResult::Loaded;
}

QString TalkCodeTable::text(int code) const
{
    const auto it = codes_.constFind(code);
    return it == codes_.constEnd() ? QStringLiteral("???") : it.value();
}
