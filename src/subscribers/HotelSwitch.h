#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>

class EventLog;
class ModuleRegistry;
class QSqlDatabase;
struct Settings;

// Automatic class switching ("Авто переключение"): an outside system keeps, per directory number,
// a current and a wanted status in the table tblSubscriberStatus of the ODBC data source
// "dbSwitch". On every tick of Hotel1Timer1 the rows whose wanted status differs from the current
// one are read, each status word is translated into a class of service by the SubTrans table, and
// the class is written to the line's module. A row's new status is recorded as current only when
// the module has answered the write with the line in that class; rows of busy modules, unknown
// numbers and writes the module did not take stay as they are and are selected again on the next
// tick. The connection is opened for a pass and for the updates that follow the module's answers,
// and closed when nothing waits. Owned by the station; everything runs on the GUI thread.
class HotelSwitch : public QObject {
    Q_OBJECT
public:
    // Sends a request that expects a reply (the request exchange's SendModuleRequest).
    using RequestSender = std::function<void(int moduleIndex, const QByteArray &request)>;

    static constexpr int kSlots = 25;
    static constexpr const char *kDataSource = "dbSwitch";

    HotelSwitch(ModuleRegistry &registry, EventLog &events, const Settings &settings, QObject *parent = nullptr);
    ~HotelSwitch() override;

    static void registerStrings();

    void setRequestSender(RequestSender sender) { send_ = std::move(sender); }
    // The data source name (the site's "dbSwitch" unless a test names another).
    void setDataSource(const QString &name);
    const QString &dataSource() const { return data_source_; }

    // The slot whose word equals the status (both lower-cased and cut to 10 characters; the
    // highest such slot), 0 when none does; empty slots never match.
    static int slotOfStatus(const std::array<QString, kSlots> &words, const QString &status);
    // The operation byte of the class write for a slot: 30h + slot for the standard classes
    // (slots 0..7), 20h + (slot - 8) for the extended ones (slots 8..24; slot 24 thus gives 30h).
    static quint8 opcodeOfSlot(int slot);
    // The class of service (0..7 standard, 8..23 extended) a line gets from that operation byte.
    static int classOfOpcode(quint8 opcode);
    // The class write of a line: B0 22 81 opcode lineLo lineHi.
    static QByteArray classWrite(int line, quint8 opcode);

    // The timer: interval in milliseconds (0 keeps it stopped) and whether it runs.
    QTimer &Hotel1Timer1() { return timer_; }
    void setTimer(int intervalMs, bool enabled);
    bool timerRunning() const { return timer_.isActive(); }
    int timerInterval() const { return interval_; }

    // The panel's "Save": HotelTimerDelay ("HH:MM:00") and HotelTimerEnable ("True"/"False") in
    // section HotelOptions of the ini file, kept otherwise as it is; then the timer runs by them.
    // False, with *error, when the file cannot be written (the timer is set all the same).
    bool saveTimerSettings(const QString &iniPath, int hours, int minutes, bool enabled, QString *error = nullptr);

    // Writes that wait for their module's answer.
    int pendingCount() const { return int(pending_.size()); }
    // True while the data source failed last (its error was told once).
    bool databaseFailing() const { return db_failing_; }

public Q_SLOTS:
    // One switching pass.
    void Hotel1Timer1Timer();
    // From the module reader: a request of the data queue was answered (after its reply was decoded).
    void dataRequestAnswered(int moduleIndex, const QByteArray &request, const QByteArray &reply);
    // From the module reader: a run of the module ended; an aborted one leaves its rows as they are.
    void runEnded(int moduleIndex, int operationState, bool aborted);
    // A full read of the module took its data queue over.
    void fullReadStarted(int moduleIndex);

private:
    struct Pending {
        QByteArray request;
        QString number;
        QString status;    // StatusNew as read
        int wantedClass = 0;
    };
    struct Entry {
        int moduleIndex = -1;
        int line = 0;
        QByteArray request;
        QString number;
        QString status;
        int wantedClass = 0;
    };

    QSqlDatabase database();
    bool openDatabase();
    void closeDatabaseWhenIdle();
    void databaseError(const QString &what);
    void databaseOk();
    void dropPending(int moduleIndex);
    bool moduleIdle(int moduleIndex) const;

    ModuleRegistry &registry_;
    EventLog &events_;
    const Settings &settings_;
    RequestSender send_;
    QString data_source_;
    QString connection_;
    QTimer timer_;
    int interval_ = 0;
    bool db_failing_ = false;
    QHash<QPair<int, int>, Pending> pending_; // (module index, line)
};
