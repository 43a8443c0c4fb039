/*
 * Holds an MTX module's table contents and builds its memory image from them. The contents are
 * per-line records, the prefix table, class-of-service words, module-wide values, trunk presence
 * and values, and packet, block and group maps. setLine, setClass and setModule validate key=value
 * assignments and leave the state unchanged when one fails; applyLineWrite and swapNumbers change
 * single lines. Line lookups follow line to block (128 lines each), block to row, and row to
 * packet or group. imageAreas lays the state out as (address, bytes) pairs in one of two layouts
 * chosen by is128(), each 16-bit value low byte first.
 */
#include "MtxTruth.h"

#include "ExchangeDescription.h"

#include <algorithm>
#include <cctype>

namespace sim {

namespace {

// Flags of the class-of-service records as the station numbers their bytes: standard class bytes
// 1..8 are these bits of its word; extended class bytes 1..17 are these (word, bit) pairs.
constexpr std::array<int, 8> kStandardFlagBits = {0, 1, 2, 3, 5, 7, 8, 9};
// Extended flag bits are not in order: flag 5 is word 1 bit 13, and flags 14 to 17 map to bits 14,
// 7, 9 and 8 of word 1.
constexpr std::array<std::pair<int, int>, 17> kExtendedFlagBits = {{
    {0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 13}, {0, 7}, {0, 8}, {0, 9},
    {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 5}, {1, 14}, {1, 7}, {1, 9}, {1, 8},
}};

// The top count bit is the SOVA bit, so counts 4 to 7 always have SOVA set.
constexpr quint16 kCountMask = 0x0380; // bits 7..9 of the state word
constexpr quint16 kSovaBit = 0x0200;

std::optional<qint64> intValue(const QString &text, qint64 min, qint64 max)
{
    const auto n = parseNumber(text);
    // Both bounds are inclusive, and unparsable text fails the same way as an out-of-range number.
    if (!n || *n < min || *n > max)
        return std::nullopt;
    return n;
}

// A string of 0 and 1 of exactly n characters.
std::optional<QList<bool>> flagString(const QString &text, int n)
{
    if (text.size() != n)
        return std::nullopt;
    QList<bool> out;
    for (const QChar c : text) {
        if (c != QLatin1Char('0') && c != QLatin1Char('1'))
            return std::nullopt;
        out.append(c == QLatin1Char('1'));
    }
    return out;
}

QString bit(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// 0x1A is printed as "0x001A".
QString hexWord(quint16 w) { return QStringLiteral("0x") + QString::number(w, 16).rightJustified(4, QLatin1Char('0')).toUpper(); }

QByteArray words(const QList<quint16> &values)
{
    QByteArray out;
    // Each value is written low byte first: 0x1234 becomes 34h 12h.
    for (const quint16 v : values)
        out.append(char(v & 0xFF)).append(char(v >> 8));
    return out;
}

// Prefix digits: five planes of 32 words; plane d holds digit d of every position, four positions
// to a word, the lowest position in the lowest nibble.
QByteArray prefixPlanes(const QStringList &prefixes)
{
    QList<quint16> planes(5 * 32, 0);
    // Positions with no prefix are filled with "00000". Prefix 5 "12345" puts 1 in nibble 1 of
    // word 1 (planes[1]) and 5 in nibble 1 of word 129 (plane 4).
    for (int i = 0; i < MtxTruth::kPrefixes; ++i) {
        const QString p = prefixes.value(i, QStringLiteral("00000"));
        for (int d = 0; d < 5; ++d)
            planes[32 * d + i / 4] |= quint16(p[d].digitValue() << (4 * (i % 4)));
    }
    return words(planes);
}

// The black-list digits: three words, nibble 0 first, Fh after the last digit.
QByteArray blackListWords(const QString &digitsText)
{
    // The words start as FFFFh, so every nibble after the last digit stays Fh. "123" gives F321h,
    // FFFFh, FFFFh.
    QList<quint16> digits(3, 0xFFFF);
    for (int i = 0; i < digitsText.size(); ++i) {
        const int shift = 4 * (i % 4);
        digits[i / 4] = quint16((digits[i / 4] & ~(0xF << shift)) | digitsText[i].digitValue() << shift);
    }
    return words(digits);
}

} // namespace

std::optional<bool> MtxTruth::parseFlag(const QString &text)
{
    // Surrounding blanks and case are ignored.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes"))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("no"))
        return false;
    return std::nullopt;
}

MtxTruth::MtxTruth(Family family)
    : family_(family), lines_(size_t(lines())), signature_(QByteArray::fromHex(is128() ? "805E" : "006D")),
      rows_(size_t(rows())), blocks_(size_t(blocks())), serviceNibbles_(size_t(serviceNibbleCount())),
      ikPresent_(size_t(rows())), vkPresent_(size_t(rows())), headers_(size_t(rows())), ikValues_(size_t(rows())),
      vkValues_(size_t(rows()))
{
    // By default both copies of row p name packet p, wrapping after maxPacket(), and block k uses
    // row k.
    for (int p = 0; p < rows(); ++p)
        rows_[p] = Row{quint8(p % (maxPacket() + 1)), quint8(p % (maxPacket() + 1))};
    for (int k = 0; k < blocks(); ++k)
        blocks_[k] = quint8(k);
    // Group word j pairs packets 2j (low byte) and 2j + 1 (high byte): groups_[3] is 0706h, so
    // groupOfPacket gives 8 for packet 6 and 9 for packet 7.
    for (int j = 0; j < 16; ++j)
        groups_[j] = quint16((2 * j) | (2 * j + 1) << 8);
    // MTX128: row k in group k + 2, the same in both copies.
    if (is128()) {
        rowGroups_.resize(size_t(rows()));
        for (int k = 0; k < rows(); ++k)
            rowGroups_[k] = Row{quint8(k + 2), quint8(k + 2)};
    }
}

// ---- lines -----------------------------------------------------------------------------------------

int MtxTruth::prefixPosition(const QString &prefix, QString *error)
{
    // A prefix already in the table is reused only within the first linePrefixes() entries.
    // Otherwise it is appended while room is left, which changes prefixes_ even if the caller
    // later fails.
    const qsizetype at = prefixes_.indexOf(prefix);
    if (at >= 0 && at < linePrefixes())
        return int(at);
    if (prefixes_.size() >= linePrefixes()) {
        *error = QStringLiteral("prefix %1 is not among the first %2 of the prefix table, and no room is left there")
                     .arg(prefix).arg(linePrefixes());
        return -1;
    }
    prefixes_.append(prefix);
    return int(prefixes_.size() - 1);
}

bool MtxTruth::setNumber(MtxLine &l, const QString &text, QString *error)
{
    QString digits = text;
    // Hyphens and spaces are dropped before the digit check.
    digits.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    if (digits.size() < 3 || digits.size() > 7 || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); })) {
        *error = QStringLiteral("number \"%1\" is not three to seven digits").arg(text);
        return false;
    }
    // The last two digits are the tens and the rest is the prefix, padded to five digits.
    // "12-34-56" gives prefix "01234" and tens 56, and "305" gives "00003" and 5.
    const int position = prefixPosition(digits.left(digits.size() - 2).rightJustified(5, QLatin1Char('0')), error);
    if (position < 0)
        return false;
    l.prefix = position;
    l.tens = digits.right(2).toInt();
    return true;
}

bool MtxTruth::setLineField(MtxLine &l, const QString &key, const QString &value, QString *error)
{
    auto number = [&](qint64 min, qint64 max) {
        const auto n = intValue(value, min, max);
        if (!n)
            *error = QStringLiteral("%1 must be %2..%3").arg(key).arg(min).arg(max);
        return n;
    };
    auto flag = [&]() {
        const auto b = parseFlag(value);
        if (!b)
            *error = QStringLiteral("%1 must be 0 or 1").arg(key);
        return b;
    };
    // setBits clears the field and stores the shifted value, cut to the mask.
    auto setBits = [&](quint16 mask, int shift, qint64 v) { l.state = quint16((l.state & ~mask) | (v << shift & mask)); };

    if (key == QLatin1String("number"))
        return setNumber(l, value, error);
    if (key == QLatin1String("equipped")) {
        const auto b = flag();
        if (b)
            l.equipped = *b;
        return b.has_value();
    }
    if (key == QLatin1String("sova") || key == QLatin1String("ban-ld") || key == QLatin1String("ban-local")
        || key == QLatin1String("ban-dept")) {
        const auto b = flag();
        if (!b)
            return false;
        // These masks are bits 0 to 2 of the state word, the same bits as the bans field. bans=5
        // therefore sets ban-ld and ban-dept.
        const quint16 mask = key == QLatin1String("sova")        ? kSovaBit
                             : key == QLatin1String("ban-ld")    ? 1
                             : key == QLatin1String("ban-local") ? 2
                                                                 : 4;
        l.state = quint16(*b ? l.state | mask : l.state & ~mask);
        return true;
    }
    if (key == QLatin1String("key")) {
        if (value.size() != 4 || !std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); })) {
            *error = QStringLiteral("key must be four digits");
            return false;
        }
        l.key = 0;
        // One digit goes in each nibble, the first digit lowest: "1234" is stored as 4321h.
        for (int i = 0; i < 4; ++i)
            l.key |= quint16(value[i].digitValue() << (4 * i));
        return true;
    }
    if (key == QLatin1String("services")) {
        const auto flags = flagString(value, int(kServiceBits.size()));
        if (!flags) {
            *error = QStringLiteral("services must be ten characters 0 or 1");
            return false;
        }
        // Character i sets or clears bit kServiceBits[i]. Service bits that are not listed keep
        // their value.
        for (size_t i = 0; i < kServiceBits.size(); ++i) {
            const quint16 mask = quint16(1 << kServiceBits[i]);
            l.services = quint16((*flags)[i] ? l.services | mask : l.services & ~mask);
        }
        return true;
    }
    struct Field {
        const char *name;
        qint64 min, max;
    };
    // A prefix given directly is only range-checked; it need not be an entry already in prefixes_.
    const Field fields[] = {{"prefix", 0, linePrefixes() - 1}, {"tens", 0, 127}, {"cli", 0, 15}, {"class", 0, 23},
                            {"bans", 0, 7}, {"type", 0, 15}, {"count", 0, 7}, {"extra", 0, 15}};
    for (const Field &f : fields) {
        if (key != QLatin1String(f.name))
            continue;
        const auto n = number(f.min, f.max);
        if (!n)
            return false;
        if (key == QLatin1String("prefix"))
            l.prefix = int(*n);
        else if (key == QLatin1String("tens"))
            l.tens = int(*n);
        else if (key == QLatin1String("cli"))
            l.cli = int(*n);
        else if (key == QLatin1String("class"))
            l.cls = int(*n);
        else if (key == QLatin1String("bans"))
            setBits(0x0007, 0, *n);
        else if (key == QLatin1String("type"))
            setBits(0xF000, 12, *n);
        else if (key == QLatin1String("count"))
            setBits(kCountMask, 7, *n);
        else
            l.extra = int(*n);
        return true;
    }
    *error = QStringLiteral("unknown line field \"%1\"").arg(key);
    return false;
}

bool MtxTruth::applyAssignments(MtxLine &l, const QStringList &assignments, QString *error)
{
    // count and sova are remembered only when they are assigned in this call, so the check below
    // compares just those two.
    std::optional<int> count;
    std::optional<bool> sova;
    for (const QString &a : assignments) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            *error = QStringLiteral("\"%1\" is not key=value").arg(a);
            return false;
        }
        const QString key = a.left(eq);
        if (!setLineField(l, key, a.mid(eq + 1), error))
            return false;
        if (key == QLatin1String("count"))
            count = l.count();
        if (key == QLatin1String("sova"))
            sova = l.sova();
    }
    // The count's top bit must match sova. count=5 with sova=0 is rejected, while count=5 alone
    // also sets SOVA.
    if (count && sova && (*count >> 2 != 0) != *sova) {
        *error = QStringLiteral("count %1 and sova %2 disagree: SOVA is the count's top bit").arg(*count).arg(*sova ? 1 : 0);
        return false;
    }
    // A line is marked described only when every assignment succeeded.
    l.described = true;
    return true;
}

bool MtxTruth::setLine(int n, const QStringList &assignments, QString *error)
{
    // Changes are made on a copy, and prefixes_ is restored on failure because a number may have
    // appended a prefix.
    MtxLine l = lines_[n];
    const QStringList prefixes = prefixes_; // a number may add a prefix: all or nothing
    if (!applyAssignments(l, assignments, error)) {
        prefixes_ = prefixes;
        return false;
    }
    lines_[n] = l;
    return true;
}

bool MtxTruth::applyLineWrite(int n, quint8 opcode)
{
    // The high nibble of the opcode picks the field and the low nibble is its value. A value out
    // of range returns false with the line unchanged.
    MtxLine &l = lines_[n];
    const int v = opcode & 0x0F;
    switch (opcode >> 4) {
    case 0x0:
        if (v > 7)
            return false;
        l.state = quint16((l.state & ~0x0007) | v);
        break;
    case 0x1:
        if (v > 1)
            return false;
        // The value is inverted: 10h equips the line and 11h unequips it.
        l.equipped = v == 0;
        break;
    case 0x2:
        // 2Xh selects classes 8 to 23: 25h gives class 13.
        l.cls = 8 + v;
        break;
    case 0x3:
        if (v > 7)
            return false;
        l.cls = v;
        break;
    case 0x4:
        l.cli = v;
        break;
    case 0x5:
        // Three bits hold the count; its top bit is SOVA.
        l.state = quint16((l.state & ~kCountMask) | (v & 7) << 7);
        break;
    case 0x6:
        if (v > 1)
            return false;
        l.state = quint16(v ? l.state | kSovaBit : l.state & ~kSovaBit);
        break;
    case 0x7:
        l.state = quint16((l.state & 0x0FFF) | v << 12);
        break;
    default:
        return false;
    }
    l.described = true;
    return true;
}

void MtxTruth::swapNumbers(int a, int b)
{
    // Only the prefix index and tens move between the lines; every other field stays with its
    // line.
    std::swap(lines_[a].prefix, lines_[b].prefix);
    std::swap(lines_[a].tens, lines_[b].tens);
    lines_[a].described = lines_[b].described = true;
}

QString MtxTruth::directoryNumber(int n) const
{
    const MtxLine &l = lines_[n];
    // An unequipped line shows dashes. A prefix index beyond the table shows "00000".
    if (!l.equipped)
        return QStringLiteral("-------");
    return prefixes_.value(l.prefix, QStringLiteral("00000")) + QStringLiteral("%1").arg(l.tens, 2, 10, QLatin1Char('0'));
}

int MtxTruth::rowOfLine(int n) const
{
    const int row = blocks_[n / 128];
    // MTX128: lines 320..639 of a 640-line group (boards of type 1 and 2) are served four rows on.
    if (is128() && (boardType(n / 128) == 1 || boardType(n / 128) == 2) && n % 640 >= 320)
        return row + 4;
    return row;
}

int MtxTruth::packetOfLine(int n) const
{
    const int row = rowOfLine(n);
    // A line whose row is beyond the table, or whose two row copies name different packets, has no
    // packet (-1).
    if (row >= rows())
        return -1;
    const Row r = rows_[row];
    return r.in == r.out ? qint8(r.in) : -1;
}

int MtxTruth::groupOfLine(int n) const
{
    if (!is128())
        return groupOfPacket(packetOfLine(n));
    const int row = rowOfLine(n);
    if (row >= rows())
        return -1;
    // On MTX128 the group comes from the row's own group map. Both copies must agree, or the
    // result is -1.
    const Row g = rowGroups_[row];
    return g.in == g.out ? qint8(g.in) : -1;
}

int MtxTruth::groupOfPacket(int packet) const
{
    // Group numbers start at 2: the low byte of word j is group 2j + 2 and the high byte is group
    // 2j + 3. Zero words are skipped, and a packet found in no word gives 0.
    if (packet < 0)
        return -1;
    for (int j = 0; j < 16; ++j) {
        const quint16 w = groups_[j];
        if (w == 0)
            continue;
        if ((w & 0xFF) == packet)
            return 2 * j + 2;
        if ((w >> 8) == packet)
            return 2 * j + 3;
    }
    return 0;
}

int MtxTruth::describedLines() const
{
    return int(std::count_if(lines_.begin(), lines_.end(), [](const MtxLine &l) { return l.described; }));
}

QString MtxTruth::lineText(int n) const
{
    const MtxLine &l = lines_[n];
    QString services;
    // Services and key digits are printed in the order setLineField reads them, so the printed
    // values can be assigned back unchanged.
    for (const int b : kServiceBits)
        services += bit(l.services >> b & 1);
    QString key;
    for (int i = 0; i < 4; ++i)
        key += QString::number(l.key >> (4 * i) & 0xF);
    return QStringLiteral("line=%1 equipped=%2 prefix=%3 tens=%4 number=%5 cli=%6 class=%7 bans=%8 ban-ld=%9 ")
               .arg(n).arg(bit(l.equipped)).arg(l.prefix).arg(l.tens).arg(directoryNumber(n)).arg(l.cli).arg(l.cls)
               .arg(l.bans()).arg(bit(l.state & 1))
         + QStringLiteral("ban-local=%1 ban-dept=%2 type=%3 count=%4 sova=%5 key=%6 services=%7 extra=%8 packet=%9 ")
               .arg(bit(l.state & 2)).arg(bit(l.state & 4)).arg(l.type()).arg(l.count()).arg(bit(l.sova()))
               .arg(key, services).arg(l.extra).arg(packetOfLine(n))
         + QStringLiteral("group=%1").arg(groupOfLine(n))
         + (is128() ? QStringLiteral(" board=%1").arg(boardType(n / 128)) : QString());
}

// ---- classes ---------------------------------------------------------------------------------------

QString MtxTruth::classText(int record) const
{
    QString flags;
    // Records 0 to 7 are standard classes in one word. Records 8 and above are extended classes,
    // indexed from record 8, with two words each.
    if (record < 8) {
        const quint16 w = standard_[record];
        for (const int b : kStandardFlagBits)
            flags += bit(w >> b & 1);
        return QStringLiteral("class=%1 table=3 index=%1 word=%2 type=%3 flags=%4").arg(record).arg(hexWord(w)).arg(w >> 12).arg(flags);
    }
    const auto &w = extended_[record - 8];
    for (const auto &[which, b] : kExtendedFlagBits)
        flags += bit(w[which] >> b & 1);
    return QStringLiteral("class=%1 table=2 index=%2 word=%3 word2=%4 flags=%5")
        .arg(record).arg(record - 8).arg(hexWord(w[0]), hexWord(w[1]), flags);
}

bool MtxTruth::setClass(int record, const QStringList &assignments, QString *error)
{
    const bool standard = record < 8;
    // Changes are made on a copy, which is written back only after every assignment succeeds.
    std::array<quint16, 2> w = standard ? std::array<quint16, 2>{standard_[record], 0} : extended_[record - 8];
    for (const QString &a : assignments) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        const QString key = a.left(eq);
        const QString value = a.mid(eq + 1);
        if (eq <= 0) {
            *error = QStringLiteral("\"%1\" is not key=value").arg(a);
            return false;
        }
        // word2 is accepted only for an extended class and type only for a standard one; otherwise
        // the key is reported as unknown.
        if (key == QLatin1String("word") || (key == QLatin1String("word2") && !standard)) {
            const auto n = intValue(value, 0, 0xFFFF);
            if (!n) {
                *error = key + QStringLiteral(" must be 0..0xFFFF");
                return false;
            }
            w[key == QLatin1String("word") ? 0 : 1] = quint16(*n);
        } else if (key == QLatin1String("type") && standard) {
            const auto n = intValue(value, 0, 15);
            if (!n) {
                *error = QStringLiteral("type must be 0..15");
                return false;
            }
            w[0] = quint16((w[0] & 0x0FFF) | *n << 12);
        } else if (key == QLatin1String("flags")) {
            const auto flags = flagString(value, standard ? 8 : 17);
            if (!flags) {
                *error = QStringLiteral("flags must be %1 characters 0 or 1").arg(standard ? 8 : 17);
                return false;
            }
            // Only the mapped bits change. On a standard class, flags=10000000 sets bit 0, clears
            // bits 1, 2, 3, 5, 7, 8 and 9, and keeps bits 4, 6 and 10 to 15.
            for (int i = 0; i < flags->size(); ++i) {
                const auto [which, b] = standard ? std::pair<int, int>{0, kStandardFlagBits[i]} : kExtendedFlagBits[i];
                w[which] = quint16((*flags)[i] ? w[which] | 1 << b : w[which] & ~(1 << b));
            }
        } else {
            *error = QStringLiteral("unknown field \"%1\" of a%2 class").arg(key, standard ? QStringLiteral(" standard")
                                                                                          : QStringLiteral("n extended"));
            return false;
        }
    }
    if (standard)
        standard_[record] = w[0];
    else
        extended_[record - 8] = w;
    return true;
}

// ---- module-wide values ------------------------------------------------------------------------------

bool MtxTruth::setModuleField(const QString &key, const QString &value, QString *error)
{
    if (key == QLatin1String("signature")) {
        QString hex = value;
        hex.remove(QLatin1Char(' '));
        const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
        // The length comparison rejects an odd digit count and any character fromHex does not
        // decode.
        if (bytes.isEmpty() || bytes.size() > 32 || bytes.size() * 2 != hex.size()) {
            *error = QStringLiteral("signature must be 1 to 32 bytes in hexadecimal");
            return false;
        }
        signature_ = bytes;
        return true;
    }
    if (key == QLatin1String("last-line")) {
        const auto n = intValue(value, 0, 0xFFFF);
        if (!n) {
            *error = QStringLiteral("last-line must be 0..0xFFFF (the word at 5F92h)");
            return false;
        }
        lastLine_ = quint16(*n);
        return true;
    }
    if (key == QLatin1String("service-nibbles")) {
        if (value.size() > serviceNibbleCount()
            || !std::all_of(value.begin(), value.end(), [](QChar c) { return isxdigit(c.toLatin1()); })) {
            *error = QStringLiteral("service-nibbles must be up to %1 hexadecimal digits").arg(serviceNibbleCount());
            return false;
        }
        // A shorter string sets the leading nibbles and zeroes the rest.
        std::fill(serviceNibbles_.begin(), serviceNibbles_.end(), 0);
        for (int i = 0; i < value.size(); ++i)
            serviceNibbles_[i] = quint8(QString(value[i]).toInt(nullptr, 16));
        return true;
    }
    if (key == QLatin1String("bl-digits")) {
        // Twelve digits fill the three black-list words exactly.
        if (value.size() > 12 || !std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); })) {
            *error = QStringLiteral("bl-digits must be up to 12 digits");
            return false;
        }
        blackListDigits_ = value;
        return true;
    }
    if (key == QLatin1String("bl-code")) {
        if (value.isEmpty() || value.size() > 2 || !std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); })) {
            *error = QStringLiteral("bl-code must be one or two digits");
            return false;
        }
        const QString code = value.rightJustified(2, QLatin1Char('0'));
        // One digit is padded: "7" gives 07h and "42" gives 42h.
        blackListCode_ = quint8(code[0].digitValue() << 4 | code[1].digitValue());
        return true;
    }
    *error = QStringLiteral("unknown module field \"%1\"").arg(key);
    return false;
}

bool MtxTruth::setModule(const QStringList &assignments, QString *error)
{
    // The whole object is copied so that a failed assignment restores everything set earlier in
    // the call.
    MtxTruth before = *this;
    for (const QString &a : assignments) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        if (eq <= 0 || !setModuleField(a.left(eq), a.mid(eq + 1), error)) {
            if (eq <= 0)
                *error = QStringLiteral("\"%1\" is not key=value").arg(a);
            *this = before;
            return false;
        }
    }
    return true;
}

QString MtxTruth::moduleText() const
{
    QString nibbles;
    for (const quint8 n : serviceNibbles_)
        nibbles += QString::number(n, 16).toUpper();
    // bl-code is printed as its two digit nibbles, and the prefix list as "-" when it is empty.
    return QStringLiteral("signature=%1 last-line=%2 lines=%3 prefixes=%4 service-nibbles=%5 bl-digits=%6 bl-code=%7%8")
        .arg(QString::fromLatin1(signature_.toHex().toUpper()))
        .arg(lastLine_)
        .arg(describedLines())
        .arg(prefixes_.isEmpty() ? QStringLiteral("-") : prefixes_.join(QLatin1Char(',')))
        .arg(nibbles, blackListDigits_.isEmpty() ? QStringLiteral("-") : blackListDigits_)
        .arg(blackListCode_ >> 4)
        .arg(blackListCode_ & 0xF);
}

// ---- trunk circuits ----------------------------------------------------------------------------------

bool MtxTruth::trunkPresent(int table, int k) const
{
    const auto &present = table == 1 ? ikPresent_ : vkPresent_;
    // Table 1 is ik and any other table is vk. Trunk k is bit k % 16 of word k / 16: trunk 35 is
    // bit 3 of word 2.
    return k >= 0 && k < rows() * 16 && (present[k / 16] >> (k % 16) & 1);
}

quint8 MtxTruth::trunkValue(int table, int k) const
{
    // A trunk out of range, or a table other than 1 or 2, reads as 0.
    if (k < 0 || k >= rows() * 16 || (table != 1 && table != 2))
        return 0;
    return (table == 1 ? ikValues_ : vkValues_)[k / 16][k % 16];
}

void MtxTruth::setTrunkValue(int table, int k, quint8 value)
{
    // Writes to a trunk out of range, or to any other table, are ignored.
    if (k < 0 || k >= rows() * 16 || (table != 1 && table != 2))
        return;
    (table == 1 ? ikValues_ : vkValues_)[k / 16][k % 16] = value;
}

// ---- the memory image ----------------------------------------------------------------------------------

QList<QPair<quint16, QByteArray>> MtxTruth::imageAreas() const
{
    return is128() ? imageAreas128() : imageAreas32();
}

QList<QPair<quint16, QByteArray>> MtxTruth::imageAreas32() const
{
    QList<QPair<quint16, QByteArray>> areas;
    areas.append({0x576D, signature_});

    QList<quint16> in, out, blocks, ik, vk, headers, groups;
    for (const Row &r : rows_) {
        in << quint16(r.in << 10);
        out << quint16(r.out << 10);
    }
    for (const quint8 b : blocks_)
        blocks << quint16(b << 4);
    for (int i = 0; i < rows(); ++i) {
        ik << ikPresent_[i];
        vk << vkPresent_[i];
        headers << headers_[i];
    }
    for (const quint16 g : groups_)
        groups << g;
    areas.append({0x5E40, words(in)});
    areas.append({0x5E80, words(out)});
    areas.append({0x5F92, words({lastLine_})});
    QByteArray nibbles(15, '\0');
    // The first 30 nibbles are packed two to a byte, even index in the low nibble: 3 and Ah give
    // A3h.
    for (int i = 0; i < 30; ++i)
        nibbles[i / 2] = char(quint8(nibbles[i / 2]) | serviceNibbles_[i] << (i % 2 ? 4 : 0));
    areas.append({0x6004, nibbles});
    areas.append({0x6280, words(blocks)});
    areas.append({0x6A10, words(ik)});
    areas.append({0x6B80, words(headers)});
    areas.append({0x6BC0, words(vk)});

    areas.append({0x6E10, prefixPlanes(prefixes_)});
    areas.append({0x7120, words(groups)});
    areas.append({0x7F20, words({blackListCode_})});
    areas.append({0x7F30, blackListWords(blackListDigits_)});
    return areas;
}

QList<QPair<quint16, QByteArray>> MtxTruth::imageAreas128() const
{
    QList<QPair<quint16, QByteArray>> areas;
    areas.append({0x576D, signature_});

    // Board types: eight groups of 16 words, 32 words apart, one word per 128 lines.
    static constexpr quint16 kBoardWord[5] = {0x0000, 0x0160, 0x0140, 0x0120, 0x0100};
    for (int g = 0; g < 8; ++g) {
        QList<quint16> w;
        for (int j = 0; j < 16; ++j)
            w << kBoardWord[boards_[16 * g + j] % 5];
        // Group g of 16 boards starts at 6A90h + 32g: group 2 starts at 6AD0h.
        areas.append({quint16(0x6A90 + 32 * g), words(w)});
    }
    QList<quint16> blocks, packets, groupsA, groupsB, ik, vk, headers;
    for (int k = 0; k < rows(); ++k) {
        blocks << quint16(blocks_[k] << 4);
        // The first copy of the row's packet goes in the high byte and the second in the low byte.
        packets << quint16(rows_[k].in << 8 | rows_[k].out);
        groupsA << quint16(rowGroups_[k].in << 8);
        groupsB << quint16(rowGroups_[k].out << 8);
        ik << ikPresent_[k];
        vk << vkPresent_[k];
        headers << headers_[k];
    }
    areas.append({0xD6F0, words(blocks)});
    areas.append({0xDE00, words(packets)});
    areas.append({0xD100, words(groupsA)});
    areas.append({0xDF00, words(groupsB)});
    areas.append({0xDB00, words(ik)});
    areas.append({0xDC00, words(vk)});
    areas.append({0xDA00, words(headers)});
    areas.append({0x5F92, words({lastLine_})});
    QByteArray nibbles(31, '\0');
    // The first 62 nibbles are packed two to a byte, even index in the low nibble, into 31 bytes.
    for (int i = 0; i < 62; ++i)
        nibbles[i / 2] = char(quint8(nibbles[i / 2]) | serviceNibbles_[i] << (i % 2 ? 4 : 0));
    areas.append({0x6A10, nibbles});
    areas.append({0x6E10, prefixPlanes(prefixes_)});
    areas.append({0x7F20, words({blackListCode_})});
    areas.append({0x7F30, blackListWords(blackListDigits_)});
    return areas;
}

} // namespace sim
