#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The command history of the terminal pages, shared by every page: most recent first, each text
// once. Every command also goes, as typed, to the history file DATA/termcmd.log (Windows-1251,
// CR LF), from which the history starts; the station trims that file at close.
class CommandHistory : public QObject {
    Q_OBJECT
public:
    explicit CommandHistory(const QString &path, QObject *parent = nullptr);

    // Fills the history from the file: every non-empty line, as if added in file order (a missing
    // file gives an empty history).
    void load();
    // Adds a command: an equal entry moves to the top; a blank one is not kept and not written.
    void add(const QString &text);
    const QStringList &entries() const { return entries_; }
    QString path() const { return path_; }

Q_SIGNALS:
    void changed();
    void writeFailed(const QString &path, const QString &reason);

private:
    void remember(const QString &text);

    QString path_;
    QStringList entries_;
};
