#pragma once

#include "Mtx32Codec.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

struct TModulesCollectionItem;
struct TSubscrCollectionItem;

// Byte layouts in which the MTX128 family differs from the MTX32 family: its read plan and type
// signature, the larger tables of its memory image (256 blocks and packets, board types per 128
// lines, a group table kept twice), its last subscriber line, and the subscriber record with seven
// prefix bits, the CLI category beside the equipped bit and the packet of the second half of a
// 640-line group. Requests, replies, classes of service and everything else are the MTX32 ones
// (Mtx32Codec). Pure functions over bytes; the MTX reader drives them.
namespace mtx128 {

// Word addresses of the memory image that the read plan fetches and the analysis decodes.
namespace addr {
inline constexpr quint16 kBoardTypes = 0x6A90;   // 8 reads of 16 words, 32 words apart: a word per 128 lines
inline constexpr quint16 kBlocks = 0xD6F0;       // 256 words: packet-table index of each 128 lines, << 4
inline constexpr quint16 kPackets = 0xDE00;      // 256 words: incoming packet (high byte), outgoing (low byte)
inline constexpr quint16 kGroupsB = 0xDF00;      // 256 words: the group of each row (high byte), second copy
inline constexpr quint16 kGroupsA = 0xD100;      // 256 words: the group of each row (high byte), first copy
inline constexpr quint16 kIkBitmap = 0xDB00;     // 256 words: present IK circuits of each row
inline constexpr quint16 kVkBitmap = 0xDC00;     // 256 words: present VK circuits of each row
inline constexpr quint16 kIkVkHeaders = 0xDA00;  // 256 words: header byte of each row
inline constexpr quint16 kServiceNibbles = 0x6A10; // 31 bytes: one nibble per packet
inline constexpr quint16 kServiceNibbles2 = 0x6A30;
} // namespace addr

inline constexpr int kLastLineMax = 0x27FF;     // 10239, the highest line of an MTX128 module
inline constexpr int kRows = 256;                // block table, packet and group tables, IK/VK rows
inline constexpr int kBoardBlocks = 128;         // board-type table: one entry per 128 lines
inline constexpr int kServiceNibbleCount = 62;
inline constexpr mtx32::IkVkLayout kIkVkLayout{addr::kIkBitmap, addr::kVkBitmap, addr::kIkVkHeaders, kRows};

// The requests of a full read in their order on the wire; the three ISDN reads come first with
// the ISDN option. The subscriber and IK/VK reads are added later by the analysis.
QList<QByteArray> readPlan(bool isdn);

// The type signature at 576Dh: bytes 80h 5Eh for an MTX128 module.
bool signatureMatches(const QByteArray &r);

// Analysis of the memory image.
// Board-type table: the i-th word the read plan fetches from 6A90h (word 6A90h + 32 (i / 16) +
// i mod 16) gives entry i: bits 100h, 120h, 140h, 160h of the mask 160h give 4, 3, 2, 1; else 0.
int boardTypeOfWord(quint16 w);
quint16 boardTypeWordAddress(int block);
void decodeBoardTypes(const QByteArray &image, TModulesCollectionItem &m);
// Block table, incoming and outgoing packet tables (packet copies B and A), the packet table (the
// common number of both directions, FFh where they differ) and the group table (the row's group
// where both copies agree, FFh where they do not; the second copy is kept in the 128-line table).
void decodePacketTables(const QByteArray &image, TModulesCollectionItem &m);
// The 31 bytes at 6A10h as 62 nibbles, low nibble first.
void decodeServiceNibbles(const QByteArray &image, TModulesCollectionItem &m);
// The last subscriber line to read: the word at 5F92h, at most 27FFh and at most maxJqNr.
int lastLine(const QByteArray &image, int maxJqNr);

// The row of the packet and group tables that serves a line: block table[line / 128], four rows
// further for the second half (320 lines and more into its 640-line group) of a line on a board of
// type 1 or 2. -1 when the line lies beyond the block table.
int rowOfLine(const TModulesCollectionItem &m, int line, int boardType);
// Packet number and group position of a row as signed bytes; -1 for a row outside the tables.
int packetNumberOfRow(const TModulesCollectionItem &m, int row);
int groupPositionOfRow(const TModulesCollectionItem &m, int row);
// The board type of a line: board-type table[line / 128], 0 beyond it.
int boardTypeOfLine(const TModulesCollectionItem &m, int line);

// Subscriber record reply (01h, 81h): fills the record from the reply and the module's tables and
// copies the values into the previous values. The directory data is not touched.
void decodeSubscriber(const QByteArray &r, const TModulesCollectionItem &m, TSubscrCollectionItem &s,
                      int monitoringClass);

} // namespace mtx128
