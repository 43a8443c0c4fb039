#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

// The script runner of "Выполнить команды": the commands of a text file, one a line, sent one per
// time step as run-mode commands to the machine in RUN of one MTX module. Lines are trimmed;
// empty lines and lines beginning with ";" are skipped. The file is in the DOS code page (shown and
// sent converted) or in the Windows code page (taken unchanged). The module is the one chosen at
// the start, kept by its index. Runs on the main thread; the timer's tick is a public slot.
class ScriptRunner : public QObject {
    Q_OBJECT
public:
    enum class CodePageChoice { Dos, Win };
    enum class LoadResult { Loaded, Empty, Unreadable, TooLarge };
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

    // Sends one command to the module (index in the registry); false when the module is gone or is
    // no MTX module (the tick then sends nothing).
    using Sender = std::function<bool(int moduleIndex, const QString &command)>;

    explicit ScriptRunner(QObject *parent = nullptr);

    void setSender(Sender sender) { sender_ = std::move(sender); }

    // Reads a command file; the lines kept are the commands, shown in the chosen code page.
    LoadResult load(const QString &path, QString *error = nullptr);
    void setCodePage(CodePageChoice choice) { code_page_ = choice; }
    CodePageChoice codePage() const { return code_page_; }
    // The commands loaded (or left by a stop), in file order, in the chosen code page.
    QStringList commands() const;
    bool canStart() const { return loaded_ && !running_ && !raw_.isEmpty(); }

    // Starts sending the shown commands to the module, one every intervalMs.
    bool start(int moduleIndex, int intervalMs);
    void stop();
    bool running() const { return running_; }
    int total() const { return total_; }
    int sent() const { return sent_; }
    int left() const { return int(raw_.size()); }
    // Time still needed for the commands left, in milliseconds.
    qint64 remainingMs() const { return qint64(interval_) * left(); }
    QTimer &timer() { return timer_; }
    // "h:mm:ss" of a time in milliseconds.
    static QString clockText(qint64 ms);

public Q_SLOTS:
    void tick();

Q_SIGNALS:
    void progressChanged(int sent, int total);
    void finished();
    void stopped();

private:
    void end();
    QString decoded(const QByteArray &line) const;

    Sender sender_;
    QList<QByteArray> raw_;     // commands still to send, in file order
    CodePageChoice code_page_ = CodePageChoice::Dos;
    bool loaded_ = false;
    bool running_ = false;
    int module_ = -1;
    int interval_ = 1000;
    int total_ = 0;
    int sent_ = 0;
    QTimer timer_;
};
