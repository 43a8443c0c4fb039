#include "TerminalLog.h"

#include "platform/CodePage.h"

#include <QDir>
#include <QFile>

namespace {
// Block size of the backward read of the day file's tail.
constexpr qint64 termTailBlock = 64 * 1024;
} // namespace

TerminalLog::TerminalLog(const QString &folder, int keep, QObject *parent)
    : QObject(parent), folder_(folder), keep_(qMax(1, keep)), today_([] { return QDate::currentDate(); })
{
    if (!folder_.endsWith(u'/'))
        folder_ += u'/';
}

TerminalLog::~TerminalLog() { qDeleteAll(machine_files_); }

QString TerminalLog::ident(int serverIndex, int moduleNr)
{
    return QStringLiteral("%1_%2").arg(serverIndex, 2, 10, QLatin1Char('0')).arg(moduleNr, 2, 10, QLatin1Char('0'));
}

QString TerminalLog::stamp() const { return day_.toString(QStringLiteral("yy-MM-dd")); }

QString TerminalLog::dayFilePath() const
{
    return folder_ + (day_.isValid() ? day_ : today_()).toString(QStringLiteral("yy-MM-dd")) + QLatin1String(".log");
}

QString TerminalLog::machineFilePath(const QString &ident) const
{
    return folder_ + (day_.isValid() ? day_ : today_()).toString(QStringLiteral("yy-MM-dd")) + u'_' + ident
         + QLatin1String(".log");
}

void TerminalLog::startDay()
{
    const QDate today = today_();
    if (today == day_)
        return;
    // A new day: new files, and the new day file's tail is read from what it already holds.
    day_ = today;
    day_file_.reset();
    qDeleteAll(machine_files_);
    machine_files_.clear();
    tail_.clear();
    day_lines_ = 0;
    tail_loaded_ = false;
}

void TerminalLog::loadTail()
{
    if (tail_loaded_)
        return;
    tail_loaded_ = true;
    tail_.clear();
    day_lines_ = 0;
    QFile f(dayFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Read backwards until keep_ + 1 line ends are found: enough to know whether the file holds
    // more than keep_ lines, and to have its last ones.
    const qint64 size = f.size();
    QByteArray data;
    qint64 from = size;
    qsizetype lineEnds = 0;
    while (from > 0 && lineEnds <= keep_ + 1) {
        const qint64 start = qMax<qint64>(0, from - termTailBlock);
        f.seek(start);
        const QByteArray block = f.read(from - start);
        if (block.size() != from - start)
            break;
        lineEnds += block.count('\n');
        data.prepend(block);
        from = start;
    }
    QList<QByteArray> lines = data.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // A first piece read from the middle of the file is part of a line not wholly read.
    const bool cut = from > 0;
    if (cut && !lines.isEmpty())
        lines.removeFirst();
    day_lines_ = lines.size() + (cut ? keep_ + 1 : 0);
    const qsizetype first = qMax<qsizetype>(0, lines.size() - keep_);
    for (qsizetype i = first; i < lines.size(); ++i) {
        QByteArray l = lines[i];
        if (l.endsWith('\r'))
            l.chop(1);
        tail_.push_back(CodePage::fromCp1251(l));
    }
}

QStringList TerminalLog::rebuildLines()
{
    startDay();
    loadTail();
    QStringList out;
    const qsizetype n = qsizetype(tail_.size());
    const qsizetype skip = day_lines_ > keep_ ? n - (keep_ - 1) : 0;
    for (qsizetype i = qMax<qsizetype>(0, skip); i < n; ++i)
        out.append(tail_[size_t(i)]);
    return out;
}

bool TerminalLog::append(QFile &file, const QString &path, const QByteArray &bytes)
{
    if (!file.isOpen()) {
        if (!QDir().mkpath(folder_) || !file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            const QString reason = file.errorString();
            if (!failing_) {
                failing_ = true;
                Q_EMIT writeFailed(path, reason);
            }
            return false;
        }
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.close();
        if (!failing_) {
            failing_ = true;
            Q_EMIT writeFailed(path, reason);
        }
        return false;
    }
    return true;
}

QFile *TerminalLog::machineFile(const QString &ident)
{
    QFile *&f = machine_files_[ident];
    if (!f)
        f = new QFile(machineFilePath(ident));
    return f;
}

void TerminalLog::WriteTerminalLog(const QString &ident, const QString &line)
{
    startDay();
    // The tail is taken from the file before this line is added to it.
    loadTail();
    const QByteArray bytes = CodePage::toCp1251(line) + "\r\n";
    bool ok = true;
    QFile *machine = machineFile(ident);
    ok = append(*machine, machine->fileName(), bytes) && ok;
    if (!day_file_)
        day_file_ = std::make_unique<QFile>(dayFilePath());
    ok = append(*day_file_, day_file_->fileName(), bytes) && ok;
    // The memory follows the day file as it would be read back.
    tail_.push_back(line);
    if (qsizetype(tail_.size()) > keep_)
        tail_.pop_front();
    if (day_lines_ <= keep_)
        ++day_lines_;
    if (ok && failing_) {
        failing_ = false;
        Q_EMIT writeRecovered();
    }
}
