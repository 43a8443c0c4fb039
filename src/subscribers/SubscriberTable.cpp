#include "SubscriberTable.h"

#include "DirectoryNumber.h"
#include "SubscribersStrings.h"
#include "app/ModuleRegistry.h"

#include <algorithm>

namespace {

// The sort works on one integer per record, made once per refresh so that no text is built or
// compared while sorting: the key's own value (the directory number, the category or the class),
// then the module and the line, packed from the top bit down in that order, each in as few bits
// as its values need. Integer order is then the order of the comparison. Records with equal keys
// keep their order of creation, as the comparison's tie on the position does.
//
// The directory number (cut to 7 characters, a line without number the single character FFh) is
// packed character by character: every character that can occur (those of the prefix tables,
// the digits and the minus of the tens and units, FFh) gets its rank in UTF-16 order, 0 standing
// for the end of a shorter number. A number is then an integer of 7 ranks whose order is the
// order of the texts, whatever characters a prefix holds.

// Up to 128 bits, written from the top down.
struct WideKey {
    quint64 hi = 0, lo = 0;
    bool operator<(const WideKey &o) const { return hi != o.hi ? hi < o.hi : lo < o.lo; }
    bool operator!=(const WideKey &o) const { return hi != o.hi || lo != o.lo; }
};

class KeyWriter {
public:
    explicit KeyWriter(int totalBits) : free_(totalBits) {}
    void put(quint64 value, int bits)
    {
        free_ -= bits;
        if (bits == 0)
            return;
        // The field occupies bits [free_, free_ + bits) of the 128-bit key.
        if (free_ >= 64) {
            key_.hi |= value << (free_ - 64);
        } else if (free_ + bits <= 64) {
            key_.lo |= value << free_;
        } else {
            const int low = 64 - free_;   // bits of the field that land in lo
            key_.lo |= value << free_;
            key_.hi |= value >> low;
        }
    }
    // A field of up to 128 bits.
    void putWide(const WideKey &value, int bits)
    {
        if (bits > 64) {
            put(value.hi, bits - 64);
            put(value.lo, 64);
        } else {
            put(value.lo, bits);
        }
    }
    WideKey key() const { return key_; }

private:
    int free_;
    WideKey key_;
};

// Sets value (a few bits) into k with its lowest bit at bit shift.
void orAt(WideKey &k, quint64 value, int shift)
{
    if (shift >= 64) {
        k.hi |= value << (shift - 64);
        return;
    }
    k.lo |= value << shift;
    if (shift > 0)
        k.hi |= value >> (64 - shift);
}

int bitsFor(quint64 maxValue)
{
    int bits = 0;
    while (bits < 64 && (maxValue >> bits) != 0)
        ++bits;
    return bits;
}

// Stable LSD radix sort of (key, position) pairs by key, 11 bits a pass: the counts of every pass
// are taken in one reading, and passes in which every key has the same digit are skipped.
constexpr int kDigitBits = 11;
constexpr size_t kBuckets = size_t(1) << kDigitBits;

void radixSort(std::vector<SubscriberTable::KeyedPosition> &items, std::vector<SubscriberTable::KeyedPosition> &buffer,
               int keyBits)
{
    const int passes = (keyBits + kDigitBits - 1) / kDigitBits;
    if (passes == 0 || items.empty())
        return;
    std::vector<quint32> counts(size_t(passes) * kBuckets);
    for (const auto &k : items)
        for (int p = 0; p < passes; ++p)
            ++counts[size_t(p) * kBuckets + (size_t(k.key >> (p * kDigitBits)) & (kBuckets - 1))];
    buffer.resize(items.size());
    for (int p = 0; p < passes; ++p) {
        quint32 *c = &counts[size_t(p) * kBuckets];
        const int shift = p * kDigitBits;
        if (c[size_t(items.front().key >> shift) & (kBuckets - 1)] == items.size())
            continue;
        quint32 sum = 0;
        for (size_t b = 0; b < kBuckets; ++b) {
            const quint32 n = c[b];
            c[b] = sum;
            sum += n;
        }
        for (const auto &k : items)
            buffer[c[size_t(k.key >> shift) & (kBuckets - 1)]++] = k;
        items.swap(buffer);
    }
}

} // namespace

SubscriberTable::SubscriberTable(ModuleRegistry &registry) : registry_(registry) {}

void SubscriberTable::setSortKey(int key)
{
    if (key >= 0 && key < kSortKeyCount)
        sort_key_ = key;
}

QString SubscriberTable::numberSortText(const ModuleRegistry &registry, const TSubscrCollectionItem &s)
{
    const QString d = DirectoryNumber::text(registry, s).left(DirectoryNumber::kMaxLength);
    return d == DirectoryNumber::noNumber() ? QString(QChar(0xFF)) : d;
}

int SubscriberTable::compare(const ModuleRegistry &registry, const TSubscrCollectionItem &a,
                             const TSubscrCollectionItem &b, int key)
{
    auto byModuleAndLine = [&] {
        if (a.moduleIndex != b.moduleIndex)
            return a.moduleIndex < b.moduleIndex ? -1 : 1;
        if (a.lineNumber != b.lineNumber)
            return quint16(a.lineNumber) < quint16(b.lineNumber) ? -1 : 1;
        return 0;
    };
    switch (key) {
    case SortByNumber: {
        const int c = numberSortText(registry, a).compare(numberSortText(registry, b));
        return c != 0 ? (c < 0 ? -1 : 1) : byModuleAndLine();
    }
    case SortByCategory:
        if (a.cliCategory != b.cliCategory)
            return a.cliCategory < b.cliCategory ? -1 : 1;
        return byModuleAndLine();
    case SortByClass:
        if (a.classOfService != b.classOfService)
            return a.classOfService < b.classOfService ? -1 : 1;
        return byModuleAndLine();
    default:
        return byModuleAndLine();
    }
}

std::vector<int> SubscriberTable::sortedModulePositions(const ModuleRegistry &registry, int key, int moduleIndex)
{
    std::vector<int> positions;
    for (int pos = 0; pos < registry.subscriberCount(); ++pos)
        if (registry.subscriber(pos).moduleIndex == moduleIndex)
            positions.push_back(pos);
    std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
        return compare(registry, registry.subscriber(a), registry.subscriber(b), key) < 0;
    });
    return positions;
}

void SubscriberTable::sortByKeys()
{
    const int count = registry_.subscriberCount();
    order_.resize(size_t(count));
    sorted_modules_.resize(size_t(count));
    if (count == 0)
        return;
    const int modules = registry_.count();

    // Module and line as the records hold them: a module index of the registry (or -1) and 16
    // bits of line number. A record outside that range is sorted in the wide form below.
    const int minModule = -1;
    const int moduleBits = bitsFor(quint64(modules));
    const int minLine = 0;
    const int lineBits = 16;

    // The alphabet of directory numbers and the rank of each of its characters; every prefix packed
    // once, as ranks from the top down.
    constexpr int kChars = DirectoryNumber::kMaxLength;
    std::vector<quint16> rank;
    int rankBits = 0;
    struct PackedPrefix {
        WideKey ranks;
        int length = 0;      // characters of the prefix that count (at most 7)
        bool dashes = false; // all of them "-"
    };
    std::vector<std::vector<PackedPrefix>> packed;
    if (sort_key_ == SortByNumber) {
        rank.assign(0x10000, 0);   // first 1 for every character that occurs, then its rank
        rank[u'-'] = rank[0xFF] = 1;
        for (char16_t d = u'0'; d <= u'9'; ++d)
            rank[d] = 1;
        for (int m = 0; m < modules; ++m)
            for (const QString &p : registry_.module(m).prefixTable)
                for (qsizetype i = 0; i < qMin<qsizetype>(p.size(), kChars); ++i)
                    rank[p[i].unicode()] = 1;
        quint16 next = 0;
        for (quint16 &r : rank)
            if (r)
                r = ++next;
        rankBits = bitsFor(next);
        packed.resize(size_t(modules));
        for (int m = 0; m < modules; ++m) {
            const QStringList &table = registry_.module(m).prefixTable;
            packed[size_t(m)].resize(size_t(table.size()));
            for (qsizetype i = 0; i < table.size(); ++i) {
                PackedPrefix &pp = packed[size_t(m)][size_t(i)];
                KeyWriter w(kChars * rankBits);
                pp.length = int(qMin<qsizetype>(table[i].size(), kChars));
                pp.dashes = true;
                for (int c = 0; c < pp.length; ++c) {
                    w.put(rank[table[i][c].unicode()], rankBits);
                    pp.dashes = pp.dashes && table[i][c] == u'-';
                }
                pp.ranks = w.key();
            }
        }
    }
    int primaryBits = 0;
    switch (sort_key_) {
    case SortByNumber: primaryBits = kChars * rankBits; break;
    case SortByCategory: primaryBits = 8; break;
    case SortByClass: primaryBits = 16; break;
    default: break;
    }
    const int totalBits = primaryBits + moduleBits + lineBits;

    // The key's own part of a record (the number's 7 characters as the grid shows them).
    auto writePrimary = [&](KeyWriter &w, const TSubscrCollectionItem &s) {
        switch (sort_key_) {
        case SortByNumber: {
            const int fieldBits = kChars * rankBits;
            const PackedPrefix *pp = nullptr;
            if (s.moduleIndex >= 0 && s.moduleIndex < modules) {
                const auto &prefixes = packed[size_t(s.moduleIndex)];
                if (s.prefixIndex != DirectoryNumber::kNoPrefix && s.prefixIndex >= 0 && size_t(s.prefixIndex) < prefixes.size())
                    pp = &prefixes[size_t(s.prefixIndex)];
            }
            if (pp) {
                // Tens and units: the number, with at least two digits when not negative.
                char digits[8];
                const int v = s.tensUnits;
                int d = 0;
                for (int a = v < 0 ? -v : v; a > 0 || d < (v < 0 ? 1 : 2); a /= 10)
                    digits[d++] = char('0' + a % 10);
                if (v < 0)
                    digits[d++] = '-';
                WideKey number = pp->ranks;
                bool dashes = pp->dashes;
                int n = pp->length;
                for (; d > 0 && n < kChars; ++n) {
                    const char c = digits[--d];
                    dashes = dashes && c == '-';
                    orAt(number, rank[quint8(c)], fieldBits - (n + 1) * rankBits);
                }
                // Cut to 7 characters, "-------" reads as a line without number.
                if (!(n == kChars && dashes)) {
                    w.putWide(number, fieldBits);
                    break;
                }
            }
            // A line without number: the single character FFh.
            w.put(rank[0xFF], rankBits);
            w.put(0, fieldBits - rankBits);
            break;
        }
        case SortByCategory: w.put(s.cliCategory, 8); break;
        case SortByClass: w.put(quint16(s.classOfService + 0x8000), 16); break;
        default: break;
        }
    };

    bool narrow = totalBits <= 64;
    if (narrow) {
        items_.resize(static_cast<size_t>(count));
        for (int pos = 0; pos < count && narrow; ++pos) {
            const TSubscrCollectionItem &s = registry_.subscriber(pos);
            narrow = s.moduleIndex >= minModule && s.moduleIndex < modules;
            KeyWriter w(totalBits);
            writePrimary(w, s);
            w.put(quint64(s.moduleIndex - minModule), moduleBits);
            w.put(quint64(quint16(s.lineNumber) - minLine), lineBits);
            items_[size_t(pos)] = {w.key().lo, pos};
        }
    }
    if (narrow) {
        radixSort(items_, buffer_, totalBits);
        const quint64 moduleMask = moduleBits == 0 ? 0 : (~quint64(0) >> (64 - moduleBits));
        for (int i = 0; i < count; ++i) {
            order_[size_t(i)] = items_[size_t(i)].position;
            sorted_modules_[size_t(i)] = qint16(int((items_[size_t(i)].key >> lineBits) & moduleMask) + minModule);
        }
        return;
    }
    // Wider keys (an alphabet of hundreds of characters, a record of no module): the number in two
    // words, then module and line, then the position.
    struct Entry {
        WideKey primary;
        quint32 moduleLine;
        qint32 position;
    };
    std::vector<Entry> entries(static_cast<size_t>(count));
    for (int pos = 0; pos < count; ++pos) {
        const TSubscrCollectionItem &s = registry_.subscriber(pos);
        KeyWriter w(primaryBits);
        writePrimary(w, s);
        entries[size_t(pos)] = {w.key(), quint32(quint16(s.moduleIndex + 0x8000)) << 16 | quint16(s.lineNumber), pos};
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.primary != b.primary)
            return a.primary < b.primary;
        return a.moduleLine != b.moduleLine ? a.moduleLine < b.moduleLine : a.position < b.position;
    });
    for (int i = 0; i < count; ++i) {
        order_[size_t(i)] = entries[size_t(i)].position;
        sorted_modules_[size_t(i)] = qint16(int(entries[size_t(i)].moduleLine >> 16) - 0x8000);
    }
}

void SubscriberTable::refresh()
{
    sortByKeys();
    registry_.setSubscriberListOrder(order_);
    total_ = registry_.subscriberCount();

    std::vector<char> shown(size_t(registry_.count()));
    for (int m = 0; m < registry_.count(); ++m)
        shown[size_t(m)] = registry_.module(m).dataState != 0 && (filter_module_ == kAllModules || filter_module_ == m);
    visible_.clear();
    visible_.reserve(order_.size());
    for (size_t i = 0; i < order_.size(); ++i) {
        const int m = sorted_modules_[i];
        if (m >= 0 && size_t(m) < shown.size() && shown[size_t(m)])
            visible_.push_back(order_[i]);
    }
}

int SubscriberTable::positionAt(int row) const
{
    return row >= 0 && size_t(row) < visible_.size() ? visible_[size_t(row)] : -1;
}

int SubscriberTable::rowOf(int position) const
{
    if (position < 0)
        return -1;
    const auto it = std::find(visible_.begin(), visible_.end(), position);
    return it == visible_.end() ? -1 : int(it - visible_.begin());
}

std::vector<int> SubscriberTable::modulePositions(int moduleIndex) const
{
    std::vector<int> out;
    for (int pos : order_)
        if (registry_.subscriber(pos).moduleIndex == moduleIndex)
            out.push_back(pos);
    return out;
}

int SubscriberTable::rowToSelect() const
{
    if (visible_.empty())
        return -1;
    const int row = rowOf(remembered_);
    return row >= 0 ? row : 0;
}

QString SubscriberTable::hex(int value, int digits)
{
    const quint32 v = value < 0 ? quint32(value) & 0xFF : quint32(value);
    return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper();
}

QString SubscriberTable::gridClassText(int classOfService)
{
    if (classOfService >= 0 && classOfService <= 7)
        return S(subscribersText::kGridStandardClass) + QString::number(classOfService);
    return S(subscribersText::kGridExtendedClass) + hex(classOfService - 8, 1);
}

QString SubscriberTable::boardTypeText(int type)
{
    if (type >= 1 && type <= 4)
        return S(subscribersText::kBoardTypes[type - 1]);
    return S(subscribersText::kBoardUnknown);
}

QString SubscriberTable::cellText(int row, int column) const
{
    const int pos = positionAt(row);
    return pos < 0 ? QString() : cellText(registry_, registry_.subscriber(pos), pos, column);
}

QString SubscriberTable::cellText(const ModuleRegistry &registry, const TSubscrCollectionItem &s, int position,
                                  int column)
{
    switch (column) {
    case ColNumber: return DirectoryNumber::text(registry, s).left(DirectoryNumber::kMaxLength);
    case ColModule: return registry.moduleName(s.moduleIndex);
    case ColLine: return hex(quint16(s.lineNumber), 2);
    case ColCategory: return QString::number(s.cliCategory);
    case ColClass: return gridClassText(s.classOfService);
    case ColGroup: return hex(s.groupPosition, 1);
    case ColPacket: return hex(s.packetNumber, 1);
    case ColBoard: return boardTypeText(s.lineBoardType);
    case ColIndex: return QString::number(position);
    default: return QString();
    }
}
