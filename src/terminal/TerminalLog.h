#pragma once

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

class QFile;

// The daily terminal logs in the folder TerminalLog of the program directory: every received line
// goes to the day's file "yy-MM-dd.log" and to its module machine pair's file
// "yy-MM-dd_ss_mm.log", in Windows-1251 with CR LF. It also keeps the day file's newest lines in
// memory, so that a page rebuilt from the log costs the same however long the day's log has grown;
// the day file is read once, from its end, when a day's first line comes or a page asks first.
// The files stay open between lines. A file that cannot be written is reported once, until a write
// succeeds again; the line is then lost for that file, and nothing else stops.
class TerminalLog : public QObject {
    Q_OBJECT
public:
    // `folder` is the log folder (created when missing); `keep` the lines a page rebuilds from
    // ("TermMaxLineCount").
    TerminalLog(const QString &folder, int keep, QObject *parent = nullptr);
    ~TerminalLog() override;

    // The day of the date stamp; today by default.
    void setClock(std::function<QDate()> today) { today_ = std::move(today); }

    // Appends the line to the machine pair's file (ident "ss_mm") and to the day file.
    void WriteTerminalLog(const QString &ident, const QString &line);

    // The lines a rebuilt view starts from: the day file's lines when they are no more than
    // `keep`, else its last keep - 1 lines.
    QStringList rebuildLines();

    QString folder() const { return folder_; }
    QString dayFilePath() const;
    QString machineFilePath(const QString &ident) const;
    static QString ident(int serverIndex, int moduleNr);
    bool failing() const { return failing_; }

Q_SIGNALS:
    void writeFailed(const QString &path, const QString &reason);
    void writeRecovered();

private:
    QString stamp() const;
    void startDay();
    void loadTail();
    bool append(QFile &file, const QString &path, const QByteArray &bytes);
    QFile *machineFile(const QString &ident);

    QString folder_;
    int keep_;
    std::function<QDate()> today_;
    QDate day_;
    bool tail_loaded_ = false;
    qint64 day_lines_ = 0;                  // lines of the day file, counted up to keep_ + 1
    std::deque<QString> tail_;              // the day file's newest lines, at most keep_
    std::unique_ptr<QFile> day_file_;
    QHash<QString, QFile *> machine_files_;
    bool failing_ = false;
};
