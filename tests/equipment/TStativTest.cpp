#include "equipment/TStativ.h"

#include <QTest>

// FindBlock and SetChargeStatus over descriptions built by hand: grid order against list order,
// the 8-bit cell comparison, and the "changed" answer the rack drawing repaints on.
class TStativTest : public QObject {
    Q_OBJECT

private:
    static TBlock &block(TStativ &s, int row, int col, int numbL, int numbR = -1)
    {
        auto b = std::make_unique<TBlock>(nullptr);
        b->row = row;
        b->col = col;
        b->numbL = numbL;
        b->numbR = numbR;
        b->kind = BlockKind::PNV1;
        return s.addBlock(std::move(b));
    }

    static void lbr(TBlock &b, int entry, quint8 packet, quint8 status = 0)
    {
        b.charges[size_t(entry)] = {ChargeType::LBR, packet, status};
    }

private Q_SLOTS:
    void findBlock()
    {
        TStativ s;
        TBlock &first = block(s, 2, 1, 1);
        block(s, 2, 1, 2); // same cell, later in the list: never found
        TBlock &wrapped = block(s, 256 + 3, 1, 3);
        TBlock &negative = block(s, -1, 0, 4);
        QCOMPARE(first.owner, &s);
        QCOMPARE(s.FindBlock(2, 1), &first);
        QCOMPARE(s.FindBlock(3, 1), &wrapped);
        QCOMPARE(s.FindBlock(255, 0), &negative);
        QCOMPARE(s.FindBlock(2, 257), &first);
        QVERIFY(!s.FindBlock(1, 2));
    }

    void setChargeStatusFollowsTheGrid()
    {
        TStativ s;
        s.count = 2;
        s.rowCount = 4;
        TBlock &right = block(s, 0, 1, 5); // first in the list, but in the second column
        TBlock &left = block(s, 2, 0, 1005); // the slave half of module 5
        lbr(right, 3, 0x21);
        lbr(left, 7, 0x21);
        lbr(left, 9, 0x21); // a second board with the same packet: only the first is ever set

        QVERIFY(s.SetChargeStatus(5, 0x21, 1));
        QCOMPARE(left.charges[7].status, quint8(1));
        QCOMPARE(left.charges[9].status, quint8(0));
        QCOMPARE(right.charges[3].status, quint8(0));

        // Unchanged: false, and the search stops there rather than trying the next block.
        QVERIFY(!s.SetChargeStatus(5, 0x21, 1));
        QCOMPARE(right.charges[3].status, quint8(0));

        QVERIFY(s.SetChargeStatus(5, 0x21, 2));
        QCOMPARE(left.charges[7].status, quint8(2));
    }

    void setChargeStatusFindsNothing_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("other module") << 0;
        QTest::newRow("only numbR names the module") << 1;
        QTest::newRow("other packet") << 2;
        QTest::newRow("not an LBR board") << 3;
        QTest::newRow("entry beyond 17") << 4;
        QTest::newRow("block outside the grid") << 5;
        QTest::newRow("block hidden by an earlier one") << 6;
        QTest::newRow("no module") << 7;
    }

    void setChargeStatusFindsNothing()
    {
        QFETCH(int, layout);
        TStativ s;
        s.count = 1;
        s.rowCount = 2;
        int module = 5;
        TBlock *b = nullptr;
        switch (layout) {
        case 0: lbr(*(b = &block(s, 0, 0, 6)), 0, 0x10); break;
        case 1: lbr(*(b = &block(s, 0, 0, 6, 1005)), 0, 0x10); break;
        case 2: lbr(*(b = &block(s, 0, 0, 5)), 0, 0x11); break;
        case 3: b = &block(s, 0, 0, 5); b->charges[0] = {ChargeType::LBR9, 0x10, 0}; break;
        case 4: lbr(*(b = &block(s, 0, 0, 5)), 18, 0x10); break;
        case 5: lbr(*(b = &block(s, 2, 0, 5)), 0, 0x10); break;
        case 6: block(s, 1, 0, 7); lbr(*(b = &block(s, 1, 0, 5)), 0, 0x10); break;
        case 7: lbr(*(b = &block(s, 0, 0, -1)), 0, 0x10); module = -1; break;
        }
        const auto before = b->charges;
        QVERIFY(!s.SetChargeStatus(module, 0x10, 1));
        for (size_t i = 0; i < before.size(); ++i)
            QCOMPARE(b->charges[i].status, before[i].status);
    }

    void cloneIsACopyOfItsOwn()
    {
        TStativ s;
        s.serverIndex = 3;
        s.count = 2;
        s.rowCount = 4;
        block(s, 2, 1, 1);
        block(s, 2, 1, 2);   // hidden by the first in the copy too
        lbr(block(s, 0, 0, 5), 4, 0x21, 1);
        const std::unique_ptr<TStativ> copy = s.clone();
        QCOMPARE(copy->serverIndex, 3);
        QCOMPARE(int(copy->count), 2);
        QCOMPARE(int(copy->rowCount), 4);
        QCOMPARE(copy->blocks.size(), size_t(3));
        QCOMPARE(copy->FindBlock(2, 1)->numbL, 1);
        QCOMPARE(copy->FindBlock(2, 1)->owner, copy.get());
        QVERIFY(copy->FindBlock(0, 0) != s.FindBlock(0, 0));
        QVERIFY(copy->SetChargeStatus(5, 0x21, 2));
        QCOMPARE(int(s.FindBlock(0, 0)->charges[4].status), 1);
    }

    void everyCellOfAFullGrid()
    {
        // 256 x 256 positions, every one with a block, and a second block at each: found by position
        // (the grid asks for every cell at every repaint), always the first one.
        TStativ s;
        s.count = 255;
        s.rowCount = 255;
        for (int pass = 0; pass < 2; ++pass)
            for (int row = 0; row < 256; ++row)
                for (int col = 0; col < 256; ++col)
                    block(s, row, col, pass * 100000 + row * 256 + col);
        for (int row = 0; row < 256; ++row)
            for (int col = 0; col < 256; ++col)
                QVERIFY(s.FindBlock(row, col)->numbL == row * 256 + col);
    }
};

QTEST_GUILESS_MAIN(TStativTest)
#include "TStativTest.moc"
