#pragma once

#include <QObject>
#include <QString>
#include <memory>

class CommandHistory;
class ModuleRegistry;
class Mtk2Encoder;
class ServerLink;
class TerminalLog;

// The terminal's core: every terminal line the link receives is logged (the day file and the module
// machine's file) and then handed to the pages; commands typed on the pages and the RUN/Monitor
// switches go out through the link. Owns the logs and the shared command history. Created with the
// link by the main window's terminal side; lives for the whole run.
class TerminalHub : public QObject {
    Q_OBJECT
public:
    // `logFolder` is TerminalLog of the program directory, `historyPath` DATA/termcmd.log there.
    TerminalHub(ModuleRegistry &registry, Mtk2Encoder &encoder, ServerLink *link, const QString &logFolder,
                const QString &historyPath, int maxLineCount, QObject *parent = nullptr);
    ~TerminalHub() override;

    TerminalLog &log() { return *log_; }
    CommandHistory &history() { return *history_; }
    ModuleRegistry &registry() { return registry_; }
    int maxLineCount() const { return max_lines_; }

    enum class SendResult { Sent, NotSent, NoMachine, NoModule };
    // A command typed on the page of a module machine.
    SendResult sendTyped(int moduleIndex, bool reserve, const QString &text);
    // A run-mode command to the module's machine in RUN (the main one, else the reserve one; the
    // main one when neither is): the script runner's step.
    SendResult sendRun(int moduleIndex, const QString &text);
    // Switches a machine to RUN or to Monitor.
    SendResult switchMode(int moduleIndex, bool reserve, bool toRun);

public Q_SLOTS:
    // A line from the link: logged, then shown.
    void AddStrToTetminal(int serverIndex, int moduleNumber, const QString &line);

Q_SIGNALS:
    void lineReceived(const QString &line);

private:
    bool send(int serverNr, quint16 code, const QByteArray &data, quint8 address, quint16 param);

    ModuleRegistry &registry_;
    Mtk2Encoder &encoder_;
    ServerLink *link_;
    int max_lines_;
    std::unique_ptr<TerminalLog> log_;
    std::unique_ptr<CommandHistory> history_;
};
