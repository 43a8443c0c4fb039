#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <utility>

struct TModulesCollectionItem;
struct TSubscrCollectionItem;
using KoRecord = std::array<quint8, 19>;

// Byte layouts of the MTX32 module protocol: the request bodies of a read, the read plan, the reply
// buffer, the decoders that turn replies and the memory image into the module record and the
// subscriber records, and the write commands that are their inverses. Pure functions over bytes;
// the reader (Mtx32Reader) and the writer (Mtx32Writer) drive them.
namespace mtx32 {

// Request bodies: B0h, group 22h (module data), operation and operands, numbers low byte first.
inline constexpr quint8 kRequestMarker = 0xB0;
inline constexpr quint8 kGroupEquipment = 0x21;
inline constexpr quint8 kGroupData = 0x22;
inline constexpr quint8 kGroupDiagnostics = 0x23;
inline constexpr quint8 kGroupIsdn = 0x24;
inline constexpr quint8 kGroupMonitoring = 0x25;

inline constexpr quint8 kBankMain = 0x00;
inline constexpr quint8 kBankIsdn = 0x03;
inline constexpr quint8 kClassTableStandard = 0x03;   // classes 0..7
inline constexpr quint8 kClassTableExtended = 0x02;   // classes 0..15 (records 8..23)
inline constexpr quint8 kIkTable = 0x01;
inline constexpr quint8 kVkTable = 0x02;

// Word addresses of the memory image that the read plan fetches and the analysis decodes.
namespace addr {
inline constexpr quint16 kIsdnCount = 0x94E0;     // ISDN bank
inline constexpr quint16 kIsdnList1 = 0x95E0;     // ISDN bank
inline constexpr quint16 kIsdnList2 = 0x95F4;     // ISDN bank
inline constexpr quint16 kTypeSignature = 0x576D; // 00h 6Dh for an MTX32 module
inline constexpr quint16 kBlocks = 0x6280;        // 32 words: packet-table index of each 128 lines, << 4
inline constexpr quint16 kIncoming = 0x5E40;      // 64 words: incoming packet number in bits 10..14
inline constexpr quint16 kOutgoing = 0x5E80;      // 64 words: outgoing packet number in bits 10..14
inline constexpr quint16 kGroups = 0x7120;        // 16 words: the two packets of each group
inline constexpr quint16 kPrefixDigits = 0x6E10;  // five planes of 32 words: one digit nibble per line position
inline constexpr quint16 kIkBitmap = 0x6A10;      // 64 words: present IK circuits of each row
inline constexpr quint16 kVkBitmap = 0x6BC0;      // 64 words: present VK circuits of each row
inline constexpr quint16 kIkVkHeaders = 0x6B80;   // 64 words: header byte of each row
inline constexpr quint16 kBlackDigits = 0x7F30;   // three words of digit nibbles, Fh unused
inline constexpr quint16 kBlackCode = 0x7F20;     // first byte: the black-list code
inline constexpr quint16 kLastLine = 0x5F92;      // low 11 bits: the last subscriber line; its reply starts the analysis
inline constexpr quint16 kServiceNibbles = 0x6004; // 15 bytes: one nibble per packet number
} // namespace addr

inline constexpr int kLastLineMax = 0x7FF;       // 2047, the highest line of an MTX32 module
inline constexpr int kIkVkRows = 64;
inline constexpr int kReplyBufferSize = 256;
inline constexpr int kMemoryDataOffset = 9;       // r[9..40]: the 32 bytes of a memory reply
inline constexpr int kMemoryDataSize = 32;

QByteArray memoryRead(quint8 bank, quint16 address, quint8 count);
QByteArray subscriberRead(int line);
QByteArray classRead(quint8 table, quint8 index);
QByteArray ikVkRead(quint8 table, int entry);

// Write commands. A subscriber write (B0 22 81 op nLo nHi) changes one field of line n: the field
// code in the high nibble of the opcode, the value in the low nibble.
namespace opcode {
inline constexpr quint8 kBans = 0x00;           // | bit 2 departmental, bit 1 local, bit 0 long distance
inline constexpr quint8 kEquipped = 0x10;
inline constexpr quint8 kNotEquipped = 0x11;
inline constexpr quint8 kExtendedClass = 0x20;  // | class - 8
inline constexpr quint8 kStandardClass = 0x30;  // | class
inline constexpr quint8 kCliCategory = 0x40;    // | category
inline constexpr quint8 kNumberCount = 0x50;    // | count
inline constexpr quint8 kSovaOff = 0x60;
inline constexpr quint8 kSovaOn = 0x61;
inline constexpr quint8 kLineType = 0x70;       // | type
} // namespace opcode
inline constexpr quint8 kOpSubscriberWrite = 0x81;
inline constexpr quint8 kOpLineSwap = 0x05;
inline constexpr quint8 kOpClassWrite = 0x84;

QByteArray subscriberWrite(int line, quint8 opcode);
// Two lines exchange their directory numbers: B0 22 05 01, first line, second line.
QByteArray lineSwap(int first, int second);
// The class words as the module keeps them, built from a class-of-service record exactly as the
// class decoder takes them apart (record bytes are 0 or 1 but byte 0 of a standard class, the
// line type). A standard class has one word, an extended class two.
quint16 standardClassWord(const KoRecord &record);
std::pair<quint16, quint16> extendedClassWords(const KoRecord &record);
// B0 22 84 03 k 00 word (standard class k, record k) and B0 22 84 02 k 00 word1 word2 (extended
// class k, record 8 + k).
QByteArray standardClassWrite(int index, const KoRecord &record);
QByteArray extendedClassWrite(int index, const KoRecord &record);
// The acknowledgement of a line swap says it was done: r[9] = 1 and r[10] = 0.
bool lineSwapDone(const QByteArray &r);

// The requests of a full read in their order on the wire; the three ISDN reads come first with
// the ISDN option. The subscriber and IK/VK reads are added later by the analysis.
QList<QByteArray> readPlan(bool isdn);

// Every reply goes through a zero-filled buffer of 256 bytes, so that decoders reading fixed
// offsets of a short reply read zeros. False (and no buffer) when the length byte claims more
// than was received.
bool replyBuffer(QByteArrayView received, QByteArray *out);
inline quint8 byteAt(const QByteArray &r, int at) { return quint8(r[at]); }
inline quint16 word(const QByteArray &r, int at) { return quint16(quint8(r[at]) | quint8(r[at + 1]) << 8); }

// The memory image: word address a lives at byte offset 2a. Storing grows the image with zeros
// when the address lies beyond it; words beyond it read as 0.
void storeMemory(QByteArray &image, quint16 address, QByteArrayView bytes);
quint16 imageWord(const QByteArray &image, int address);

// Analysis of the memory image.
// The 128 prefixes: five digit planes, cut to the digits a prefix has with `directoryDigits`
// digits in a directory number (3..7): the last two digits are the line's tens and units.
QStringList prefixTable(const QByteArray &image, int directoryDigits);
// Block table, the incoming and outgoing packet tables (packet copies B and A), the packet table
// (the common number of both directions, FFh where they differ) and the group table.
void decodePacketTables(const QByteArray &image, TModulesCollectionItem &m);
QString blackListDigits(const QByteArray &image);
QString blackListCode(const QByteArray &image);
// The 15 bytes at 6004h as 30 nibbles, low nibble first.
void decodeServiceNibbles(const QByteArray &image, TModulesCollectionItem &m);
// Where a family keeps its IK/VK bitmaps: per row a word of present IK circuits, one of present VK
// circuits and one whose low byte is the row's header.
struct IkVkLayout {
    quint16 ikBitmap;
    quint16 vkBitmap;
    quint16 headers;
    int rows;
};
inline constexpr IkVkLayout kIkVkLayout{addr::kIkBitmap, addr::kVkBitmap, addr::kIkVkHeaders, kIkVkRows};
// Present IK and VK circuits and row headers from the bitmaps; returns the value reads of the
// present circuits: every IK circuit first, then every VK circuit.
QList<QByteArray> decodeIkVkBitmaps(const QByteArray &image, TModulesCollectionItem &m,
                                    const IkVkLayout &layout = kIkVkLayout);
// The last subscriber line of the module (at most 2047).
int lastLine(const QByteArray &image);

// Packet number of a line: packet table[block table[line / 128]] as a signed byte; an index
// outside a table gives -1. Group position: -1 for packet -1 (or any packet outside the group
// table), else group table[packet].
int packetNumberOfLine(const TModulesCollectionItem &m, int line);
int groupPositionOfPacket(const TModulesCollectionItem &m, int packet);

// Subscriber record reply (01h, 81h): fills the record from the reply and the module's tables and
// copies the values into the previous values. The directory data is not touched.
void decodeSubscriber(const QByteArray &r, const TModulesCollectionItem &m, TSubscrCollectionItem &s,
                      int monitoringClass);
// The fields of a subscriber record that both MTX families lay out alike: line number, tens and
// units, the field of r[1Eh], the word at r[13h] (bans, number count, SOVA, line type), the
// key-password, the class with the service flags of an extended class, and the monitoring mark.
void decodeSubscriberCommon(const QByteArray &r, TSubscrCollectionItem &s, int monitoringClass);
// The decoded values become the previous values, against which the writer finds the changes.
void keepAsPrevious(TSubscrCollectionItem &s);
// Class-of-service reply (04h, 84h): the standard (table 03h) or extended (table 02h) record,
// copied to its previous record. False when the table or the index names no record.
bool decodeClassOfService(const QByteArray &r, TModulesCollectionItem &m);
// IK/VK value reply (06h): false when the table or the circuit names no entry of the module's
// `rows` rows.
bool decodeIkVkValue(const QByteArray &r, TModulesCollectionItem &m, int rows = kIkVkRows);

} // namespace mtx32
