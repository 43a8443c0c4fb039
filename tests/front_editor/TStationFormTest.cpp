/*
 * Drives the editor's main window offscreen through the same widgets a user touches, finding them
 * by object name and checking the RackEditor document behind them. Each test makes its own
 * StationDir, so a window sees only that folder's pictures, zelvar.ini and language files. Message
 * boxes are answered by a ModalDriver built before the action, given the answers for the boxes the
 * test expects in the order they come, and its seen list is checked afterwards. File dialogs are
 * replaced through setFileChooser with lambdas returning fixed paths. Boards are placed by a
 * simulated drag from CatalogueGrid into FrontGrid, so the drag's data and the front's drop checks
 * are both exercised.
 */
#include "StationDir.h"
#include "access/ModalDriver.h"

#include "front_editor/RackEditor.h"
#include "front_editor/ui/BoardDrag.h"
#include "front_editor/ui/CatalogueGrid.h"
#include "front_editor/ui/FrontGrid.h"
#include "front_editor/ui/RackColumns.h"
#include "front_editor/ui/TStationForm.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolButton>
#include <QUndoStack>

// The editor's window offscreen: what a fresh editor shows, the language files, choosing block
// types, dragging boards from the catalogue onto the front and removing them with the keys, undo
// and redo, the packet panel, opening (with its refusals and warnings), saving with its checks,
// the unsaved-changes question, the export of the fronts, and how it looks.
class TStationFormTest : public QObject {
    Q_OBJECT

private:
    // A missing object name is logged with that name and null is returned; callers use the result
    // directly, so the names asked for here must match the form's.
    template<class T>
    static T *child(QWidget &w, const char *name)
    {
        T *c = w.findChild<T *>(QLatin1String(name));
        if (!c)
            qWarning("no %s", name);
        return c;
    }
    // Collects the row texts in order, so a list's contents compare as one QStringList.
    static QStringList items(QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Clicks the centre of the row so the type is chosen through the list's own click handling.
    // The entry is the row position, not the block type code: row 5 (HRT) gives type 6, as
    // dragAndDropAndKeys checks.
    static void clickType(TStationForm &w, int entry)
    {
        auto *list = child<QListWidget>(w, "teztype");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(entry)).center());
    }
    // Compares the names as shown, so a language file that renames a board (LBR-c) changes the
    // name that must be asked for; -1 makes dragBoard report failure.
    static int catalogueIndex(TStationForm &w, const QString &name)
    {
        for (int i = 0; i < w.catalogue().size(); ++i)
            if (w.catalogue().entry(i).name == name)
                return i;
        return -1;
    }
    // Front columns are taken as 20 pixels wide from x = 0, so column 8 is hit at x = 170;
    // aNewEditor's width of 24 * 20 + 1 checks that grid.
    static QPoint columnCenter(int column) { return QPoint(column * 20 + 10, 100); }

    // Drags a board from the catalogue with the mouse: the catalogue starts the drag, and the drop
    // is delivered to the front at column, as the window system would.
    static bool dragBoard(TStationForm &w, const QString &name, int column)
    {
        CatalogueGrid *selector = w.selector();
        const int index = catalogueIndex(w, name);
        if (index < 0)
            return false;
        QMimeData *dragged = nullptr;
        // No real drag loop runs: the catalogue hands the data it built to this executor, which
        // keeps it for the drop; the second argument is ignored.
        selector->setDragExecutor([&dragged](QMimeData *data, int) { dragged = data; });
        // Presses 5 pixels inside the entry's column, then moves 30 pixels down.
        const QPoint start(selector->columnLeft(index) + 5, 50);
        QTest::mousePress(selector, Qt::LeftButton, {}, start);
        // Built by hand so that the move reports the left button as held while the mouse moves.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, 30)), QPointF(selector->mapToGlobal(start + QPoint(0, 30))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(selector, &move);
        QTest::mouseRelease(selector, Qt::LeftButton, {}, start + QPoint(0, 30));
        // Without data the catalogue started no drag, so nothing is dropped and the drag counts as
        // failed.
        if (!dragged)
            return false;
        const bool accepted = drop(w.front(), dragged, column);
        // The data is deleted once the drop is over; drop only reads it.
        delete dragged;
        return accepted;
    }
    // Sends enter, move and drop in the order a window system does. A refused enter ends the
    // sequence with false, since a real drag would never reach the drop. The result is whether the
    // front accepted the drop, which does not mean a board was placed (see the JQ drop on an HRT
    // block).
    static bool drop(FrontGrid *front, QMimeData *data, int column)
    {
        const QPointF at(columnCenter(column));
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(front, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(front, &move);
        QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(front, &dropped);
        return dropped.isAccepted();
    }
    static ModalDriver::Step press(QMessageBox::StandardButton which)
    {
        // The QVERIFY inside the step fails the test when the box is not a QMessageBox or has no
        // such button.
        return [which](QWidget *w) {
            auto *m = qobject_cast<QMessageBox *>(w);
            QVERIFY(m && m->button(which));
            m->button(which)->click();
        };
    }

    // A two-rack station: PNV1 with its packets and boards, MTX32 and HRT with boards; GMV640 and
    // DRQM/DRQC in the second rack.
    static void composeTwoRacks(TStationForm &w)
    {
        RackEditor &e = w.editor();
        clickType(w, 7); // PNV1
        // BitBtn9 raises the module number by one per press (counters sees 2 after two), so five
        // presses give module 5, the "модуль 5" the export caption checks.
        for (int i = 0; i < 5; ++i)
            w.findChild<QToolButton *>(QStringLiteral("BitBtn9"))->click();
        // Packet numbers are set on the editor directly rather than through the packet panel.
        e.setPacketNumber(11, 0x21);
        e.setPacketNumber(12, 0x22);
        for (int c : {2, 3, 4, 5, 6, 7, 8})
            QVERIFY(dragBoard(w, QStringLiteral("JQ"), c));
        QVERIFY(dragBoard(w, QStringLiteral("KUV"), 21));
        // addBlock makes the new block current, so the next type click types the new block; the
        // export captions "Блок1, MTX32" and "Блок2, FWZ" depend on this order.
        e.addBlock();
        clickType(w, 3); // MTX32
        e.addBlock();
        clickType(w, 5); // HRT
        QVERIFY(dragBoard(w, QStringLiteral("HRTE"), 4));
        QVERIFY(dragBoard(w, QStringLiteral("HRT4"), 6));
        QVERIFY(dragBoard(w, QStringLiteral("WYD3"), 16));
        // The new rack becomes current, so GMV640 and the later blocks go into the second rack,
        // "Статив1" in the export.
        e.addRack();
        clickType(w, 8); // GMV640
        QVERIFY(dragBoard(w, QStringLiteral("JQ11"), 2));
        QVERIFY(dragBoard(w, QStringLiteral("LBR9"), 3));
        e.addBlock();
        clickType(w, 2); // DRQM/DRQC
        QVERIFY(dragBoard(w, QStringLiteral("ZOPT"), 1));
        e.addBlock();
        clickType(w, 0); // FWZ
    }

private Q_SLOTS:
    void aNewEditor()
    {
        StationDir station;
        TStationForm w(ProgramDir(station.root()));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A fresh document's title, the same text the unsaved-changes question quotes.
        QCOMPARE(w.windowTitle(), QStringLiteral("Безамянный"));
        QCOMPARE(w.rackColumns()->count(), 1);
        QCOMPARE(items(child<QListWidget>(w, "StativListbox")), QStringList{"Статив0"});
        QCOMPARE(items(child<QListWidget>(w, "BlokListbox")), QStringList{"Блок0"});
        QCOMPARE(child<QGroupBox>(w, "GroupBox5")->title(), QStringLiteral("Статив0"));
        // 24 places of 20 pixels and a closing pixel for the default block; GMV640's front is 25
        // places wide (counters).
        QCOMPARE(w.front()->width(), 24 * 20 + 1);
        QCOMPARE(items(child<QListWidget>(w, "teztype")),
                 QStringList({"FWZ", "DRQM", "DRQM/DRQC", "MTX32", "MTX128", "HRT", "SGN7", "PNV1", "GMV640"}));
        QCOMPARE(child<QToolButton>(w, "SpeedButton3")->toolTip(), QStringLiteral("Новый"));
        QCOMPARE(child<QToolButton>(w, "SpeedButton1")->toolTip(), QStringLiteral("Открыть..."));
        QCOMPARE(child<QToolButton>(w, "SpeedButton2")->toolTip(), QStringLiteral("Сохранить"));
        QVERIFY(!child<QGroupBox>(w, "GroupBox4")->isVisible());
        QVERIFY(!child<QLabel>(w, "Panel3")->isVisible());
        QVERIFY(child<QWidget>(w, "TFrame1")->isVisible());
        QCOMPARE(w.catalogue().size(), 9);
        QVERIFY(w.catalogueMessage().isEmpty());
        QCOMPARE(child<QAction>(w, "Undo1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(child<QAction>(w, "Redo1")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        // These object names are the ones the tests and language file sections address by name;
        // QVERIFY2 prints the one that is missing.
        for (const char *name : {"MainMenu1", "File1", "N1", "N2", "N3", "N4", "N6", "N7", "ToolBar1", "advcg", "CasAdv", "SelectorAdv",
                                 "GroupBox2", "GroupBox3", "BitBtn3", "BitBtn4", "BitBtn5", "BitBtn6", "BitBtn9", "BitBtn10",
                                 "Panel4", "Panel6", "Label2", "AdvSpinEdit6", "BitBtn7", "BitBtn8", "SpeedForm1"})
            QVERIFY2(w.findChild<QObject *>(QLatin1String(name)), name);
    }

    void withoutTheCatalogueFolder()
    {
        // Without the Front folder, the form shows a "Path ... not found!" box and hides TFrame1.
        StationDir station(false);
        ModalDriver driver({ModalDriver::ok()});
        TStationForm w(ProgramDir(station.root()));
        w.show();
        // The box may come only after show, so the count is polled for up to 20 seconds instead of
        // being checked once.
        QTRY_COMPARE_WITH_TIMEOUT(driver.seen.size(), 1, 20000);
        QVERIFY(driver.seen.first().startsWith(QLatin1String("Path ")));
        QVERIFY(driver.seen.first().endsWith(QLatin1String(" not found!")));
        QVERIFY(!child<QWidget>(w, "TFrame1")->isVisible());
    }

    void language_data()
    {
        QTest::addColumn<QString>("localization");
        QTest::addColumn<bool>("shipFile");
        QTest::addColumn<bool>("english");
        // English appears only when zelvar.ini names English.lng and Panoral.eng is present, or
        // when the ini names Panoral.eng itself; Russian.lng with no Panoral.rus, a missing
        // Panoral.eng or no ini at all leave the built-in Russian texts.
        QTest::newRow("English.lng with Panoral.eng") << "English.lng" << true << true;
        QTest::newRow("English.lng without Panoral.eng") << "English.lng" << false << false;
        QTest::newRow("Russian.lng, no Panoral.rus") << "Russian.lng" << true << false;
        QTest::newRow("a file named directly") << "Panoral.eng" << true << true;
        QTest::newRow("no zelvar.ini") << "" << true << false;
    }

    void language()
    {
        QFETCH(QString, localization);
        QFETCH(bool, shipFile);
        QFETCH(bool, english);
        StationDir station;
        if (!localization.isEmpty())
            station.setLocalization(localization);
        if (shipFile)
            QVERIFY(QFile::copy(StationDir::sourcePath(QStringLiteral("lang/Panoral.eng")), station.file(QStringLiteral("Panoral.eng"))));
        TStationForm w(ProgramDir(station.root()));
        // Picks the expected English or Russian text for the current row.
        auto en = [english](const char *e, const char *r) { return QString::fromUtf8(english ? e : r); };
        QCOMPARE(w.windowTitle(), en("Untitled", "Безамянный"));
        QCOMPARE(child<QAction>(w, "N1")->text(), en("New", "Новый"));
        QCOMPARE(child<QToolButton>(w, "SpeedButton3")->toolTip(), en("New", "Новый"));
        QCOMPARE(child<QAction>(w, "N6")->text(), en("Close", "Закрыть"));
        QCOMPARE(child<QGroupBox>(w, "GroupBox3")->title(), en("Number of racks", "Количество стативов"));
        QCOMPARE(items(child<QListWidget>(w, "StativListbox")), QStringList{en("Rack0", "Статив0")});
        QCOMPARE(items(child<QListWidget>(w, "BlokListbox")), QStringList{en("Block0", "Блок0")});
        QCOMPARE(w.aboutPanel()->windowTitle(), en("About", "О программе"));
    }

    void namedStringsOfAnotherLanguageFile()
    {
        StationDir station;
        station.setLocalization(QStringLiteral("Custom.lng"));
        // The [Strings] keys rename the first and last block types and the LBR board, and the
        // [TStationForm] key N3 names the save action; its text then shows as SpeedButton2's
        // tooltip.
        station.write(QStringLiteral("Custom.lng"),
                      "[Strings]\r\nSTR6=FWZ-c\r\nSTR30=GMV640-c\r\nSTR15=LBR-c\r\nSTR18=clash\r\n[TStationForm]\r\nN3=Store\r\n");
        TStationForm w(ProgramDir(station.root()));
        const QStringList types = items(child<QListWidget>(w, "teztype"));
        QCOMPARE(types.first(), QStringLiteral("FWZ-c"));
        QCOMPARE(types.last(), QStringLiteral("GMV640-c"));
        // The renamed LBR entry keeps its board type code 2.
        QCOMPARE(w.catalogue().entry(catalogueIndex(w, QStringLiteral("LBR-c"))).chargeType, quint8(2));
        QCOMPARE(child<QToolButton>(w, "SpeedButton2")->toolTip(), QStringLiteral("Store"));
    }

    void dragAndDropAndKeys()
    {
        StationDir station;
        TStationForm w(ProgramDir(station.root()));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        clickType(w, 5); // HRT
        QCOMPARE(w.editor().block().type, quint8(6));
        const RackBlock hrt = w.editor().block();

        // Column 2 is already occupied in a fresh HRT block, so this drop must leave the block
        // equal to the copy taken before it.
        dragBoard(w, QStringLiteral("HRTE"), 2); // occupied: refused
        QCOMPARE(w.editor().block(), hrt);
        QVERIFY(dragBoard(w, QStringLiteral("HRTE"), 4));
        QCOMPARE(w.editor().block().slotRecords[4].name, QStringLiteral("HRTE"));
        QCOMPARE(w.editor().block().slotRecords[4].chargeType, quint8(4));
        // The front accepts this drop and moves its current column to 8, yet no board is placed
        // there.
        QVERIFY(dragBoard(w, QStringLiteral("JQ"), 8)); // a full-height board on a half-height block: refused
        QVERIFY(!w.editor().block().occupied(8));
        QCOMPARE(w.front()->currentColumn(), 8);

        // A drag that is not a board of this editor's catalogue is not taken.
        QMimeData text;
        text.setText(QStringLiteral("JQ"));
        // Plain text is not a board drag at all.
        QVERIFY(!drop(w.front(), &text, 9));
        QMimeData foreign;
        foreign.setData(QLatin1String(BoardDrag::kMimeType), "1 0");
        // Data under the board mime type that this window's catalogue did not produce is refused
        // as well, and the column stays empty.
        QVERIFY(!drop(w.front(), &foreign, 9));
        QVERIFY(!w.editor().block().occupied(9));

        // Delete, Space and Backspace remove the board of the current column.
        QVERIFY(dragBoard(w, QStringLiteral("HRT4"), 6));
        QVERIFY(dragBoard(w, QStringLiteral("ZOPT"), 10));
        QTest::mouseClick(w.front(), Qt::LeftButton, {}, columnCenter(7));
        QCOMPARE(w.front()->currentColumn(), 7);
        // HRT4 is 36 pixels wide, so placed at 6 it spans columns 6 and 7; Delete in column 7
        // removes the whole board.
        QTest::keyClick(w.front(), Qt::Key_Delete);
        QVERIFY(!w.editor().block().occupied(6));
        QVERIFY(!w.editor().block().occupied(7));
        QTest::keyClick(w.front(), Qt::Key_Left);
        QTest::keyClick(w.front(), Qt::Key_Left);
        QTest::keyClick(w.front(), Qt::Key_Left);
        // Three Left presses from 7 reach column 4, where HRTE stands.
        QCOMPARE(w.front()->currentColumn(), 4);
        QTest::keyClick(w.front(), Qt::Key_Space);
        QVERIFY(!w.editor().block().occupied(4));
        QTest::mouseClick(w.front(), Qt::LeftButton, {}, columnCenter(10));
        QTest::keyClick(w.front(), Qt::Key_Backspace);
        QVERIFY(!w.editor().block().occupied(10));

        // Undo and redo from the menu "Правка".
        child<QAction>(w, "Undo1")->trigger();
        // Undo goes back one removal at a time, newest first: the Backspace at 10, then the Space
        // at 4.
        QCOMPARE(w.editor().block().slotRecords[10].name, QStringLiteral("ZOPT"));
        child<QAction>(w, "Undo1")->trigger();
        QCOMPARE(w.editor().block().slotRecords[4].name, QStringLiteral("HRTE"));
        child<QAction>(w, "Redo1")->trigger();
        // Redo repeats the Space removal, and the title still carries the " *" of a changed
        // document.
        QVERIFY(!w.editor().block().occupied(4));
        QVERIFY(w.windowTitle().endsWith(QLatin1String(" *")));
    }

    void counters()
    {
        StationDir station;
        TStationForm w(ProgramDir(station.root()));
        w.show();
        auto *addRack = child<QToolButton>(w, "BitBtn5");
        auto *removeRack = child<QToolButton>(w, "BitBtn6");
        // With a single rack there is nothing to remove.
        QVERIFY(!removeRack->isEnabled());
        for (int i = 0; i < 15; ++i)
            addRack->click();
        // Fifteen clicks from one rack reach 16, after which adding is disabled.
        QVERIFY(!addRack->isEnabled());
        QCOMPARE(w.rackColumns()->count(), 16);
        QCOMPARE(child<QLabel>(w, "edtRackCount")->text(), QStringLiteral("16"));
        w.rackColumns()->button(2)->click();
        QCOMPARE(w.editor().currentRack(), 2);
        QCOMPARE(child<QGroupBox>(w, "GroupBox5")->title(), QStringLiteral("Статив2"));
        removeRack->click();
        // After the removal the current rack is the last one, index 14 of the 15 left.
        QCOMPARE(w.editor().currentRack(), 14);
        QCOMPARE(items(child<QListWidget>(w, "StativListbox")).size(), 15);

        auto *addBlock = child<QToolButton>(w, "BitBtn3");
        for (int i = 0; i < 7; ++i)
            addBlock->click();
        // Seven clicks from one block reach eight, Блок0 to Блок7, and adding is then disabled.
        QVERIFY(!addBlock->isEnabled());
        QCOMPARE(items(child<QListWidget>(w, "BlokListbox")).last(), QStringLiteral("Блок7"));
        child<QListWidget>(w, "BlokListbox")->setCurrentRow(3);
        QCOMPARE(w.editor().currentBlock(), 3);

        // The module number is shown for a block with boards, except FWZ and DRQM.
        clickType(w, 0); // FWZ
        // FWZ hides the module number group and MTX32 shows it.
        QVERIFY(!child<QGroupBox>(w, "GroupBox4")->isVisible());
        clickType(w, 3); // MTX32
        QVERIFY(child<QGroupBox>(w, "GroupBox4")->isVisible());
        child<QToolButton>(w, "BitBtn9")->click();
        child<QToolButton>(w, "BitBtn9")->click();
        QCOMPARE(child<QLabel>(w, "edtModuleNumber")->text(), QStringLiteral("2"));
        QCOMPARE(w.editor().block().moduleNumber, quint8(2));
        clickType(w, 8); // GMV640
        QCOMPARE(w.front()->width(), 25 * 20 + 1);
        // BitBtn4 removes the last block, taking eight blocks to seven, although block 3 is
        // current.
        child<QToolButton>(w, "BitBtn4")->click(); // the last block goes
        QCOMPARE(w.editor().rack().blocks.size(), size_t(7));
    }

    void packetPanel()
    {
        StationDir station;
        TStationForm w(ProgramDir(station.root()));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        clickType(w, 7); // PNV1
        auto *left = child<QLabel>(w, "Panel3");
        auto *right = child<QLabel>(w, "Panel4");
        auto *panel = child<QWidget>(w, "Panel6");
        auto *value = child<QSpinBox>(w, "AdvSpinEdit6");
        QVERIFY(left->isVisible());
        // Panel3 shows the packet of the LBR board at place 11 and Panel4 that of place 12; an
        // unset packet reads 0xFF.
        QCOMPARE(left->text(), QStringLiteral("Номер пакета: 0xFF"));
        QTest::mouseDClick(left, Qt::LeftButton);
        QVERIFY(panel->isVisible());
        // The panel's spin box starts at 0x7F while the label still shows 0xFF.
        QCOMPARE(value->value(), 0x7F);
        const int leftX = panel->x();
        value->setValue(0x23);
        // BitBtn8 applies the value and hides the panel; BitBtn7 hides it and changes nothing.
        child<QToolButton>(w, "BitBtn8")->click();
        QVERIFY(!panel->isVisible());
        QCOMPARE(left->text(), QStringLiteral("Номер пакета: 0x23"));
        QCOMPARE(w.editor().block().slotRecords[11].facil, quint8(0x23));

        QTest::mouseDClick(right, Qt::LeftButton);
        // The panel opens beside the label that was double-clicked, well right of where it stood
        // for the left one.
        QVERIFY(panel->x() > leftX + 149);
        value->setValue(0x23);
        {
            ModalDriver driver({ModalDriver::ok()});
            // Giving the right board the left board's packet 0x23 brings up this box, keeps the
            // panel open and leaves place 12 at 0xFF.
            child<QToolButton>(w, "BitBtn8")->click();
            QCOMPARE(driver.seen, QStringList{"Возможное несоответствие модуль/пакет"});
        }
        QVERIFY(panel->isVisible());
        QCOMPARE(w.editor().block().slotRecords[12].facil, quint8(0xFF));
        child<QToolButton>(w, "BitBtn7")->click();
        QVERIFY(!panel->isVisible());
        QCOMPARE(right->text(), QStringLiteral("Номер пакета: 0xFF"));
    }

    void openRefusalsKeepTheDocument_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // Without ver='m2' the file is refused as another version.
        QTest::newRow("incompatible version") << QByteArray("<stativ><block row='0' col='0' type='1' ChargeCount='24'/></stativ>")
                                              << QStringLiteral("Несовместимая версия документа");
        // The XML reader's own message reaches the user unchanged.
        QTest::newRow("broken XML") << QByteArray("<stativ ver='m2'><block></stativ>")
                                    << QStringLiteral("End tag name \"stativ\" does not match start tag name \"block\"");
    }

    void openRefusalsKeepTheDocument()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        StationDir station;
        TStationForm w(ProgramDir(station.root()));
        clickType(w, 6); // SGN7
        const RackDocument before = w.editor().document();
        const QString title = w.windowTitle();
        station.write(QStringLiteral("bad.xml"), content);
        w.setFileChooser([&station](QWidget *, bool save, const QString &filter, const QString &directory) {
            Q_ASSERT(!save);
            Q_UNUSED(filter);
            Q_UNUSED(directory);
            return station.file(QStringLiteral("bad.xml"));
        });
        // Choosing SGN7 changed the document, so the unsaved-changes question comes first and is
        // discarded; then the refusal is acknowledged.
        ModalDriver driver({press(QMessageBox::Discard), ModalDriver::ok()}); // the changes are not saved; then the error
        w.N2Click();
        QCOMPARE(driver.seen.size(), 2);
        QCOMPARE(driver.seen.last(), message);
        // A refused open leaves both the document and the title as they were.
        QCOMPARE(w.editor().document(), before);
        QCOMPARE(w.windowTitle(), title);
    }

    void openNamesWhatItCannotKeep()
    {
        StationDir station;
        station.write(QStringLiteral("hand.xml"),
                      "<stativ ver='m2'><block row='0' col='0' type='42' ChargeCount='24'>"
                      "<charge pos='3' name='JQ' type='1' PicFullFileName='C:\\Panoral\\front\\tez\\jq.jpg'/>"
                      "<charge pos='4' name='XY' type='1' PicFullFileName='C:\\Panoral\\front\\tez\\xy.jpg'/>"
                      "<charge pos='40' name='far' type='1'/></block>"
                      "<block row='0' col='1' type='9' ChargeCount='24' numbL='3'/></stativ>");
        TStationForm w(ProgramDir(station.root()));
        w.setFileChooser([&station](QWidget *, bool, const QString &, const QString &) { return station.file(QStringLiteral("hand.xml")); });
        ModalDriver driver({ModalDriver::ok()});
        w.N2Click();
        QCOMPARE(driver.seen.size(), 1);
        // All warnings of one open come in a single box, one per line.
        QCOMPARE(driver.seen.first(), QStringLiteral("Статив 0, блок 0: неизвестный тип блока 42, он сохраняется как есть\n"
                                                     "Статив 0, блок 0: плата \"far\" в месте 40 вне блока из 24 мест пропущена\n"
                                                     "Не найдены рисунки плат: xy.jpg"));
        QCOMPARE(w.windowTitle(), QDir::toNativeSeparators(station.file(QStringLiteral("hand.xml"))));
        // The block at col 1 gives the document a second rack.
        QCOMPARE(w.rackColumns()->count(), 2);
        QCOMPARE(w.editor().block().type, quint8(42)); // kept, written back as it was
        QCOMPARE(w.editor().block().slotRecords[3].name, QStringLiteral("JQ"));
        // Warnings alone leave the opened document unchanged.
        QVERIFY(!w.editor().isModified());
    }

    void saveWithItsChecks()
    {
        StationDir station;
        TStationForm w(ProgramDir(station.root()));
        int asked = 0;
        const QString path = station.file(QStringLiteral("Stativ3"));
        // Asserts that saving asks for an XML file in the station folder.
        w.setFileChooser([&](QWidget *, bool save, const QString &filter, const QString &directory) {
            ++asked;
            Q_ASSERT(save);
            Q_ASSERT(filter == QLatin1String("XML file (*.xml)"));
            Q_ASSERT(QDir(directory) == QDir(station.root()));
            return path;
        });
        clickType(w, 7); // PNV1: packets not set
        {
            ModalDriver driver({press(QMessageBox::No)});
            // The PNV1 packets are unset, so the checks list their problem and ask whether to save
            // anyway; No writes nothing and leaves the document unnamed.
            w.N3Click();
            QCOMPARE(driver.seen.size(), 1);
            QVERIFY(driver.seen.first().contains(QStringLiteral("у платы LBR модуля 0 не задан номер пакета")));
            QVERIFY(driver.seen.first().endsWith(QStringLiteral("Сохранить файл несмотря на это?")));
        }
        QVERIFY(!QFile::exists(path + QStringLiteral(".xml")));
        QVERIFY(w.editor().fileName().isEmpty());
        {
            ModalDriver driver({press(QMessageBox::Yes)});
            w.N3Click();
        }
        // "Stativ3" was returned without an extension and ".xml" is appended; both attempts asked
        // for a name, so the name is asked before the checks run.
        QVERIFY(QFile::exists(path + QStringLiteral(".xml"))); // the default extension
        QCOMPARE(w.windowTitle(), QDir::toNativeSeparators(path + QStringLiteral(".xml")));
        QCOMPARE(asked, 2);

        // Saving again asks for no name; a copy always asks.
        w.editor().setPacketNumber(11, 1);
        w.editor().setPacketNumber(12, 2);
        QVERIFY(w.windowTitle().endsWith(QLatin1String(" *")));
        w.N3Click();
        QCOMPARE(asked, 2);
        QVERIFY(!w.windowTitle().endsWith(QLatin1String(" *")));
        w.setFileChooser([&](QWidget *, bool, const QString &, const QString &) { return station.file(QStringLiteral("copy.xml")); });
        // Save as asks for a name every time, and the copy's name becomes the document's.
        w.N4Click();
        QVERIFY(QFile::exists(station.file(QStringLiteral("copy.xml"))));
        QCOMPARE(w.editor().fileName(), station.file(QStringLiteral("copy.xml"))); // the copy's name is the document's now
        w.setFileChooser([&](QWidget *, bool, const QString &, const QString &) { return QString(); });
        // An empty name from the chooser cancels without renaming.
        w.N4Click(); // cancelled: the document keeps its name
        QCOMPARE(w.editor().fileName(), station.file(QStringLiteral("copy.xml")));
    }

    void newAndTheUnsavedChangesQuestion()
    {
        StationDir station;
        auto w = std::make_unique<TStationForm>(ProgramDir(station.root()));
        w->show();
        {
            ModalDriver driver; // unchanged: closes without a question
            // An unchanged document closes with no box.
            QVERIFY(w->close());
            QVERIFY(driver.seen.isEmpty());
        }
        w = std::make_unique<TStationForm>(ProgramDir(station.root()));
        w->show();
        w->editor().addRack();
        {
            ModalDriver driver({ModalDriver::cancel()});
            // Cancel on the question keeps the window open, and close returns false.
            QVERIFY(!w->close());
            QCOMPARE(driver.seen, QStringList{"Документ \"Безамянный\" изменён. Сохранить изменения?"});
            QVERIFY(w->isVisible());
        }
        {
            // New: "Создать новый?", then the question about the changes.
            ModalDriver driver({press(QMessageBox::Yes), press(QMessageBox::Discard)});
            w->N1Click();
            QCOMPARE(driver.seen, QStringList({"Создать новый?", "Документ \"Безамянный\" изменён. Сохранить изменения?"}));
            // Yes to "Создать новый?" and Discard to the changes leave a new document with one
            // rack.
            QCOMPARE(w->editor().document().racks.size(), size_t(1));
        }
        {
            ModalDriver driver({press(QMessageBox::No)});
            w->editor().addRack();
            w->N1Click();
            // No to "Создать новый?" stops there and keeps both racks.
            QCOMPARE(w->editor().document().racks.size(), size_t(2));
        }
        {
            ModalDriver driver({press(QMessageBox::Discard)});
            QVERIFY(w->close());
        }
        // A termination signal closes without questions.
        w = std::make_unique<TStationForm>(ProgramDir(station.root()));
        w->show();
        w->editor().addRack();
        ModalDriver driver;
        // Closes even with unsaved changes and shows no box.
        w->closeWithoutQuestions();
        QVERIFY(!w->isVisible());
        QVERIFY(driver.seen.isEmpty());
    }

    void aboutPanel()
    {
        StationDir station;
        TStationForm w(ProgramDir(station.root()));
        ModalDriver driver({ModalDriver::ok()});
        w.N7Click();
        // The about panel opens as a modal window that the driver records under its object name.
        QCOMPARE(driver.seen, QStringList{"SpeedForm1"});
        const QString text = child<QLabel>(w, "lblAbout")->text();
        QVERIFY(text.contains(QStringLiteral("редактор фасадов стативов")));
        // The version text comes from the build's PROJECT_VERSION_TEXT macro.
        QVERIFY(text.contains(QLatin1String(PROJECT_VERSION_TEXT)));
    }

    void exportHoldsEveryBoard()
    {
        StationDir station;
        TStationForm w(ProgramDir(station.root()));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        composeTwoRacks(w);
        QString target;
        w.setFileChooser([&target](QWidget *, bool save, const QString &, const QString &) {
            Q_ASSERT(save);
            return target;
        });
        target = station.file(QStringLiteral("fronts"));
        // "fronts" was returned without an extension, and ".svg" is appended.
        w.ExportSvg1Click();
        QFile svg(target + QStringLiteral(".svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(svg.readAll());
        // Every board is a picture of its own, with its name written below it.
        int boards = 0;
        QHash<QString, int> names;
        for (const Rack &rack : w.editor().document().racks)
            for (const RackBlock &block : rack.blocks)
                for (const TEZ &t : block.slotRecords)
                    if (t.holdsBoard()) {
                        ++boards;
                        ++names[t.name];
                    }
        // The total is counted from the document itself, so comparing it with the image count ties
        // each board to one picture.
        QCOMPARE(boards, 28);
        QCOMPARE(int(text.count(QLatin1String("<image"))), boards);
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            // A caption is written as ">NAME  <", the name followed by two spaces; each name must
            // occur at least as often as boards carry it.
            const QRegularExpression name(QStringLiteral(">%1  <").arg(QRegularExpression::escape(it.key())));
            QVERIFY2(int(text.count(name)) >= it.value(), qPrintable(it.key()));
        }
        // The writer splits a caption into runs of one script each; joined, they read as drawn.
        QString written;
        const QRegularExpression run(QStringLiteral(">([^<]*)</text>"));
        for (auto it = run.globalMatch(text); it.hasNext();)
            written += it.next().captured(1);
        for (const char *caption : {"Статив0", "Статив1", "Блок0, PNV1, модуль 5", "Блок1, MTX32, модуль 0", "Блок2, FWZ"})
            QVERIFY2(written.contains(QString::fromUtf8(caption)), caption);

        target = station.file(QStringLiteral("fronts.pdf"));
        w.ExportPdf1Click();
        QFile pdf(target);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        // The name already ends in .pdf and is used as given.
        QVERIFY(bytes.startsWith("%PDF-"));
        // "/Type /Pages" also contains "/Type /Page", so its count is subtracted, leaving exactly
        // one page.
        QCOMPARE(int(bytes.count("/Type /Page") - bytes.count("/Type /Pages")), 1);
    }

    void exportToAnUnwritablePlace()
    {
        StationDir station;
        TStationForm w(ProgramDir(station.root()));
        // The folders of this path do not exist, so the export cannot write and reports it in one
        // box.
        w.setFileChooser([&station](QWidget *, bool, const QString &, const QString &) { return station.file(QStringLiteral("no/such/dir/f.svg")); });
        ModalDriver driver({ModalDriver::ok()});
        w.ExportSvg1Click();
        QCOMPARE(driver.seen.size(), 1);
        QVERIFY(driver.seen.first().startsWith(QStringLiteral("Не удалось записать файл ")));
    }

    // Screenshots for a look at the window (written when ZELVAR_SCREENSHOT_DIR names a folder).
    void looks()
    {
        StationDir station;
        TStationForm w(ProgramDir(station.root()));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        composeTwoRacks(w);
        w.editor().selectRack(0);
        w.openPacketPanel(11);
        const QPixmap pnv1 = w.grab();
        QVERIFY(!pnv1.isNull());
        // The window must be at least 300 pixels wider than the front.
        QVERIFY(pnv1.width() >= w.front()->width() + 300);
        w.editor().selectBlock(2);
        const QPixmap hrt = w.grab();
        w.editor().selectRack(1);
        const QPixmap gmv = w.grab();
        // A new editor in English, and the about panel.
        StationDir englishStation;
        englishStation.setLocalization(QStringLiteral("English.lng"));
        QVERIFY(QFile::copy(StationDir::sourcePath(QStringLiteral("lang/Panoral.eng")), englishStation.file(QStringLiteral("Panoral.eng"))));
        TStationForm english(ProgramDir(englishStation.root()));
        english.show();
        QVERIFY(QTest::qWaitForWindowExposed(&english));
        const QPixmap fresh = english.grab();
        // The English window, showing a fresh document, must be the same size as the one showing
        // PNV1 with its panel open.
        QCOMPARE(fresh.size(), pnv1.size()); // the window keeps its size whatever it shows
        english.aboutPanel()->adjustSize();
        const QPixmap about = english.aboutPanel()->grab();
        const QString dir = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
        // The grabs are always taken, but saved only when ZELVAR_SCREENSHOT_DIR names a folder.
        if (!dir.isEmpty()) {
            pnv1.save(dir + QStringLiteral("/panoral-pnv1.png"));
            hrt.save(dir + QStringLiteral("/panoral-hrt.png"));
            gmv.save(dir + QStringLiteral("/panoral-gmv640.png"));
            fresh.save(dir + QStringLiteral("/panoral-english.png"));
            about.save(dir + QStringLiteral("/panoral-about.png"));
        }
    }
};

QTEST_MAIN(TStationFormTest)
#include "TStationFormTest.moc"
