/*
 * Keeps the in-memory list through remember and appends each added command to the history file.
 * load rebuilds the list from that file through the same remember, so a line read later ends above
 * earlier ones, matching the order the commands were typed. changed is emitted after every load
 * and every add.
 */
#include "CommandHistory.h"

#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The history is a drop-down: beyond this many entries the oldest are dropped.
constexpr qsizetype termHistoryMax = 500;
} // namespace

CommandHistory::CommandHistory(const QString &path, QObject *parent) : QObject(parent), path_(path) {}

void CommandHistory::load()
{
    entries_.clear();
    QFile f(path_);
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (QByteArray l : lines) {
            // Lines are split on LF, and the CR of a CR LF ending is chopped.
            if (l.endsWith('\r'))
                l.chop(1);
            if (!l.isEmpty())
                remember(CodePage::fromCp1251(l));
        }
    }
    Q_EMIT changed();
}

void CommandHistory::remember(const QString &text)
{
    // Removing before prepending keeps each text once and moves a repeat to the top; removing the
    // first match is enough because the list never holds duplicates.
    entries_.removeOne(text);
    if (!text.trimmed().isEmpty())
        entries_.prepend(text);
    // After the prepend, the list can exceed 500 by one entry; resize then drops the tail, which
    // holds the oldest entries.
    if (entries_.size() > termHistoryMax)
        entries_.resize(termHistoryMax);
}

void CommandHistory::add(const QString &text)
{
    remember(text);
    if (!text.trimmed().isEmpty()) {
        // A failed open or a short write is reported through writeFailed; the entry stays in
        // memory.
        QDir().mkpath(QFileInfo(path_).absolutePath());
        QFile f(path_);
        const QByteArray bytes = CodePage::toCp1251(text) + "\r\n";
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(bytes) != bytes.size())
            Q_EMIT writeFailed(path_, f.errorString());
    }
    Q_EMIT changed();
}
