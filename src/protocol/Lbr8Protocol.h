#pragma once

#include "app/TModulesCollectionItem.h"
#include "events/AuditTrail.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class EventLog;
class ModuleRegistry;
class OperatorLog;

// The protocol of the LBR8 modules: framed packets with a sequence number, each acknowledged by
// the module before its reply comes; the acknowledgement and reply time-outs with their
// repetitions; the read of the module's region into its image and the decoding of the image into
// the subscriber records (lines 0..127), the prefixes and the eight classes of service with their
// black lists; the write of the image's changed 16-byte blocks into the module's RAM, optionally
// followed by the copy of RAM into ROM; and the abort of an exchange. Owned by the station beside
// the MTX reader; everything runs on the GUI thread.
//
// A class-of-service view shows and edits an LBR8 module's classes in its class records 0..7
// (bytes 0..9 the ten flags, 10..11 the direction mask, 12..18 the black list; Lbr8Codec has the
// text accessors), marks the module changed (data state 3, ModuleRegistry::UpdateModuleData) and
// calls UpdateLbr8Image, as the subscriber edit does; WriteLbr8ToRam or WriteLbr8ToRom write them.
class Lbr8Protocol : public QObject {
    Q_OBJECT
public:
    // Sends one LBR8 frame to the module as a command packet (the link leaves it out while its
    // "DropoutPackets" box is ticked).
    using FrameSender = std::function<void(int moduleIndex, const QByteArray &frame)>;
    using ServerNameLookup = std::function<QString(int serverNr)>;

    Lbr8Protocol(ModuleRegistry &registry, EventLog &events, QObject *parent = nullptr);
    ~Lbr8Protocol() override;

    void setFrameSender(FrameSender sender) { send_ = std::move(sender); }
    // Every value a write sends (line numbers, CLI categories, classes, black lists) is recorded
    // there when the write ends, with the module's answer.
    void setAuditTrail(AuditTrail *audit) { audit_ = audit; }
    // Every class a write sends gets its line in the operator log, naming the server and module.
    void setOperatorLog(OperatorLog *log) { op_log_ = log; }
    void setServerNameLookup(ServerNameLookup lookup) { server_name_ = std::move(lookup); }

    // Starts a full read: only when the module's machine is in state 1 (linked) and the module is
    // idle (operation state 1). Resets the module's LBR8 tables and images, queues the read plan
    // and sends its first request. False when nothing was started.
    bool StartLbr8Read(int moduleIndex, const QString &reason);
    // Writes the changed blocks of the rebuilt image into RAM; ToRom then copies RAM into ROM
    // (at once when no block changed). Only in state 1, idle, with an empty data queue. False when
    // nothing was started.
    bool WriteLbr8ToRam(int moduleIndex);
    bool WriteLbr8ToRom(int moduleIndex);
    // Ends the running exchange with the event "Не удалось произвести ...: " + reason.
    void AbortLbr8Exchange(int moduleIndex, const QString &reason, int eventType);
    // One reply buffer of an LBR8 module (byte 0 the frame's length byte): checked and taken as an
    // acknowledgement, a restart report or a reply. Anything that fits no awaited packet is dropped
    // and counted in the debug log.
    void DispatchLbr8Reply(const QByteArray &reply, int moduleIndex);

    // After an edit of the module's subscriber records or classes: the image is rebuilt from them
    // (the write sends what differs from the previous image) and the module's branch of the tree
    // shows the lines anew.
    void UpdateLbr8Image(int moduleIndex);
    // Discards the edits: records and classes are decoded again from the image as last read or
    // written, the data state becomes 1. False for a module that is no LBR8 module, was never read
    // or is busy.
    bool CancelLbr8Changes(int moduleIndex);
    // True when the image rebuilt from the records differs from the previous image (the image is
    // rebuilt for it).
    bool hasDifferences(int moduleIndex);
    // Replies dropped so far (of every LBR8 module).
    int droppedReplies() const { return dropped_; }

public Q_SLOTS:
    // The module's reply timer ran out while an acknowledgement was awaited: the last frame goes
    // again unchanged until the module's transmissions are spent.
    void ackTimedOut(int moduleIndex);
    // The reply timer ran out while only the reply was awaited: the request goes again as a new
    // frame until the transmissions are spent.
    void replyTimedOut(int moduleIndex);

Q_SIGNALS:
    // Views to refresh after a read, a write or discarded changes.
    void subscribersChanged(int moduleIndex);
    void classesChanged(int moduleIndex);
    // The module's branch of the equipment tree is to be rebuilt from its slot types and lines.
    void moduleBranchRebuildRequested(int moduleIndex);
    // A full read starts: the module's records are about to be replaced by what it holds.
    void fullReadStarted(int moduleIndex);
    // The module's data reached its ROM: its pending re-crossings go into the journal.
    void pendingCrossesCommitRequested(int moduleIndex);

private:
    TModulesCollectionItem &module(int moduleIndex);
    bool isIdle(const TModulesCollectionItem &m) const;
    // Sends a body as a new frame with the module's sequence number; nothing unless the machine is
    // in state 1 and no acknowledgement is awaited.
    bool sendPacket(int moduleIndex, const QByteArray &body);
    // The head of the data queue, its first transmission.
    void sendHead(int moduleIndex);
    void acknowledgement(const QByteArray &r, int moduleIndex);
    void readData(const QByteArray &r, int moduleIndex);
    void writeAcknowledged(const QByteArray &r, int moduleIndex);
    void romCopyResult(const QByteArray &r, int moduleIndex);
    void nextAfterAnswer(int moduleIndex);
    void finishRead(int moduleIndex);
    void decodeImage(int moduleIndex, bool report);
    void copyImageToTables(TModulesCollectionItem &m);
    // Rebuilds the image from the records and classes (the prefix digits and the black-list
    // pointers stay as read), and the module's tables from the image.
    void rebuildImage(int moduleIndex);
    bool startWrite(int moduleIndex, bool toRom);
    // The one place where a block the module confirmed becomes part of the previous image.
    void blockWritten(TModulesCollectionItem &m, const QByteArray &body);
    void dropReply(int moduleIndex, const QByteArray &reply, const char *why);
    // One operator-log line for each class whose entry or black list the write changes.
    void logClassChanges(const TModulesCollectionItem &m);
    void event(int level, int type, int moduleIndex, const QString &text);
    // The values a write run carries, taken when it starts; recorded, and made the module's previous
    // values, when the module has confirmed every block, or recorded as broken off.
    void takeAuditValues(int moduleIndex);
    void endAuditValues(int moduleIndex, AuditRecord::Outcome outcome);

    struct WrittenValues {
        QList<AuditRecord> records;
        struct Line {
            int position;
            int lineNumber;
            quint8 prefixIndex, tensUnits, cliCategory, classOfService;
        };
        QList<Line> lines;
        QList<QPair<int, KoRecord>> classes;   // class number, its record as written
    };

    ModuleRegistry &registry_;
    EventLog &events_;
    FrameSender send_;
    AuditTrail *audit_ = nullptr;
    OperatorLog *op_log_ = nullptr;
    ServerNameLookup server_name_;
    QHash<int, WrittenValues> written_;   // by module index, while its write runs
    int dropped_ = 0;
};
