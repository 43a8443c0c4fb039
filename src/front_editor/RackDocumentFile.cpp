/*
 * Converts between a RackDocument and the XML tree of a rack file, in both directions.
 * buildRackXml walks the racks as columns and their blocks as rows, writing one "block" element
 * per block; addCharges then adds a "charge" per board, but only for the slots that exportRanges
 * selects for the block's type. readRackXml goes the other way: each "block" element is checked by
 * requiredInt, placed at its col/row, reset to fresh slots, given its type's preset through the
 * caller's callback and then overlaid with its charges by readCharges. Every public entry point
 * turns an XmlError into a false or empty result, with the message in the optional error string.
 */
#include "RackDocumentFile.h"

#include "RackDocumentStrings.h"
#include "equipment/RackFile.h"
#include "xml/TXMLNode.h"
#include "xml/XmlError.h"
#include "xml/XmlFile.h"

#include <algorithm>

namespace RackDocumentFile {

namespace {

// Two upper-case hex digits, padded on the left: 0x0A gives "A", then "0A"; 0xFF gives "FF".
QString hexByte(quint8 v)
{
    return QString::number(v, 16).toUpper().rightJustified(2, u'0');
}

// Sizes and picture dimensions of 0 are written as empty values.
QString numberOrEmpty(qint32 v)
{
    return v == 0 ? QString() : QString::number(v);
}

// Slots whose name is empty or whose charge type is 0 are skipped, so preset boards without a
// charge type never reach the file.
void addCharges(TXMLNode &blockNode, const RackBlock &block)
{
    for (const ExportRange &range : exportRanges(block.type)) {
        // The loop also stops at the block's real size, so a range that reaches past a smaller
        // block's last slot stops early instead of indexing beyond it.
        for (int slot = range.firstSlot; slot <= range.lastSlot && slot < int(block.slotRecords.size()); ++slot) {
            const TEZ &t = block.slotRecords[size_t(slot)];
            if (t.name.isEmpty() || t.chargeType == 0)
                continue;
            TXMLNode *c = blockNode.AddElement(QStringLiteral("charge"));
            c->AddAttribute(QStringLiteral("pos"), slot);
            // For example, in the second HRT range, slot 16 becomes charge 8 and slot 23 becomes
            // charge 15.
            c->AddAttribute(QStringLiteral("num"), slot - range.numOffset);
            c->AddAttribute(QStringLiteral("type"), t.chargeType);
            c->AddAttribute(QStringLiteral("status"), 0);
            // Ranges with facilAsHex false always write the text "0", whatever facility the slot
            // holds.
            c->AddAttribute(QStringLiteral("facil"), range.facilAsHex ? hexByte(t.facil) : QStringLiteral("0"));
            c->AddAttribute(QStringLiteral("name"), t.name);
            c->AddAttribute(QStringLiteral("Height"), numberOrEmpty(t.height));
            c->AddAttribute(QStringLiteral("Width"), numberOrEmpty(t.width));
            c->AddAttribute(QStringLiteral("PicFileName"), t.picFileName);
            c->AddAttribute(QStringLiteral("PicFullFileName"), t.picFullFileName);
            c->AddAttribute(QStringLiteral("PicHeight"), numberOrEmpty(t.picHeight));
            c->AddAttribute(QStringLiteral("PicWidth"), numberOrEmpty(t.picWidth));
        }
    }
}

// Only element nodes match, so a non-element child with the same name is ignored.
bool isElementNamed(const TXMLNode &n, QLatin1String name)
{
    return n.kind() == TXMLNode::Kind::Element && n.name() == name;
}

// A block attribute the editor cannot do without, within its limits; XmlError naming it otherwise.
qint32 requiredInt(const TXMLNode &block, const char *name, qint32 low, qint32 high)
{
    const QString key = QLatin1String(name);
    const TXMLNode *a = block.FindPath(key);
    const std::optional<qint32> v = a ? TXMLNode::toInt(a->value()) : std::nullopt;
    if (!v || *v < low || *v > high)
        throw XmlError(S(front_editor::kBadBlockAttribute).arg(key));
    return *v;
}

// Every child that is not a "charge" element, or that has an empty name, is ignored. A valid
// charge overwrites the slot's fields, including those the preset set. Attributes that are absent
// read as 0 or empty, except facil, which defaults to "FF", the value that means no packet is set.
void readCharges(const TXMLNode &blockNode, RackBlock &block, int rack, int row, QStringList *warnings)
{
    for (int i = 0; i < blockNode.ChildCount(); ++i) {
        const TXMLNode &c = *blockNode.Child(i);
        if (!isElementNamed(c, QLatin1String("charge")))
            continue;
        const QString name = c.GetStr(u"name", QString());
        if (name.isEmpty())
            continue;
        const qint32 pos = c.GetInt(u"pos", 0);
        // Pos must lie in 0 .. slot count − 1. With 24 slots, pos 24 is reported with the block's
        // size and then dropped.
        if (pos < 0 || pos >= qint32(block.slotRecords.size())) {
            if (warnings)
                *warnings << S(front_editor::kChargeOutsideBlock).arg(rack).arg(row).arg(name).arg(pos).arg(block.slotRecords.size());
            continue;
        }
        TEZ &t = block.slotRecords[size_t(pos)];
        t.name = name;
        t.height = c.GetInt(u"Height", 0);
        t.width = c.GetInt(u"Width", 0);
        t.picFileName = c.GetStr(u"PicFileName", QString());
        t.picFullFileName = c.GetStr(u"PicFullFileName", QString());
        t.picHeight = c.GetInt(u"PicHeight", 0);
        t.picWidth = c.GetInt(u"PicWidth", 0);
        // The cast keeps only the low byte, so a type of 258 would be stored as 2.
        t.chargeType = quint8(c.GetInt(u"type", 0));
        t.facil = quint8(RackFile::hexValue(c.GetStr(u"facil", QStringLiteral("FF"))));
    }
}

} // namespace

// Worked out from the ranges: HRT slots 4–11 become charges 0–7 with a hex facility, and slots
// 16–23 become charges 8–15 with "0". DRQM/DRQC slots 0–3 become 0–3, and slots 20–22 become 4–6.
// SGN7 slots 10–13 become 0–3. PNV1 slots 2–21 become 0–19. Every other type writes slots 0–23 as
// charges 0–23.
std::vector<ExportRange> exportRanges(quint8 typeCode)
{
    switch (typeCode) {
    case 6: // HRT
        return {{4, 11, 4, true}, {16, 23, 8, false}};
    case 7: // DRQM/DRQC
        return {{0, 3, 0, true}, {20, 22, 16, false}};
    case 8: // SGN7
        return {{10, 13, 10, true}};
    case 9: // PNV1
        return {{2, 21, 2, true}};
    default: // slot 24 of a GMV640 block is never exported
        return {{0, 23, 0, true}};
    }
}

// This is text concatenation, not arithmetic: module 5 gives "1005", and module 12 gives "10012".
QString numbR(quint8 moduleNumber)
{
    return QStringLiteral("100") + QString::number(moduleNumber);
}

// Rack index becomes "col" and block index becomes "row". rowCount is the largest block count of
// any rack, so racks of unequal height still fit within it. Both status attributes are always
// written as 0, and ChargeCount is the block's full slot count even when fewer slots are exported.
std::unique_ptr<TXMLNode> buildRackXml(const RackDocument &document)
{
    auto xml = std::make_unique<TXMLNode>(TXMLNode::Kind::Document);
    TXMLNode *stativ = xml->AddElement(QStringLiteral("stativ"));
    size_t rowCount = 0;
    for (const Rack &r : document.racks)
        rowCount = std::max(rowCount, r.blocks.size());
    stativ->AddAttribute(QStringLiteral("count"), qint32(document.racks.size()));
    stativ->AddAttribute(QStringLiteral("rowCount"), qint32(rowCount));
    stativ->AddAttribute(QStringLiteral("ver"), QStringLiteral("m2"));
    for (size_t col = 0; col < document.racks.size(); ++col) {
        const Rack &rack = document.racks[col];
        for (size_t row = 0; row < rack.blocks.size(); ++row) {
            const RackBlock &block = rack.blocks[row];
            TXMLNode *b = stativ->AddElement(QStringLiteral("block"));
            b->AddAttribute(QStringLiteral("row"), qint32(row));
            b->AddAttribute(QStringLiteral("col"), qint32(col));
            b->AddAttribute(QStringLiteral("type"), block.type);
            b->AddAttribute(QStringLiteral("statusL"), 0);
            b->AddAttribute(QStringLiteral("statusR"), 0);
            b->AddAttribute(QStringLiteral("numbL"), block.moduleNumber);
            b->AddAttribute(QStringLiteral("numbR"), numbR(block.moduleNumber));
            b->AddAttribute(QStringLiteral("ChargeCount"), qint32(block.slotRecords.size()));
            addCharges(*b, block);
        }
    }
    return xml;
}

// Only XmlError is caught and reported. The error pointer may be null.
bool SaveRackDocument(const RackDocument &document, const QString &fileName, QString *error)
{
    try {
        buildRackXml(document)->SaveToFile(fileName);
        return true;
    } catch (const XmlError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}

// Only the presence of "ver" is checked; its value is not compared.
std::optional<RackDocument> readRackXml(const TXMLNode &document, const BlockPresetFunction &applyPreset, QString *error,
                                        QStringList *warnings)
{
    try {
        const TXMLNode &stativ = document.NodeByPath(u"stativ");
        if (!stativ.FindPath(u"ver")) {
            if (error)
                *error = S(front_editor::kIncompatibleVersion);
            return std::nullopt;
        }
        RackDocument out;
        // Parallel to out.racks, this marks which positions have already been described, so that a
        // second description can be reported.
        std::vector<std::vector<bool>> described;
        for (int i = 0; i < stativ.ChildCount(); ++i) {
            const TXMLNode &b = *stativ.Child(i);
            if (!isElementNamed(b, QLatin1String("block")))
                continue;
            // The limits keep a file from sizing the document beyond what the editor can hold.
            const qint32 col = requiredInt(b, "col", 0, RackDocument::kMaxRacks - 1);
            const qint32 row = requiredInt(b, "row", 0, RackDocument::kMaxBlocks - 1);
            // Only the standard slot count or one more is accepted.
            const qint32 slotCount = requiredInt(b, "ChargeCount", RackBlock::kSlotCount, RackBlock::kSlotCount + 1);
            const qint32 type = requiredInt(b, "type", 0, 255);

            // The racks and blocks grow to hold every position the file names, whatever the order
            // of its blocks; positions it never names start as fresh blocks.
            if (out.racks.size() <= size_t(col)) {
                out.racks.resize(size_t(col) + 1);
                described.resize(size_t(col) + 1);
            }
            Rack &rack = out.racks[size_t(col)];
            if (rack.blocks.size() <= size_t(row)) {
                // Blocks inserted to fill a gap start fresh with the default slot count, and the
                // marks for those rows start as false.
                rack.blocks.resize(size_t(row) + 1, RackBlock::fresh());
                described[size_t(col)].resize(size_t(row) + 1, false);
            }
            if (described[size_t(col)][size_t(row)] && warnings)
                *warnings << S(front_editor::kBlockTwice).arg(col).arg(row);
            described[size_t(col)][size_t(row)] = true;
            // Any type from 11 to 255 is warned about, but it is still stored and passed to the
            // preset.
            if (type > 10 && warnings)
                *warnings << S(front_editor::kUnknownBlockType).arg(col).arg(row).arg(type);

            // Slots start fresh (facility not set), so that a preset LBR board the file names no
            // charge for shows its packet as not set rather than as packet 0.
            RackBlock &block = rack.blocks[size_t(row)];
            // The whole block is replaced, so when a position is described twice, nothing of the
            // earlier description survives.
            block = RackBlock::fresh(slotCount);
            block.moduleNumber = quint8(b.GetInt(u"numbL", 0));
            // The preset runs before readCharges, so a charge named in the file overrides the
            // preset's board in that slot.
            if (applyPreset)
                applyPreset(block, quint8(type));
            readCharges(b, block, col, row, warnings);
        }
        // A document always holds at least one block in every rack.
        if (out.racks.empty())
            out.racks.resize(1);
        for (Rack &rack : out.racks)
            if (rack.blocks.empty())
                rack.blocks.push_back(RackBlock::fresh());
        return out;
    } catch (const XmlError &e) {
        if (error)
            *error = e.message();
        return std::nullopt;
    }
}

// Parse errors are reported here. Only a document that was read successfully gets the file name.
std::optional<RackDocument> OpenRackDocument(const QString &fileName, const BlockPresetFunction &applyPreset, QString *error,
                                             QStringList *warnings)
{
    std::unique_ptr<TXMLNode> xml;
    try {
        xml = XmlFile::parseFile(fileName);
    } catch (const XmlError &e) {
        if (error)
            *error = e.message();
        return std::nullopt;
    }
    std::optional<RackDocument> document = readRackXml(*xml, applyPreset, error, warnings);
    if (document)
        document->fileName = fileName;
    return document;
}

} // namespace RackDocumentFile
