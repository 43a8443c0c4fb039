/*
 * Reads a rack file into a TStativ: LoadRackFile checks the size, parses the XML, takes the grid
 * size from "stativ" and turns each "block" child into a TBlock through readBlock. Small helpers
 * map the file's type and charge codes, split module numbers into module and half, and parse
 * hexadecimal facility values; describe prints a loaded description line by line.
 */
#include "RackFile.h"

#include "RackFileStrings.h"
#include "platform/ProgramDir.h"
#include "xml/TXMLNode.h"
#include "xml/XmlError.h"
#include "xml/XmlFile.h"

#include <QFileInfo>

namespace RackFile {

// Type codes 1 to 10 map one to one onto kinds; 0, negatives and anything above 10 give
// BlockKind::None.
quint8 blockKindFromTypeCode(qint32 code)
{
    switch (code) {
    case 1: return BlockKind::MTX32;
    case 2: return BlockKind::PNV;
    case 3: return BlockKind::FWZ;
    case 4: return BlockKind::DRQM;
    case 5: return BlockKind::MTX128;
    case 6: return BlockKind::HRT;
    case 7: return BlockKind::DRQM_DRQC;
    case 8: return BlockKind::SGN7;
    case 9: return BlockKind::PNV1;
    case 10: return BlockKind::GMV640;
    default: return BlockKind::None;
    }
}

QString blockKindName(quint8 kind)
{
    // Indexed by the kind value, not by the file's type code, so its order follows BlockKind's
    // values; a kind past the table's end gives an empty name.
    static const char *const names[] = {"", "MTX32", "MTX128", "PNV", "FWZ", "DRQM", "HRT", "SGN7", "DRQM/DRQC", "PNV1", "GMV640"};
    return kind < std::size(names) ? QString::fromLatin1(names[kind]) : QString();
}

quint8 chargeTypeFromCode(qint32 code)
{
    return code >= ChargeType::JQ && code <= ChargeType::JQ11 ? quint8(code) : ChargeType::None;
}

std::optional<NumRange> chargeNumRange(quint8 kind)
{
    switch (kind) {
    case BlockKind::PNV:
    case BlockKind::HRT:
    case BlockKind::SGN7:
    case BlockKind::DRQM_DRQC:
        return NumRange{0, 17};
    case BlockKind::PNV1:
        return NumRange{0, 19};
    case BlockKind::GMV640:
        return NumRange{1, 24};
    default:
        return std::nullopt;
    }
}

int moduleNumberOf(qint32 numb)
{
    // For example 1012 gives module 12 (its slave half) and 12 gives the same module; -1, the
    // default for a missing numbL or numbR, gives -1.
    return numb < 0 ? -1 : numb % 1000;
}

bool isSlaveHalf(qint32 numb)
{
    return numb >= 1000;
}

namespace {

std::optional<quint32> parseHex(QStringView t)
{
    if (t.isEmpty())
        return std::nullopt;
    // Accumulated in 64 bits and checked after every digit, so a ninth significant digit is caught
    // before anything overflows: "FFFFFFFF" passes, "100000000" fails, and leading zeros are
    // harmless.
    quint64 v = 0;
    for (QChar c : t) {
        int d;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        else
            return std::nullopt;
        v = v << 4 | quint64(d);
        if (v > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return quint32(v);
}

} // namespace

quint32 hexValue(const QString &text)
{
    if (const std::optional<quint32> v = parseHex(QStringView(text).trimmed()))
        return *v;
    throw XmlError(S(rackfile::kNotHexadecimal).arg(text));
}

namespace {

// The comparison is case-sensitive, and comments, text and other non-element nodes never match.
bool isElementNamed(const TXMLNode &n, QLatin1String name)
{
    // Element names count only when spelled exactly so.
    return n.kind() == TXMLNode::Kind::Element && n.name() == name;
}

std::unique_ptr<TBlock> readBlock(const TXMLNode &e)
{
    auto b = std::make_unique<TBlock>(nullptr);
    b->row = e.GetInt(u"row", 0);
    b->col = e.GetInt(u"col", 0);
    b->kind = blockKindFromTypeCode(e.GetInt(u"type", 0));
    b->statusL = e.GetInt(u"statusL", 0);
    b->statusR = e.GetInt(u"statusR", 0);
    b->numbL = e.GetInt(u"numbL", -1);
    b->numbR = e.GetInt(u"numbR", -1);

    const std::optional<NumRange> range = chargeNumRange(b->kind);
    if (!range)
        return b;
    for (int i = 0; i < e.ChildCount(); ++i) {
        const TXMLNode &c = *e.Child(i);
        if (!isElementNamed(c, QLatin1String("charge")))
            continue;
        const qint32 num = c.GetInt(u"num", 0);
        const qint32 status = c.GetInt(u"status", 0);
        // The facility is parsed before the range check, so a non-hexadecimal facil throws even on
        // a charge that is then skipped; only its low byte is stored.
        const quint32 facil = hexValue(c.GetStr(u"facil", QStringLiteral("0")));
        const qint32 type = c.GetInt(u"type", 0);
        // Out-of-range numbers are dropped, so the index below stays inside the charge array: a
        // PNV charge with num=18 is ignored.
        if (num < range->first || num > range->last)
            continue;
        // A later charge with the same number replaces an earlier one.
        b->charges[size_t(num)] = {chargeTypeFromCode(quint8(type)), quint8(facil), quint8(status)};
    }
    return b;
}

} // namespace

void LoadRackFile(TStativ &stativ, const QString &path)
{
    // A path that is not a regular file, missing or a directory, returns without touching the
    // description or raising.
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    if (info.size() > kMaxFileSize)
        throw XmlError(S(rackfile::kFileTooLarge).arg(info.size()).arg(kMaxFileSize));
    const std::unique_ptr<TXMLNode> doc = XmlFile::parseFile(path);
    const TXMLNode &root = doc->NodeByPath(u"stativ");
    // The drawing grid's size is kept in 8 bits.
    stativ.count = quint8(root.GetInt(u"count", 1));
    // A file without these attributes gives one rack of ten rows; a value of 300 would wrap to 44.
    stativ.rowCount = quint8(root.GetInt(u"rowCount", 10));
    for (int i = 0; i < root.ChildCount(); ++i) {
        const TXMLNode &e = *root.Child(i);
        // Blocks are added one by one, so an exception in a later block leaves the earlier ones in
        // stativ.
        if (isElementNamed(e, QLatin1String("block")))
            stativ.addBlock(readBlock(e));
    }
}

void LoadRackFile(TStativ &stativ, const ProgramDir &dir, const QString &fileName)
{
    LoadRackFile(stativ, dir.file(fileName));
}

QString describe(const TStativ &stativ)
{
    QString out = QStringLiteral("count=%1 rowCount=%2\n").arg(stativ.count).arg(stativ.rowCount);
    for (const auto &b : stativ.blocks) {
        const QString kind = b->kind == BlockKind::None ? QStringLiteral("none") : blockKindName(b->kind);
        out += QStringLiteral("block row=%1 col=%2 kind=%3 numbL=%4 numbR=%5\n")
                   .arg(b->row).arg(b->col).arg(kind).arg(b->numbL).arg(b->numbR);
        for (int n = 0; n < TBlock::kChargeCount; ++n) {
            const TChargeEntry &c = b->charges[size_t(n)];
            if (c.type == 0 && c.facility == 0 && c.status == 0)
                continue;
            // Facility 10, for example, prints as "0A".
            const QString facil = QString::number(c.facility, 16).toUpper().rightJustified(2, u'0');
            out += QStringLiteral("  charge num=%1 type=%2 facil=%3 status=%4\n").arg(n).arg(c.type).arg(facil).arg(c.status);
        }
    }
    return out;
}

} // namespace RackFile
