#pragma once

#include <QtGlobal>
#include <array>

class TStativ;

// Block kinds of the rack description (the file's block type codes are mapped onto these).
namespace BlockKind {
inline constexpr quint8 None = 0;
inline constexpr quint8 MTX32 = 1;
inline constexpr quint8 MTX128 = 2;
inline constexpr quint8 PNV = 3;
inline constexpr quint8 FWZ = 4;
inline constexpr quint8 DRQM = 5;
inline constexpr quint8 HRT = 6;
inline constexpr quint8 SGN7 = 7;
inline constexpr quint8 DRQM_DRQC = 8;
inline constexpr quint8 PNV1 = 9;
inline constexpr quint8 GMV640 = 10;
} // namespace BlockKind

// Charge (board) type codes, the same in the file and in memory; 0 is no board.
namespace ChargeType {
inline constexpr quint8 None = 0;
inline constexpr quint8 JQ = 1;
inline constexpr quint8 LBR = 2;
inline constexpr quint8 KUV = 3;
inline constexpr quint8 HRTE = 4;
inline constexpr quint8 WYD3 = 5;
inline constexpr quint8 ZOPT = 6;
inline constexpr quint8 HRT4 = 7;
inline constexpr quint8 LBR9 = 8;
inline constexpr quint8 JQ11 = 9;
} // namespace ChargeType

// One board position of a block: its charge type, facility byte (the packet number of a LBR board)
// and the status byte that module reports set.
struct TChargeEntry {
    quint8 type = 0;
    quint8 facility = 0;
    quint8 status = 0;
};

// One block (board shelf) of a rack as read from the rack file, owned by its TStativ. Module
// numbers carry the master/slave half in their thousands (see RackFile::moduleNumberOf); the
// charge table is indexed by the file's charge number.
class TBlock {
public:
    static constexpr int kChargeCount = 25;

    explicit TBlock(TStativ *owner) : owner(owner) {}

    TStativ *owner;
    qint32 row = 0;
    qint32 col = 0;
    qint32 statusL = 0;
    qint32 statusR = 0;
    qint32 numbL = -1;
    qint32 numbR = -1;
    quint8 kind = BlockKind::None;
    std::array<TChargeEntry, kChargeCount> charges{};
};
