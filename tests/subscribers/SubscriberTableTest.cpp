/*
 * Checks SubscriberTable and the service grid against registries that the test fills through
 * SubscriberFixture. SubscriberTable::compare is the reference. Data rows test it on chosen pairs
 * in both argument orders. Two randomized tests sort thousands of lines through refresh and
 * require the result to follow compare strictly, or to equal a stable sort by compare, in
 * sortedPositions and in the registry's list order. Further tests cover filtering by module and
 * read state, the row to reselect after a re-sort, cell texts, the MTX and LBR8 service grids with
 * their hidden rows, and service captions under translation.
 */
#include "SubscriberFixture.h"

#include "subscribers/DirectoryNumber.h"
#include "subscribers/ServiceGrid.h"
#include "subscribers/ServiceNames.h"
#include "subscribers/SubscriberTable.h"
#include "platform/StringRegistry.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <numeric>

// The subscriber table without widgets: the sort comparison, the sorted and filtered rows, the
// texts of the cells and the content of the service grid.
class SubscriberTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void comparison_data();
    void comparison();
    void sortFollowsTheComparison_data();
    void sortFollowsTheComparison();
    void sortEqualsTheComparisonOnOddKeys_data();
    void sortEqualsTheComparisonOnOddKeys();
    void filterAndCounts();
    void rememberedSelection();
    void cellTexts_data();
    void cellTexts();
    void serviceGridMtx();
    void serviceGridLbr8AndKoMask();
    void serviceNamesFollowTranslation();
};

namespace {

// Two modules with the same prefix table: 0 "2", 1 "23", 2 "234", 3 "2345", 4 "23456".
const QStringList kPrefixes{QStringLiteral("2"), QStringLiteral("23"), QStringLiteral("234"), QStringLiteral("2345"),
                            QStringLiteral("23456")};

// A record's sort-relevant fields as plain ints, so a data row can give them in one brace list.
struct Rec {
    int module, line, prefix, tens, category, cls;
};

// Builds a free-standing record that is not added to the registry; module is written as a raw
// module index.
TSubscrCollectionItem record(const Rec &r)
{
    TSubscrCollectionItem s;
    s.moduleIndex = qint16(r.module);
    s.lineNumber = qint16(r.line);
    s.prefixIndex = qint16(r.prefix);
    s.tensUnits = qint16(r.tens);
    s.cliCategory = quint8(r.category);
    s.classOfService = qint16(r.cls);
    return s;
}

} // namespace

Q_DECLARE_METATYPE(Rec)

void SubscriberTableTest::comparison_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Rec>("a");
    QTest::addColumn<Rec>("b");
    QTest::addColumn<int>("expected");
    //                                                     module line prefix tens cat cls
    QTest::newRow("0: texts, a shorter number first") << 0 << Rec{1, 1, 2, 50, 0, 0} << Rec{0, 2, 3, 0, 0, 0} << -1;
    // Key 0 ranks numbers as texts: 299 (prefix 2, tens 99) follows 2345600 (prefix 23456, tens 0)
    // though smaller. In the row above, 23450 precedes 234500 because it is its leading part.
    QTest::newRow("0: texts, not numbers") << 0 << Rec{0, 1, 0, 99, 0, 0} << Rec{0, 2, 4, 0, 0, 0} << 1;
    // Prefix 255 gives no number, as does index 5, past the five-entry table, in the next row;
    // such lines sort after every numbered one.
    QTest::newRow("0: a line without number last") << 0 << Rec{0, 1, 255, 0, 0, 0} << Rec{1, 9, 4, 99, 0, 0} << 1;
    QTest::newRow("0: prefix beyond the table has no number") << 0 << Rec{0, 1, 5, 0, 0, 0} << Rec{1, 9, 0, 0, 0, 0} << 1;
    QTest::newRow("0: two without number by line") << 0 << Rec{0, 5, 255, 0, 0, 0} << Rec{0, 3, 255, 7, 0, 0} << 1;
    QTest::newRow("0: same number by module") << 0 << Rec{1, 1, 3, 45, 0, 0} << Rec{0, 9, 3, 45, 0, 0} << 1;
    // Prefix 23456 with tens 100 makes 23456100, cut to 2345610, the same as tens 10; the tie
    // falls to the line, 9 after 4.
    QTest::newRow("0: equal once cut to 7 characters") << 0 << Rec{0, 9, 4, 100, 0, 0} << Rec{0, 4, 4, 10, 0, 0} << 1;
    // Cut to seven characters, tens 7 gives 2345607, which comes before 2345610 from tens 100.
    QTest::newRow("0: cut to 7 characters") << 0 << Rec{0, 1, 4, 7, 0, 0} << Rec{0, 2, 4, 100, 0, 0} << -1;
    QTest::newRow("1: module first") << 1 << Rec{0, 9, 0, 0, 0, 0} << Rec{1, 1, 0, 0, 0, 0} << -1;
    QTest::newRow("1: then line") << 1 << Rec{1, 0x10, 0, 0, 0, 0} << Rec{1, 0x9, 0, 0, 0, 0} << 1;
    // Key 1 orders by module and line only, whatever the number, category or class.
    QTest::newRow("1: number plays no part") << 1 << Rec{0, 1, 4, 99, 9, 9} << Rec{0, 2, 0, 0, 0, 0} << -1;
    QTest::newRow("2: as key 1") << 2 << Rec{1, 1, 0, 0, 0, 0} << Rec{0, 7, 0, 0, 0, 0} << 1;
    // Key 3 ranks category 5 before 7 although the modules run 1 against 0; equal categories fall
    // back to module, then line.
    QTest::newRow("3: category first") << 3 << Rec{1, 1, 0, 0, 5, 0} << Rec{0, 1, 0, 0, 7, 0} << -1;
    QTest::newRow("3: same category by module and line") << 3 << Rec{0, 8, 0, 0, 5, 0} << Rec{0, 2, 0, 0, 5, 0} << 1;
    // Key 4 does the same with the class of service: class 8 follows class 3.
    QTest::newRow("4: class first") << 4 << Rec{0, 1, 0, 0, 0, 8} << Rec{1, 1, 0, 0, 0, 3} << 1;
    QTest::newRow("4: same class by module and line") << 4 << Rec{0, 2, 0, 0, 0, 12} << Rec{1, 1, 0, 0, 0, 12} << -1;
    // Records that the key cannot tell apart and that share module and line.
    QTest::newRow("0: same number, module and line") << 0 << Rec{1, 3, 2, 1, 2, 3} << Rec{1, 3, 2, 1, 6, 7} << 0;
    // compare returns 0 only when the key, the module and the line all agree; the other fields
    // differ but are not counted.
    QTest::newRow("1: same module and line") << 1 << Rec{1, 3, 0, 1, 2, 3} << Rec{1, 3, 4, 5, 6, 7} << 0;
    QTest::newRow("2: same module and line") << 2 << Rec{1, 3, 0, 1, 2, 3} << Rec{1, 3, 4, 5, 6, 7} << 0;
    QTest::newRow("3: same category, module and line") << 3 << Rec{1, 3, 0, 1, 2, 3} << Rec{1, 3, 4, 5, 2, 7} << 0;
    QTest::newRow("4: same class, module and line") << 4 << Rec{1, 3, 0, 1, 2, 3} << Rec{1, 3, 4, 5, 6, 3} << 0;
}

void SubscriberTableTest::comparison()
{
    QFETCH(int, key);
    QFETCH(Rec, a);
    QFETCH(Rec, b);
    QFETCH(int, expected);
    SubscriberFixture f;
    f.addModule(1, 1, kPrefixes);
    f.addModule(1, 2, kPrefixes);
    const TSubscrCollectionItem ra = record(a), rb = record(b);
    // Together with the next check, this requires that swapping the records negates the result,
    // and that 0 stays 0.
    QCOMPARE(SubscriberTable::compare(f.modules(), ra, rb, key), expected);
    QCOMPARE(SubscriberTable::compare(f.modules(), rb, ra, key), -expected);
}

void SubscriberTableTest::sortFollowsTheComparison_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("otherAlphabet");
    for (int key = 0; key < 5; ++key)
        QTest::addRow("key %d", key) << key << false;
    // A prefix that is not one byte a character: the numbers are compared as texts.
    QTest::newRow("key 0, Cyrillic prefix") << 0 << true;
}

void SubscriberTableTest::sortFollowsTheComparison()
{
    QFETCH(int, key);
    QFETCH(bool, otherAlphabet);
    SubscriberFixture f;
    QStringList prefixes = kPrefixes;
    // The sixth prefix makes index 5 valid in this row, so only 6 and 255 still mean no number.
    if (otherAlphabet)
        prefixes << QStringLiteral("2Я");
    for (int m = 0; m < 3; ++m)
        f.addModule(1, m + 1, prefixes);
    // Seeded per key, so each run draws the same lines.
    QRandomGenerator rnd(4242 + key);
    QSet<QPair<int, int>> used;
    for (int k = 0; k < 3000; ++k) {
        const int m = int(rnd.bounded(3));
        const int line = int(rnd.bounded(2048));
        // No two records share module and line, so compare never returns 0 between them; that is
        // what lets the check below demand strictly increasing order.
        if (used.contains({m, line}))
            continue;
        used.insert({m, line});
        SubscriberFixture::Line l;
        const int p = int(rnd.bounded(prefixes.size() + 2));   // some beyond the table
        // About one line in eight gets 255, and p can reach two past the table, so both ways of
        // having no number occur.
        l.prefix = rnd.bounded(8) == 0 ? 255 : p;
        l.tens = int(rnd.bounded(128));
        l.category = int(rnd.bounded(10));
        l.cls = int(rnd.bounded(24));
        f.addLine(m, line, l);
    }
    SubscriberTable table(f.modules());
    table.setSortKey(key);
    table.refresh();
    const std::vector<int> &order = table.sortedPositions();
    QCOMPARE(int(order.size()), f.modules().subscriberCount());
    // The order must be a permutation: as many entries as subscribers, none repeated.
    QCOMPARE(QSet<int>(order.begin(), order.end()).size(), f.modules().subscriberCount());
    // Each adjacent pair must compare below zero; with the permutation check this proves the whole
    // order sorted.
    for (size_t i = 1; i < order.size(); ++i) {
        const int c = SubscriberTable::compare(f.modules(), f.sub(order[i - 1]), f.sub(order[i]), key);
        QVERIFY2(c < 0, qPrintable(QStringLiteral("rows %1 and %2 out of order").arg(i - 1).arg(i)));
    }
    QCOMPARE(table.rowCount(), int(order.size()));
}

void SubscriberTableTest::sortEqualsTheComparisonOnOddKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("prefixes");
    // Each string adds two characters not used before, 600 in all, more than a one-byte rank can
    // tell apart.
    QStringList wide;   // more characters than one byte can rank
    for (int i = 0; i < 300; ++i)
        wide << QString(QChar(0x3000 + 2 * i)) + QChar(0x3001 + 2 * i) + QChar(u'7');
    // Prefix tables of odd shape: mixed alphabets and case, an empty text, characters FFh and
    // zero, dashes, texts longer than the seven characters kept, characters outside the basic
    // plane, and hundreds of distinct characters.
    const QList<std::pair<const char *, QStringList>> tables{
        {"Cyrillic and Latin letters", {QStringLiteral("2Я"), QStringLiteral("2я"), QStringLiteral("2A"), QStringLiteral("2a"),
                                        QStringLiteral("Ё"), QString()}},
        {"FFh and zero characters", {QString(QChar(0xFF)) + u'1', QString(QChar(0)) + u'5', QString(QChar(0xFF)),
                                     QString(2, QChar(0xFF)), QStringLiteral("1")}},
        {"dashes that read as no number", {QStringLiteral("-------"), QStringLiteral("------"), QStringLiteral("-----5"),
                                           QStringLiteral("--"), QStringLiteral("-")}},
        {"longer than 7 characters", {QStringLiteral("123456789"), QStringLiteral("1234567"), QStringLiteral("12345678"),
                                      QStringLiteral("12345")}},
        {"characters beyond the basic plane", {QStringLiteral("2😀"), QString(QChar(0xFF10)), QStringLiteral("2\uFFFD"),
                                               QStringLiteral("2")}},
        {"hundreds of characters", wide},
    };
    for (const auto &[name, table] : tables)
        for (int key = 0; key < SubscriberTable::kSortKeyCount; ++key)
            QTest::addRow("%s, key %d", name, key) << key << table;
}

void SubscriberTableTest::sortEqualsTheComparisonOnOddKeys()
{
    QFETCH(int, key);
    QFETCH(QStringList, prefixes);
    SubscriberFixture f;
    for (int m = 0; m < 3; ++m)
        f.addModule(1, m + 1, prefixes);
    // Lines anywhere in 16 bits (those above 7FFFh are negative in the record), tens and units
    // also negative and of three digits, classes out of range; numbers shared by several lines.
    QRandomGenerator rnd(777 + key);
    for (int k = 0; k < 3000; ++k) {
        const int m = int(rnd.bounded(3));
        // Random 16-bit lines can repeat, so the record count is read from the registry afterwards
        // rather than taken as 3000.
        const int pos = f.modules().findOrAddSubscriber(m, qint16(rnd.bounded(65536)));
        TSubscrCollectionItem &s = f.sub(pos);
        // One in ten gets prefix 255; the rest may land up to two past the table.
        s.prefixIndex = qint16(rnd.bounded(10) == 0 ? 255 : rnd.bounded(int(prefixes.size()) + 2));
        s.tensUnits = qint16(int(rnd.bounded(140)) - 20);
        s.cliCategory = quint8(rnd.bounded(256));
        s.classOfService = qint16(int(rnd.bounded(40)) - 8);
    }
    std::vector<int> expected(size_t(f.modules().subscriberCount()));
    std::iota(expected.begin(), expected.end(), 0);
    // stable_sort keeps records that compare treats as equal in position order, so the expected
    // order is fully fixed, ties included, and the table must match it exactly.
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        return SubscriberTable::compare(f.modules(), f.sub(a), f.sub(b), key) < 0;
    });
    SubscriberTable table(f.modules());
    table.setSortKey(key);
    table.refresh();
    QVERIFY(table.sortedPositions() == expected);
    // refresh also leaves the same order in the registry as its subscriber list order.
    QVERIFY(f.modules().subscriberListOrder() == expected);
}

void SubscriberTableTest::filterAndCounts()
{
    SubscriberFixture f;
    const int a = f.addModule(1, 1, kPrefixes);
    const int b = f.addModule(1, 2, kPrefixes);
    const int unread = f.addModule(1, 3, kPrefixes);
    // Data state 0 marks the module as not read: its lines count in totalCount but get no rows.
    f.modules().module(unread).dataState = 0;
    for (int line = 0; line < 5; ++line) {
        f.addLine(a, line, 0, line);
        f.addLine(b, line, 1, line);
    }
    f.addLine(unread, 0, 0, 0);
    f.addLine(unread, 1, 0, 1);

    SubscriberTable table(f.modules());
    table.refresh();
    // totalCount is every subscriber in the registry, 5 + 5 + 2, whatever the filter.
    QCOMPARE(table.totalCount(), 12);
    QCOMPARE(table.rowCount(), 10);   // the module not read shows nothing

    table.setFilterModule(b);
    table.refresh();
    QCOMPARE(table.totalCount(), 12);
    QCOMPARE(table.rowCount(), 5);
    for (int row = 0; row < table.rowCount(); ++row)
        QCOMPARE(f.sub(table.positionAt(row)).moduleIndex, b);
    QCOMPARE(table.modulePositions(b).size(), size_t(5));

    table.setFilterModule(unread);
    table.refresh();
    QCOMPARE(table.rowCount(), 0);
    // Filtering by kNoModule leaves no rows; an empty table answers -1 both for positionAt(0) and
    // for rowToSelect.
    table.setFilterModule(SubscriberTable::kNoModule);
    table.refresh();
    QCOMPARE(table.rowCount(), 0);
    QCOMPARE(table.positionAt(0), -1);
    QCOMPARE(table.rowToSelect(), -1);
}

void SubscriberTableTest::rememberedSelection()
{
    SubscriberFixture f;
    const int a = f.addModule(1, 1, kPrefixes);
    const int b = f.addModule(1, 2, kPrefixes);
    int last = -1;
    for (int line = 0; line < 4; ++line) {
        f.addLine(a, line, 0, 10 + line);
        last = f.addLine(b, line, 0, line);
    }
    SubscriberTable table(f.modules());
    table.setRememberedPosition(last);
    table.refresh();
    QCOMPARE(table.rowToSelect(), 7);
    QCOMPARE(table.positionAt(table.rowToSelect()), last);
    // Sorted by number, the same subscriber sits elsewhere and is found again.
    table.setSortKey(SubscriberTable::SortByNumber);
    table.refresh();
    QCOMPARE(table.rowToSelect(), 3);   // 200 201 202 203 210 ...
    QCOMPARE(table.positionAt(table.rowToSelect()), last);
    // Filtered away: the first row.
    table.setFilterModule(a);
    table.refresh();
    // The remembered position is not among a's rows, so the first row is chosen.
    QCOMPARE(table.rowToSelect(), 0);
}

void SubscriberTableTest::cellTexts_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("standard class 0") << int(SubscriberTable::ColClass) << 0 << "CKO 0";
    QTest::newRow("standard class 7") << int(SubscriberTable::ColClass) << 7 << "CKO 7";
    // From 8 on, a class shows as PKO with the value minus 8 in hex, so 23 gives F.
    QTest::newRow("extended class 0") << int(SubscriberTable::ColClass) << 8 << "PKO 0";
    QTest::newRow("extended class F in hex") << int(SubscriberTable::ColClass) << 23 << "PKO F";
    QTest::newRow("line, two digits at least") << int(SubscriberTable::ColLine) << 5 << "05";
    // Lines show in hex, padded to two digits: 5 gives 05, and 7A3h stays 7A3.
    QTest::newRow("line in hex") << int(SubscriberTable::ColLine) << 0x7A3 << "7A3";
    QTest::newRow("packet") << int(SubscriberTable::ColPacket) << 0x1C << "1C";
    // Packet -1 shows FF, its low byte in hex.
    QTest::newRow("packet outside the tables") << int(SubscriberTable::ColPacket) << -1 << "FF";
    QTest::newRow("group") << int(SubscriberTable::ColGroup) << 11 << "B";
    QTest::newRow("board 1") << int(SubscriberTable::ColBoard) << 1 << "GMV640-E";
    QTest::newRow("board 4") << int(SubscriberTable::ColBoard) << 4 << "PNV1-F";
    QTest::newRow("board unknown") << int(SubscriberTable::ColBoard) << 5 << "___";
    QTest::newRow("category") << int(SubscriberTable::ColCategory) << 9 << "9";
    // Prefix 2345 with the default tens 7 gives 234507; prefix 23456 with tens 100 gives 23456100,
    // shown cut to 2345610; prefix 255 shows seven dashes.
    QTest::newRow("number") << int(SubscriberTable::ColNumber) << 3 << "234507";
    QTest::newRow("number cut to 7") << int(SubscriberTable::ColNumber) << 4 << "2345610";
    QTest::newRow("no number") << int(SubscriberTable::ColNumber) << 255 << "-------";
}

void SubscriberTableTest::cellTexts()
{
    QFETCH(int, column);
    QFETCH(int, value);
    QFETCH(QString, text);
    SubscriberFixture f;
    const int m = f.addModule(1, 1, kPrefixes);
    TSubscrCollectionItem s;
    s.moduleIndex = qint16(m);
    // The number rows use this default of 7; row 4 raises it to 100 to pass seven characters.
    s.tensUnits = 7;
    switch (column) {
    case SubscriberTable::ColClass: s.classOfService = qint16(value); break;
    case SubscriberTable::ColLine: s.lineNumber = qint16(value); break;
    case SubscriberTable::ColPacket: s.packetNumber = qint16(value); break;
    case SubscriberTable::ColGroup: s.groupPosition = qint16(value); break;
    case SubscriberTable::ColBoard: s.lineBoardType = quint8(value); break;
    case SubscriberTable::ColCategory: s.cliCategory = quint8(value); break;
    case SubscriberTable::ColNumber:
        s.prefixIndex = qint16(value);
        if (value == 4)
            s.tensUnits = 100;
        break;
    }
    QCOMPARE(SubscriberTable::cellText(f.modules(), s, 0, column), text);
    // The module cell joins 1 with the name that defaultModules gives module 1:1, whatever column
    // the row tests.
    QCOMPARE(SubscriberTable::cellText(f.modules(), s, 0, SubscriberTable::ColModule), QStringLiteral("1 - Центр"));
}

void SubscriberTableTest::serviceGridMtx()
{
    SubscriberFixture f;
    const int m = f.addModule(1, 1, kPrefixes);
    TModulesCollectionItem &mod = f.modules().module(m);
    // Standard class 2: line type 0xA, bans 1 0 1, services 4..7 = 1 0 0 1, SOVA (byte 8) 1.
    mod.koRecords[2] = {0xA, 1, 0, 1, 1, 0, 0, 1, 1};
    // Extended class 3 (record 11): bytes 4..17.
    mod.koRecords[11] = {0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0};
    TSubscrCollectionItem s;
    s.moduleIndex = qint16(m);
    s.classOfService = 2;
    // The line's own type and bans differ from both class records, so each row shows which source
    // it is taken from.
    s.lineType = 5;
    s.banLongDistance = 0;
    s.banLocal = 1;
    s.banDepartmental = 0;
    s.keyPassword = QStringLiteral("1234");
    s.numberCount = 6;
    s.serviceFlags = {1, 1, 0, 1, 0, 1, 0, 0, 1, 0};

    using K = ServiceGrid::Kind;
    auto kinds = [](const ServiceGrid &g, bool active) {
        QList<int> out;
        for (const auto &r : g.rows)
            out << int(active ? r.active.kind : r.allowed.kind);
        return out;
    };
    const int E = int(K::Empty), T = int(K::Text), Y = int(K::Yes), N = int(K::No);

    // For standard class 2 the allowed column comes from the class record: byte 0 as line type,
    // bytes 1..3 as bans, byte 8, then bytes 4..7. Later rows and the whole active column stay
    // empty.
    ServiceGrid g = ServiceGrid::build(mod, s);
    QCOMPARE(g.columns, 3);
    QCOMPARE(int(g.rows.size()), 20);
    QCOMPARE(g.rows[0].caption, QStringLiteral(" Тип абонентской линии"));
    QCOMPARE(g.rows[19].caption, QStringLiteral(" Количество СНН"));
    QCOMPARE(g.rows[0].allowed.text, QStringLiteral("A"));   // the class's line type, not the line's
    QCOMPARE(kinds(g, false), (QList<int>{T, Y, N, Y, Y, Y, N, N, Y, E, E, E, E, E, E, E, E, E, E, E}));
    QCOMPARE(kinds(g, true), QList<int>(20, E));

    // Class 11 is extended: row 0 shows the line's own type and rows 1..3 the line's bans 0 1 0,
    // giving No, Yes, No.
    s.classOfService = 11;
    g = ServiceGrid::build(mod, s);
    QCOMPARE(g.rows[0].allowed.text, QStringLiteral("5"));   // the line's own type
    // Rows 2..4 the line's bans; 5 byte 8; 6..9 bytes 4..7; 10..18 bytes 9..17; 19 key-password; 20 count.
    QCOMPARE(kinds(g, false), (QList<int>{T, N, Y, N, N, N, Y, N, Y, Y, Y, N, Y, N, Y, Y, N, Y, T, T}));
    QCOMPARE(g.rows[18].allowed.text, QStringLiteral("1234"));
    QCOMPARE(g.rows[19].allowed.text, QStringLiteral("6"));
    // Active: rows 11..18 are the line's service flags 1..8.
    QCOMPARE(kinds(g, true), (QList<int>{E, E, E, E, E, E, E, E, E, E, Y, N, Y, N, Y, N, N, Y, E, E}));
    // No row of this module's grid is hidden.
    for (const auto &r : g.rows)
        QVERIFY(!r.hidden);
}

void SubscriberTableTest::serviceGridLbr8AndKoMask()
{
    SubscriberFixture f;
    // Kind code 4 on module 1:4, which defaultModules gives valency, handler count and base
    // address; the module reports family 1 and gets a grid of two columns and twelve rows.
    const int m = f.addModule(1, 4, {}, 4);
    TModulesCollectionItem &mod = f.modules().module(m);
    QCOMPARE(mod.family, quint8(1));
    // Class 5: bytes 0..9 flags, byte 10 one character, byte 12 a text of up to 6 characters.
    mod.koRecords[5] = {1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1, '7', 9, '1', ',', '2', 'A', '3', '4'};
    mod.KoMask = 0xF;
    TSubscrCollectionItem s;
    s.moduleIndex = qint16(m);
    s.classOfService = 5;
    const ServiceGrid g = ServiceGrid::build(mod, s);
    QCOMPARE(g.columns, 2);
    QCOMPARE(int(g.rows.size()), 12);
    QCOMPARE(g.rows[0].caption, QStringLiteral(" JQ не обслуживается"));
    QCOMPARE(g.rows[0].allowed.kind, ServiceGrid::Kind::Yes);
    QCOMPARE(g.rows[1].allowed.kind, ServiceGrid::Kind::No);
    QCOMPARE(g.rows[9].allowed.kind, ServiceGrid::Kind::Yes);
    QCOMPARE(g.rows[10].allowed.text, QStringLiteral("7"));
    QCOMPARE(g.rows[11].allowed.text, QStringLiteral("1,2A34"));   // length 9 held to 6
    // KoMask 0xF shows rows 1..4 only.
    for (int i = 0; i < 12; ++i)
        QCOMPARE(g.rows[size_t(i)].hidden, i >= 4);
}

void SubscriberTableTest::serviceNamesFollowTranslation()
{
    // A single shared instance; it starts with 20 MTX captions and 12 LBR8 ones.
    ServiceNames &names = ServiceNames::instance();
    QCOMPARE(names.mtx().size(), 20);
    QCOMPARE(names.lbr8().size(), 12);
    QSignalSpy rebuilt(&names, &ServiceNames::rebuilt);
    const QString long40 = QString(40, u'Ж');
    // Translating UCOSN0 and Kcosn11 to a 40-character text rebuilds the names once. The MTX
    // caption is cut to 35 characters and the LBR8 one to 30, while untranslated captions keep
    // their own text.
    StringRegistry::instance().setTranslation({{QStringLiteral("UCOSN0"), long40}, {QStringLiteral("Kcosn11"), long40}});
    QCOMPARE(rebuilt.count(), 1);
    QCOMPARE(names.mtx()[0], long40.left(35));
    QCOMPARE(names.lbr8()[11], long40.left(30));
    QCOMPARE(names.mtx()[1], QStringLiteral("Запрет междугородней связи"));
    // Clearing the translation restores the default captions, so the shared instance is left
    // untranslated for later tests.
    StringRegistry::instance().clearTranslation();
    QCOMPARE(names.mtx()[0], QStringLiteral("Тип абонентской линии"));
}

QTEST_GUILESS_MAIN(SubscriberTableTest)
#include "SubscriberTableTest.moc"
