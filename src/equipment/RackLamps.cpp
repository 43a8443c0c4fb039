/*
 * Decides what a rack grid cell shows: recomputeHalfStates derives a block's two half states from
 * its LBR charge entries, and plan turns them into board lamps, or for MTX blocks looks up the
 * module machines of the same server in the registry for lamps and labels.
 */
#include "RackLamps.h"

#include "RackFile.h"
#include "TStativ.h"
#include "app/ModuleRegistry.h"

namespace RackLamps {

void recomputeHalfStates(TBlock &block)
{
    const bool lbrBlock = block.kind == BlockKind::PNV || block.kind == BlockKind::PNV1 || block.kind == BlockKind::GMV640;
    // Other kinds keep the statusL read from the file unless an LBR entry in the left range
    // overrides it.
    if (lbrBlock)
        block.statusL = 0;
    block.statusR = 0;
    // In 10-step kinds entry 9 belongs to both halves.
    const int last = block.kind == BlockKind::PNV ? 8 : 9;
    for (int k = 0; k <= last; ++k) {
        if (block.charges[size_t(k)].type == ChargeType::LBR)
            block.statusL = block.charges[size_t(k)].status;
        if (block.charges[size_t(k + 9)].type == ChargeType::LBR)
            block.statusR = block.charges[size_t(k + 9)].status;
    }
}

namespace {

Lamp boardLamp(qint32 status) { return status == 0 ? Lamp::None : status == 1 ? Lamp::Green : Lamp::Red; }
Lamp machineLamp(int state) { return state == 0 ? Lamp::Green : state == 1 ? Lamp::Yellow : Lamp::Red; }

} // namespace

CellPlan plan(TBlock &block, const ModuleRegistry &registry, int serverIndex)
{
    recomputeHalfStates(block);
    CellPlan cell;
    cell.kindName = RackFile::blockKindName(block.kind);
    switch (block.kind) {
    case BlockKind::PNV:
    case BlockKind::PNV1:
    case BlockKind::GMV640:
        cell.left = boardLamp(block.statusL);
        cell.right = boardLamp(block.statusR);
        break;
    case BlockKind::MTX32:
    case BlockKind::MTX128:
        // Every module of this server is checked, so when two match a number the later one in the
        // registry wins; numbL 1012 matching module 12 shows that module's reserveState, labelled
        // "12 S".
        for (int i = 0; i < registry.count(); ++i) {
            const TModulesCollectionItem &m = registry.module(i);
            if (m.serverNr != serverIndex)
                continue;
            auto half = [&m](qint32 numb, Lamp *lamp, QString *label) {
                if (RackFile::moduleNumberOf(numb) != m.moduleNr)
                    return;
                const bool reserve = RackFile::isSlaveHalf(numb);
                *lamp = machineLamp(reserve ? m.reserveState : m.mainState);
                *label = QString::number(m.moduleNr) + u' ' + (reserve ? u'S' : u'M');
            };
            half(block.numbL, &cell.left, &cell.leftLabel);
            half(block.numbR, &cell.right, &cell.rightLabel);
        }
        break;
    default:
        break;
    }
    return cell;
}

int lampPicture(Lamp lamp)
{
    switch (lamp) {
    case Lamp::Red: return 0;
    case Lamp::Yellow: return 1;
    case Lamp::Green: return 2;
    default: return -1;
    }
}

} // namespace RackLamps
