#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class EventLog;
class ModuleRegistry;
class TISDNObject;
struct Settings;
struct TModulesCollectionItem;

// The ISDN blocks of the MTX modules: decodes the module's ISDN packet list from its memory
// image, reads a packet's block from the module in parts and writes it back in 128-byte portions,
// each confirmed before the next goes. The blocks live in the module records; the ISDN tab shows
// and edits them and learns through the signals what arrived. One read or write per module at a
// time, and only on a module that runs no read or write of its own, so that one request stays in
// flight and every reply finds the request it answers.
class IsdnExchange : public QObject {
    Q_OBJECT
public:
    // Sends a request that expects a reply (the request exchange's SendModuleRequest).
    using RequestSender = std::function<void(int moduleIndex, const QByteArray &request)>;

    static constexpr int kPortion = 128;
    static constexpr int kListBytes = 40;      // the packet-list stretch of the memory image

    IsdnExchange(ModuleRegistry &registry, EventLog &events, const Settings &settings, QObject *parent = nullptr);
    ~IsdnExchange() override;

    void setRequestSender(RequestSender sender) { send_ = std::move(sender); }

    // Request bodies.
    static QByteArray readRequest(quint8 packet, quint8 index);    // B0 24 02 00 P I 00 00
    static QByteArray writeRequest(quint8 packet, quint8 index, const QByteArray &portion);

    // The count byte (word 94E0h) and the packet list (from word 95E0h) of the module's image into
    // its ISDN count and packet list. More packets than the list's 40 bytes hold are cut to 40,
    // and told once as an event.
    void decodeArea(int moduleIndex);

    enum class Start {
        Started,       // the request is queued (and sent, or follows the one in flight)
        Busy,          // the module reads or writes: nothing queued
        NoModule,      // no such module, or not an MTX module
        NoData,        // a write with no block for the packet
        NotAnalysed,   // a write of a basic-rate block whose subscribers were not all analysed
        TooShort,      // a write of a block shorter than its header
        Invalid,       // a write of a block that does not pass the check (lastError() tells why)
        OutOfRange,    // a write of a block shorter than one portion
    };
    Start startRead(int moduleIndex, quint8 packet, quint8 index);
    Start startWrite(int moduleIndex, quint8 packet);
    QString lastError() const { return last_error_; }

    bool isRunning(int moduleIndex) const { return runs_.contains(moduleIndex); }
    bool isBusy(int moduleIndex) const;

    // The packet's block, or nullptr.
    TISDNObject *object(int moduleIndex, int packet) const;
    // Replaces the packet's block (the raw window's OK); nullptr leaves the packet without one.
    void replaceObject(int moduleIndex, int packet, std::shared_ptr<TISDNObject> object);

    // The status line of the module's last exchange.
    QString statusText(int moduleIndex) const { return status_.value(moduleIndex); }
    void setStatusText(int moduleIndex, const QString &text);

public Q_SLOTS:
    // A reply of group 24h, operation 02h or 82h (reply buffer, r[0] the length byte).
    void replyReceived(int moduleIndex, const QByteArray &r);
    // The module's exchange was aborted or its last request skipped: nothing more will come.
    void runEnded(int moduleIndex, int operationState, bool aborted);
    void queueEmptiedBySkip(int moduleIndex);
    // A full read took the module's data queue over.
    void fullReadStarted(int moduleIndex);

Q_SIGNALS:
    void statusChanged(int moduleIndex, const QString &text);
    // A read of the packet finished: analysed tells whether a basic-rate block was analysed whole
    // (false for other kinds too); error holds the analysis error, if any.
    void readFinished(int moduleIndex, int packet, bool analysed, const QString &error);
    // A write ended: written tells whether the module confirmed the whole block.
    void writeFinished(int moduleIndex, int packet, bool written);

private:
    enum class RunKind { Read, Write };
    struct Run {
        RunKind kind = RunKind::Read;
        int packet = 0;
    };
    void queue(int moduleIndex, const QByteArray &request);
    void readReply(int moduleIndex, const QByteArray &r);
    void writeReply(int moduleIndex, const QByteArray &r);
    void endRun(int moduleIndex);

    ModuleRegistry &registry_;
    EventLog &events_;
    const Settings &settings_;
    RequestSender send_;
    QHash<int, Run> runs_;
    QHash<int, QString> status_;
    // The blocks of each module's packets, by module index and packet number; kept here rather
    // than in the module record, which every core file includes.
    using Blocks = std::array<std::shared_ptr<TISDNObject>, 256>;
    QHash<int, Blocks> objects_;
    std::shared_ptr<TISDNObject> &slot(int moduleIndex, int packet) { return objects_[moduleIndex][size_t(packet & 0xFF)]; }
    QString last_error_;
};
