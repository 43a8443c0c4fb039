#pragma once

#include "TBlock.h"

#include <QtGlobal>
#include <memory>
#include <unordered_map>
#include <vector>

// The rack description of one control server: the content of its rack file, drawn by the rack
// drawing and updated by the LBR board reports of its modules. The server record owns it and
// replaces it when the file changes or the server disconnects; it owns its blocks.
class TStativ {
public:
    TStativ() = default;
    TStativ(const TStativ &) = delete;
    TStativ &operator=(const TStativ &) = delete;

    // Appends a new block owned by this description. Its row and col must be set before: the
    // block is indexed by its position.
    TBlock &addBlock(std::unique_ptr<TBlock> block);
    // A copy with blocks of its own, as a new read of the same file gives.
    std::unique_ptr<TStativ> clone() const;

    // The first block in list order at row and col, compared as unsigned 8-bit values.
    TBlock *FindBlock(int row, int col) const;
    // Sets the status of the first LBR board (charge entries 0 to 17, in grid order col by col,
    // row by row) of the blocks whose numbL is the module and whose facility is the packet. True
    // only when a byte actually changed, so that the caller repaints only then.
    bool SetChargeStatus(int module, int packet, quint8 status);

    qint32 serverIndex = 0;
    quint8 count = 0;
    quint8 rowCount = 0;
    std::vector<std::unique_ptr<TBlock>> blocks;

private:
    static quint16 positionKey(int row, int col) { return quint16(quint8(row) << 8 | quint8(col)); }
    // The first block at each position: the grid asks for every cell at every repaint.
    std::unordered_map<quint16, TBlock *> by_position_;
};
