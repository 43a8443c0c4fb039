#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class EventLog;
class ModuleRegistry;
class Mtx32Reader;

// Subscriber monitoring: a monitored subscriber has the monitoring class ([Options] shadow), and the
// module then reports its calls (group 25h). The subscriber's own class is remembered so that ending
// monitoring restores it; the remembered classes are kept in DATA/shadow.dat (server, module, line,
// class a line), written whenever they change, so that a restart or a crash loses none. The calls in
// progress are listed here for the monitoring window. Owned by the station.
class SubscriberMonitoring : public QObject {
    Q_OBJECT
public:
    struct Call {
        QString time;
        QString numberA;
        QString lineA;   // two hexadecimal digits, "***" for a number without record
        QString numberB;
        QString lineB;
    };
    struct Report {
        QString numberA;
        int event = 0;   // 3: call in progress
        QString numberB;
        bool valid = false;
    };
    enum class Result { Started, Ended, Busy, NotMtx, OwnClassUnknown, NoRecord };

    SubscriberMonitoring(ModuleRegistry &registry, Mtx32Reader &reader, EventLog &events, int monitoringClass,
                         QString stateFile, QObject *parent = nullptr);

    // The class byte of the commands: 30h + c for classes 0..7, 20h + (c - 8) above.
    static quint8 classCode(int cls);
    static QByteArray setClassCommand(int cls, int line);
    static QByteArray rereadCommand(int line);
    static Report decodeReport(const QByteArray &frame);

    int monitoringClass() const { return monitoring_class_; }
    // False, with an event, when the monitoring class is one the module data cannot show (above 23).
    bool checkMonitoringClass();
    // Monitored: the record's class is the monitoring class.
    bool isMonitored(int position) const;
    // The subscriber's own class as remembered, -1 when it is not known (monitoring started elsewhere
    // or before the remembered classes were kept).
    int savedClass(int position) const;

    // Starts monitoring the subscriber of position, or ends it restoring the remembered class. An
    // idle MTX module only (Busy otherwise). Ending with the own class unknown gives
    // OwnClassUnknown: the caller asks the operator and calls endMonitoring with the class.
    Result toggleMonitoring(int position);
    Result endMonitoring(int position, int ownClass);
    // Ends monitoring for the numbers: each number's last record gets its remembered class back;
    // commands are appended to each module's queue in module order. Returns the numbers skipped
    // because their own class is not known (numbers without record are skipped silently).
    QStringList RemoveShadows(const QStringList &numbers);
    // The directory numbers of the monitored subscribers, in the order of the subscriber list.
    QStringList monitoredNumbers() const;

    // A call report of a module (a frame with 25h in byte 2).
    void ProcessPacket(const QByteArray &frame, int moduleIndex);
    const QList<Call> &calls() const { return calls_; }

    // Reads DATA/shadow.dat; a line that makes no sense is skipped with an event.
    void load();

Q_SIGNALS:
    void callsChanged();
    void monitoringChanged();

private:
    struct Key {
        int server, module, line;
        bool operator==(const Key &o) const { return server == o.server && module == o.module && line == o.line; }
    };
    friend size_t qHash(const Key &k, size_t seed) { return qHashMulti(seed, k.server, k.module, k.line); }
    Key keyOf(int position) const;
    int lastPositionOf(const QString &number, int moduleIndex) const;
    QString lineText(int position) const;
    void requestAnswered(int moduleIndex, const QByteArray &request, const QByteArray &reply);
    void save();

    ModuleRegistry &registry_;
    Mtx32Reader &reader_;
    EventLog &events_;
    int monitoring_class_;
    QString state_file_;
    QHash<Key, int> saved_;
    QList<Call> calls_;
    bool save_failing_ = false;
};
