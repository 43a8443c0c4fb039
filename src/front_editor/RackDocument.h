#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// One slot column of a block, and the form of a catalogue entry. A board is stored in its first
// slot only; the following width - 1 slots stay empty records.
struct TEZ {
    QString name; // empty: the slot holds no board
    qint32 height = 0; // 3 half height, 6 full height
    qint32 width = 0; // slot columns covered
    QString picFileName;
    QString picFullFileName;
    qint32 picHeight = 0;
    qint32 picWidth = 0;
    quint8 chargeType = 0; // 0: not a charge, never written to the rack file
    quint8 facil = 0; // facility byte; the packet number of a LBR board on a PNV1 block; 255 not set

    // A slot as new blocks and cleared boards get it: everything 0, facility not set.
    static TEZ fresh();
    bool holdsBoard() const { return !name.isEmpty(); }
    // The columns a board covers: its width, at least its own slot (files may leave Width out).
    int span() const { return width > 1 ? width : 1; }

    bool operator==(const TEZ &) const = default;
};

// One block (board shelf) of a rack: its block type code (0 none), module number and slots,
// normally 24, or 25 for GMV640 blocks.
struct RackBlock {
    static constexpr int kSlotCount = 24;

    quint8 type = 0;
    quint8 moduleNumber = 0;
    std::vector<TEZ> slotRecords;

    // Type 0, module 0, slotCount fresh slots.
    static RackBlock fresh(int slotCount = kSlotCount);

    int slotCount() const { return int(slotRecords.size()); }
    // The first slot of the board that covers column, or -1 when the column is free.
    int boardAt(int column) const;
    bool occupied(int column) const { return boardAt(column) >= 0; }
    // The last slot (in slot order) that holds a board, or -1.
    int lastBoard() const;
    bool hasBoards() const { return lastBoard() >= 0; }

    bool operator==(const RackBlock &) const = default;
};

struct Rack {
    std::vector<RackBlock> blocks; // top first

    bool operator==(const Rack &) const = default;
};

// The editor's document: 1 to 16 racks of 1 to 8 blocks, and the rack file it came from (empty
// for a new document).
struct RackDocument {
    static constexpr int kMaxRacks = 16;
    static constexpr int kMaxBlocks = 8;

    QString fileName;
    std::vector<Rack> racks;

    // One rack with one fresh block of slotCount slots.
    static RackDocument single(int slotCount = RackBlock::kSlotCount);
    // The largest number of blocks of any rack.
    int rowCount() const;

    bool operator==(const RackDocument &) const = default;
};
