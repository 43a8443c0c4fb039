#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

// The error list: alarm lines collected during the run, shown by the window "Ошибки" and appended
// to DATA/errors.log when the program closes. It keeps the newest lines only ("ErrorListMax" of
// zelvar.ini); older lines go to the file as they leave the list, in batches, so that the file
// still receives every line in order and a flood of alarms does not grow the program. Owned by the
// server link.
class ErrorList : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultMaxLines = 1000;
    static constexpr int kSpillBatch = 256;

    using QObject::QObject;

    void setMaxLines(int max) { max_ = qMax(1, max); trim(); }
    int maxLines() const { return max_; }
    // Receives the lines that left the list, oldest first (appended to DATA/errors.log).
    void setSpill(std::function<void(const QStringList &lines)> spill) { spill_ = std::move(spill); }

    void add(const QString &line)
    {
        lines_.append(line);
        trim();
        Q_EMIT lineAdded(line);
    }
    // The newest lines, oldest first.
    const QStringList &lines() const { return lines_; }
    // Lines that left the list and wait for their batch to be written; then every line is.
    QStringList takeAll()
    {
        QStringList all = spilled_ + lines_;
        spilled_.clear();
        lines_.clear();
        return all;
    }

Q_SIGNALS:
    void lineAdded(const QString &line);

private:
    void trim()
    {
        while (lines_.size() > max_)
            spilled_.append(lines_.takeFirst());
        if (spilled_.size() >= kSpillBatch && spill_) {
            spill_(spilled_);
            spilled_.clear();
        }
    }

    QStringList lines_;
    QStringList spilled_;
    int max_ = kDefaultMaxLines;
    std::function<void(const QStringList &)> spill_;
};
