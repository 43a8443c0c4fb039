/*
 * Reads a command file into raw byte lines and decodes them only when shown or sent, so the code
 * page can change after loading. The timer drains the lines: each tick decodes the first line and
 * hands it to the sender, removing it only when the sender succeeds, so a refused command is
 * retried on the next tick. A run ends by finishing or by stopping, and either way load must be
 * called again before start.
 */
#include "ScriptRunner.h"

#include "platform/CodePage.h"

#include <QFile>
#include <QTime>

ScriptRunner::ScriptRunner(QObject *parent) : QObject(parent)
{
    connect(&timer_, &QTimer::timeout, this, &ScriptRunner::tick);
}

ScriptRunner::LoadResult ScriptRunner::load(const QString &path, QString *error)
{
    raw_.clear();
    loaded_ = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return LoadResult::Unreadable;
    }
    // Files over 4 MiB are refused before reading; the error then holds the size in bytes.
    if (f.size() > kMaxFileSize) {
        if (error)
            *error = QString::number(f.size());
        return LoadResult::TooLarge;
    }
    const QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return LoadResult::Unreadable;
    }
    // Splitting on LF and trimming also strips the CR of CR LF lines.
    for (QByteArray line : all.split('\n')) {
        // A zero byte ends nothing: it is a character the module cannot take, dropped like others.
        line.replace('\0', "");
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        raw_.append(line);
    }
    // A file of only blank or ";" lines gives Empty and cannot be started.
    loaded_ = !raw_.isEmpty();
    return loaded_ ? LoadResult::Loaded : LoadResult::Empty;
}

QString ScriptRunner::decoded(const QByteArray &line) const
{
    return code_page_ == CodePageChoice::Dos ? CodePage::fromCp866(line) : CodePage::fromCp1251(line);
}

QStringList ScriptRunner::commands() const
{
    QStringList out;
    out.reserve(raw_.size());
    for (const QByteArray &l : raw_)
        out.append(decoded(l));
    return out;
}

bool ScriptRunner::start(int moduleIndex, int intervalMs)
{
    if (!canStart() || moduleIndex < 0)
        return false;
    module_ = moduleIndex;
    // The interval is at least 1 ms; total_ is the number of lines left at the start.
    interval_ = qMax(1, intervalMs);
    total_ = int(raw_.size());
    sent_ = 0;
    running_ = true;
    timer_.start(interval_);
    Q_EMIT progressChanged(sent_, total_);
    return true;
}

void ScriptRunner::tick()
{
    if (!running_)
        return;
    // The emptiness check runs before sending, so finished comes one tick after the last command:
    // three commands at 1000 ms are sent at 1, 2 and 3 s, and finished is emitted at 4 s.
    if (raw_.isEmpty()) {
        end();
        raw_.clear();
        Q_EMIT finished();
        return;
    }
    // Without a sender the tick sends nothing and the run waits.
    if (!sender_)
        return;
    const QString command = decoded(raw_.first());
    if (!sender_(module_, command))
        return;
    raw_.removeFirst();
    ++sent_;
    Q_EMIT progressChanged(sent_, total_);
}

void ScriptRunner::end()
{
    timer_.stop();
    running_ = false;
    // A run that ended or stopped cannot be started again until the next load.
    loaded_ = false;
}

void ScriptRunner::stop()
{
    if (!running_)
        return;
    end();
    Q_EMIT stopped();
}

// 3725000 ms gives s = 3725 and "1:02:05"; the hours do not wrap at 24.
QString ScriptRunner::clockText(qint64 ms)
{
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}
