/*
 * Converts module and subscriber items to and from the fixed byte records of the two saved data
 * files, and checks raw records before they are trusted. encode and decode walk the fields in the
 * same order and with the same widths, so a change to one must be made to the other and to the
 * offsets that isValid and the record-size asserts rely on. SavedRecords reads the files in
 * bounded blocks and hands each whole record to a visitor; the server and module numbers at
 * offsets 0 and 4 are shared by both layouts.
 */
#include "ModuleDataFiles.h"

#include "platform/Bytes.h"
#include "platform/CodePage.h"

#include <QFile>

namespace {

// A text field read back: the length byte, limited to the room of the field, and that many characters.
QString readText(ByteReader &r, int fieldSize)
{
    // The length byte is clamped to the field's room: with a 6-byte field and a length byte of 9,
    // five characters are taken.
    const int len = qMin<int>(r.u8(), fieldSize - 1);
    // All fieldSize - 1 character bytes are consumed whatever the length is, so that the reader
    // stays on the next field's offset.
    const QByteArray chars = r.bytes(fieldSize - 1);
    return CodePage::fromCp1251(QByteArrayView(chars).first(qMin<qsizetype>(len, chars.size())));
}

// A text field as a save writes it: a length within the field and no control bytes in the text.
bool validText(QByteArrayView field)
{
    // The field must hold at least its length byte; with a 6-byte field, a length above 5 is
    // rejected.
    const int len = quint8(field[0]);
    if (len > field.size() - 1)
        return false;
    // Only the bytes that the length covers are checked; padding after the text may hold anything.
    for (int i = 1; i <= len; ++i)
        if (quint8(field[i]) < 0x20)
            return false;
    return true;
}

// The bounds are 0..0xFFFF for the server and 0..0x3F for the module; a negative value read from
// the signed fields fails as well.
bool validNumbers(QByteArrayView record)
{
    const qint32 server = SavedRecords::serverNr(record);
    const qint32 module = SavedRecords::moduleNr(record);
    return server >= 0 && server <= SavedRecords::kMaxServerNr && module >= 0 && module <= SavedRecords::kMaxModuleNr;
}

// Copies the array byte by byte, so the reader advances by exactly N bytes.
template<size_t N>
void readArray(ByteReader &r, std::array<quint8, N> &out)
{
    for (quint8 &b : out)
        b = r.u8();
}

template<size_t N>
void writeArray(ByteWriter &w, const std::array<quint8, N> &in)
{
    // Writes the N raw bytes in memory order, mirroring readArray.
    w.bytes(QByteArrayView(reinterpret_cast<const char *>(in.data()), qsizetype(N)));
}

} // namespace

namespace ModuleDataFile {

QByteArray encode(const TModulesCollectionItem &m)
{
    ByteWriter w;
    // The trailing numbers are byte offsets in the record; each is the previous offset plus the
    // previous field's size.
    w.le32(quint32(m.serverNr)).le32(quint32(m.moduleNr)).le32(m.KoMask);     // 0, 4, 8
    // Exactly 128 fields are written: missing prefix entries become empty texts and entries past
    // the 128th are not saved. 12 + 128 × 6 gives the next offset, 780.
    for (int i = 0; i < TModulesCollectionItem::kPrefixCount; ++i)            // 12: 128 x 6
        w.shortString(CodePage::toCp1251(i < m.prefixTable.size() ? m.prefixTable[i] : QString()), 6);
    for (const KoRecord &k : m.koRecords)                                       // 780
        writeArray(w, k);
    for (const KoRecord &k : m.koPrevious)                                      // 1236
        writeArray(w, k);
    for (quint16 v : m.blockTable)                                              // 1692
        w.le16(v);
    writeArray(w, m.packetTable);                                               // 2204
    writeArray(w, m.groupTable);                                                // 2460
    writeArray(w, m.table128);                                                  // 2716
    writeArray(w, m.packetCopyB);                                               // 2972
    writeArray(w, m.packetCopyA);                                               // 3228
    writeArray(w, m.serviceNibbles);                                            // 3484
    for (const IkVkRecord &r : m.ikVkTable)                                     // 3612
        writeArray(w, r);
    w.u8(m.reservedFlag);                                                       // 22044
    w.shortString(CodePage::toCp1251(m.blackListDigits), 256);                  // 22045
    w.shortString(CodePage::toCp1251(m.blackListCode), 256);                    // 22301
    writeArray(w, m.lbr8Area);                                                  // 22557
    // Only counts from -128 to 127 come back unchanged from decode's sign extension: a count of
    // 200 is written as 0xC8 and read back as -56.
    w.u8(quint8(m.isdnCount));                                                  // 27409: low byte only
    writeArray(w, m.isdnBytes);                                                 // 27410
    // The field widths must add up to 27537 bytes: the last field starts at 27410, so isdnBytes
    // fills the final 127 bytes. This is checked only in debug builds.
    Q_ASSERT(w.size() == kRecordSize);
    return w.take();
}

void decode(QByteArrayView record, TModulesCollectionItem &m)
{
    // Reads the fields in encode's order; a longer view is accepted, and only its first
    // kRecordSize bytes are used.
    Q_ASSERT(record.size() >= kRecordSize);
    ByteReader r(record);
    m.serverNr = r.sle32();
    m.moduleNr = r.sle32();
    m.KoMask = r.le32();
    // The table is cleared first, so after decoding it always holds exactly 128 entries, however
    // many it held before.
    m.prefixTable.clear();
    for (int i = 0; i < TModulesCollectionItem::kPrefixCount; ++i)
        m.prefixTable.append(readText(r, 6));
    for (KoRecord &k : m.koRecords)
        readArray(r, k);
    for (KoRecord &k : m.koPrevious)
        readArray(r, k);
    for (quint16 &v : m.blockTable)
        v = r.le16();
    readArray(r, m.packetTable);
    readArray(r, m.groupTable);
    readArray(r, m.table128);
    readArray(r, m.packetCopyB);
    readArray(r, m.packetCopyA);
    readArray(r, m.serviceNibbles);
    for (IkVkRecord &k : m.ikVkTable)
        readArray(r, k);
    m.reservedFlag = r.u8();
    m.blackListDigits = readText(r, 256);
    m.blackListCode = readText(r, 256);
    readArray(r, m.lbr8Area);
    m.isdnCount = r.s8();               // one byte on file, sign-extended back to 16 bits
    readArray(r, m.isdnBytes);
}

// Only the numbers and the text fields are checked; the bytes of the tables are taken as they are.
// The slice offsets are encode's: prefixes at 12 + 6 × i, black-list texts at 22045 and 22301.
bool isValid(QByteArrayView record)
{
    if (record.size() != kRecordSize || !validNumbers(record))
        return false;
    for (int i = 0; i < TModulesCollectionItem::kPrefixCount; ++i)
        if (!validText(record.sliced(12 + 6 * i, 6)))
            return false;
    return validText(record.sliced(22045, 256)) && validText(record.sliced(22301, 256));
}

} // namespace ModuleDataFile

namespace SubscriberDataFile {

// The server and module numbers are given by the caller rather than taken from s, so each record
// names the module its subscriber belonged to when it was saved.
QByteArray encode(const TSubscrCollectionItem &s, qint32 serverNr, qint32 moduleNr)
{
    ByteWriter w;
    w.le32(quint32(serverNr)).le32(quint32(moduleNr));                          // 0, 4
    // The casts keep the low 16 bits of each number; decode sign-extends them back.
    w.le16(quint16(s.groupPosition)).le16(quint16(s.packetNumber)).le16(quint16(s.lineNumber)); // 8, 10, 12
    w.le16(quint16(s.prefixIndex)).le16(quint16(s.tensUnits));                  // 14, 16
    w.u8(s.cliCategory);                                                        // 18
    w.le16(quint16(s.classOfService)).le16(quint16(s.fieldR1E));                // 19, 21
    w.u8(s.banDepartmental).u8(s.banLocal).u8(s.banLongDistance);               // 23..25
    w.u8(s.lineType).u8(s.numberCount).u8(s.bit9Flag);                          // 26..28
    w.le16(quint16(s.prevPrefixIndex)).le16(quint16(s.prevTensUnits));          // 29, 31
    w.u8(s.prevCliCategory);                                                    // 33
    w.le16(quint16(s.prevClassOfService));                                      // 34
    w.u8(s.prevLineType).u8(s.prevNumberCount).u8(s.prevBit9Flag);              // 36..38
    w.u8(s.prevBanDepartmental).u8(s.prevBanLocal).u8(s.prevBanLongDistance);   // 39..41
    w.shortString(CodePage::toCp1251(s.keyPassword), 5);                        // 42
    writeArray(w, s.serviceFlags);                                              // 47
    w.u8(s.equipped).u8(s.prevEquipped).u8(s.lineBoardType).u8(s.notMonitored); // 57..60
    Q_ASSERT(w.size() == kRecordSize);
    return w.take();
}

void decode(QByteArrayView record, TSubscrCollectionItem &s)
{
    Q_ASSERT(record.size() >= kRecordSize);
    // Reading starts at offset 8, past the server and module numbers; the caller matches those
    // through SavedRecords.
    ByteReader r(record, 8);
    s.groupPosition = r.sle16();
    s.packetNumber = r.sle16();
    s.lineNumber = r.sle16();
    s.prefixIndex = r.sle16();
    s.tensUnits = r.sle16();
    s.cliCategory = r.u8();
    s.classOfService = r.sle16();
    s.fieldR1E = r.sle16();
    s.banDepartmental = r.u8();
    s.banLocal = r.u8();
    s.banLongDistance = r.u8();
    s.lineType = r.u8();
    s.numberCount = r.u8();
    s.bit9Flag = r.u8();
    s.prevPrefixIndex = r.sle16();
    s.prevTensUnits = r.sle16();
    s.prevCliCategory = r.u8();
    s.prevClassOfService = r.sle16();
    s.prevLineType = r.u8();
    s.prevNumberCount = r.u8();
    s.prevBit9Flag = r.u8();
    s.prevBanDepartmental = r.u8();
    s.prevBanLocal = r.u8();
    s.prevBanLongDistance = r.u8();
    s.keyPassword = readText(r, 5);
    readArray(r, s.serviceFlags);
    s.equipped = r.u8();
    s.prevEquipped = r.u8();
    s.lineBoardType = r.u8();
    s.notMonitored = r.u8();
}

bool isValid(QByteArrayView record)
{
    if (record.size() != kRecordSize || !validNumbers(record))
        return false;
    // Offset 12 is the line number that encode writes third; the position and packet numbers
    // before it are not checked.
    if (ByteReader(record, 12).sle16() < 0)     // line number
        return false;
    // Yes/no bytes: the bans and the SOVA bit (23..25, 28), their previous values (38..41), the
    // service flags (47..56), equipped and its previous value, not monitored (57, 58, 60).
    static constexpr int kFlags[] = {23, 24, 25, 28, 38, 39, 40, 41, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 60};
    for (const int at : kFlags)
        if (quint8(record[at]) > 1)
            return false;
    // The key-password field starts at offset 42 and is 5 bytes long: a length byte and up to 4
    // characters.
    return validText(record.sliced(42, 5));
}

} // namespace SubscriberDataFile

namespace SavedRecords {

// Both numbers are read as signed, so bytes from a damaged file can give negative numbers, which
// validNumbers rejects.
qint32 serverNr(QByteArrayView record) { return ByteReader(record, 0).sle32(); }
qint32 moduleNr(QByteArrayView record) { return ByteReader(record, 4).sle32(); }

// Returns true even when visit stops the walk early; a read error gives an empty chunk and ends
// the walk as the end of the file does.
bool forEachRecord(const QString &path, int recordSize, const std::function<bool(QByteArrayView record)> &visit)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Read in blocks of whole records, about a megabyte each, so that a large file is never held at
    // once and no read asks for more than that (a read reserves all it may get: 4096 module
    // records would be 112 MB).
    constexpr qint64 kBlockBytes = 1 << 20;
    // Rounds the block down to whole records: 1048576 / 27537 gives 38 module records (1046406
    // bytes), and 1048576 / 61 gives 17189 subscriber records. A record larger than the block
    // still gets one record per block.
    const qint64 block = qMax<qint64>(1, kBlockBytes / recordSize) * recordSize;
    QByteArray buf;
    for (;;) {
        // Asks only for what tops buf up to one block, because buf still holds the partial record
        // kept from the last pass.
        const QByteArray chunk = f.read(block - buf.size());
        buf += chunk;
        const qsizetype whole = buf.size() / recordSize * recordSize;
        for (qsizetype at = 0; at < whole; at += recordSize)
            if (!visit(QByteArrayView(buf).sliced(at, recordSize)))
                return true;
        // Keeps only the partial record at the tail, which is shorter than recordSize, for the
        // next read to complete.
        buf.remove(0, whole);
        if (chunk.isEmpty())
            break;     // what is left is a truncated last record, which is not read
    }
    return true;
}

} // namespace SavedRecords
