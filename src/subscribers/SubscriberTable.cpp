#include "SubscriberTable.h"

#include "DirectoryNumber.h"
#include "SubscribersStrings.h"
#include "app/ModuleRegistry.h"

#include <algorithm>

namespace {

// One record's sort data: the key's own value (a packed directory number, a category or a class),
// then module and line; the position breaks the tie that equal module and line never need.
struct SortEntry {
    quint64 primary;
    quint32 moduleLine;
    qint32 position;
    bool operator<(const SortEntry &o) const
    {
        if (primary != o.primary)
            return primary < o.primary;
        if (moduleLine != o.moduleLine)
            return moduleLine < o.moduleLine;
        return position < o.position;
    }
};

quint32 moduleLineKey(const TSubscrCollectionItem &s)
{
    return quint32(quint16(s.moduleIndex + 0x8000)) << 16 | quint16(s.lineNumber);
}

// A directory number packed so that integer order is the order of the texts: up to 7 characters
// of one byte each, the first in the top byte, zero after the end (so a shorter number comes first).
// A line without number is the single character FFh.
constexpr quint64 kNoNumberKey = quint64(0xFF) << 56;

struct PrefixPack {
    uchar chars[8] = {};
    int length = 0;
};

} // namespace

SubscriberTable::SubscriberTable(const ModuleRegistry &registry) : registry_(registry) {}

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

bool SubscriberTable::sortFast()
{
    const int count = registry_.subscriberCount();
    const int modules = registry_.count();

    // The prefix texts of every module, packed once per refresh. A prefix with a character outside
    // one byte (or a zero) cannot be packed: the texts are then compared as they are.
    std::vector<std::vector<PrefixPack>> prefixes;
    if (sort_key_ == SortByNumber) {
        prefixes.resize(size_t(modules));
        for (int m = 0; m < modules; ++m) {
            const QStringList &table = registry_.module(m).prefixTable;
            auto &packs = prefixes[size_t(m)];
            packs.resize(size_t(table.size()));
            for (qsizetype i = 0; i < table.size(); ++i) {
                const QString &p = table[i];
                PrefixPack &pack = packs[size_t(i)];
                pack.length = int(qMin<qsizetype>(p.size(), DirectoryNumber::kMaxLength));
                for (int c = 0; c < pack.length; ++c) {
                    const char16_t u = p[c].unicode();
                    if (u == 0 || u >= 0xFF)
                        return false;
                    pack.chars[c] = uchar(u);
                }
            }
        }
    }

    std::vector<SortEntry> entries(static_cast<size_t>(count));
    for (int pos = 0; pos < count; ++pos) {
        const TSubscrCollectionItem &s = registry_.subscriber(pos);
        SortEntry &e = entries[size_t(pos)];
        e.moduleLine = moduleLineKey(s);
        e.position = pos;
        switch (sort_key_) {
        case SortByNumber: {
            const int m = s.moduleIndex;
            const int p = s.prefixIndex;
            if (m < 0 || m >= modules || p == DirectoryNumber::kNoPrefix || p < 0 || size_t(p) >= prefixes[size_t(m)].size()) {
                e.primary = kNoNumberKey;
                break;
            }
            if (s.tensUnits < 0)
                return false;
            const PrefixPack &pack = prefixes[size_t(m)][size_t(p)];
            uchar buf[16];
            int n = pack.length;
            std::copy(pack.chars, pack.chars + n, buf);
            // Tens and units with at least two digits.
            uchar digits[6];
            int d = 0;
            for (int v = s.tensUnits; v > 0 || d < 2; v /= 10)
                digits[d++] = uchar('0' + v % 10);
            while (d > 0)
                buf[n++] = digits[--d];
            n = qMin(n, DirectoryNumber::kMaxLength);
            quint64 key = 0;
            for (int i = 0; i < n; ++i)
                key |= quint64(buf[i]) << (56 - 8 * i);
            e.primary = key;
            break;
        }
        case SortByCategory: e.primary = s.cliCategory; break;
        case SortByClass: e.primary = quint16(s.classOfService + 0x8000); break;
        default: e.primary = 0; break;
        }
    }
    std::sort(entries.begin(), entries.end());
    order_.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        order_[size_t(i)] = entries[size_t(i)].position;
    return true;
}

void SubscriberTable::sortByTexts()
{
    const int count = registry_.subscriberCount();
    std::vector<QString> texts(static_cast<size_t>(count));
    for (int pos = 0; pos < count; ++pos)
        texts[size_t(pos)] = numberSortText(registry_, registry_.subscriber(pos));
    order_.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        order_[size_t(i)] = i;
    std::sort(order_.begin(), order_.end(), [&](int a, int b) {
        const int c = texts[size_t(a)].compare(texts[size_t(b)]);
        if (c != 0)
            return c < 0;
        const quint32 ka = moduleLineKey(registry_.subscriber(a)), kb = moduleLineKey(registry_.subscriber(b));
        return ka != kb ? ka < kb : a < b;
    });
}

void SubscriberTable::refresh()
{
    if (!sortFast())
        sortByTexts();
    total_ = registry_.subscriberCount();

    std::vector<char> shown(size_t(registry_.count()));
    for (int m = 0; m < registry_.count(); ++m)
        shown[size_t(m)] = registry_.module(m).dataState != 0 && (filter_module_ == kAllModules || filter_module_ == m);
    visible_.clear();
    visible_.reserve(order_.size());
    for (int pos : order_) {
        const int m = registry_.subscriber(pos).moduleIndex;
        if (m >= 0 && size_t(m) < shown.size() && shown[size_t(m)])
            visible_.push_back(pos);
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
