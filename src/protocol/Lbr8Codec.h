#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>

struct TModulesCollectionItem;
using KoRecord = std::array<quint8, 19>;

// Byte layouts of the LBR8 module protocol: the request bodies, the checks of a reply frame, the
// region of module memory that holds the lines, the prefixes and the eight classes with their black
// lists (its image starts at the module's BaseAddr), the class table and black-list encodings, the
// slot type codes, and the 16-byte blocks of a write. Pure functions over bytes; Lbr8Protocol drives
// them. The frame itself is built by the link (lnk::lbr8Frame).
namespace lbr8 {

// Request bodies and the operations of their replies.
inline constexpr quint8 kOpRead = 0x01;        // 01 addrLo addrHi count
inline constexpr quint8 kOpWrite = 0x02;       // 02 addrLo addrHi count data...
inline constexpr quint8 kOpCopyToRom = 0x03;   // 03
inline constexpr quint8 kReplyRead = 0x81;
inline constexpr quint8 kReplyWrite = 0x82;
inline constexpr quint8 kReplyCopyToRom = 0x83;
inline constexpr quint8 kRomCopyDone = 0xFF;   // r[5] of a ROM copy result that succeeded

// The sequence or acknowledgement byte r[1] of a reply.
inline constexpr quint8 kAckBase = 0x40;       // 40h..7Fh: acknowledgement of sequence r[1] & 3Fh
inline constexpr quint8 kRestart = 0x80;       // the module restarted
inline constexpr int kSequenceCount = 64;

inline constexpr int kBlockSize = 16;          // bytes of one read and at most of one write
inline constexpr int kLines = 128;
inline constexpr int kClasses = 8;
inline constexpr int kSlots = 18;              // 16 board slots and the two further type codes
inline constexpr int kImageSize = 2049;        // room of the image in the module record
inline constexpr quint16 kSlotTypes = 0x8000;  // slot s at 8000h + 64 s, s = 0..15
inline constexpr quint16 kExtraType1 = 0x8400;
inline constexpr quint16 kExtraType2 = 0x8800; // the last read of the plan
inline constexpr int kBlackListChars = 6;      // characters of a class's black list
inline constexpr quint8 kNoNumber = 0xFF;      // prefix index of a line without number

// Offsets of the image (from BaseAddr) of a module with `hundreds` hundreds of numbers and
// `valency` digits per number (HndCount and NumValency), and the addresses they give.
struct Layout {
    quint16 base = 0;
    int hundreds = 0;
    int valency = 0;

    static Layout of(const TModulesCollectionItem &m);
    // The prefix digits: valency - 1 digit bytes per hundred.
    int prefixDigitsLength() const { return hundreds * (valency - 1); }
    static constexpr int linePrefixIndex = 0;
    static constexpr int lineTensUnits = 128;
    static constexpr int lineClass = 256;
    static constexpr int lineCliCategory = 384;
    static constexpr int prefixDigits = 520;
    int classTable() const { return prefixDigits + prefixDigitsLength(); }       // 8 x 4 bytes
    int blackListDigits() const { return classTable() + 32; }                    // 8 x 8 bytes
    int blackListPointers() const { return classTable() + 96; }                  // 8 x 16-bit
    int imageLength() const { return prefixDigitsLength() + 632; }
    int blockCount() const { return (imageLength() >> 4) + 1; }
    quint16 address(int offset) const { return quint16(base + offset); }
    // The image offset of a module address, or -1 when it lies outside the image's room.
    int offsetOf(quint16 address) const;
};

QByteArray readBody(quint16 address, quint8 count);
QByteArray writeBody(quint16 address, QByteArrayView bytes);
QByteArray copyToRomBody();
// The requests of a full read: the image in 16-byte blocks from BaseAddr, the 16 slot type bytes,
// then the two further type bytes (8800h last).
QList<QByteArray> readPlan(const Layout &layout);
// The address of a read or write body (bytes 1 and 2); 0 for a shorter body.
quint16 bodyAddress(const QByteArray &body);

// Reply checks on the zero-filled reply buffer r (r[0] the length byte): every byte of the frame
// after the marker, its check byte included, sums to 0 mod 256.
bool checksumMatches(const QByteArray &r);
// The data bytes a reply frame carries after its operation and address.
int replyDataLength(const QByteArray &r);

// The board type of a slot byte (indexes the board-name table): 0 and 1 give 1, 3 gives 2, 8..11
// give 3, and so on; 37 for a byte of no type.
quint8 slotTypeCode(quint8 slotByte);

// A class of the class table (4 bytes) and bytes 0..11 of its class record: byte 0 from b0 bit 0,
// bytes 1..4 from b2 bits 0..3, byte 5 from b2 bit 7, bytes 6..9 from b3 bits 0..3, and the
// direction mask (bytes 10 and 11, a text of one hexadecimal digit) from b1 when its bit 7 is set.
void decodeClass(const std::array<quint8, 4> &entry, KoRecord &record);
// The inverse; the bits that no record byte stands for (b0 bits 1..7, b1 bits 4..6, b2 bits 4..6,
// b3 bits 4..7) keep their value in `held`.
std::array<quint8, 4> encodeClass(const KoRecord &record, const std::array<quint8, 4> &held);

// A class's black list as the module keeps it: digit bytes (1..9 the digit, 10 for "0"), 0 for a
// comma (two zeros end the text), 255 for the end. The text, with no trailing comma; `bad` is set
// when a byte of no meaning was met (it is skipped).
struct BlackList {
    QString text;
    bool bad = false;
};
BlackList decodeBlackList(QByteArrayView bytes);
// The eight bytes of a class: a comma is appended to a text not ending with one, then its first
// six characters ("," 0, "0" 10, "1".."9" the digit, anything else and positions beyond the text
// 255), then two zero bytes.
std::array<quint8, 8> encodeBlackList(const QString &text);

// The texts of a class record that the class-of-service view shows and edits: the direction mask
// (bytes 10..11: length byte and one character) and the black list (bytes 12..18: length byte and
// up to six characters). The setters keep what fits: a mask of one hexadecimal digit (capital),
// a black list of at most six digits and commas; false, changing nothing, for any other text.
QString maskText(const KoRecord &record);
QString blackListText(const KoRecord &record);
bool setMaskText(KoRecord &record, const QString &text);
bool setBlackListText(KoRecord &record, const QString &text);

// The prefix of a hundred from its digit bytes: up to `count` characters, stopping at a byte that
// is no digit (1..9, or 10 for "0"). Empty when the first byte is none.
QString prefixText(QByteArrayView digitBytes, int count);

// The write of a rebuilt image: per differing 16-byte block (the last one shorter) its write body,
// and per block the two lines "curr: ..." and "prev: ..." of the dump (the curr and prev words and
// the difference mark come from the caller's texts).
struct WritePlan {
    QList<QByteArray> bodies;
    QStringList dump;
};
WritePlan writePlan(const Layout &layout, QByteArrayView image, QByteArrayView previous, const QString &currWord,
                    const QString &prevWord, const QString &differsMark);

} // namespace lbr8
