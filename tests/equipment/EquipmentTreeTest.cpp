/*
 * Tests for the equipment tree, which shows each server of the link with its modules beneath it
 * and, under a module, a branch of blocks, boards and lines built from the module's subscriber
 * records. Most tests build an EquipmentFixture, add modules through its ModuleRegistry, set state
 * fields or line records, and then read the texts, icons and flags that EquipmentTree writes into
 * the EquipmentTreeModel nodes. The registry's signals and the tree's calls are the path that data
 * takes: state changes need refreshStatusLine or ProgressStep, a branch needs RebuildModuleBranch
 * or the moduleDataRestored signal, and the rack needs setBoardState. Check boxes hold three
 * texts, "true", "false" and "gray", and editCheck passes them up and down through nodes whose
 * flag column is "True". The popup and board-name tests call the pure helpers decide and
 * BoardTypes directly.
 */
#include "EquipmentFixture.h"

#include "equipment/BoardTypes.h"
#include "equipment/EquipmentPopup.h"
#include "equipment/TStativ.h"
#include "platform/StringRegistry.h"
#include "subscribers/SubscriberTable.h"

#include <QSignalSpy>
#include <QTest>

using M = EquipmentTreeModel;

// The tree's data: server and module rows and their state texts, the check boxes with their
// propagation, and the module branches in their three forms.
class EquipmentTreeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serverNodesFromTheLink();
    // QtTest runs moduleRows once for each row that moduleRows_data adds, and QFETCH reads that
    // row's columns by name; the other _data slots pair with their tests the same way.
    void moduleRows_data();
    void moduleRows();
    void progressStepsShowEveryWholePercent();
    void checkPropagation();
    void mtx32Branch();
    void mtx128Branch();
    void branchFollowsTheSortedList_data();
    void branchFollowsTheSortedList();
    void lbr8Branch_data();
    void lbr8Branch();
    void lbr8BoardRangesAndExtraSlots();
    void rebuildDiscardsTicksKeepsServerFlags();
    void restoredModuleGetsItsBranch();
    void boardReportsOnTheRack();
    void boardNameTables();
    void popupItems_data();
    void popupItems();
};

void EquipmentTreeTest::serverNodesFromTheLink()
{
    // The fixture's link has exactly two servers, which start unconnected, so every flag and check
    // column reads lowercase "false".
    EquipmentFixture f;
    QCOMPARE(f.model().serverNodeCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const M::Node *s = f.server(i);
        QCOMPARE(s->text[M::ColName], i == 0 ? QStringLiteral("АТС-1") : QStringLiteral("АТС-2"));
        QCOMPARE(s->text[M::ColLine], QString::number(i));
        QCOMPARE(s->text[M::ColDevice], QStringLiteral("Нет связи"));
        QCOMPARE(s->icon, int(M::IconNoEntry));
        for (int c : {M::ColCheckSet, M::ColCheckLine, M::ColFlagSet, M::ColFlagLine})
            QCOMPARE(s->text[size_t(c)], QStringLiteral("false"));
    }
    // A connection attempt shows in the server's row at once.
    f.link->ConnectToServer(1);
    // The row is compared only after the state has left NoLink, so the device text must follow the
    // link's own stateName for whatever state it is in then, not a fixed string.
    QTRY_VERIFY_WITH_TIMEOUT(f.link->server(1).state != SrvState::NoLink, 20000);
    QCOMPARE(f.server(1)->text[M::ColDevice], f.link->stateName(1));
    QCOMPARE(f.server(1)->icon, int(M::IconNoEntry));

    // Modules go under their server, keyed by their number, whatever order they come in.
    const int a = f.registry->AddModule(1, 0, 2);
    const int b = f.registry->AddModule(0, 4, 4);
    QCOMPARE(f.module(a)->parent, f.server(1));
    QCOMPARE(f.module(b)->parent, f.server(0));
    QCOMPARE(f.module(b)->text[M::ColKey], QStringLiteral("4"));
    // A kind-4 module is named from its number and "ЛБР"; the key column holds the bare number,
    // which the branch tests use through childByKey.
    QCOMPARE(f.module(b)->text[M::ColName], QStringLiteral("4 - ЛБР"));
    QCOMPARE(f.module(b)->level(), 1);
    QCOMPARE(f.tree->moduleIndexOf(f.module(a)), a);
    // moduleIndexOf maps a module node back to its registry index and gives -1 for any node that
    // is not a module row, here a server.
    QCOMPARE(f.tree->moduleIndexOf(f.server(0)), -1);
}

void EquipmentTreeTest::moduleRows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mainState");
    QTest::addColumn<int>("reserveState");
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("data");
    // Progress is a double, and -1.0 marks rows where no operation with progress is running; the
    // percentage is shown only while reading or writing.
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("icon");

    // MTX modules: both machines shown; one machine in RUN makes the check mark.
    QTest::newRow("reserve runs") << 2 << 3 << 0 << 1 << 0 << -1.0 << "Нет связи/RUN" << "Ожидание, не прочитан" << 1;
    QTest::newRow("neither runs") << 2 << 3 << 3 << 1 << 1 << -1.0 << "Нет связи/Нет связи" << "Ожидание, прочитан" << 10;
    QTest::newRow("main unknown") << 1 << 6 << 3 << 1 << 0 << -1.0 << "Не известно/Нет связи" << "Ожидание, не прочитан" << 13;
    QTest::newRow("monitor only") << 2 << 1 << 1 << 1 << 3 << -1.0 << "Монитор/Монитор" << "Ожидание, ИЗМЕНЕН" << 10;
    // Progress is rounded to the nearest whole percent: 42.5 gives 43 and 99.4 gives 99.
    QTest::newRow("reading") << 2 << 0 << 1 << 2 << 0 << 42.5 << "RUN/Монитор" << "Чтение, 43% выполнено" << 1;
    QTest::newRow("writing") << 2 << 0 << 0 << 3 << 3 << 99.4 << "RUN/RUN" << "Запись, 99% выполнено" << 1;
    QTest::newRow("bad ini") << 2 << 0 << 0 << 0 << 6 << -1.0 << "RUN/RUN" << "Неверный INI, ошибка записи" << 1;
    // Kind 0 is not one of the named kinds but still shows both machines, as the MTX kinds do.
    QTest::newRow("unknown kind byte") << 0 << 5 << 4 << 1 << 5 << -1.0 << "Отключился/Не отвечает" << "Ожидание, записан в ПЗУ" << 10;
    // A module whose data cannot be read: its main machine only, and no data state.
    QTest::newRow("remote") << 3 << 0 << 3 << 1 << 0 << -1.0 << "RUN" << "Удалённый модуль" << 1;
    // For kind 3 the reserve state is ignored and the status text replaces both operation and data
    // states, so data 0 and data 3 would show the same text.
    QTest::newRow("remote unknown") << 3 << 6 << 6 << 1 << 0 << -1.0 << "Не известно" << "Удалённый модуль" << 13;
    // LBR8 modules: one machine, in service in Monitor.
    QTest::newRow("lbr8 monitor") << 4 << 1 << 6 << 1 << 1 << -1.0 << "Монитор" << "Ожидание, прочитан" << 1;
    QTest::newRow("lbr8 run") << 4 << 0 << 6 << 1 << 0 << -1.0 << "RUN" << "Ожидание, не прочитан" << 10;
    QTest::newRow("lbr8 unknown") << 4 << 6 << 0 << 1 << 0 << -1.0 << "Не известно" << "Ожидание, не прочитан" << 13;
    QTest::newRow("lbr8 reading") << 4 << 1 << 6 << 2 << 2 << 7.0 << "Монитор" << "Чтение, 7% выполнено" << 1;
}

void EquipmentTreeTest::moduleRows()
{
    QFETCH(int, kind);
    QFETCH(int, mainState);
    QFETCH(int, reserveState);
    QFETCH(int, operation);
    QFETCH(int, data);
    QFETCH(double, progress);
    EquipmentFixture f;
    // Each row adds a fresh module 1 on server 0, so no state is carried from one row to the next.
    const int index = f.registry->AddModule(0, 1, kind);
    TModulesCollectionItem &m = f.registry->module(index);
    m.mainState = quint8(mainState);
    m.reserveState = quint8(reserveState);
    m.operationState = quint8(operation);
    m.dataState = quint8(data);
    // The fields are written straight into the registry's item, which emits nothing; without the
    // refresh below the row would keep its texts from AddModule.
    m.progressValue = float(progress);
    // What the registry does after every state or progress change.
    f.registry->refreshStatusLine();
    QFETCH(QString, device);
    QFETCH(QString, status);
    QFETCH(int, icon);
    const M::Node *n = f.module(index);
    QCOMPARE(n->text[M::ColDevice], device);
    QCOMPARE(n->text[M::ColStatus], status);
    QCOMPARE(n->icon, icon);
}

void EquipmentTreeTest::progressStepsShowEveryWholePercent()
{
    EquipmentFixture f;
    // A second module on the same server shows that a progress step refreshes only the module it
    // names.
    const int reading = f.registry->AddModule(0, 1, 2);
    const int other = f.registry->AddModule(0, 0, 2);
    f.registry->module(reading).operationState = 2;
    // The operation is set to reading before ProgressReset so the percentage appears in the status
    // text from the first step.
    f.registry->ProgressReset(reading);
    QSignalSpy line(f.registry.get(), &ModuleRegistry::statusLineChanged);
    QSignalSpy progress(f.registry.get(), &ModuleRegistry::moduleProgressChanged);
    QSignalSpy all(f.registry.get(), &ModuleRegistry::moduleNodesRefreshRequested);
    // A step per reply of a full read: the views hear of it when the whole percent changes, and
    // only of this module; its row shows it ten times a second, the last change never held back.
    const int replies = 2112;
    QStringList shown;
    QSignalSpy rowChanged(&f.model(), &QAbstractItemModel::dataChanged);
    for (int i = 0; i < replies; ++i) {
        f.registry->ProgressStep(reading, 100.0f / float(replies));
        // The row follows ten times a second (here: when the test ends the interval).
        if (i % 500 == 0) {
            f.tree->showProgress();
            QCOMPARE(f.module(reading)->text[M::ColStatus], EquipmentTree::statusText(f.registry->module(reading)));
        }
    }
    QVERIFY(rowChanged.size() < 20);
    // The last value is never lost.
    QTRY_COMPARE(f.module(reading)->text[M::ColStatus], EquipmentTree::statusText(f.registry->module(reading)));
    QCOMPARE(f.module(reading)->text[M::ColStatus], QStringLiteral("Чтение, 100% выполнено"));
    for (const QList<QVariant> &args : line)
        shown << args[0].toString();
    // Float rounding over 2112 additions may leave the sum just under or over a whole percent, so
    // the count is allowed 99 to 101 rather than exactly 100.
    QVERIFY2(shown.size() >= 99 && shown.size() <= 101, qPrintable(QString::number(shown.size())));
    // removeDuplicates returning 0 shows that no whole percent was announced twice.
    QCOMPARE(shown.removeDuplicates(), 0);
    QCOMPARE(shown.last(), f.registry->statusLineText());
    // The status line names the operation "Чтение/запись", a different text from the module row's
    // "Чтение".
    QCOMPARE(shown.last(), QStringLiteral("Чтение/запись, 100% выполнено"));
    QCOMPARE(progress.size(), line.size());
    for (const QList<QVariant> &args : progress)
        QCOMPARE(args[0].toInt(), reading);
    // No full refresh of the module nodes was asked for; progress travels only through the
    // per-module signal, which carries the module's index.
    QCOMPARE(all.size(), 0);
    QCOMPARE(f.module(other)->text[M::ColStatus], EquipmentTree::statusText(f.registry->module(other)));
    // A step within the same whole percent changes nothing shown.
    f.registry->ProgressStep(reading, 0.001f);
    QCOMPARE(line.size(), shown.size());
}

void EquipmentTreeTest::checkPropagation()
{
    // server > module > block > board A (lines a1, a2 flagged), board B (flags off: line b1)
    EquipmentTreeModel model;
    M::Node *server = model.addServerNode(QStringLiteral("S"));
    M::Node *module = model.addModuleNode(0, 3, QStringLiteral("3 - M"));
    std::vector<std::unique_ptr<M::Node>> branch;
    branch.push_back(std::make_unique<M::Node>());
    M::Node *block = branch.back().get();
    // Each added node starts with both check columns "false"; only its flag columns vary, and they
    // decide whether editCheck accepts the node and whether it counts for its parent.
    auto add = [](M::Node *parent, bool flagged) {
        M::Node *n = parent->addChild();
        for (int c : {M::ColCheckSet, M::ColCheckLine})
            n->text[size_t(c)] = QStringLiteral("false");
        for (int c : {M::ColFlagSet, M::ColFlagLine})
            n->text[size_t(c)] = flagged ? QStringLiteral("True") : QStringLiteral("false");
        return n;
    };
    // The block's flags are set by hand because the lambda is only used for its children.
    for (int c : {M::ColFlagSet, M::ColFlagLine})
        block->text[size_t(c)] = QStringLiteral("True");
    M::Node *boardA = add(block, true);
    M::Node *a1 = add(boardA, true);
    M::Node *a2 = add(boardA, true);
    M::Node *boardB = add(block, false);
    // b1 is flagged but its board is not, which lets the test show that a tick from above reaches
    // b1 while a tick on boardB itself is refused.
    M::Node *b1 = add(boardB, true);
    for (M::Node *n : {server, module})
        for (int c : {M::ColFlagSet, M::ColFlagLine})
            n->text[size_t(c)] = QStringLiteral("True");
    model.replaceChildren(module, std::move(branch));
    const auto v = [](const M::Node *n) { return n->text[M::ColCheckLine]; };

    // One of two flagged lines: the board is gray, and so is everything above (the only flagged
    // board of the block, the only block of the module).
    QVERIFY(model.editCheck(a1, M::ColCheckLine));
    QCOMPARE(v(a1), QStringLiteral("true"));
    QCOMPARE(v(a2), QStringLiteral("false"));
    for (const M::Node *n : {boardA, block, module, server})
        QCOMPARE(v(n), QStringLiteral("gray"));
    // The other one as well: all true up to the server (board B does not count, its flag is off).
    QVERIFY(model.editCheck(a2, M::ColCheckLine));
    for (const M::Node *n : {boardA, block, module, server})
        QCOMPARE(v(n), QStringLiteral("true"));
    QCOMPARE(v(b1), QStringLiteral("false"));
    // Unticking the last ticked line turns the board false.
    QVERIFY(model.editCheck(a1, M::ColCheckLine));
    QVERIFY(model.editCheck(a2, M::ColCheckLine));
    QCOMPARE(v(boardA), QStringLiteral("false"));
    QCOMPARE(v(server), QStringLiteral("false"));

    // A node whose flag is not true keeps its value.
    QVERIFY(!model.editCheck(boardB, M::ColCheckLine));
    QCOMPARE(v(boardB), QStringLiteral("false"));
    // Ticking a node goes down into every descendant, flagged or not; a gray node becomes true.
    QVERIFY(model.editCheck(a1, M::ColCheckLine));
    QCOMPARE(v(block), QStringLiteral("gray"));
    // Editing a gray node makes it true, and a true value is then written into every descendant
    // regardless of their flags.
    QVERIFY(model.editCheck(block, M::ColCheckLine));
    for (const M::Node *n : {block, boardA, a1, a2, boardB, b1, module, server})
        QCOMPARE(v(n), QStringLiteral("true"));
    // The whole-set column is a column of its own.
    QCOMPARE(a1->text[M::ColCheckSet], QStringLiteral("false"));
    // Editing the block again unticks it and everything below, b1 included, and the ancestors
    // follow to "false".
    QVERIFY(model.editCheck(block, M::ColCheckLine));
    QCOMPARE(v(b1), QStringLiteral("false"));
    QCOMPARE(v(server), QStringLiteral("false"));

    // The whole-set column propagates by itself.
    QVERIFY(model.editCheck(a1, M::ColCheckSet));
    QCOMPARE(boardA->text[M::ColCheckSet], QStringLiteral("gray"));
    QCOMPARE(server->text[M::ColCheckSet], QStringLiteral("gray"));
}

void EquipmentTreeTest::mtx32Branch()
{
    EquipmentFixture f;
    // An MTX32 line number splits as block = line / 128, board = (line % 128) / 16, line = line %
    // 16; 0x1A5 = 421 = 3·128 + 2·16 + 5.
    const int index = f.registry->AddModule(0, 0, 2);
    // The directory number is the module prefix followed by the record's two-digit suffix: prefix
    // "22101" and suffix 5 give "2210105".
    f.registry->module(index).prefixTable = QStringList{QStringLiteral("22101")};
    const int empty = f.registry->AddModule(0, 1, 2);
    f.line(index, 0x1A5, 7, 5);   // 421: block 3, board 2, line 5
    f.line(index, 0x1A4, 8, 4);   // the same board, the line before
    // A prefix index of 255 marks a record without a directory number; it shows as seven dashes.
    f.line(index, 5, 0, 99).prefixIndex = 255;   // block 0, no number
    f.tree->RebuildModuleBranch(index);
    // Rebuilding a module that has no records leaves it without children and must not touch the
    // flags of the module or its server.
    f.tree->RebuildModuleBranch(empty);

    const M::Node *module = f.module(index);
    QCOMPARE(module->children.size(), size_t(2));
    const M::Node *block = module->childByKey(3);
    QVERIFY(block);
    // The block of the first record created comes first among the module's children, before block
    // 0 whose record was created last.
    QCOMPARE(block, module->children[0].get());
    QCOMPARE(block->text[M::ColName], QStringLiteral("PNV1"));
    QCOMPARE(block->text[M::ColPosition], QStringLiteral("GMV 3"));
    // The block's packet comes from the first record that created it, 7 from 0x1A5, not 8 from
    // 0x1A4.
    QCOMPARE(block->text[M::ColTgNr], QStringLiteral("7"));   // the packet of the record that made it
    QCOMPARE(block->icon, int(M::IconBlock));
    QCOMPARE(block->text[M::ColFlagSet], QStringLiteral("True"));
    QCOMPARE(block->text[M::ColFlagLine], QStringLiteral("True"));
    // The control board and the diagnostics board come first.
    const M::Node *control = EquipmentFixture::child(const_cast<M::Node *>(block), {0});
    QCOMPARE(control->text[M::ColName], QStringLiteral("LBR8"));
    QCOMPARE(control->text[M::ColFlagSet] + control->text[M::ColFlagLine], QStringLiteral("falsefalse"));
    QCOMPARE(control->icon, int(M::IconBoard));
    const M::Node *kuv = EquipmentFixture::child(const_cast<M::Node *>(block), {1});
    QCOMPARE(kuv->text[M::ColName], QStringLiteral("KUV"));
    QCOMPARE(kuv->text[M::ColTezType], QStringLiteral("14"));
    // The diagnostics board offers the whole-set test only, so its flags read "true" and "false".
    QCOMPARE(kuv->text[M::ColFlagSet] + kuv->text[M::ColFlagLine], QStringLiteral("truefalse"));

    const M::Node *board = block->childByKey(2);
    QVERIFY(board);
    // Three children: control board, diagnostics board and the one line board, key 2, that holds
    // both records.
    QCOMPARE(block->children.size(), size_t(3));
    QCOMPARE(board->text[M::ColName], QStringLiteral("JQ5"));
    QCOMPARE(board->text[M::ColTezType], QStringLiteral("3"));
    QCOMPARE(board->text[M::ColPosition], QStringLiteral("ТЭЗ: 2"));
    QCOMPARE(board->children.size(), size_t(2));
    const M::Node *line = board->childByKey(5);
    QVERIFY(line);
    QCOMPARE(line->text[M::ColName], QStringLiteral("JQ"));
    QCOMPARE(line->text[M::ColPosition], QStringLiteral("Компл: 5"));
    // The line column is the module line number in hex, at least two digits: 0x1A5 gives "1A5" and
    // 5 gives "05".
    QCOMPARE(line->text[M::ColLine], QStringLiteral("1A5"));
    QCOMPARE(line->text[M::ColDirectory], QStringLiteral("2210105"));
    QCOMPARE(line->icon, int(M::IconLine));
    for (int c : {M::ColFlagSet, M::ColFlagLine})
        QCOMPARE(line->text[size_t(c)], QStringLiteral("true"));
    for (int c : {M::ColCheckSet, M::ColCheckLine})
        QCOMPARE(line->text[size_t(c)], QStringLiteral("false"));
    QCOMPARE(board->childByKey(4)->text[M::ColLine], QStringLiteral("1A4"));

    const M::Node *low = EquipmentFixture::child(module->childByKey(0)->childByKey(0), {0});
    QCOMPARE(low->text[M::ColLine], QStringLiteral("05"));
    QCOMPARE(low->text[M::ColDirectory], QStringLiteral("-------"));

    // The module and its server offer both tests now; a module without records has no branch and
    // keeps its flags.
    QCOMPARE(module->text[M::ColFlagSet] + module->text[M::ColFlagLine], QStringLiteral("TrueTrue"));
    QCOMPARE(f.server(0)->text[M::ColFlagSet] + f.server(0)->text[M::ColFlagLine], QStringLiteral("TrueTrue"));
    QVERIFY(f.module(empty)->children.empty());
    QCOMPARE(f.module(empty)->text[M::ColFlagSet], QStringLiteral("false"));
    QCOMPARE(f.server(1)->text[M::ColFlagSet], QStringLiteral("false"));
}

void EquipmentTreeTest::branchFollowsTheSortedList_data()
{
    QTest::addColumn<int>("sortKey");
    // QList<int> must be known to QtTest's metatype system to be a data column; the test compares
    // blocks in the order they appear under the module.
    QTest::addColumn<QList<int>>("blocks");       // keys of the module's blocks, in tree order
    QTest::addColumn<QString>("firstPacket");     // the packet of the first block, from its first record
    QTest::addColumn<QStringList>("block2Lines"); // lines of block 2, board 0, in tree order
    // Created as 10h (packet 4, 2210199, CLI 3), 103h (6, 2210101, 2), 101h (7, 2210150, 1),
    // 3 (8, 2210120, 4), 100h (5, no number, 0): the order of creation would give blocks 0, 2 and
    // packet 4.
    QTest::newRow("module and line") << int(SubscriberTable::SortByModule) << QList<int>{0, 2} << QStringLiteral("8")
                                      << QStringList{QStringLiteral("100"), QStringLiteral("101"), QStringLiteral("103")};
    // By directory number 2210101 (0x103, packet 6) is the lowest, so block 2 comes first with
    // packet 6; 0x100 has no number and falls last in block 2.
    QTest::newRow("directory number") << int(SubscriberTable::SortByNumber) << QList<int>{2, 0} << QStringLiteral("6")
                                       << QStringList{QStringLiteral("103"), QStringLiteral("101"), QStringLiteral("100")};
    // By CLI category 0x100 (category 0, packet 5) is first, so block 2 leads with packet 5; block
    // 2's lines follow categories 0, 1, 2.
    QTest::newRow("CLI category") << int(SubscriberTable::SortByCategory) << QList<int>{2, 0} << QStringLiteral("5")
                                   << QStringList{QStringLiteral("100"), QStringLiteral("101"), QStringLiteral("103")};
}

void EquipmentTreeTest::branchFollowsTheSortedList()
{
    QFETCH(int, sortKey);
    QFETCH(QList<int>, blocks);
    QFETCH(QString, firstPacket);
    QFETCH(QStringList, block2Lines);
    EquipmentFixture f;
    const int index = f.registry->AddModule(0, 0, 2);
    f.registry->module(index).prefixTable = QStringList{QStringLiteral("22101")};
    f.line(index, 0x10, 4, 99).cliCategory = 3;
    f.line(index, 0x103, 6, 1).cliCategory = 2;
    f.line(index, 0x101, 7, 50).cliCategory = 1;
    f.line(index, 3, 8, 20).cliCategory = 4;
    TSubscrCollectionItem &unnumbered = f.line(index, 0x100, 5, 0);
    unnumbered.prefixIndex = 255;
    unnumbered.cliCategory = 0;
    // The order function receives a module index and returns its record positions in the sorted
    // list's order; the tree builds blocks and lines in that order instead of creation order.
    f.tree->setSubscriberOrder([&](int m) { return SubscriberTable::sortedModulePositions(*f.registry, sortKey, m); });
    f.tree->RebuildModuleBranch(index);

    const M::Node *module = f.module(index);
    QList<int> keys;
    for (const auto &b : module->children)
        keys << b->text[M::ColKey].toInt();
    QCOMPARE(keys, blocks);
    QCOMPARE(module->children[0]->text[M::ColTgNr], firstPacket);
    QStringList lines;
    for (const auto &l : module->childByKey(2)->childByKey(0)->children)
        lines << l->text[M::ColLine];
    QCOMPARE(lines, block2Lines);
}

void EquipmentTreeTest::mtx128Branch()
{
    EquipmentFixture f;
    const int index = f.registry->AddModule(1, 0, 2);
    // Module 0 on server 1 comes out as MTX128 in this fixture, which switches the branch to the
    // GMV640 and PNV1 block forms.
    QVERIFY(f.registry->module(index).MTX128);
    // 700 is 2BCh; the fifth argument marks this record as belonging to a 640-line block.
    f.line(index, 700, 4, 0, 1);   // 2BCh of a 640-line block: block 2, board 1, line 28
    f.line(index, 5, 2);           // an ordinary line: block 0, board 0, line 5
    f.tree->RebuildModuleBranch(index);

    const M::Node *module = f.module(index);
    const M::Node *gmv = module->childByKey(2);
    QVERIFY(gmv);
    QCOMPARE(gmv->text[M::ColName], QStringLiteral("GMV640"));
    // An MTX128 block's position reads "GMV: 2" with a colon, unlike the MTX32 form "GMV 3".
    QCOMPARE(gmv->text[M::ColPosition], QStringLiteral("GMV: 2"));
    QCOMPARE(gmv->children[0]->text[M::ColName], QStringLiteral("LBR9"));
    QCOMPARE(gmv->children[1]->text[M::ColName], QStringLiteral("KUV"));
    const M::Node *board = gmv->childByKey(1);
    QVERIFY(board);
    QCOMPARE(board->text[M::ColName], QStringLiteral("JQ11"));
    QCOMPARE(board->text[M::ColTezType], QStringLiteral("36"));
    QCOMPARE(board->text[M::ColPosition], QStringLiteral("ТЭЗ: 1"));
    const M::Node *line = board->childByKey(28);
    QVERIFY(line);
    QCOMPARE(line->text[M::ColPosition], QStringLiteral("Компл: 1C"));
    QCOMPARE(line->text[M::ColLine], QStringLiteral("2BC"));
    QCOMPARE(line->text[M::ColName], QStringLiteral("JQ"));

    const M::Node *pnv = module->childByKey(0);
    QVERIFY(pnv);
    QCOMPARE(pnv->text[M::ColName], QStringLiteral("PNV1"));
    QCOMPARE(pnv->text[M::ColPosition], QStringLiteral("GMV: 0"));
    // The ordinary line's block is a PNV1 whose control board is named "LBR", not "LBR9" as in the
    // 640-line block.
    QCOMPARE(pnv->text[M::ColTgNr], QStringLiteral("2"));
    QCOMPARE(pnv->children[0]->text[M::ColName], QStringLiteral("LBR"));
    QCOMPARE(pnv->childByKey(0)->text[M::ColName], QStringLiteral("JQ5"));
    QCOMPARE(pnv->childByKey(0)->childByKey(5)->text[M::ColPosition], QStringLiteral("Компл: 5"));
    // Server 1, not server 0, gets the line flag, since the module lives on server 1.
    QCOMPARE(f.server(1)->text[M::ColFlagLine], QStringLiteral("True"));
}

void EquipmentTreeTest::lbr8Branch_data()
{
    QTest::addColumn<QByteArray>("slotTypes");   // type codes of slots 0..15, then the two further slots
    QTest::addColumn<bool>("tests");          // a diagnostics board is there: tests can be ordered
    QTest::newRow("3, 3, 14") << QByteArray::fromHex("03030e00000000000000000000000000 0000") << true;
    QTest::newRow("3, 3 without KUV") << QByteArray::fromHex("03030000000000000000000000000000 0000") << false;
    QTest::newRow("3, 3, 37 (empty)") << QByteArray::fromHex("03032500000000000000000000000000 0000") << false;
}

void EquipmentTreeTest::lbr8Branch()
{
    QFETCH(QByteArray, slotTypes);
    QFETCH(bool, tests);
    EquipmentFixture f;
    const int index = f.registry->AddModule(0, 4, 4);
    TModulesCollectionItem &m = f.registry->module(index);
    QCOMPARE(m.family, quint8(1));
    for (int s = 0; s < 16; ++s)
        m.lbr8Area[size_t(TModulesCollectionItem::Lbr8SlotTypes + s)] = quint8(slotTypes[s]);
    m.lbr8Area[TModulesCollectionItem::Lbr8ExtraTypes] = quint8(slotTypes[16]);
    m.lbr8Area[TModulesCollectionItem::Lbr8ExtraTypes + 1] = quint8(slotTypes[17]);
    m.prefixTable = QStringList{QStringLiteral("45")};
    f.line(index, 0x13, 0, 13);   // line 3 of the board in slot 1
    // The server already offers tests through another module: an LBR8 branch never takes that back.
    f.server(0)->text[M::ColFlagSet] = QStringLiteral("True");
    f.tree->RebuildModuleBranch(index);

    const M::Node *module = f.module(index);
    QCOMPARE(module->children.size(), size_t(1));
    const M::Node *block = module->children[0].get();
    QCOMPARE(block->text[M::ColName], QStringLiteral("GMV"));
    QCOMPARE(block->text[M::ColPosition], QStringLiteral("GMV: 0"));
    // An LBR8 module has one block, key 0 and packet 0, whose first child is the LBR8 control
    // board.
    QCOMPARE(block->text[M::ColKey] + block->text[M::ColTgNr], QStringLiteral("00"));
    QCOMPARE(block->children[0]->text[M::ColName], QStringLiteral("LBR8"));
    const size_t boards = tests ? 3 : 2;
    // A slot code of 0 gives no board, and code 37 gives none either, matching its empty name in
    // boardNameTables; only the diagnostics code adds a third board.
    QCOMPARE(block->children.size(), 1 + boards);

    const QString flag = tests ? QStringLiteral("True") : QStringLiteral("false");
    for (int s = 0; s < 2; ++s) {
        const M::Node *board = block->childByKey(s);
        QVERIFY(board);
        QCOMPARE(board->text[M::ColName], QStringLiteral("JQ5"));
        QCOMPARE(board->text[M::ColPosition], QStringLiteral("ТЭЗ: %1").arg(s));
        // A board's line column shows its range in hex: slot s covers s·16 to s·16+15, "00-0F" and
        // "10-1F".
        QCOMPARE(board->text[M::ColLine], s == 0 ? QStringLiteral("00-0F") : QStringLiteral("10-1F"));
        QCOMPARE(board->children.size(), size_t(16));
        // Without a diagnostics board no line can be tested, so boards and lines carry "false"
        // flags; with it they carry "True".
        QCOMPARE(board->text[M::ColFlagSet] + board->text[M::ColFlagLine], flag + flag);
        for (const auto &line : board->children) {
            QCOMPARE(line->text[M::ColName], QStringLiteral("JQ"));
            QCOMPARE(line->text[M::ColFlagSet] + line->text[M::ColFlagLine], flag + flag);
        }
        // Inside an LBR8 board the position counts from 0 per board, while the line column keeps
        // the module line, "13" for slot 1.
        QCOMPARE(board->children[3]->text[M::ColLine], s == 0 ? QStringLiteral("03") : QStringLiteral("13"));
        QCOMPARE(board->children[3]->text[M::ColPosition], QStringLiteral("Компл: 3"));
    }
    // Lines with a record show its number, the others "-".
    QCOMPARE(block->childByKey(1)->children[3]->text[M::ColDirectory], QStringLiteral("4513"));
    QCOMPARE(block->childByKey(1)->children[4]->text[M::ColDirectory], QStringLiteral("-"));
    if (tests) {
        const M::Node *kuv = block->childByKey(2);
        QCOMPARE(kuv->text[M::ColName], QStringLiteral("KUV"));
        QVERIFY(kuv->children.empty());
        QCOMPARE(kuv->text[M::ColLine], QString());
        // The diagnostics board has no lines and offers only the whole-set test, like the KUV of
        // an MTX branch.
        QCOMPARE(kuv->text[M::ColFlagSet] + kuv->text[M::ColFlagLine], QStringLiteral("Truefalse"));
    }
    for (const M::Node *n : {block, module})
        QCOMPARE(n->text[M::ColFlagSet] + n->text[M::ColFlagLine], flag + flag);
    QCOMPARE(f.server(0)->text[M::ColFlagSet], QStringLiteral("True"));
    // The set flag stays "True" as raised by hand; the line flag follows the diagnostics board.
    QCOMPARE(f.server(0)->text[M::ColFlagLine], tests ? QStringLiteral("True") : QStringLiteral("false"));
}

void EquipmentTreeTest::lbr8BoardRangesAndExtraSlots()
{
    EquipmentFixture f;
    const int index = f.registry->AddModule(0, 4, 4);
    TModulesCollectionItem &m = f.registry->module(index);
    // Slot ranges keep the 16-line stride even for 8-line boards: slot 2 covers 20-27 and slot 5
    // covers 50-57.
    m.lbr8Area[TModulesCollectionItem::Lbr8SlotTypes + 2] = 1;    // 8 lines
    m.lbr8Area[TModulesCollectionItem::Lbr8SlotTypes + 5] = 12;   // 8 lines, no tests
    m.lbr8Area[TModulesCollectionItem::Lbr8SlotTypes + 15] = 14;
    // The further slots take keys 16 and 17 after the 16 ordinary slots, so the second one is key
    // 17, shown as "Доп. 1".
    m.lbr8Area[TModulesCollectionItem::Lbr8ExtraTypes + 1] = 2;   // second further slot
    f.line(index, 1, 0, 1);   // line 1 of the module: the further slot's line 1 is not this line
    f.tree->RebuildModuleBranch(index);

    const M::Node *block = f.module(index)->children[0].get();
    const M::Node *slot2 = block->childByKey(2);
    QCOMPARE(slot2->text[M::ColLine], QStringLiteral("20-27"));
    QCOMPARE(slot2->children.size(), size_t(8));
    QCOMPARE(slot2->children[7]->text[M::ColLine], QStringLiteral("27"));
    // Code 1 has no registered board name, so both board and lines are named "Тип 1".
    QCOMPARE(slot2->text[M::ColName], QStringLiteral("Тип 1"));
    QCOMPARE(slot2->children[0]->text[M::ColName], QStringLiteral("Тип 1"));
    const M::Node *slot5 = block->childByKey(5);
    QCOMPARE(slot5->text[M::ColLine], QStringLiteral("50-57"));
    QCOMPARE(slot5->text[M::ColFlagSet] + slot5->text[M::ColFlagLine], QStringLiteral("falsefalse"));
    QCOMPARE(slot5->children[0]->text[M::ColFlagSet], QStringLiteral("false"));
    QCOMPARE(block->childByKey(15)->text[M::ColPosition], QStringLiteral("ТЭЗ: 15"));
    const M::Node *extra = block->childByKey(17);
    QVERIFY(extra);
    QCOMPARE(extra->text[M::ColPosition], QStringLiteral("Доп. 1"));
    // Key 17 gives the range 110-117, since 17·16 = 272 = 110h.
    QCOMPARE(extra->text[M::ColLine], QStringLiteral("110-117"));
    QCOMPARE(extra->children[1]->text[M::ColLine], QStringLiteral("01"));
    QCOMPARE(extra->children[1]->text[M::ColDirectory], QString());
    QCOMPARE(extra->children[1]->text[M::ColFlagLine], QStringLiteral("True"));
}

void EquipmentTreeTest::rebuildDiscardsTicksKeepsServerFlags()
{
    EquipmentFixture f;
    const int index = f.registry->AddModule(0, 0, 2);
    const int other = f.registry->AddModule(0, 1, 2);
    f.line(index, 16);
    f.tree->RebuildModuleBranch(index);
    M::Node *line = f.module(index)->childByKey(0)->childByKey(1)->childByKey(0);
    // One ticked line of the whole-set column makes the server gray through the module and block.
    QVERIFY(f.model().editCheck(line, M::ColCheckSet));
    QCOMPARE(f.server(0)->text[M::ColCheckSet], QStringLiteral("gray"));

    // A rebuild starts the branch's boxes afresh.
    f.tree->RebuildModuleBranch(index);
    // The node pointer is fetched again because a rebuild replaces the branch's nodes.
    line = f.module(index)->childByKey(0)->childByKey(1)->childByKey(0);
    QCOMPARE(line->text[M::ColCheckSet], QStringLiteral("false"));
    // An empty branch of another module takes no flag back from the server.
    f.tree->RebuildModuleBranch(other);
    QVERIFY(f.module(other)->children.empty());
    // The server's set flag came from the first module's branch and stays after the second
    // module's empty rebuild.
    QCOMPARE(f.server(0)->text[M::ColFlagSet], QStringLiteral("True"));
    QCOMPARE(f.module(other)->text[M::ColFlagSet], QStringLiteral("false"));
}

void EquipmentTreeTest::restoredModuleGetsItsBranch()
{
    EquipmentFixture f;
    const int index = f.registry->AddModule(0, 0, 2);
    f.line(index, 130);
    // The registry announces a module restored from the saved files; the tree rebuilds its branch.
    Q_EMIT f.registry->moduleDataRestored(index);
    QVERIFY(f.module(index)->childByKey(1));
}

void EquipmentTreeTest::boardReportsOnTheRack()
{
    // The fixture writes the server option pointing at the given rack file, so server 0 has a rack
    // and server 1 has none.
    EquipmentFixture f(QStringLiteral("StativFile=Stativ1.xml"), {QStringLiteral("Stativ1.xml")});
    const int m = f.registry->AddModule(0, 0, 2);
    const int elsewhere = f.registry->AddModule(1, 0, 2);   // its server has no rack
    QSignalSpy changed(f.tree.get(), &EquipmentTree::rackChanged);
    // Packet 1 is the right-hand LBR board of module 0's first PNV1 block (rack 0, row 1).
    f.tree->setBoardState(m, 1, 2);
    QCOMPARE(f.link->rack(0)->FindBlock(1, 0)->charges[10].status, quint8(2));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toInt(), 0);
    // Setting the same status again, a packet with no charge, or a module whose server has no rack
    // emits nothing more, so the count stays at one.
    f.tree->setBoardState(m, 1, 2);   // no change: no repaint
    f.tree->setBoardState(m, 9, 1);   // no such board
    f.tree->setBoardState(elsewhere, 1, 1);
    QCOMPARE(changed.size(), 1);
}

void EquipmentTreeTest::boardNameTables()
{
    // Board names are looked up through keys in the shared StringRegistry; registering them again
    // in a later test adds the same keys.
    EquipmentTree::registerStrings();
    QCOMPARE(BoardTypes::boardName(3), QStringLiteral("JQ5"));
    QCOMPARE(BoardTypes::boardName(14), QStringLiteral("KUV"));
    QCOMPARE(BoardTypes::boardName(36), QStringLiteral("JQ11"));
    QCOMPARE(BoardTypes::boardName(20), QStringLiteral("Тип 20"));
    QCOMPARE(BoardTypes::lineName(3), QStringLiteral("JQ"));
    QCOMPARE(BoardTypes::lineName(36), QStringLiteral("Тип 36"));
    // Codes 0, 37, 38 and negatives give an empty name, which the LBR8 branch treats as an empty
    // slot.
    for (int code : {0, 37, 38, -1}) {
        QCOMPARE(BoardTypes::boardName(code), QString());
        QCOMPARE(BoardTypes::lineName(code), QString());
    }
    // 37 keys each (TS0..TS36, TCS0..TCS36), entry 37 without a key.
    int ts = 0, tcs = 0;
    for (const StringKey &k : StringRegistry::instance().registeredKeys()) {
        const QString key = QString::fromLatin1(k.key);
        // The size and number checks keep only TS0..TS36 among keys starting with "TS"; "TCS" keys
        // do not start with "TS" and are counted separately.
        ts += key.startsWith(QLatin1String("TS")) && key.mid(2).toInt() <= 36 && key.size() <= 4;
        tcs += key.startsWith(QLatin1String("TCS"));
    }
    QCOMPARE(ts, 37);
    QCOMPARE(tcs, 37);
    // A language file names the boards; names keep at most 20 characters.
    StringRegistry::instance().setTranslation({{QStringLiteral("TS12"), QStringLiteral("Комплект соединительных линий")},
                                               {QStringLiteral("tcs3"), QStringLiteral("АК")}});
    // The translated name is cut to its first 20 characters: "Комплект " is 9 and "соединитель"
    // 11.
    QCOMPARE(BoardTypes::boardName(12), QStringLiteral("Комплект соединитель"));
    QCOMPARE(BoardTypes::lineName(3), QStringLiteral("АК"));
    // The registry is one instance for the whole test program, so the translation is cleared
    // before later test functions run.
    StringRegistry::instance().clearTranslation();
}

void EquipmentTreeTest::popupItems_data()
{
    using namespace EquipmentPopup;
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mainState");
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("data");
    QTest::addColumn<QList<int>>("visible");
    QTest::addColumn<QList<int>>("enabled");   // of the visible ones

    const int elsewhere = int(Target::Elsewhere), server = int(Target::ServerNode), module = int(Target::ModuleNode),
              branch = int(Target::BranchNode);
    const QList<int> serverItems{ConnectToServer, DisconnectFromServer};
    const QList<int> lbr{ReadModule, WriteToRAM, WriteToROM, Stop};
    const QList<int> uus{UusRead, UusWrite, UusStop};
    // Outside module rows the popup offers only connecting and disconnecting, both enabled; inside
    // a branch it offers nothing.
    QTest::newRow("elsewhere") << elsewhere << 2 << 0 << 1 << 0 << serverItems << serverItems;
    QTest::newRow("server") << server << 2 << 0 << 1 << 0 << serverItems << serverItems;
    QTest::newRow("branch") << branch << 2 << 0 << 1 << 0 << QList<int>{} << QList<int>{};
    // A kind-3 module shows the MTX items but none is enabled, whatever its data state.
    QTest::newRow("remote") << module << 3 << 0 << 1 << 3 << uus << QList<int>{};
    // MTX reading is enabled while waiting even with the main machine at state 3; writing needs
    // data 3 or 6, and stop needs operation 2 or 0.
    QTest::newRow("mtx idle, read") << module << 2 << 3 << 1 << 1 << uus << QList<int>{UusRead};
    QTest::newRow("mtx idle, changed") << module << 1 << 0 << 1 << 3 << uus << QList<int>{UusRead, UusWrite};
    QTest::newRow("mtx idle, write failed") << module << 2 << 0 << 1 << 6 << uus << QList<int>{UusRead, UusWrite};
    QTest::newRow("mtx idle, in RAM") << module << 2 << 0 << 1 << 4 << uus << QList<int>{UusRead};
    QTest::newRow("mtx reading") << module << 2 << 0 << 2 << 0 << uus << QList<int>{UusStop};
    QTest::newRow("mtx bad ini") << module << 2 << 0 << 0 << 0 << uus << QList<int>{UusStop};
    // LBR8 items need the main machine at 1 (Monitor) and an operation other than 0; writing to
    // RAM needs data 3 and writing to ROM data 3 or 4.
    QTest::newRow("lbr8 monitor idle") << module << 4 << 1 << 1 << 1 << lbr << QList<int>{ReadModule};
    QTest::newRow("lbr8 changed") << module << 4 << 1 << 1 << 3 << lbr << QList<int>{ReadModule, WriteToRAM, WriteToROM};
    QTest::newRow("lbr8 in RAM") << module << 4 << 1 << 1 << 4 << lbr << QList<int>{ReadModule, WriteToROM};
    QTest::newRow("lbr8 reading") << module << 4 << 1 << 2 << 4 << lbr << QList<int>{Stop};
    QTest::newRow("lbr8 bad ini") << module << 4 << 1 << 0 << 3 << lbr << QList<int>{};
    QTest::newRow("lbr8 not monitor") << module << 4 << 0 << 1 << 3 << lbr << QList<int>{};
}

void EquipmentTreeTest::popupItems()
{
    using namespace EquipmentPopup;
    QFETCH(int, target);
    QFETCH(int, kind);
    QFETCH(QList<int>, visible);
    QFETCH(QList<int>, enabled);
    QFETCH(int, mainState);
    QFETCH(int, operation);
    QFETCH(int, data);
    // decide reads only the item's fields, so a bare item is enough; family follows the kind as
    // the registry sets it, 1 for kind 4 and 2 otherwise.
    TModulesCollectionItem m;
    m.kindCode = quint8(kind);
    m.family = kind == 4 ? 1 : 2;
    m.mainState = quint8(mainState);
    m.reserveState = 0;
    m.operationState = quint8(operation);
    m.dataState = quint8(data);
    const Items items = decide(Target(target), &m);
    // ItemCount bounds the item indices; enabled is compared only for visible items, since a
    // hidden item's enabled value is not checked.
    for (int i = 0; i < ItemCount; ++i) {
        QCOMPARE(items.visible[i], visible.contains(i));
        if (items.visible[i])
            QVERIFY2(items.enabled[i] == enabled.contains(i), qPrintable(QString::number(i)));
    }
    QVERIFY(!items.visible[RestartModule]);
}

// A GUI-less main runs the tree and model tests without a window.
QTEST_GUILESS_MAIN(EquipmentTreeTest)
#include "EquipmentTreeTest.moc"
