/*
 * Exercises RackEditor through QtTest with no window: each test slot builds a fresh editor over
 * one temporary station directory, drives its commands, then checks the document, the selection,
 * the undo stack, the messages or the saved file. Every `_data` slot fills a table that QtTest
 * feeds row by row to the slot of the same name, read with QFETCH. Two helpers turn results into
 * plain strings so rows can list their expectations: `boards` flattens a block's boards and
 * `charges` flattens the charge elements of the rack XML. Snapshot pairs the document with the
 * current rack and block, so tests can check that a refused open or an undo step leaves everything
 * as it was.
 */
#include "front_editor/BlockPresets.h"
#include "front_editor/BoardCatalogue.h"
#include "front_editor/RackDocumentFile.h"
#include "front_editor/RackEditor.h"
#include "xml/TXMLNode.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Registers TEZ with the meta-type system so it can serve as a QTest column type and be read back
// with QFETCH; `addColumn<TEZ>` needs this.
Q_DECLARE_METATYPE(TEZ)
// Boards placed on a block first, each with its column.
using Placed = QList<std::pair<TEZ, int>>;

// The editor's document and its commands, without a window: the presets of every block type, the
// rules of placing and removing boards, the limits of racks, blocks and module numbers, the packet
// numbers, the checks before saving, the history (undo and redo give back every earlier state),
// and saving and opening.
class RackEditorTest : public QObject {
    Q_OBJECT

private:
    // One directory serves every slot and is removed with the test object; files saved by one slot
    // stay there, so each slot that saves uses a file name of its own.
    QTemporaryDir station_;
    // Every editor, and BlockPresets::applyRead, gets a ProgramDir rooted at the same temporary
    // path; `boards` later strips that root from picture paths.
    ProgramDir dir() const { return ProgramDir(station_.path()); }

    // A catalogue board as the catalogue makes it from a picture of this size.
    static TEZ board(const char *file, int picWidth, int picHeight)
    {
        // The catalogue folder is fixed, so only the file name and the picture size vary. The rows
        // rely on the size deciding the board's shape: 20×250 gives a full-height board, 20×125 a
        // half-height one, and a picture 36 pixels wide covers two columns, as the removal rows
        // show.
        return BoardCatalogue::entryFor(QStringLiteral("/st/Front/tez"), QLatin1String(file), picWidth, picHeight);
    }
    // Full-height catalogue board built from a 20×250 picture; the file name can be changed so
    // charges and picture warnings differ.
    static TEZ full(const char *file = "jq.jpg") { return board(file, 20, 250); }
    // Half-height counterpart, built from a 20×125 picture.
    static TEZ half(const char *file = "hrte.jpg") { return board(file, 20, 125); }

    // "slot:name:height:width:picture:picHeight:picWidth:chargeType" for every board of a block.
    QStringList boards(const RackBlock &b) const
    {
        QStringList out;
        // Walks only the first `slotCount()` records, so any record beyond the block's slot count
        // never shows up in the strings.
        for (int slot = 0; slot < b.slotCount(); ++slot) {
            const TEZ &t = b.slotRecords[size_t(slot)];
            // Slots without a board are skipped. A board covering several columns therefore
            // appears once, at its first column, as in the HRT preset row with four-wide boards at
            // 0 and 12.
            if (!t.holdsBoard())
                continue;
            QString pic = t.picFullFileName;
            // Removing the station root makes the expected strings independent of where the
            // temporary directory was created.
            pic.remove(dir().root());
            out << QStringLiteral("%1:%2:%3:%4:%5:%6:%7:%8")
                       .arg(slot)
                       .arg(t.name)
                       .arg(t.height)
                       .arg(t.width)
                       .arg(t.picFileName + u'=' + pic)
                       .arg(t.picHeight)
                       .arg(t.picWidth)
                       .arg(t.chargeType);
        }
        return out;
    }

    // "pos/num/type/facil" of every charge the rack file gets.
    static QStringList charges(const RackDocument &d)
    {
        QStringList out;
        // Builds the rack XML in memory with the same builder the save path uses, so the charges
        // can be checked without writing a file.
        const auto xml = RackDocumentFile::buildRackXml(d);
        const TXMLNode *stativ = xml->FindPath(u"stativ");
        for (int i = 0; i < stativ->ChildCount(); ++i) {
            const TXMLNode *b = stativ->Child(i);
            for (int j = 0; j < b->ChildCount(); ++j) {
                const TXMLNode *c = b->Child(j);
                // Only children named "charge" count; any other child element of a block is
                // ignored. A missing attribute reads as an empty string.
                if (c->name() == QLatin1String("charge"))
                    out << QStringLiteral("%1/%2/%3/%4").arg(c->GetStr(u"pos", {}), c->GetStr(u"num", {}), c->GetStr(u"type", {}),
                                                             c->GetStr(u"facil", {}));
            }
        }
        return out;
    }

    // Document plus selection. The defaulted `==` compares all three fields, which lets one
    // comparison prove that a failed open changed nothing.
    struct Snapshot {
        RackDocument document;
        int rack;
        int block;
        bool operator==(const Snapshot &) const = default;
    };
    static Snapshot snapshot(const RackEditor &e) { return {e.document(), e.currentRack(), e.currentBlock()}; }

private Q_SLOTS:
    // Runs once before every other slot; if the directory could not be made, no later slot can
    // save or open files.
    void initTestCase() { QVERIFY(station_.isValid()); }

    void startsWithOneRackOfOneBlock()
    {
        RackEditor e(dir());
        QCOMPARE(e.document().racks.size(), size_t(1));
        QCOMPARE(e.rack().blocks.size(), size_t(1));
        // A new editor's single block equals RackBlock::fresh(), and its first slot carries
        // facility 0xFF, the same value the preset rows expect to survive a type change.
        QCOMPARE(e.block(), RackBlock::fresh());
        QCOMPARE(e.block().slotRecords[0].facil, quint8(0xFF));
        QVERIFY(e.fileName().isEmpty());
        QVERIFY(!e.isModified());
    }

    // `entry` is the position in the editor's type list and `code` the type byte stored in the
    // block; the two differ, e.g. entry 0 is code 3. Every block has 24 slots except GMV640, which
    // has 25. For DRQM/DRQC the board at 4 is 16 columns wide, so it ends at 19, and the
    // one-column board sits at 23.
    void presets_data()
    {
        QTest::addColumn<int>("entry"); // in the type list
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<QStringList>("boards");
        QTest::newRow("FWZ") << 0 << 3 << 24 << QStringList{"0:FWZ:3:24:pic=Front/fwz.jpg:125:500:0"};
        QTest::newRow("DRQM") << 1 << 4 << 24 << QStringList{"0:DRQM:3:24:pic=Front/drqm.jpg:125:500:0"};
        QTest::newRow("DRQM/DRQC") << 2 << 7 << 24
                                   << QStringList{"4:DRQM/DRQC:3:16:pic=Front/drqm1.jpg:125:320:0",
                                                  "23:DRQM/DRQC:3:1:pic=Front/drqm2.jpg:125:20:0"};
        QTest::newRow("MTX32") << 3 << 1 << 24 << QStringList{"0:MTX32:6:24:pic=Front/mtx32.jpg:250:500:0"};
        QTest::newRow("MTX128") << 4 << 5 << 24 << QStringList{"0:MTX128:6:24:pic=Front/mtx128.jpg:250:500:0"};
        QTest::newRow("HRT") << 5 << 6 << 24
                             << QStringList{"0:HRT:3:4:pic=Front/hrt1.jpg:125:60:0", "12:HRT:3:4:pic=Front/hrt1.jpg:125:60:0"};
        QTest::newRow("SGN7") << 6 << 8 << 24
                              << QStringList{"0:SGN7:3:10:pic=Front/sgn71.jpg:125:200:0", "14:SGN7:3:10:pic=Front/sgn72.jpg:125:200:0"};
        QTest::newRow("PNV1") << 7 << 9 << 24
                              << QStringList{"0:PNV1:6:2:pic=Front/b1.jpg:250:40:0", "11:LBR:6:1:pic=Front/tez/lbr.jpg:250:20:2",
                                             "12:LBR:6:1:pic=Front/tez/lbr.jpg:250:20:2", "22:PNV1:6:2:pic=Front/b3.jpg:250:40:0"};
        QTest::newRow("GMV640") << 8 << 10 << 25
                                << QStringList{"0:GMV640:6:1:pic=Front/tqa.jpg:250:20:0", "11:LBR9:6:1:pic=Front/tez/lbr9.jpg:250:20:8",
                                               "12:LBR9:6:1:pic=Front/tez/lbr9.jpg:250:20:8", "24:GMV640:6:1:pic=Front/tqa.jpg:250:20:0"};
    }

    void presets()
    {
        QFETCH(int, entry);
        QFETCH(int, code);
        QFETCH(int, slotCount);
        QFETCH(QStringList, boards);
        RackEditor e(dir());
        // Raising the module number to 1 first lets the check below prove that choosing a type
        // keeps it.
        QVERIFY(e.moduleNumberUp());
        QCOMPARE(RackEditor::typeOfListEntry(entry), quint8(code));
        QVERIFY(e.chooseBlockType(RackEditor::typeOfListEntry(entry)));
        QCOMPARE(e.block().type, quint8(code));
        QCOMPARE(e.block().slotCount(), slotCount);
        QCOMPARE(this->boards(e.block()), boards);
        QCOMPARE(e.block().moduleNumber, quint8(1)); // the module number stays
        for (const TEZ &t : e.block().slotRecords)
            QCOMPARE(t.facil, quint8(0xFF)); // fresh slots, presets leave the facility
        // The slot count of the last chosen type becomes the one for new blocks, so the block
        // added next takes 24 or 25 slots to match.
        QCOMPARE(e.newBlockSlotCount(), slotCount);
        QVERIFY(e.addBlock());
        QCOMPARE(e.block().slotCount(), slotCount); // a new block after GMV640 has 25 slots
    }

    // Codes with no entry in the type list. Choosing one is refused in the editor, while reading
    // one from a file keeps the code but adds no boards.
    void typesWithoutAPreset_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kept"); // when read from a file
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("PNV, never written by the editor") << 2 << 2;
        QTest::newRow("unknown") << 42 << 42;
    }

    void typesWithoutAPreset()
    {
        QFETCH(int, code);
        QFETCH(int, kept);
        RackEditor e(dir());
        QVERIFY(!e.chooseBlockType(quint8(code)));
        // The refusal leaves the fresh block's type byte at 0.
        QCOMPARE(e.block().type, quint8(0));
        RackBlock read = RackBlock::fresh();
        BlockPresets::applyRead(read, quint8(code), dir());
        QCOMPARE(read.type, quint8(kept));
        QVERIFY(!read.hasBoards());
    }

    // `type` here is the block's code, not a list entry, and 0 means no type is chosen. Worked
    // cases: the HRT preset holds four-wide boards at 0 and 12, so column 2 is covered and 4 is
    // free. A two-column board at 23 of 24 would need column 24, which does not exist, so it is
    // OutOfRange; at 22 it fits. On GMV640 (25 slots) column 24 exists but holds a preset board,
    // so the same board is Occupied instead. HRT boards have height 3 and PNV1 boards height 6,
    // hence the HeightMismatch rows.
    void placeBoard_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Placed>("before");
        QTest::addColumn<TEZ>("entry");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("result");
        using R = RackEditor::PlaceResult;
        using L = Placed;
        QTest::newRow("HRT: column 2 is occupied") << 6 << L{} << half() << 2 << int(R::Occupied);
        QTest::newRow("HRT: column 4 is free") << 6 << L{} << half() << 4 << int(R::Placed);
        QTest::newRow("HRT: a full-height board") << 6 << L{} << full() << 4 << int(R::HeightMismatch);
        QTest::newRow("PNV1: a half-height board") << 9 << L{} << half() << 5 << int(R::HeightMismatch);
        QTest::newRow("two columns at 23 of 24") << 0 << L{} << board("hrt4.jpg", 36, 125) << 23 << int(R::OutOfRange);
        QTest::newRow("two columns at 22 of 24") << 0 << L{} << board("hrt4.jpg", 36, 125) << 22 << int(R::Placed);
        QTest::newRow("GMV640: two columns reach the edge board") << 10 << L{} << board("x.jpg", 36, 250) << 23 << int(R::Occupied);
        QTest::newRow("GMV640: column 23") << 10 << L{} << full() << 23 << int(R::Placed);
        QTest::newRow("before the first column") << 0 << L{} << full() << -1 << int(R::OutOfRange);
        QTest::newRow("beyond the last column") << 0 << L{} << full() << 24 << int(R::OutOfRange);
        QTest::newRow("an empty block takes either height") << 0 << L{} << half() << 0 << int(R::Placed);
        QTest::newRow("the second column of a wide board") << 0 << L{{board("hrt4.jpg", 36, 125), 5}} << half() << 6 << int(R::Occupied);
        QTest::newRow("beside a wide board") << 0 << L{{board("hrt4.jpg", 36, 125), 5}} << half() << 7 << int(R::Placed);
        QTest::newRow("a wide board over a narrow one") << 0 << L{{half(), 6}} << board("hrt4.jpg", 36, 125) << 5 << int(R::Occupied);
        // A half board at 0 fixes the block's height, so a full board at 3 is refused even though
        // its columns are free.
        QTest::newRow("the last board's height decides") << 0 << L{{half(), 0}} << full() << 3 << int(R::HeightMismatch);
        // The MTX32 preset board is 24 columns wide from column 0, so every column is covered.
        QTest::newRow("MTX32 is full") << 1 << L{} << full() << 10 << int(R::Occupied);
    }

    // Rows whose `before` list holds boards must see each of them placed before the tested call
    // runs.
    void placeBoard()
    {
        QFETCH(int, type);
        QFETCH(Placed, before);
        QFETCH(TEZ, entry);
        QFETCH(int, column);
        QFETCH(int, result);
        RackEditor e(dir());
        if (type != 0)
            e.chooseBlockType(quint8(type));
        for (const auto &[b, c] : before)
            QCOMPARE(e.placeBoard(b, c), RackEditor::PlaceResult::Placed);
        // Copy of the document so a refused placement can be shown to change nothing at all.
        const RackDocument was = e.document();
        QCOMPARE(int(e.placeBoard(entry, column)), result);
        if (result == int(RackEditor::PlaceResult::Placed)) {
            QCOMPARE(e.block().slotRecords[size_t(column)], entry); // everything of the entry, charge type and facility too
            // Each column the board spans must report the board's first column as its owner; for a
            // two-column board at 22 that means `boardAt(22)` and `boardAt(23)` both return 22.
            for (int c = column; c < column + entry.span(); ++c)
                QCOMPARE(e.block().boardAt(c), column);
        } else {
            QCOMPARE(e.document(), was);
        }
    }

    // An `at` of -1 means the board comes from the type's preset rather than being placed first.
    // `column` may be any covered column: the HRT preset board at 12 is four wide, so Delete at 14
    // must free 12 through 15, and the DRQM/DRQC board at 4 frees 4 through 19.
    void removeBoardFreesAllItsColumns_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<TEZ>("entry");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("column"); // the current column when Delete is pressed
        QTest::addColumn<QList<int>>("freed");
        QTest::newRow("a picture 36 pixels wide") << 0 << board("hrt4.jpg", 36, 125) << 5 << 5 << QList<int>{5, 6};
        QTest::newRow("from its second column") << 0 << board("hrt4.jpg", 36, 125) << 5 << 6 << QList<int>{5, 6};
        QTest::newRow("a preset board of four columns") << 6 << TEZ() << -1 << 14 << QList<int>{12, 13, 14, 15};
        QTest::newRow("a board sixteen columns wide") << 7 << TEZ() << -1 << 4 << QList<int>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    }

    void removeBoardFreesAllItsColumns()
    {
        QFETCH(int, type);
        QFETCH(TEZ, entry);
        QFETCH(int, at);
        QFETCH(int, column);
        QFETCH(QList<int>, freed);
        RackEditor e(dir());
        if (type != 0)
            e.chooseBlockType(quint8(type));
        if (at >= 0)
            QCOMPARE(e.placeBoard(entry, at), RackEditor::PlaceResult::Placed);
        for (int c : freed)
            QVERIFY(e.block().occupied(c));
        QVERIFY(e.removeBoard(column));
        for (int c : freed)
            QVERIFY2(!e.block().occupied(c), qPrintable(QString::number(c)));
        // Removal resets the whole record at the board's first column to a fresh one, not only the
        // occupancy of its columns.
        QCOMPARE(e.block().slotRecords[size_t(freed.first())], TEZ::fresh());
        // A second Delete at the same column finds no board and is refused.
        QVERIFY(!e.removeBoard(column)); // nothing left there
    }

    // Covers the rack and block limits and the selection after removals. With one rack and one
    // block, neither removal is allowed.
    void racksAndBlocks()
    {
        RackEditor e(dir());
        QVERIFY(!e.removeLastRack());
        QVERIFY(!e.removeLastBlock());
        // Adds racks up to the limit; each new rack becomes current and starts with one fresh
        // block. The size check after the loop shows that the limit is 16.
        for (int i = 1; i < RackDocument::kMaxRacks; ++i) {
            QVERIFY(e.addRack());
            QCOMPARE(e.currentRack(), i);
            QCOMPARE(e.rack().blocks.size(), size_t(1));
            QCOMPARE(e.block(), RackBlock::fresh());
        }
        QVERIFY(!e.addRack());
        QCOMPARE(e.document().racks.size(), size_t(16));
        e.selectRack(3);
        QVERIFY(e.removeLastRack()); // the last one, not the selected one
        QCOMPARE(e.document().racks.size(), size_t(15));
        // Rack selection moves to the new last rack, index 14, even though rack 3 was selected and
        // survives.
        QCOMPARE(e.currentRack(), 14);

        // Filling the current rack up to the limit leaves block 7 current, so the limit is 8
        // blocks.
        for (int i = 1; i < RackDocument::kMaxBlocks; ++i)
            QVERIFY(e.addBlock());
        QVERIFY(!e.addBlock());
        QCOMPARE(e.currentBlock(), 7);
        e.selectBlock(2);
        QVERIFY(e.removeLastBlock());
        QCOMPARE(e.currentBlock(), 2); // not the removed one: the selection stays
        e.selectBlock(6);
        QVERIFY(e.removeLastBlock());
        QCOMPARE(e.currentBlock(), 5); // the removed one: the new last block
        QCOMPARE(e.rack().blocks.size(), size_t(6));
        // This rack now holds 6 blocks while every other rack holds one, and the document's row
        // count is 6.
        QCOMPARE(e.document().rowCount(), 6);
    }

    // The module number stays within 0..255 with no wrap-around: lowering it at 0 and raising it
    // at 255 are both refused.
    void moduleNumberLimits()
    {
        RackEditor e(dir());
        QVERIFY(!e.moduleNumberDown());
        for (int i = 0; i < 255; ++i)
            QVERIFY(e.moduleNumberUp());
        QCOMPARE(e.block().moduleNumber, quint8(255));
        QVERIFY(!e.moduleNumberUp());
        QVERIFY(e.moduleNumberDown());
        QCOMPARE(e.block().moduleNumber, quint8(254));
    }

    // Which parts of the block view are shown for each type, and the height of its picture row.
    // The row height matches the preset pictures, 125 for the half-height types and 250 otherwise;
    // an empty block uses 250.
    void shownParts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("moduleNumber");
        QTest::addColumn<bool>("packets");
        QTest::addColumn<int>("rowHeight");
        QTest::newRow("no boards") << 0 << false << false << 250;
        QTest::newRow("FWZ") << 3 << false << false << 125;
        QTest::newRow("DRQM") << 4 << false << false << 125;
        QTest::newRow("MTX32") << 1 << true << false << 250;
        QTest::newRow("HRT") << 6 << true << false << 125;
        QTest::newRow("PNV1") << 9 << true << true << 250;
        QTest::newRow("GMV640") << 10 << true << true << 250;
    }

    void shownParts()
    {
        QFETCH(int, type);
        QFETCH(bool, moduleNumber);
        QFETCH(bool, packets);
        QFETCH(int, rowHeight);
        RackEditor e(dir());
        if (type != 0)
            e.chooseBlockType(quint8(type));
        QCOMPARE(RackEditor::showsModuleNumber(e.block()), moduleNumber);
        QCOMPARE(RackEditor::showsPackets(e.block()), packets);
        QCOMPARE(RackEditor::pictureRowHeight(e.block()), rowHeight);
    }

    // Packet numbers go only on slots 11 and 12, the LBR positions of the PNV1 preset, and must
    // lie in 0..0x7F. Worked case: rack 1 block 0 is module 12 like rack 0 block 0, which already
    // holds packet 5, so setting 5 there is a Conflict while 6 is Set.
    void packetNumber_data()
    {
        QTest::addColumn<int>("rack");
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("result");
        using R = RackEditor::PacketResult;
        // The station: rack 0 block 0 PNV1 module 12 with packet 5 in slot 11; rack 0 block 1
        // PNV1 module 1; rack 1 block 0 PNV1 module 12; rack 1 block 1 GMV640 module 12; rack 1
        // block 2 PNV1 module 7 without its slot 12 board.
        QTest::newRow("module 12 with packet 5 elsewhere") << 1 << 0 << 11 << 5 << int(R::Conflict);
        QTest::newRow("module 1 with packet 0x19 beside module 12 packet 5") << 0 << 1 << 11 << 0x19 << int(R::Set);
        QTest::newRow("module 1 with packet 0x25") << 0 << 1 << 12 << 0x25 << int(R::Set);
        // The conflict search skips the slot being set, so writing back its own value succeeds.
        QTest::newRow("the slot's own value again") << 0 << 0 << 11 << 5 << int(R::Set);
        // Slot 12 of the same block has the same module, so packet 5 clashes with slot 11.
        QTest::newRow("the other slot of the same block") << 0 << 0 << 12 << 5 << int(R::Conflict);
        QTest::newRow("another packet of module 12") << 1 << 0 << 12 << 6 << int(R::Set);
        // The boards of a GMV640 block are checked against the LBR boards of the PNV1 blocks too.
        QTest::newRow("a LBR9 board of a GMV640 block, module 12 packet 5") << 1 << 1 << 11 << 5 << int(R::Conflict);
        QTest::newRow("a LBR9 board of a GMV640 block, module 12 packet 9") << 1 << 1 << 11 << 9 << int(R::Set);
        // 0x80 is one above the allowed maximum of 0x7F.
        QTest::newRow("beyond 0x7F") << 0 << 1 << 11 << 0x80 << int(R::OutOfRange);
        QTest::newRow("negative") << 0 << 1 << 11 << -1 << int(R::OutOfRange);
        // Slot 10 holds no LBR position, so it is out of range whatever the value.
        QTest::newRow("slot 10") << 0 << 1 << 10 << 1 << int(R::OutOfRange);
        // That block's slot 12 board was removed while the station was built, so there is nothing
        // to take a packet.
        QTest::newRow("a removed board") << 1 << 2 << 12 << 1 << int(R::NoBoard);
    }

    void packetNumber()
    {
        QFETCH(int, rack);
        QFETCH(int, block);
        QFETCH(int, slot);
        QFETCH(int, value);
        QFETCH(int, result);
        RackEditor e(dir());
        // Only raises the number, one command at a time, which is enough because every block here
        // starts from 0.
        auto setModule = [&e](int m) {
            while (e.block().moduleNumber < m)
                e.moduleNumberUp();
        };
        e.chooseBlockType(9);
        setModule(12);
        QCOMPARE(e.packetStartValue(11), 0x7F); // not set yet
        QCOMPARE(e.setPacketNumber(11, 5), RackEditor::PacketResult::Set);
        QCOMPARE(e.packetStartValue(11), 5);
        e.addBlock();
        e.chooseBlockType(9);
        setModule(1);
        e.addRack();
        e.chooseBlockType(9);
        setModule(12);
        e.addBlock();
        e.chooseBlockType(10);
        setModule(12);
        e.addBlock();
        e.chooseBlockType(9);
        setModule(7);
        // Removes the slot 12 board of rack 1 block 2, the case behind the NoBoard row.
        QVERIFY(e.removeBoard(12));

        e.selectRack(rack);
        e.selectBlock(block);
        // Clamping keeps slot -1 and the other rows indexable. Together with the check below, it
        // shows that a successful set stores the packet number in the slot's `facil` byte and that
        // any refusal leaves that byte as it was.
        const quint8 before = e.block().slotRecords[size_t(std::clamp(slot, 0, 24))].facil;
        QCOMPARE(int(e.setPacketNumber(slot, value)), result);
        const quint8 after = e.block().slotRecords[size_t(std::clamp(slot, 0, 24))].facil;
        QCOMPARE(after, result == int(RackEditor::PacketResult::Set) ? quint8(value) : before);
    }

    // Records a snapshot after every successful command, then checks that undo walks back through
    // each earlier document and redo forward again.
    void undoAndRedoGiveBackEveryState()
    {
        RackEditor e(dir());
        QSignalSpy modified(&e, &RackEditor::modifiedChanged);
        std::vector<Snapshot> states{snapshot(e)};
        // Asserts that the command was accepted, then records the state it produced.
        auto step = [&](bool done) {
            QVERIFY(done);
            states.push_back(snapshot(e));
        };
        step(e.chooseBlockType(9));
        step(e.moduleNumberUp());
        e.moduleNumberUp(); // steps of the module number on one block make one undo step
        e.moduleNumberUp();
        // The two extra steps merged into the previous undo entry, so they replace the last
        // snapshot instead of adding one.
        states.back() = snapshot(e);
        step(e.setPacketNumber(11, 0x22) == RackEditor::PacketResult::Set);
        // PNV1 presets cover columns 0–1, 11, 12 and 22–23, so column 5 is free and the
        // full-height board matches the block's height.
        step(e.placeBoard(full(), 5) == RackEditor::PlaceResult::Placed);
        step(e.addRack());
        step(e.chooseBlockType(6));
        // The HRT preset covers 0–3 and 12–15; columns 6 and 7 are free for the two-column board.
        step(e.placeBoard(board("hrt4.jpg", 36, 125), 6) == RackEditor::PlaceResult::Placed);
        step(e.addBlock());
        step(e.chooseBlockType(10));
        e.selectRack(0); // selection is not an edit
        // Acts on rack 0, block 0, the PNV1 block, and removes its slot 12 LBR board.
        step(e.removeBoard(12));
        step(e.addBlock());
        step(e.removeLastBlock());
        step(e.removeLastRack());
        // One undo entry per recorded step: the merged module steps and the bare selection change
        // added none.
        QCOMPARE(e.undoStack().count(), int(states.size()) - 1);
        QVERIFY(e.isModified());
        QVERIFY(!modified.isEmpty());

        // The documents come back exactly; the selection is the one each command was given.
        for (size_t i = states.size() - 1; i > 0; --i) {
            e.undoStack().undo();
            QVERIFY2(e.document() == states[i - 1].document, qPrintable(QStringLiteral("undo to state %1").arg(i - 1)));
        }
        QVERIFY(!e.undoStack().canUndo());
        // Back at the first state the stack is clean again, so the editor no longer counts as
        // modified.
        QVERIFY(!e.isModified());
        for (size_t i = 1; i < states.size(); ++i) {
            e.undoStack().redo();
            QVERIFY2(e.document() == states[i].document, qPrintable(QStringLiteral("redo to state %1").arg(i)));
        }
        // The last redone command removed rack 1 from rack 0's selection, so rack 0 is current
        // again.
        QCOMPARE(e.currentRack(), 0);
        // A refused command adds nothing to the history.
        const int count = e.undoStack().count();
        // Column 0 of rack 0 block 0 holds the PNV1 preset board, so the placement is refused.
        QCOMPARE(e.placeBoard(full(), 0), RackEditor::PlaceResult::Occupied);
        QCOMPARE(e.undoStack().count(), count);
    }

    // Module steps on one block merge into a single command; when they net to zero, nothing is
    // left to undo and the document is clean.
    void stepsThatCancelOutLeaveNoHistory()
    {
        RackEditor e(dir());
        e.moduleNumberUp();
        e.moduleNumberUp();
        e.moduleNumberDown();
        e.moduleNumberDown();
        QCOMPARE(e.block().moduleNumber, quint8(0));
        QVERIFY(!e.undoStack().canUndo());
        QVERIFY(!e.isModified());
    }

    // `setup` lists words applied in order to the editor; `problems` lists the messages
    // checksBeforeSave returns, each naming the rack, block and slot of a board. Worked case for
    // the last row: the second block takes packets 5 and 7 as module 4, so both sets succeed, then
    // drops to module 3. Slot 11 of both blocks then holds module 3 with packet 5, and both are
    // reported; slot 12 differs (6 and 7) and is not.
    void checksBeforeSave_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("problems");
        QTest::newRow("boards of the presets and of the catalogue") << "mtx32 hrt-board pnv1-packets" << QStringList{};
        QTest::newRow("a board without a type")
            << "unknown-board" << QStringList{"Статив 0, блок 0, место 3: плата \"board5\" без типа в файл не записывается"};
        QTest::newRow("slot 24 of a GMV640 block")
            << "gmv-24" << QStringList{"Статив 0, блок 0, место 24: плата \"JQ\" в этом месте блока в файл не записывается"};
        QTest::newRow("the edge of a PNV1 block")
            << "pnv1-packets pnv1-edge" << QStringList{"Статив 0, блок 0, место 22: плата \"JQ\" в этом месте блока в файл не записывается"};
        QTest::newRow("packets not set")
            << "pnv1" << QStringList{"Статив 0, блок 0, место 11: у платы LBR модуля 3 не задан номер пакета",
                                     "Статив 0, блок 0, место 12: у платы LBR модуля 3 не задан номер пакета"};
        QTest::newRow("a module and packet held twice")
            << "pnv1-packets second-pnv1-same-module"
            << QStringList{"Статив 0, блок 0, место 11: модуль 3 с пакетом 0x05 есть и у другой платы LBR",
                           "Статив 0, блок 1, место 11: модуль 3 с пакетом 0x05 есть и у другой платы LBR"};
    }

    void checksBeforeSave()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, problems);
        RackEditor e(dir());
        for (const QString &s : setup.split(u' ')) {
            if (s == QLatin1String("mtx32")) {
                e.chooseBlockType(1);
                e.addBlock();
            } else if (s == QLatin1String("hrt-board")) {
                e.chooseBlockType(6);
                e.placeBoard(half(), 4);
                e.addBlock();
            } else if (s == QLatin1String("pnv1") || s == QLatin1String("pnv1-packets")) {
                e.chooseBlockType(9);
                // Climbs from 0 to module 3 in single steps.
                while (e.block().moduleNumber < 3)
                    e.moduleNumberUp();
                if (s == QLatin1String("pnv1-packets")) {
                    e.setPacketNumber(11, 5);
                    e.setPacketNumber(12, 6);
                }
            } else if (s == QLatin1String("pnv1-edge")) {
                e.removeBoard(22);
                e.placeBoard(full(), 22);
            } else if (s == QLatin1String("unknown-board")) {
                e.placeBoard(board("board5.jpg", 20, 250), 3);
            } else if (s == QLatin1String("gmv-24")) {
                e.chooseBlockType(10);
                // Frees slot 24 so a catalogue board can stand in the GMV640 edge position that
                // the check rejects.
                e.removeBoard(24);
                e.placeBoard(full(), 24);
            } else if (s == QLatin1String("second-pnv1-same-module")) {
                // Module 4 gets packet 5, then becomes module 3.
                e.addBlock();
                e.chooseBlockType(9);
                while (e.block().moduleNumber < 4)
                    e.moduleNumberUp();
                e.setPacketNumber(11, 5);
                e.setPacketNumber(12, 7);
                e.moduleNumberDown();
            }
        }
        QCOMPARE(e.checksBeforeSave(), problems);
    }

    // Each expected string is pos/num/type/facil exactly as the XML builder writes it. PNV1 and
    // GMV640 export their two LBR boards at 11 and 12, MTX32 exports none, and on a block with no
    // type a known catalogue board is a charge while board5 is not.
    void exportedCharges_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<TEZ>("entry");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("charges");
        QTest::newRow("PNV1: the two LBR boards") << 9 << TEZ() << -1 << QStringList{"11/9/2/FF", "12/10/2/FF"};
        QTest::newRow("HRT: a board at column 4") << 6 << half() << 4 << QStringList{"4/0/4/00"};
        QTest::newRow("HRT: the second range") << 6 << half("wyd3.jpg") << 16 << QStringList{"16/8/5/0"};
        QTest::newRow("SGN7") << 8 << half("zopt.jpg") << 12 << QStringList{"12/2/6/00"};
        QTest::newRow("DRQM/DRQC: the second range") << 7 << half() << 21 << QStringList{"21/5/4/0"};
        QTest::newRow("MTX32: nothing") << 1 << TEZ() << -1 << QStringList{};
        QTest::newRow("GMV640: the LBR9 boards") << 10 << TEZ() << -1 << QStringList{"11/11/8/FF", "12/12/8/FF"};
        QTest::newRow("no type: a catalogue board") << 0 << full("kuv.jpg") << 7 << QStringList{"7/7/3/00"};
        QTest::newRow("no type: an unknown board is not a charge") << 0 << full("board5.jpg") << 7 << QStringList{};
    }

    // `column` -1 leaves the block with its preset boards only.
    void exportedCharges()
    {
        QFETCH(int, type);
        QFETCH(TEZ, entry);
        QFETCH(int, column);
        QFETCH(QStringList, charges);
        RackEditor e(dir());
        if (type != 0)
            e.chooseBlockType(quint8(type));
        if (column >= 0)
            QCOMPARE(e.placeBoard(entry, column), RackEditor::PlaceResult::Placed);
        QCOMPARE(this->charges(e.document()), charges);
    }

    // Builds two racks that use every preset type along with catalogue boards, passes the checks,
    // saves and reopens, and expects an equal document.
    void saveThenOpenIsEqual()
    {
        RackEditor e(dir());
        e.chooseBlockType(9);
        e.moduleNumberUp();
        e.setPacketNumber(11, 0x23);
        e.setPacketNumber(12, 0x24);
        e.placeBoard(full(), 3);
        e.placeBoard(full("kuv.jpg"), 4);
        e.addBlock();
        e.chooseBlockType(1);
        e.addBlock();
        e.chooseBlockType(6);
        e.placeBoard(half(), 4);
        e.placeBoard(board("hrt4.jpg", 36, 125), 16);
        e.addRack();
        e.chooseBlockType(10);
        // Takes the GMV640 module number to 200, well away from the defaults, so the round trip
        // carries a non-trivial value.
        for (int i = 0; i < 200; ++i)
            e.moduleNumberUp();
        e.placeBoard(full("jq11.jpg"), 3);
        e.addBlock();
        e.chooseBlockType(7);
        e.placeBoard(half("zopt.jpg"), 2);
        // The DRQM/DRQC preset covers 4–19 and 23, so 2 and 20 are free.
        e.placeBoard(half("wyd3.jpg"), 20);
        e.addBlock();
        e.chooseBlockType(8);
        // SGN7 presets cover 0–9 and 14–23; a one-column board fits at 10.
        e.placeBoard(half("hrt4.jpg"), 10);
        e.addBlock();
        e.chooseBlockType(3);
        e.addBlock();
        e.chooseBlockType(4);
        e.addBlock();
        e.chooseBlockType(5);
        QVERIFY(e.checksBeforeSave().isEmpty());

        const QString path = station_.filePath(QStringLiteral("Stativ.xml"));
        QString error;
        QVERIFY2(e.save(path, &error), qPrintable(error));
        QCOMPARE(e.fileName(), path);
        // A successful save records the path and marks the current state as clean.
        QVERIFY(!e.isModified());

        RackEditor opened(dir());
        // An extra rack in the target editor shows that opening replaces the document rather than
        // merging into it.
        opened.addRack(); // something to replace
        QStringList warnings;
        QVERIFY2(opened.open(path, &error, &warnings), qPrintable(error));
        QCOMPARE(opened.document(), e.document());
        // No picture files exist in the station, so the single warning lists every picture once,
        // in order of first appearance by rack, block and slot. For example, lbr.jpg appears once
        // although two slots use it.
        QCOMPARE(warnings, QStringList{QStringLiteral("Не найдены рисунки плат: b1.jpg, jq.jpg, kuv.jpg, lbr.jpg, b3.jpg, "
                                                      "mtx32.jpg, hrt1.jpg, hrte.jpg, hrt4.jpg, tqa.jpg, jq11.jpg, lbr9.jpg, "
                                                      "zopt.jpg, drqm1.jpg, wyd3.jpg, drqm2.jpg, sgn71.jpg, sgn72.jpg, fwz.jpg, "
                                                      "drqm.jpg, mtx128.jpg")});
        QVERIFY(!opened.isModified());
        // Opening starts a fresh history with rack 0, block 0 selected.
        QVERIFY(!opened.undoStack().canUndo());
        QCOMPARE(opened.currentRack(), 0);
        QCOMPARE(opened.currentBlock(), 0);
    }

    // Files the reader must refuse: parser errors and the reader's own messages. A `ver` attribute
    // is required. `ChargeCount` must fit a block's slot count. The rows show that `col` indexes
    // the rack, so 16 would be a seventeenth.
    void openFailureKeepsTheDocument_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("no ver") << QByteArray("<stativ count='1'><block row='0' col='0' type='1' ChargeCount='24'/></stativ>")
                                << QStringLiteral("Несовместимая версия документа");
        QTest::newRow("broken XML") << QByteArray("<stativ ver='m2'><block row='0'") << QStringLiteral("Tag not terminated properly");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("Unexpected end of data");
        QTest::newRow("slots out of range") << QByteArray("<stativ ver='m2'><block row='0' col='0' type='1' ChargeCount='99'/></stativ>")
                                            << QStringLiteral("Атрибут \"ChargeCount\" элемента \"block\" отсутствует или неверен");
        QTest::newRow("a 17th rack") << QByteArray("<stativ ver='m2'><block row='0' col='16' type='1' ChargeCount='24'/></stativ>")
                                     << QStringLiteral("Атрибут \"col\" элемента \"block\" отсутствует или неверен");
    }

    void openFailureKeepsTheDocument()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        RackEditor e(dir());
        // Gives the block a type so the saved good file is not an empty default.
        e.chooseBlockType(9);
        QString error;
        const QString good = station_.filePath(QStringLiteral("good.xml"));
        QVERIFY(e.save(good, &error));
        // An edit after saving leaves the editor modified with one undo entry more, so the checks
        // below can show all of that survives.
        e.addRack();
        const Snapshot before = snapshot(e);
        const int history = e.undoStack().count();

        const QString bad = station_.filePath(QStringLiteral("bad.xml"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // Connected only after the setup, so it counts signals raised by the failed open alone.
        QSignalSpy changed(&e, &RackEditor::documentChanged);
        QVERIFY(!e.open(bad, &error));
        QCOMPARE(error, message);
        QVERIFY(snapshot(e) == before);
        // A failed open keeps the earlier file name.
        QCOMPARE(e.fileName(), good);
        QCOMPARE(e.undoStack().count(), history);
        QVERIFY(e.isModified());
        QCOMPARE(changed.count(), 0);
    }

    // Opening a one-rack file into an editor holding three racks replaces them and emits
    // documentChanged exactly once.
    void openAfterThreeRacksShowsOne()
    {
        RackEditor one(dir());
        QString error;
        const QString path = station_.filePath(QStringLiteral("one.xml"));
        QVERIFY(one.save(path, &error));
        RackEditor e(dir());
        e.addRack();
        e.addRack();
        QSignalSpy changed(&e, &RackEditor::documentChanged);
        QVERIFY(e.open(path, &error));
        QCOMPARE(e.document().racks.size(), size_t(1));
        QCOMPARE(changed.count(), 1);
    }

    // A new document resets to one rack with an untyped block, no file name and an empty history,
    // but the block keeps 25 slots, the count of the last chosen type (GMV640).
    void newDocumentKeepsTheSlotCount()
    {
        RackEditor e(dir());
        e.addRack();
        e.chooseBlockType(10);
        QString error;
        QVERIFY(e.save(station_.filePath(QStringLiteral("n.xml")), &error));
        e.newDocument();
        QCOMPARE(e.document().racks.size(), size_t(1));
        QCOMPARE(e.block().slotCount(), 25);
        QCOMPARE(e.block().type, quint8(0));
        QVERIFY(e.fileName().isEmpty());
        QVERIFY(!e.undoStack().canUndo());
        QCOMPARE(e.currentRack(), 0);
    }
};

// Creates a QCoreApplication with no GUI and runs every private slot; the included .moc file is
// needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(RackEditorTest)
#include "RackEditorTest.moc"
