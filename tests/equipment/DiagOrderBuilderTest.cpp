#include "EquipmentFixture.h"

#include "equipment/DiagOrderBuilder.h"

#include <QTest>

// Orders from the ticked boxes of the equipment tree and from a subscriber line.
class DiagOrderBuilderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingTicked();
    void ordersFromTheTree();
    void lineWithoutRecordSkipped();
    void orderForSubscriber_data();
    void orderForSubscriber();
};

namespace {
using M = EquipmentTreeModel;

DiagOrderBuilder builder(EquipmentFixture &f)
{
    return DiagOrderBuilder(*f.registry, [](const TSubscrCollectionItem &r) { return QStringLiteral("21%1").arg(r.tensUnits, 3, 10, QLatin1Char('0')); },
                            [](int serverNr) { return QStringLiteral("Сервер %1").arg(serverNr); });
}

// A module 0:0 of diagnostics type 2 with lines 1A5h and 1A4h in block 3 (packet 7) and line 5 in block 0.
int buildModule(EquipmentFixture &f)
{
    const int index = f.registry->AddModule(0, 0, 2);
    f.registry->module(index).diagType = 2;
    f.line(index, 0x1A5, 7, 5);
    f.line(index, 0x1A4, 8, 4);
    f.line(index, 5, 0, 99);
    f.tree->RebuildModuleBranch(index);
    return index;
}
} // namespace

void DiagOrderBuilderTest::nothingTicked()
{
    EquipmentFixture f;
    buildModule(f);
    QVERIFY(!DiagOrderBuilder::anyTicked(f.model()));
    QVERIFY(builder(f).fromTree(f.model(), QDateTime::currentDateTime()).orders.isEmpty());
}

void DiagOrderBuilderTest::ordersFromTheTree()
{
    EquipmentFixture f;
    const int index = buildModule(f);
    M::Node *block = f.module(index)->childByKey(3);
    M::Node *board = block->childByKey(2);
    M::Node *line5 = board->childByKey(5);
    M::Node *line4 = board->childByKey(4);
    M::Node *kuv = EquipmentFixture::child(block, {1});
    QVERIFY(line5 && line4 && kuv);
    // Line 1A5h: both tests; line 1A4h: the line test; the diagnostics board: its board test.
    QVERIFY(f.model().editCheck(line5, M::ColCheckSet));
    QVERIFY(f.model().editCheck(line5, M::ColCheckLine));
    QVERIFY(f.model().editCheck(line4, M::ColCheckLine));
    QVERIFY(f.model().editCheck(kuv, M::ColCheckSet));
    QVERIFY(DiagOrderBuilder::anyTicked(f.model()));

    const QDateTime when(QDate(2026, 3, 7), QTime(12, 30));
    const auto made = builder(f).fromTree(f.model(), when);
    QVERIFY(made.skipped.isEmpty());
    QCOMPARE(made.orders.size(), 4);
    const auto check = [&](int i, int type, int packet, int line, const QString &sna) {
        const TDiagOrder &o = made.orders[i];
        QCOMPARE(int(o.DiagType), type);
        QCOMPARE(int(o.PacketNr), packet);
        QCOMPARE(int(o.LNAinCas), line);
        QCOMPARE(o.SNA, sna);
        QCOMPARE(o.ServerNr, 0);
        QCOMPARE(o.ServerName, QStringLiteral("Сервер 0"));
        QCOMPARE(o.ModuleNr, 0);
        QCOMPARE(o.ModuleName, f.registry->moduleName(index));
        QCOMPARE(int(o.DiagView), 1);
        QCOMPARE(int(o.TaskCode), 0);
        QCOMPARE(int(o.ModuleDiagType), 2);
        QCOMPARE(o.ExecTime, when);
    };
    // The KUV board comes first in its block; lines in the order of the tree. Line numbers within
    // the packet are modulo 128 (line board type 0), the packet is that of the block.
    check(0, 4, 7, 0, QString());
    check(1, 1, 7, 0x25, QStringLiteral("21005"));
    check(2, 2, 7, 0x25, QStringLiteral("21005"));
    check(3, 2, 7, 0x24, QStringLiteral("21004"));
}

void DiagOrderBuilderTest::lineWithoutRecordSkipped()
{
    EquipmentFixture f;
    const int index = buildModule(f);
    M::Node *board = f.module(index)->childByKey(3)->childByKey(2);
    M::Node *line5 = board->childByKey(5);
    M::Node *line4 = board->childByKey(4);
    QVERIFY(f.model().editCheck(line5, M::ColCheckLine));
    QVERIFY(f.model().editCheck(line4, M::ColCheckLine));
    // A line that no subscriber record stands behind (as an empty slot of a board shows it).
    line4->text[M::ColLine] = QStringLiteral("7F0");
    const auto made = builder(f).fromTree(f.model(), QDateTime::currentDateTime());
    QCOMPARE(made.orders.size(), 1);
    QCOMPARE(int(made.orders[0].LNAinCas), 0x25);
    QCOMPARE(made.skipped.size(), 1);
    QCOMPARE(made.skipped[0].line, 0x7F0);
    QCOMPARE(made.skipped[0].module, f.registry->moduleName(index));
}

void DiagOrderBuilderTest::orderForSubscriber_data()
{
    QTest::addColumn<int>("boardType");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("lna");
    // Lines of 640-line groups count modulo 640 (not 320), the others modulo 128.
    QTest::newRow("16-line board") << 0 << 700 << 700 % 128;
    QTest::newRow("640-line group, type 1") << 1 << 700 << 700 % 640;
    QTest::newRow("640-line group, type 2") << 2 << 1300 << 1300 % 640;
    QTest::newRow("other type") << 3 << 300 << 300 % 128;
}

void DiagOrderBuilderTest::orderForSubscriber()
{
    QFETCH(int, boardType);
    QFETCH(int, line);
    QFETCH(int, lna);
    EquipmentFixture f;
    const int index = f.registry->AddModule(1, 0, 2);
    f.line(index, line, 9, 42, boardType);
    const int position = f.registry->findSubscriber(index, line);
    const QDateTime when = QDateTime::currentDateTime();
    const TDiagOrder o = builder(f).forSubscriber(position, 3, when);
    QCOMPARE(int(o.DiagType), 3);
    QCOMPARE(int(o.PacketNr), 9);
    QCOMPARE(int(o.LNAinCas), lna);
    QCOMPARE(o.SNA, QStringLiteral("21042"));
    QCOMPARE(o.ServerNr, 1);
    QCOMPARE(int(o.ModuleDiagType), 255);   // no DiagType in modules.ini: -1
}

QTEST_GUILESS_MAIN(DiagOrderBuilderTest)
#include "DiagOrderBuilderTest.moc"
