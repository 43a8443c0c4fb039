#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace sim {

// One subscriber line of an MTX module as the module holds it. The state word is the word the
// subscriber record carries at its offset 13h, less the extended class: bits 0..2 the bans (bit 0
// long distance, bit 1 local outgoing, bit 2 departmental network), bits 7..9 the number count,
// bit 9 SOVA (the count's top bit: the module keeps both in one place), bits 12..15 the line type.
struct MtxLine {
    bool described = false; // given by the description or a control command
    bool equipped = false;
    int prefix = 0;         // position in the prefix table, 0..31 (MTX128: 0..127)
    int tens = 0;           // tens and units of the directory number, 0..127
    int cli = 0;            // CLI category, 0..15
    int cls = 0;            // class of service: 0..7 standard, 8..23 extended class n - 8
    quint16 state = 0;
    quint16 key = 0;        // key-password: four decimal digits, one per nibble, lowest nibble first
    quint16 services = 0;   // service word (offset 9 of the record)
    int extra = 0;          // the high nibble of the record's byte 1Eh

    int bans() const { return state & 7; }
    int count() const { return state >> 7 & 7; }
    bool sova() const { return state >> 9 & 1; }
    int type() const { return state >> 12; }
};

// The ten subscriber service flags in the order the station lists them, as bits of the service word.
inline constexpr std::array<int, 10> kServiceBits = {0, 1, 2, 3, 5, 14, 7, 9, 8, 13};

// What an MTX module holds: its subscriber lines, classes of service, equipment tables, prefix
// table, black list and trunk circuits. It is read from the module's part of the exchange
// description (README.md, "MTX32 modules" and "MTX128 modules"), changed by the stations' write
// commands and the control interface, and rendered into the memory image and the replies by
// Mtx32Module and Mtx128Module. The two families hold the same kinds of data in tables of other
// sizes, and the 128-line family keeps a board type per 128 lines and a group per packet row.
class MtxTruth {
public:
    enum class Family { Mtx32, Mtx128 };
    static constexpr int kPrefixes = 128;  // prefix table positions

    explicit MtxTruth(Family family = Family::Mtx32);

    Family family() const { return family_; }
    bool is128() const { return family_ == Family::Mtx128; }
    int lines() const { return is128() ? 10240 : 2048; }
    int rows() const { return is128() ? 256 : 64;  }        // packet tables and IK/VK tables
    int blocks() const { return is128() ? 256 : 32; }       // block table entries (128 lines each)
    int linePrefixes() const { return is128() ? 128 : 32; } // positions a subscriber record can name
    int maxPacket() const { return is128() ? 255 : 31; }
    int serviceNibbleCount() const { return is128() ? 62 : 30; }
    static constexpr int kBoardBlocks = 128;                // MTX128: board types, one per 128 lines

    // Reads the module's keys of the description; false with the reason in *error.
    bool load(const QJsonObject &module, QString *error);

    // Lines.
    const MtxLine &line(int n) const { return lines_[n]; }
    // "line=N equipped=1 prefix=0 tens=5 number=2345605 ..." (README.md, control command `line`).
    QString lineText(int n) const;
    // Sets fields of line n from "key=value" words; all or nothing; false with the reason.
    bool setLine(int n, const QStringList &assignments, QString *error);
    // Applies one subscriber write command opcode to line n (README.md); false for an opcode that
    // names no field, which changes nothing.
    bool applyLineWrite(int n, quint8 opcode);
    // Exchanges the directory numbers (prefix and tens and units) of two lines.
    void swapNumbers(int a, int b);
    // The directory number as the station shows it: prefix text and two digits, "-------" for a
    // line that is not equipped.
    QString directoryNumber(int n) const;
    // The packet number (-1 where the two directions' numbers differ) and the group position of a
    // line, as the station derives them from the tables: MTX32 the group of the packet (-1 for
    // packet -1, 0 when no group names it), MTX128 the group of the line's row (-1 where the two
    // copies differ), the row four further on for lines 320..639 of a 640-line group.
    int packetOfLine(int n) const;
    int groupOfLine(int n) const;
    int groupOfPacket(int packet) const;
    int rowOfLine(int n) const;
    int boardType(int block) const { return block >= 0 && block < kBoardBlocks ? boards_[block] : 0; }
    int describedLines() const;

    // Classes of service: record r is standard class r (r < 8) or extended class r - 8.
    quint16 standardWord(int k) const { return standard_[k]; }
    quint16 extendedWord(int k, int which) const { return extended_[k][which]; }
    void setStandardWord(int k, quint16 w) { standard_[k] = w; }
    void setExtendedWords(int k, quint16 w1, quint16 w2) { extended_[k] = {w1, w2}; }
    QString classText(int record) const;
    bool setClass(int record, const QStringList &assignments, QString *error);

    // Module-wide values.
    QByteArray signature() const { return signature_; }
    quint16 lastLineWord() const { return lastLine_; }
    QString prefix(int position) const { return prefixes_.value(position); }
    QString moduleText() const;
    bool setModule(const QStringList &assignments, QString *error);

    // Trunk circuits: table 1 IK, 2 VK; k = row * 16 + circuit.
    bool trunkPresent(int table, int k) const;
    quint8 trunkValue(int table, int k) const;
    void setTrunkValue(int table, int k, quint8 value);

    // Black list: flags of a five-digit number (bit 1 flag A, bit 0 flag B).
    quint8 blackListFlags(int number) const { return blackList_.value(number, 0); }
    void setBlackListFlags(int number, quint8 flags) { blackList_[number] = flags & 3; }

    // The memory areas of the read plan, as (word address, bytes) pairs in bank 0.
    QList<QPair<quint16, QByteArray>> imageAreas() const;

private:
    // 1/0, true/false, yes/no.
    static std::optional<bool> parseFlag(const QString &text);

    struct Row {
        quint8 in = 0;  // incoming packet number
        quint8 out = 0; // outgoing packet number
    };

    bool applyAssignments(MtxLine &l, const QStringList &assignments, QString *error);
    bool setLineField(MtxLine &l, const QString &key, const QString &value, QString *error);
    bool setNumber(MtxLine &l, const QString &digits, QString *error);
    int prefixPosition(const QString &prefix, QString *error);
    bool loadLines(const QJsonValue &value, QString *error);
    bool loadClasses(const QJsonValue &value, QString *error);
    bool loadTables(const QJsonObject &module, QString *error);
    bool loadTrunks(const QJsonValue &value, QString *error);
    bool loadBlackList(const QJsonValue &value, QString *error);
    bool setModuleField(const QString &key, const QString &value, QString *error);

    QList<QPair<quint16, QByteArray>> imageAreas32() const;
    QList<QPair<quint16, QByteArray>> imageAreas128() const;
    bool loadGroups128(const QJsonValue &value, QString *error);
    bool loadBoards(const QJsonValue &value, QString *error);

    Family family_;
    std::vector<MtxLine> lines_;
    std::array<quint16, 8> standard_{};
    std::array<std::array<quint16, 2>, 16> extended_{};
    QByteArray signature_;
    quint16 lastLine_ = 0;
    QStringList prefixes_; // five digits each
    std::vector<Row> rows_;
    std::vector<quint8> blocks_;
    std::array<quint16, 16> groups_{};  // MTX32: low byte, high byte: packet numbers; FFh: none
    std::vector<Row> rowGroups_;        // MTX128: group of each row in the two copies (in: D100h, out: DF00h)
    std::array<quint8, kBoardBlocks> boards_{}; // MTX128: board type 0..4 of each 128 lines
    std::vector<quint8> serviceNibbles_;
    QString blackListDigits_;
    quint8 blackListCode_ = 0;
    std::vector<quint16> ikPresent_;
    std::vector<quint16> vkPresent_;
    std::vector<quint8> headers_;
    std::vector<std::array<quint8, 16>> ikValues_;
    std::vector<std::array<quint8, 16>> vkValues_;
    QMap<int, quint8> blackList_;
};

} // namespace sim
