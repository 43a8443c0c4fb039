#pragma once

#include "RackDocument.h"
#include "platform/ProgramDir.h"

#include <QObject>
#include <QStringList>
#include <QUndoStack>
#include <functional>

// The editor's document with its current rack and block, and every editing command with its
// rules. Commands act on the current rack and block; one that its rules refuse changes nothing
// and says so in its result. Every change goes through the undo stack as the document before and
// after it, so that undo and redo give back exactly the earlier states; opening a file or starting
// a new document begins a new history. Owned by the window; holds no widgets.
class RackEditor : public QObject {
    Q_OBJECT
public:
    explicit RackEditor(const ProgramDir &dir, QObject *parent = nullptr);
    ~RackEditor() override;

    const ProgramDir &dir() const { return dir_; }
    const RackDocument &document() const { return document_; }
    const QString &fileName() const { return document_.fileName; }
    int currentRack() const { return rack_; }
    int currentBlock() const { return block_; }
    const Rack &rack() const { return document_.racks[size_t(rack_)]; }
    const RackBlock &block() const { return rack().blocks[size_t(block_)]; }
    // Slots of a block added now: 25 when GMV640 was the last type chosen since the start, else 24.
    int newBlockSlotCount() const { return new_block_slots_; }

    QUndoStack &undoStack() { return undo_; }
    // True when the document differs from the one last opened, saved or started.
    bool isModified() const { return !undo_.isClean(); }

    // Selection (not part of the history).
    void selectRack(int index);
    void selectBlock(int index);

    // New document: one rack with one fresh block of the current slot count, no file name.
    void newDocument();
    // Up to 16 racks; the new rack (one fresh 24-slot block) becomes the current one.
    bool addRack();
    // Removes the last rack while more than one is left; the last remaining rack becomes current.
    bool removeLastRack();
    // Up to 8 blocks in the current rack; the new block becomes the current one.
    bool addBlock();
    // Removes the current rack's last block while more than one is left; when it was current, the
    // new last block becomes current.
    bool removeLastBlock();
    // Steps the current block's module number within 0 to 255.
    bool moduleNumberUp();
    bool moduleNumberDown();
    // Gives the current block the type: fresh slots (25 for GMV640, else 24) with its preset. The
    // module number stays.
    bool chooseBlockType(quint8 code);

    enum class PlaceResult { Placed, HeightMismatch, OutOfRange, Occupied };
    // Places a catalogue board with its first column at column of the current block: refused when
    // the block's last board has the other height class, when it would reach beyond the last slot,
    // or when one of its columns is occupied.
    PlaceResult placeBoard(const TEZ &entry, int column);
    // Removes the board that covers column of the current block, freeing all its columns.
    bool removeBoard(int column);

    enum class PacketResult { Set, Conflict, OutOfRange, NoBoard };
    // Sets the packet number (facility) of the board in slot 11 or 12 of the current block, 0 to
    // 0x7F. Refused with Conflict when another LBR board of a PNV1 block carries the same module
    // number and packet (the slot being edited does not count).
    PacketResult setPacketNumber(int slot, int value);
    // The value the packet panel starts at for a slot: its facility, or 0x7F when none is set.
    int packetStartValue(int slot) const;
    // Whether the current block shows the packet panels (PNV1 and GMV640 blocks).
    static bool showsPackets(const RackBlock &block);
    // Whether a block's module number is shown: it has boards and its last board is not FWZ or DRQM.
    static bool showsModuleNumber(const RackBlock &block);
    // The picture row height of a block's front: 125 when its last board is half height, else 250.
    static int pictureRowHeight(const RackBlock &block);

    // Reads a rack file into a new document. On failure the document, its file name and history
    // stay as they were and error holds the message; warnings list what the file held that the
    // editor could not keep as given, and the pictures the station lacks.
    bool open(const QString &path, QString *error, QStringList *warnings = nullptr);
    // Writes the document atomically; the name becomes the document's file name.
    bool save(const QString &path, QString *error);
    // Forgets the file name (before "save a copy").
    void clearFileName();

    // The problems to name before saving (RackDocumentChecks).
    QStringList checksBeforeSave() const;

    // The block of the type list's entry.
    static quint8 typeOfListEntry(int entry);

Q_SIGNALS:
    // The document's content changed (an edit, undo, redo, open or new).
    void documentChanged();
    // The current rack or block changed.
    void selectionChanged();
    void fileNameChanged(const QString &fileName);
    void modifiedChanged(bool modified);

private:
    class Edit;
    struct State {
        RackDocument document;
        int rack = 0;
        int block = 0;
    };
    // Runs change on a copy of the document; when it changed anything, the copy becomes the
    // document through the undo stack. mergeId > 0 merges repeats of the same command on the same
    // block into one step.
    bool edit(const QString &text, const std::function<bool(State &)> &change, int mergeId = -1);
    void restore(const State &state);
    State state() const { return {document_, rack_, block_}; }
    void startHistory();

    ProgramDir dir_;
    RackDocument document_;
    int rack_ = 0;
    int block_ = 0;
    int new_block_slots_ = RackBlock::kSlotCount;
    QUndoStack undo_;
};
