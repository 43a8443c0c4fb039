// The class-of-service grid of an MTX module against its class records, cell by cell: each service
// row of a standard and of an extended class shows exactly one record byte, which is exactly one
// bit of the class words the module keeps; the rules of which cells switch; rows KoMask hides; the
// bytes the grid does not show stay as they are. The grid of an LBR8 module against the bytes of
// its class table and black lists: each permission row one bit of the class's entry, the mask and
// the black list shown and written back as they stand, the bits no row stands for kept.

#include "app/TModulesCollectionItem.h"
#include "protocol/Lbr8Codec.h"
#include "protocol/Mtx32Codec.h"
#include "subscribers/Lbr8ClassOfServiceGrid.h"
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
    void tableOfEachFamily();
    void lbr8Bytes_data();
    void lbr8Bytes();
    void lbr8Layout();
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

void ClassOfServiceGridTest::tableOfEachFamily()
{
    TModulesCollectionItem m;
    m.family = 2;
    QVERIFY(dynamic_cast<MtxClassOfServiceGrid *>(ClassOfServiceGrid::forModule(m).get()));
    m.family = 1;
    QVERIFY(dynamic_cast<Lbr8ClassOfServiceGrid *>(ClassOfServiceGrid::forModule(m).get()));
    m.family = 0;
    QVERIFY(!ClassOfServiceGrid::forModule(m));
}

void ClassOfServiceGridTest::lbr8Bytes_data()
{
    // A class as the module keeps it: its 4-byte entry of the class table and its 8 black-list
    // bytes; what the grid shows of it; one permission switched and the entry written back.
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("blackList");
    QTest::addColumn<QString>("flags");     // rows 1..10
    QTest::addColumn<QString>("mask");      // row 11
    QTest::addColumn<QString>("list");      // row 12
    QTest::addColumn<int>("row");           // switched
    QTest::addColumn<QByteArray>("written");
    const QByteArray none = QByteArray::fromHex("0000000000000000");
    QTest::newRow("row 1: b0 bit 0") << QByteArray::fromHex("00000000") << none << "0000000000" << "" << "" << 1
                                     << QByteArray::fromHex("01000000");
    QTest::newRow("b0 bits 1..7 kept") << QByteArray::fromHex("fe000000") << none << "0000000000" << "" << "" << 1
                                       << QByteArray::fromHex("ff000000");
    QTest::newRow("rows 2..5: b2 bits 0..3") << QByteArray::fromHex("00000f00") << none << "0111100000" << "" << ""
                                             << 3 << QByteArray::fromHex("00000d00");
    QTest::newRow("row 6: b2 bit 7") << QByteArray::fromHex("00008000") << none << "0000010000" << "" << "" << 6
                                     << QByteArray::fromHex("00000000");
    QTest::newRow("b2 bits 4..6 kept") << QByteArray::fromHex("00007000") << none << "0000000000" << "" << "" << 2
                                       << QByteArray::fromHex("00007100");
    QTest::newRow("rows 7..10: b3 bits 0..3, bits 4..7 kept")
        << QByteArray::fromHex("0000005f") << none << "0000001111" << "" << "" << 10 << QByteArray::fromHex("00000057");
    QTest::newRow("row 7 on") << QByteArray::fromHex("00000000") << none << "0000000000" << "" << "" << 7
                              << QByteArray::fromHex("00000001");
    QTest::newRow("mask: b1 bit 7 and the digit") << QByteArray::fromHex("008a0000") << none << "0000000000" << "A"
                                                  << "" << 1 << QByteArray::fromHex("018a0000");
    QTest::newRow("mask 0") << QByteArray::fromHex("00800000") << none << "0000000000" << "0" << "" << 4
                            << QByteArray::fromHex("00800400");
    QTest::newRow("no mask without bit 7") << QByteArray::fromHex("000a0000") << none << "0000000000" << "" << ""
                                           << 1 << QByteArray::fromHex("01000000");
    QTest::newRow("black list 8,9") << QByteArray::fromHex("00000000") << QByteArray::fromHex("08000900ffff0000")
                                    << "0000000000" << "" << "8,9" << 8 << QByteArray::fromHex("00000002");
    QTest::newRow("black list of six") << QByteArray::fromHex("00000300") << QByteArray::fromHex("010203040a050000")
                                       << "0110000000" << "" << "123405" << 9 << QByteArray::fromHex("00000304");
    QTest::newRow("everything on") << QByteArray::fromHex("018f8f0f") << QByteArray::fromHex("0700ffffffff0000")
                                   << "1111111111" << "F" << "7" << 5 << QByteArray::fromHex("018f870f");
}

void ClassOfServiceGridTest::lbr8Bytes()
{
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, blackList);
    QFETCH(QString, flags);
    QFETCH(QString, mask);
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(QByteArray, written);
    constexpr int kClass = 5;   // column 6

    // The bytes decoded into class record 5 as the read does; the other classes stay empty.
    TModulesCollectionItem m;
    m.family = 1;
    std::array<quint8, 4> e;
    for (int i = 0; i < 4; ++i)
        e[size_t(i)] = quint8(entry[i]);
    KoRecord &record = m.koRecords[kClass];
    lbr8::decodeClass(e, record);
    QVERIFY(lbr8::setBlackListText(record, lbr8::decodeBlackList(blackList).text));

    Lbr8ClassOfServiceGrid grid;
    grid.load(m);
    for (int column = 1; column <= 8; ++column) {
        for (int r = 1; r <= 10; ++r) {
            QCOMPARE(grid.cell(r, column).kind, ClassOfServiceGrid::CellKind::Flag);
            QCOMPARE(grid.cell(r, column).on, column == kClass + 1 && flags[r - 1] == u'1');
        }
        QCOMPARE(grid.cell(11, column).kind, ClassOfServiceGrid::CellKind::Text);
        QCOMPARE(grid.cell(11, column).text, column == kClass + 1 ? mask : QString());
        QCOMPARE(grid.cell(12, column).kind, ClassOfServiceGrid::CellKind::Text);
        QCOMPARE(grid.cell(12, column).text, column == kClass + 1 ? list : QString());
    }

    // Switched, saved and encoded as the image rebuild does: exactly the row's bit changes, the
    // mask and the black list go back as they were.
    const bool was = grid.cell(row, kClass + 1).on;
    QVERIFY(grid.toggle(row, kClass + 1));
    grid.save(m);
    QCOMPARE(int(record[size_t(row - 1)]), was ? 0 : 1);
    const std::array<quint8, 4> out = lbr8::encodeClass(record, e);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.data()), 4).toHex(), written.toHex());
    QCOMPARE(lbr8::maskText(record), mask);
    QCOMPARE(lbr8::blackListText(record), list);
    const std::array<quint8, 8> bytes = lbr8::encodeBlackList(lbr8::blackListText(record));
    if (!list.isEmpty())
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes.data()), 8).toHex(), blackList.toHex());
    for (int k = 0; k < 24; ++k)
        if (k != kClass)
            QCOMPARE(m.koRecords[size_t(k)], KoRecord{});
}

void ClassOfServiceGridTest::lbr8Layout()
{
    TModulesCollectionItem m;
    m.family = 1;
    m.KoMask = 0xFFFFFFFF & ~(1u << 10);   // row 11, the mask
    Lbr8ClassOfServiceGrid grid;
    grid.load(m);
    QCOMPARE(grid.rowCount(), 12);
    QCOMPARE(grid.classCount(), 8);
    QCOMPARE(grid.classHeader(1), QStringLiteral("0"));
    QCOMPARE(grid.classHeader(8), QStringLiteral("7"));
    QCOMPARE(grid.rowCaption(1), QStringLiteral("JQ не обслуживается"));
    QCOMPARE(grid.rowCaption(10), QStringLiteral("Переадресация по неответу"));
    QCOMPARE(grid.rowCaption(11), QStringLiteral("Маска номера направления"));
    QCOMPARE(grid.rowCaption(12), QStringLiteral("Черный список"));
    for (int row = 1; row <= 12; ++row) {
        QCOMPARE(grid.isRowHidden(row), row == 11);
        for (int column = 1; column <= 8; ++column)
            QCOMPARE(grid.isEditable(row, column), row <= 10);
    }
    // The mask and the black list are shown, not switched; nothing outside the grid.
    QVERIFY(!grid.toggle(11, 1));
    QVERIFY(!grid.toggle(12, 8));
    QVERIFY(!grid.toggle(1, 9));
    QVERIFY(!grid.toggle(0, 1));
    QVERIFY(!grid.isModified());
    // Switched twice: the same value, and still modified.
    QVERIFY(grid.toggle(10, 8));
    QVERIFY(grid.toggle(10, 8));
    QVERIFY(grid.isModified());
}

QTEST_GUILESS_MAIN(ClassOfServiceGridTest)
#include "ClassOfServiceGridTest.moc"
