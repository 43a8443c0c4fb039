// The class-of-service grid of an MTX module against its class records, cell by cell: each service
// row of a standard and of an extended class shows exactly one record byte, which is exactly one
// bit of the class words the module keeps; the rules of which cells switch; rows KoMask hides; the
// bytes the grid does not show stay as they are.

#include "app/TModulesCollectionItem.h"
#include "protocol/Mtx32Codec.h"
#include "subscribers/MtxClassOfServiceGrid.h"

#include <QTest>

class ClassOfServiceGridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serviceBits_data();
    void serviceBits();
    void editableCells();
    void lineTypeShownAndSavedBack();
    void bytesNotShownStay();
    void koMaskHidesRows();
    void headersAndCaptions();
    void lbr8HasNoTableYet();
};

namespace {

constexpr int kStandardClass = 3;   // column 4, record 3
constexpr int kExtendedClass = 10;  // column 19, record 18

TModulesCollectionItem mtxModule()
{
    TModulesCollectionItem m;
    m.family = 2;
    return m;
}

} // namespace

void ClassOfServiceGridTest::serviceBits_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("recordByte");
    QTest::addColumn<int>("word");   // 1 or 2
    QTest::addColumn<int>("bit");
    // Standard class: one word; rows 2..9.
    QTest::newRow("СКО ban on long distance") << true << 2 << 1 << 1 << 0;
    QTest::newRow("СКО ban on local outgoing") << true << 3 << 2 << 1 << 1;
    QTest::newRow("СКО ban on departmental network") << true << 4 << 3 << 1 << 2;
    QTest::newRow("СКО SOVA") << true << 5 << 8 << 1 << 9;
    QTest::newRow("СКО number with CLI") << true << 6 << 4 << 1 << 3;
    QTest::newRow("СКО reminder") << true << 7 << 5 << 1 << 5;
    QTest::newRow("СКО enquiry and conference") << true << 8 << 6 << 1 << 7;
    QTest::newRow("СКО call transfer") << true << 9 << 7 << 1 << 8;
    // Extended class: two words; rows 5..18.
    QTest::newRow("РКО SOVA") << false << 5 << 8 << 1 << 9;
    QTest::newRow("РКО number with CLI") << false << 6 << 4 << 1 << 3;
    QTest::newRow("РКО reminder") << false << 7 << 5 << 2 << 13;
    QTest::newRow("РКО enquiry and conference") << false << 8 << 6 << 1 << 7;
    QTest::newRow("РКО call transfer") << false << 9 << 7 << 1 << 8;
    QTest::newRow("РКО short dialling") << false << 10 << 9 << 2 << 0;
    QTest::newRow("РКО incoming barred for a time") << false << 11 << 10 << 2 << 1;
    QTest::newRow("РКО incoming calls logged") << false << 12 << 11 << 2 << 2;
    QTest::newRow("РКО forwarding on busy") << false << 13 << 12 << 2 << 3;
    QTest::newRow("РКО forwarding always") << false << 14 << 13 << 2 << 5;
    QTest::newRow("РКО forwarding on no answer") << false << 15 << 14 << 2 << 14;
    QTest::newRow("РКО key-password") << false << 16 << 15 << 2 << 7;
    QTest::newRow("РКО incoming call notice") << false << 17 << 16 << 2 << 9;
    QTest::newRow("РКО outgoing kinds barred") << false << 18 << 17 << 2 << 8;
}

void ClassOfServiceGridTest::serviceBits()
{
    QFETCH(bool, standard);
    QFETCH(int, row);
    QFETCH(int, recordByte);
    QFETCH(int, word);
    QFETCH(int, bit);
    const int column = standard ? 1 + kStandardClass : 9 + kExtendedClass;
    const int record = standard ? kStandardClass : 8 + kExtendedClass;

    // Record -> grid: the bit set in the module's word reaches the record byte and only this cell.
    TModulesCollectionItem m = mtxModule();
    QByteArray reply(256, '\0');
    reply[0] = char(0x0C);
    reply[2] = char(0x22);
    reply[3] = char(0x04);
    reply[4] = char(standard ? 0x03 : 0x02);
    reply[5] = char(standard ? kStandardClass : kExtendedClass);
    const quint16 w = quint16(1u << bit);
    reply[word == 1 ? 9 : 11] = char(w & 0xFF);
    reply[word == 1 ? 10 : 12] = char(w >> 8);
    QVERIFY(mtx32::decodeClassOfService(reply, m));
    QCOMPARE(m.koRecords[size_t(record)][size_t(recordByte)], quint8(1));
    MtxClassOfServiceGrid grid;
    grid.load(m);
    for (int r = 1; r <= grid.rowCount(); ++r)
        for (int c = 1; c <= grid.classCount(); ++c) {
            const auto &cell = grid.cell(r, c);
            if (cell.kind == ClassOfServiceGrid::CellKind::Flag)
                QVERIFY2(cell.on == (r == row && c == column), qPrintable(QStringLiteral("row %1 column %2").arg(r).arg(c)));
        }
    QVERIFY(grid.isEditable(row, column));

    // Grid -> record: switched off and saved, the record byte is 0 and the class words are empty;
    // switched on again, exactly the one bit.
    QVERIFY(grid.toggle(row, column));
    QVERIFY(grid.isModified());
    grid.save(m);
    QVERIFY(!grid.isModified());
    QCOMPARE(m.koRecords[size_t(record)][size_t(recordByte)], quint8(0));
    if (standard) {
        QCOMPARE(mtx32::standardClassWord(m.koRecords[size_t(record)]), quint16(0));
    } else {
        QCOMPARE(mtx32::extendedClassWords(m.koRecords[size_t(record)]), std::make_pair(quint16(0), quint16(0)));
    }
    QVERIFY(grid.toggle(row, column));
    grid.save(m);
    const KoRecord &k = m.koRecords[size_t(record)];
    for (int b = 1; b < 19; ++b)
        QCOMPARE(int(k[size_t(b)]), b == recordByte ? 1 : 0);
    if (standard) {
        QCOMPARE(mtx32::standardClassWord(k), w);
    } else {
        const auto [w1, w2] = mtx32::extendedClassWords(k);
        QCOMPARE(w1, word == 1 ? w : quint16(0));
        QCOMPARE(w2, word == 2 ? w : quint16(0));
    }
    // No other class took anything.
    for (size_t r = 0; r < m.koRecords.size(); ++r)
        if (int(r) != record)
            QCOMPARE(m.koRecords[r], KoRecord{});
}

void ClassOfServiceGridTest::editableCells()
{
    MtxClassOfServiceGrid grid;
    TModulesCollectionItem m = mtxModule();
    grid.load(m);
    QCOMPARE(grid.rowCount(), 18);
    QCOMPARE(grid.classCount(), 24);
    for (int row = 1; row <= 18; ++row) {
        for (int column = 1; column <= 24; ++column) {
            const bool standard = column <= 8;
            const bool editable = standard ? row >= 2 && row <= 9 : row >= 5;
            QCOMPARE(grid.isEditable(row, column), editable);
            // Cells of rows a class does not have are empty; the others are flags but row 1 of a
            // standard class, which is its line type.
            const auto kind = grid.cell(row, column).kind;
            if (standard && row == 1)
                QCOMPARE(kind, ClassOfServiceGrid::CellKind::Text);
            else if ((standard && row >= 10) || (!standard && row <= 4))
                QCOMPARE(kind, ClassOfServiceGrid::CellKind::Empty);
            else
                QCOMPARE(kind, ClassOfServiceGrid::CellKind::Flag);
            if (!editable) {
                QVERIFY(!grid.toggle(row, column));
                QVERIFY(!grid.isModified());
            }
        }
    }
    // Outside the grid: nothing.
    QVERIFY(!grid.toggle(0, 1));
    QVERIFY(!grid.toggle(2, 0));
    QVERIFY(!grid.toggle(19, 1));
    QVERIFY(!grid.toggle(5, 25));
    QCOMPARE(grid.cell(0, 0).kind, ClassOfServiceGrid::CellKind::Empty);
    // Toggled twice: the same value, and still modified (saving marks the module all the same).
    QVERIFY(grid.toggle(2, 1));
    QVERIFY(grid.toggle(2, 1));
    QVERIFY(grid.isModified());
}

void ClassOfServiceGridTest::lineTypeShownAndSavedBack()
{
    TModulesCollectionItem m = mtxModule();
    m.koRecords[2][0] = 0x0B;
    MtxClassOfServiceGrid grid;
    grid.load(m);
    QCOMPARE(grid.cell(1, 3).text, QStringLiteral("B"));
    QVERIFY(!grid.toggle(1, 3));
    m.koRecords[2][0] = 0;   // saving writes the shown value back
    grid.save(m);
    QCOMPARE(m.koRecords[2][0], quint8(0x0B));
}

void ClassOfServiceGridTest::bytesNotShownStay()
{
    TModulesCollectionItem m = mtxModule();
    // Bytes 0..3 of an extended record and byte 18 of every record are not shown.
    for (KoRecord &r : m.koRecords)
        r[18] = 7;
    m.koRecords[8][0] = 5;
    m.koRecords[8][1] = 1;
    m.koRecords[8][3] = 1;
    m.koRecords[5] = {3, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
    const auto before = m.koRecords;
    MtxClassOfServiceGrid grid;
    grid.load(m);
    grid.save(m);
    QCOMPARE(m.koRecords, before);
}

void ClassOfServiceGridTest::koMaskHidesRows()
{
    TModulesCollectionItem m = mtxModule();
    m.KoMask = 0x7FFFFFFF & ~(1u << 4);   // bit 4: row 5 (SOVA)
    MtxClassOfServiceGrid grid;
    grid.load(m);
    for (int row = 1; row <= 18; ++row)
        QCOMPARE(grid.isRowHidden(row), row == 5);
    // Hidden rows keep their place: row 6 is still the first service.
    QCOMPARE(grid.rowCaption(6), QStringLiteral("Прием номера на аппарате с АОН"));
    QVERIFY(grid.toggle(6, 1));
}

void ClassOfServiceGridTest::headersAndCaptions()
{
    MtxClassOfServiceGrid grid;
    QCOMPARE(grid.classHeader(1), QStringLiteral("СКО\n0"));
    QCOMPARE(grid.classHeader(8), QStringLiteral("СКО\n7"));
    QCOMPARE(grid.classHeader(9), QStringLiteral("PКО\n0"));
    QCOMPARE(grid.classHeader(19), QStringLiteral("PКО\nA"));
    QCOMPARE(grid.classHeader(24), QStringLiteral("PКО\nF"));
    QCOMPARE(grid.rowCaption(1), QStringLiteral("Тип абонентской линии"));
    QCOMPARE(grid.rowCaption(5), QStringLiteral("СОВА"));
    QCOMPARE(grid.rowCaption(18), QStringLiteral("Запрет исходящих видов связи"));
}

void ClassOfServiceGridTest::lbr8HasNoTableYet()
{
    TModulesCollectionItem m;
    m.family = 2;
    QVERIFY(dynamic_cast<MtxClassOfServiceGrid *>(ClassOfServiceGrid::forModule(m).get()));
    m.family = 1;
    QVERIFY(!ClassOfServiceGrid::forModule(m));
}

QTEST_GUILESS_MAIN(ClassOfServiceGridTest)
#include "ClassOfServiceGridTest.moc"
