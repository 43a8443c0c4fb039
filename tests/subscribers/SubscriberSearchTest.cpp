/*
 * Builds a station with two read modules and six named subscriber lines, runs a SubscriberSearch
 * query from each data row, and walks the hits with find. The walk starts at row 0 and resumes one
 * past each hit until find returns a negative row. The collected line numbers must equal the
 * expected list, which checks both which lines match and their order in the table. Five lines
 * carry names edited into the record. The fourth points at a row appended to a
 * SubscriberDirectoryText, so the search is also tried on names held as code-page bytes.
 */
#include "SubscriberFixture.h"

#include "app/SubscriberDirectoryText.h"
#include "subscribers/SubscriberSearch.h"
#include "subscribers/SubscriberTable.h"

// The search of the subscriber panel over a small station: every kind, whole word or inside, the
// order of first and next hits through the rows shown, letter case and Ё.
class SubscriberSearchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hitsInRowOrder_data();
    void hitsInRowOrder();
    void foldsCaseAndYo();
};

namespace {

struct Names {
    QString last, first, middle, address;
};

struct SearchFixture : SubscriberFixture {
    // Indices returned by addModule for module 1:1 (prefixes 23 and 24) and 1:2 (prefix 5); only
    // north is used as a filter.
    int centre = -1, north = -1;
    // Keeps the shared directory texts alive as the loader does.
    SubscriberDirectoryText *texts = new SubscriberDirectoryText;

    SearchFixture()
    {
        centre = addModule(1, 1, {QStringLiteral("23"), QStringLiteral("24")});
        north = addModule(1, 2, {QStringLiteral("5")});
        // A number is the prefix text followed by tens and units, so the lines read 2310, 2311,
        // 2412, 2413, 2314 and, in north, 510; the number rows below rest on these.
        named(centre, 1, 0, 10, {QStringLiteral("Иванов"), QStringLiteral("Иван"), QStringLiteral("Иванович"), QStringLiteral("ул. Ленина, 5")});
        named(centre, 2, 0, 11, {QStringLiteral("Петров"), QStringLiteral("Пётр"), QStringLiteral("Петрович"), QStringLiteral("ул. Ленина, 7")});
        named(centre, 3, 1, 12, {QStringLiteral("ИВАНОВ"), QStringLiteral("Иван"), QStringLiteral("Петрович"), QStringLiteral("пр. Мира, 1")});
        // As looked up in the loaded directory: the record refers to the directory's bytes.
        const int pos = addLine(centre, 4, 1, 13);
        // The hits below read Анна as first name, Сергеевна as middle and Ёлкина as last, with the
        // street as address; the remaining fields stay empty.
        const QByteArray f[] = {CodePage::toCp1251(u"Анна"), CodePage::toCp1251(u"Сергеевна"),
                                CodePage::toCp1251(u"Ёлкина"), CodePage::toCp1251(u"ул. Ёлочная, 3"), QByteArray(),
                                QByteArray(), QByteArray()};
        QByteArrayView views[SubscriberDirectoryText::FieldCount];
        for (int i = 0; i < SubscriberDirectoryText::FieldCount; ++i)
            views[i] = f[i];
        const quint32 at = texts->appendRow(views);
        sub(pos).setDirectoryRow(texts, at, 10100004);
        named(centre, 5, 0, 14, {QStringLiteral("Иванова"), QStringLiteral("Мария"), QStringLiteral("Ивановна"), QStringLiteral("ул. ленина, 5")});
        named(north, 0x40, 0, 10, {QStringLiteral("Иванов"), QStringLiteral("Иван"), QStringLiteral("Иванович"), QStringLiteral("УЛ. ЛЕНИНА, 5")});
    }

    void named(int module, int line, int prefix, int tens, const Names &n)
    {
        SubscriberDirectoryData &d = sub(addLine(module, line, prefix, tens)).editDirectory();
        d.lastName = n.last;
        d.firstName = n.first;
        d.middleName = n.middle;
        d.address = n.address;
    }
};

} // namespace

void SubscriberSearchTest::hitsInRowOrder_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("texts");   // number, last, first, middle, address
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<int>("filter");          // 0 all modules, 2 the second module only
    QTest::addColumn<QList<int>>("lines");    // the lines of the hits, first then next ones

    using L = QList<int>;
    const int n = SubscriberSearch::ByNumber, f = SubscriberSearch::ByName, a = SubscriberSearch::ByAddress;
    auto t = [](const char *number, const char *last, const char *first, const char *middle, const char *address) {
        return QStringList{QString::fromUtf8(number), QString::fromUtf8(last), QString::fromUtf8(first),
                           QString::fromUtf8(middle), QString::fromUtf8(address)};
    };
    QTest::newRow("number whole") << n << t("2311", "", "", "", "") << true << 0 << L{2};
    QTest::newRow("number whole is not a part") << n << t("231", "", "", "", "") << true << 0 << L{};
    QTest::newRow("number part") << n << t("31", "", "", "", "") << false << 0 << L{1, 2, 5};
    QTest::newRow("number part, other prefix") << n << t("24", "", "", "", "") << false << 0 << L{3, 4};
    // An empty number or address finds nothing, while three empty name fields match every line as
    // parts and none as whole words.
    QTest::newRow("empty number part finds nothing") << n << t("", "", "", "", "") << false << 0 << L{};
    QTest::newRow("number in the filtered module") << n << t("10", "", "", "", "") << false << 2 << L{0x40};
    QTest::newRow("names whole, any case") << f << t("", "иванов", "ИВАН", "Иванович", "") << true << 0 << L{1, 0x40};
    QTest::newRow("names whole need every field") << f << t("", "Иванов", "", "", "") << true << 0 << L{};
    QTest::newRow("last name part") << f << t("", "иванов", "", "", "") << false << 0 << L{1, 3, 5, 0x40};
    QTest::newRow("middle name part") << f << t("", "", "", "петрович", "") << false << 0 << L{2, 3};
    // Пётр folds to петр, so пет finds it.
    QTest::newRow("ё in the record") << f << t("", "", "пет", "", "") << false << 0 << L{2};
    QTest::newRow("ё in the directory bytes") << f << t("", "ЕЛКИН", "", "", "") << false << 0 << L{4};
    QTest::newRow("ё sought, whole") << f << t("", "ёлкина", "анна", "СЕРГЕЕВНА", "") << true << 0 << L{4};
    QTest::newRow("three empty fields, part") << f << t("", "", "", "", "") << false << 0 << L{1, 2, 3, 4, 5, 0x40};
    QTest::newRow("three empty fields, whole") << f << t("", "", "", "", "") << true << 0 << L{};
    QTest::newRow("names in the filtered module") << f << t("", "Иван", "", "", "") << false << 2 << L{0x40};
    // Ω has no byte in code page 1251, so nothing matches.
    QTest::newRow("text beyond the code page") << f << t("", "Ив\u03a9", "", "", "") << false << 0 << L{};
    QTest::newRow("address whole") << a << t("", "", "", "", "Ул. Ленина, 5") << true << 0 << L{1, 5, 0x40};
    QTest::newRow("address part") << a << t("", "", "", "", "ленина") << false << 0 << L{1, 2, 5, 0x40};
    QTest::newRow("address with ё") << a << t("", "", "", "", "елочная") << false << 0 << L{4};
    QTest::newRow("empty address part finds nothing") << a << t("", "", "", "", "") << false << 0 << L{};
}

void SubscriberSearchTest::hitsInRowOrder()
{
    QFETCH(int, kind);
    QFETCH(QStringList, texts);
    QFETCH(bool, wholeWord);
    QFETCH(int, filter);
    QFETCH(QList<int>, lines);

    SearchFixture fx;
    SubscriberTable table(fx.modules());
    if (filter == 2)
        table.setFilterModule(fx.north);
    // With no sort key set, the rows run by module, then line: six rows, or one under the north
    // filter.
    table.refresh();
    QCOMPARE(table.rowCount(), filter == 2 ? 1 : 6);

    SubscriberSearch::Query q;
    q.kind = SubscriberSearch::Kind(kind);
    q.number = texts[0];
    q.lastName = texts[1];
    q.firstName = texts[2];
    q.middleName = texts[3];
    q.address = texts[4];
    q.wholeWord = wholeWord;
    const SubscriberSearch search(fx.modules(), q);
    QList<int> found;
    // find returns the first matching row at or after the start, or a negative value; resuming at
    // row + 1 takes each hit once, in row order.
    for (int row = search.find(table, 0); row >= 0; row = search.find(table, row + 1))
        found << fx.modules().subscriber(table.positionAt(row)).lineNumber;
    QCOMPARE(found, lines);
}

void SubscriberSearchTest::foldsCaseAndYo()
{
    // Folding lowers the case of both alphabets and turns Ё and ё into е.
    QCOMPARE(SubscriberSearch::fold(QStringLiteral("ЁЛКА ёлка Tree")), QStringLiteral("елка елка tree"));
}

QTEST_GUILESS_MAIN(SubscriberSearchTest)
#include "SubscriberSearchTest.moc"
