/*
 * Checks a rack document before saving and finds board pictures that cannot be resolved. check
 * first gathers the module and packet pair of every LBR packet board whose packet is set. It then
 * visits each board and reports, in order of importance, a missing charge type, a slot that is not
 * written to the file, or an unset or duplicated packet. missingPictures walks all slots and lists
 * each unresolved picture's base name once.
 */
#include "RackDocumentChecks.h"

#include "BlockPresets.h"
#include "EditorStrings.h"
#include "RackDocumentFile.h"
#include "equipment/RackPicture.h"
#include "platform/ProgramDir.h"

#include <QFileInfo>
#include <set>
#include <utility>

namespace RackDocumentChecks {

namespace {

bool isWritten(const RackBlock &block, int slot)
{
    // A slot is written when it lies inside any inclusive range that
    // RackDocumentFile::exportRanges gives for the block's type.
    for (const RackDocumentFile::ExportRange &r : RackDocumentFile::exportRanges(block.type))
        if (slot >= r.firstSlot && slot <= r.lastSlot)
            return true;
    return false;
}

bool isPacketBoard(const RackBlock &block, int slot)
{
    // Callers must pass a slot below the block's slot count, because the record is indexed without
    // a bounds check.
    return block.type == BlockPresets::kPNV1 && (slot == 11 || slot == 12) && block.slotRecords[size_t(slot)].holdsBoard()
           && block.slotRecords[size_t(slot)].chargeType == 2;
}

// Example: 10 gives "0A".
QString hexByte(quint8 v) { return QString::number(v, 16).toUpper().rightJustified(2, u'0'); }

} // namespace

QStringList check(const RackDocument &document, const ProgramDir &dir)
{
    using namespace front_editor;
    QStringList problems;
    // Every (module, packet) pair of the LBR boards, to find the pairs held twice.
    std::multiset<std::pair<int, int>> pairs;
    for (const Rack &rack : document.racks)
        for (const RackBlock &block : rack.blocks)
            for (int slot : {11, 12})
                if (slot < block.slotCount() && isPacketBoard(block, slot) && block.slotRecords[size_t(slot)].facil != 0xFF)
                    pairs.insert({block.moduleNumber, block.slotRecords[size_t(slot)].facil});

    for (size_t r = 0; r < document.racks.size(); ++r) {
        const Rack &rack = document.racks[r];
        for (size_t b = 0; b < rack.blocks.size(); ++b) {
            const RackBlock &block = rack.blocks[b];
            for (int slot = 0; slot < block.slotCount(); ++slot) {
                const TEZ &t = block.slotRecords[size_t(slot)];
                if (!t.holdsBoard())
                    continue;
                // Indices are zero-based, as counted by these loops.
                auto where = [&](const StringKey &k) { return S(k).arg(r).arg(b).arg(slot); };
                if (t.chargeType == 0) {
                    // Preset boards without a charge type are not reported, because they are
                    // recreated from the block type when the file is read.
                    if (!BlockPresets::isPresetBoard(block, slot, dir))
                        problems << where(kCheckNoType).arg(t.name);
                    continue;
                }
                if (!isWritten(block, slot)) {
                    problems << where(kCheckNotExported).arg(t.name);
                    continue;
                }
                if (!isPacketBoard(block, slot))
                    continue;
                if (t.facil == 0xFF)
                    problems << where(kCheckPacketNotSet).arg(block.moduleNumber);
                else if (pairs.count({block.moduleNumber, t.facil}) > 1)
                    problems << where(kCheckPacketTwice).arg(block.moduleNumber).arg(hexByte(t.facil));
            }
        }
    }
    return problems;
}

QStringList missingPictures(const RackDocument &document, const ProgramDir &dir)
{
    QStringList missing;
    for (const Rack &rack : document.racks)
        for (const RackBlock &block : rack.blocks)
            for (const TEZ &t : block.slotRecords) {
                if (!t.holdsBoard() || t.picFullFileName.isEmpty())
                    continue;
                // A picture counts as present when RackPicture::resolve returns any path.
                if (!RackPicture::resolve(dir, t.picFullFileName).isEmpty())
                    continue;
                // Separators are normalized first so that a path written with backslashes still
                // yields its base name.
                const QString base = QFileInfo(ProgramDir::normalizeSeparators(t.picFullFileName)).fileName();
                // Each base name is listed once, however many boards use it.
                if (!missing.contains(base))
                    missing << base;
            }
    return missing;
}

} // namespace RackDocumentChecks
