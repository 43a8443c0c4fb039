#pragma once

#include "ExchangeDescription.h"
#include "FaultPlan.h"
#include "SimPacket.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QRandomGenerator>
#include <map>
#include <memory>
#include <optional>

class QUdpSocket;

namespace sim {

class SimModule;

// Control commands that a server hands to the module model they name (Mtx32Module, Mtx128Module,
// Lbr8Module) or their common part (MtxModule).
inline const QStringList kModuleDataCommands = {
    QStringLiteral("line"),      QStringLiteral("set-line"),   QStringLiteral("class"),     QStringLiteral("set-class"),
    QStringLiteral("mtx-info"),  QStringLiteral("set-mtx"),    QStringLiteral("writes"),    QStringLiteral("refuse-swap"),
    QStringLiteral("ikvk"),      QStringLiteral("blacklist"),  QStringLiteral("lbr8-line"), QStringLiteral("lbr8-class"),
    QStringLiteral("lbr8-info"), QStringLiteral("lbr8-fault"), QStringLiteral("set-blacklist"), QStringLiteral("fail-write"),
    QStringLiteral("board"),     QStringLiteral("diag"),       QStringLiteral("isdn"),
    QStringLiteral("set-ikvk"),
    QStringLiteral("kit"),
    QStringLiteral("call"),      QStringLiteral("hangup"),
};

// A command line of the control interface split into words; the text of free-text commands is
// taken from a word's position to the end of the line.
struct ControlLine {
    QStringList words;
    QList<qsizetype> starts;
    QString line;

    static ControlLine split(const QString &line);
    QString restFrom(qsizetype word) const;
};

// One simulated control server: the system socket on its port, one command socket per accepted
// station, the module models behind it, and the faults and unsolicited traffic ordered through the
// control interface. It answers exactly what the stations rely on: system echo, open request
// (accepted with the port of a fresh command socket, or refused: wrong check value, time stamp
// off by more than 90 s with status 18, another station holding it with status 19), command echo,
// configuration request, log switch, module frames and end of connection. The control commands
// are in SimServerControl.cpp.
class SimServer : public QObject {
    Q_OBJECT
public:
    SimServer(int index, const ServerDescription &description, const QHostAddress &bindAddress,
              QRandomGenerator &random, bool verbose, QObject *parent = nullptr);
    ~SimServer() override;

    // Builds the module models; false with the reason in *error (a fault of the description).
    bool buildModules(QString *error);
    // Binds the system socket; false with the reason in *error.
    bool start(QString *error);
    quint16 sysPort() const;
    int index() const { return index_; }

    // Runs one control command addressed to this server; args.words[0] is the verb and
    // args.words[1] the server index. Returns the answer line ("ok ..." or "error ...").
    QString execute(const ControlLine &args);

    qint64 counter(const QString &name) const { return counters_.value(name); }

private Q_SLOTS:
    void readSystemSocket();
    void readCommandSocket();

private:
    // Address byte of the server's packets that concern no module.
    static constexpr quint8 kNoModuleAddress = 0x80;

    struct Session {
        quint64 id = 0;
        QHostAddress address;
        quint16 stationSysPort = 0;
        quint16 stationCmdPort = 0;
        QUdpSocket *socket = nullptr;
        QString hostText;
        bool logOn = false;
    };
    struct Holder {
        quint32 address = 0;
        quint16 port = 0;
    };

    void handleSystem(const SystemPacket &p, const QHostAddress &from, quint16 port);
    void handleOpen(const SystemPacket &p, const QHostAddress &from, quint16 port);
    void handleCommand(const CommandPacket &p, quint64 sessionId);
    void handleModuleFrame(const CommandPacket &p);
    void handleRelayed(SimModule &relay, const CommandPacket &p, const QByteArray &body);
    void handleTerminalInput(const CommandPacket &p);
    void handleModeSwitch(const CommandPacket &p);
    void sendTerminalLine(quint8 kind, quint8 address, const QByteArray &cp866);
    void floodStep();
    void sendConfiguration(quint16 code);
    void sendSystem(SystemPacket p, const QHostAddress &to, quint16 port);
    void sendCommand(CommandPacket p);
    void sendDatagram(QUdpSocket *socket, const QByteArray &bytes, const QHostAddress &to, quint16 port,
                      const char *what);
    void endSession();
    bool isDown() const;
    quint32 now() const;
    void count(const QString &name, qint64 n = 1) { counters_[name] += n; }
    SimModule *module(int number) const;

    QString cmdTerminal(const ControlLine &a, quint8 defaultKind);
    QString cmdReport(const ControlLine &a);
    QString cmdState(const ControlLine &a);
    QString cmdDown(const ControlLine &a);
    QString cmdTakeover(const ControlLine &a);
    QString cmdHold(const ControlLine &a);
    QString cmdRefuse(const ControlLine &a);
    QString cmdFault(const ControlLine &a, FaultPlan::Kind kind);
    QString cmdGarbage(const ControlLine &a);
    QString cmdForeign(const ControlLine &a);
    QString cmdMute(const ControlLine &a);
    QString cmdMem(const ControlLine &a);
    QString cmdPoke(const ControlLine &a);
    QString cmdSession() const;
    QString cmdFlood(const ControlLine &a);
    QString cmdTexts(const ControlLine &a);
    QString cmdCounters() const;

    const int index_;
    const ServerDescription description_;
    const QHostAddress bind_;
    QRandomGenerator &random_;
    const bool verbose_;
    const quint32 expectedCheck_;

    QUdpSocket *system_ = nullptr;
    std::map<int, std::unique_ptr<SimModule>> modules_;
    std::optional<Session> session_;
    quint64 nextSessionId_ = 1;
    std::optional<Holder> holder_;            // another station holding the server, by command
    std::optional<QPair<quint16, QByteArray>> refusal_; // status and text for the next open request
    quint16 sequence_ = 0;
    qint64 skew_ = 0;
    QDeadlineTimer downUntil_{0};
    FaultPlan faults_;
    QMap<QString, qint64> counters_;
    QMap<int, qint64> mutes_;                 // module -> frames still to ignore (-1: all)
    QMap<int, QByteArray> lastFrames_;        // module -> data of the last frame sent to it
    QMap<int, QByteArray> lastTexts_;         // module -> last terminal text sent to it
    // Terminal commands received, in order of arrival: module -> (address byte, command as the
    // machine read it: the teleprinter codes of a machine in RUN decoded).
    QMap<int, QList<QPair<quint8, QString>>> receivedTexts_;
    QMap<int, quint8> teleprinterRegisters_;  // address byte -> register of the machine's last shift
    struct Flood {
        int module = 0;
        quint8 kind = 0;
        int perSecond = 0;
        qint64 total = 0;
        qint64 sent = 0;
        QString text;
        QElapsedTimer clock;
        QTimer *timer = nullptr;
    };
    std::optional<Flood> flood_;
};

} // namespace sim
