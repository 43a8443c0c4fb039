#include "EquipmentFixture.h"
#include "access/ModalDriver.h"

#include "equipment/BlockPictures.h"
#include "equipment/TStativ.h"
#include "equipment/ui/TFormStatBlock.h"
#include "equipment/ui/TServStatForm.h"
#include "platform/IniFile.h"
#include "platform/SingleInstance.h"

#include <QFileDevice>
#include <QLocalSocket>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <csignal>

// The rack files window: changing a server's rack file (read at once, written to the servers file,
// refused with the old rack kept when the file is elsewhere, missing or faulty), starting the rack
// front editor; and the block picture window's composition.
class TServStatFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsPerServer();
    void changeToAFileOfTheProgramDirectory();
    void changeRefused_data();
    void changeRefused();
    void changeWithoutACellOrCancelled();
    void newStartsTheEditor();
    void newWithoutTheEditor();
    void newStartsPanoralOnThisStation();
    void blockPictureComposition();
};

namespace {

struct FormFixture : EquipmentFixture {
    TServStatForm form;
    QStringList asked;   // directories the file dialog was opened in
    QString answer;

    FormFixture()
        : EquipmentFixture(QStringLiteral("StativFile=Stativ1.xml"), {QStringLiteral("Stativ1.xml"), QStringLiteral("Stativ2.xml")}),
          form(*link, *events, programDir)
    {
        form.setFileChooser([this](QWidget *, const QString &directory, const QString &filter) {
            asked << directory;
            Q_UNUSED(filter);
            return answer;
        });
        form.fillGrid();
    }
    QString cell(int row, int column) const
    {
        const QTableWidgetItem *i = form.grid()->item(row, column);
        return i ? i->text() : QString();
    }
    QString stativKey(int server)
    {
        const IniFile ini = IniFile::load(link->serversFilePath());
        return ini.readString(ini.sections()[server], QStringLiteral("StativFile"));
    }
    void change(int row)
    {
        form.grid()->setCurrentCell(row, 1);
        form.btnChange_Click();
    }
};

} // namespace

void TServStatFormTest::rowsPerServer()
{
    FormFixture f;
    QCOMPARE(f.form.windowTitle(), QStringLiteral("Stativs"));
    QCOMPARE(f.form.grid()->rowCount(), 2);
    QCOMPARE(f.form.grid()->horizontalHeaderItem(0)->text(), QStringLiteral("Server name"));
    QCOMPARE(f.form.grid()->horizontalHeaderItem(1)->text(), QStringLiteral("Stativ file"));
    QCOMPARE(f.cell(0, 0), QStringLiteral("АТС-1"));
    QCOMPARE(f.cell(0, 1), QStringLiteral("Stativ1.xml"));
    QCOMPARE(f.cell(1, 1), QString());
    for (const char *name : {"btnNew", "btnChange", "btnClose", "asgXml"})
        QVERIFY(f.form.findChild<QWidget *>(QLatin1String(name)));
}

void TServStatFormTest::changeToAFileOfTheProgramDirectory()
{
    FormFixture f;
    QSignalSpy changed(&f.form, &TServStatForm::rackChanged);
    const QFileDevice::Permissions modeBefore = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QVERIFY(QFile::setPermissions(f.link->serversFilePath(), modeBefore));
    f.answer = f.programDir.root() + QStringLiteral("Stativ2.xml");
    f.change(1);
    QCOMPARE(f.asked, QStringList{f.programDir.root()});
    QVERIFY(f.link->rack(1));
    QCOMPARE(f.link->rack(1)->serverIndex, 1);
    QCOMPARE(f.link->rack(1)->blocks.size(), size_t(10));
    QCOMPARE(f.link->server(1).rackFile, f.programDir.root() + QStringLiteral("Stativ2.xml"));
    QCOMPARE(f.cell(1, 1), QStringLiteral("Stativ2.xml"));
    QCOMPARE(f.stativKey(1), QStringLiteral("Stativ2.xml"));
    QCOMPARE(f.stativKey(0), QStringLiteral("Stativ1.xml"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toInt(), 1);
    // The servers file holds passwords: the rewrite keeps it readable by its owner only.
    QCOMPARE(QFile::permissions(f.link->serversFilePath()) & 0x7077, modeBefore);
    // The next start of the link reads it from there.
    f.link->load();
    QVERIFY(f.link->rack(1));
}

void TServStatFormTest::changeRefused_data()
{
    QTest::addColumn<QString>("file");      // relative to the program directory, or absolute elsewhere
    QTest::addColumn<QString>("message");   // start of the error box
    QTest::addColumn<bool>("event");
    QTest::newRow("another folder") << QStringLiteral("elsewhere") << QStringLiteral("Файл стативов должен находиться в каталоге программы") << false;
    QTest::newRow("not there") << QStringLiteral("Stativ9.xml") << QStringLiteral("File not found.") << false;
    QTest::newRow("faulty") << QStringLiteral("faulty.xml") << QStringLiteral("Ошибка в файле стативов \"faulty.xml\"") << true;
}

void TServStatFormTest::changeRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(bool, event);
    FormFixture f;
    // A file of another folder with the same name as a good one of the program directory.
    QTemporaryDir other;
    QVERIFY(QFile::copy(f.programDir.root() + QStringLiteral("Stativ2.xml"), other.filePath(QStringLiteral("Stativ2.xml"))));
    f.writeFile(QStringLiteral("faulty.xml"), QStringLiteral("<stativ count=\"1\"><block type=\"2\"><charge facil=\"zz\"/></block></stativ>"));
    f.answer = file == QLatin1String("elsewhere") ? other.filePath(QStringLiteral("Stativ2.xml")) : f.programDir.root() + file;
    const TStativ *before = f.link->rack(0);
    QVERIFY(before);
    QSignalSpy changed(&f.form, &TServStatForm::rackChanged);
    const int events = f.recorded.size();

    ModalDriver driver({ModalDriver::ok()});
    f.change(0);
    QTRY_COMPARE(driver.seen.size(), 1);
    QVERIFY2(driver.seen[0].startsWith(message), qPrintable(driver.seen[0]));
    // The server keeps its rack and its key.
    QCOMPARE(f.link->rack(0), before);
    QCOMPARE(f.cell(0, 1), QStringLiteral("Stativ1.xml"));
    QCOMPARE(f.stativKey(0), QStringLiteral("Stativ1.xml"));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(f.recorded.size() > events, event);
    if (event) {
        QCOMPARE(f.recorded.last().level, 1);
        QCOMPARE(f.recorded.last().type, 3);
        QCOMPARE(f.recorded.last().server, 0);
        QCOMPARE(f.recorded.last().text, driver.seen[0]);
    }
}

void TServStatFormTest::changeWithoutACellOrCancelled()
{
    FormFixture f;
    f.answer = f.programDir.root() + QStringLiteral("Stativ2.xml");
    f.form.grid()->setCurrentCell(-1, -1);
    f.form.btnChange_Click();
    QVERIFY(f.asked.isEmpty());
    f.answer.clear();   // the dialog is cancelled
    f.change(1);
    QCOMPARE(f.asked.size(), 1);
    QVERIFY(!f.link->rack(1));
    QCOMPARE(f.stativKey(1), QString());
}

void TServStatFormTest::newStartsTheEditor()
{
    FormFixture f;
    // An editor that leaves a mark in its working directory, the program directory.
    const QString editor = f.programDir.root() + QStringLiteral("panoral");
    f.writeFile(QStringLiteral("panoral"), QStringLiteral("#!/bin/sh\necho started > editor-ran\n"));
    QFile::setPermissions(editor, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(f.form.editorPath(), editor);
    const int events = f.recorded.size();
    ModalDriver driver;
    f.form.findChild<QPushButton *>(QStringLiteral("btnNew"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(f.programDir.root() + QStringLiteral("editor-ran")), 20000);
    QCOMPARE(f.recorded.size(), events);
    QVERIFY(driver.seen.isEmpty());
}

void TServStatFormTest::newWithoutTheEditor()
{
    FormFixture f;
    // Without the editor in the program directory "New" is disabled and says why.
    f.form.show();
    auto *btnNew = f.form.findChild<QPushButton *>(QStringLiteral("btnNew"));
    QVERIFY(!btnNew->isEnabled());
    QVERIFY(btnNew->toolTip().contains(f.form.editorPath()));
    f.form.hide();
    ModalDriver driver;
    f.form.btnNew_Click();
    QTest::qWait(50);
    // Not reported to the operator: a debugging event only.
    QVERIFY(driver.seen.isEmpty());
    QCOMPARE(f.recorded.last().level, 2);
    QVERIFY(f.recorded.last().text.contains(f.form.editorPath()));
}

void TServStatFormTest::newStartsPanoralOnThisStation()
{
    FormFixture f;
    // The station keeps no program of its own: the editor beside the workstation's executable
    // (here the build's) is started on this station.
    f.form.setEditorPath(qEnvironmentVariable("ZELVAR_BIN_DIR") + QStringLiteral("/panoral"));
    ModalDriver driver;
    f.form.findChild<QPushButton *>(QStringLiteral("btnNew"))->click();
    QVERIFY(f.form.editorProcessId() > 0);
    auto answers = [&f] {
        QLocalSocket s;
        s.connectToServer(SingleInstance::serverNameFor(f.programDir.root(), QStringLiteral("Panoral is RUN")));
        return s.waitForConnected(1000);
    };
    QTRY_VERIFY_WITH_TIMEOUT(answers(), 60000);
    ::kill(pid_t(f.form.editorProcessId()), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!answers(), 60000);
    QVERIFY(driver.seen.isEmpty());
}

void TServStatFormTest::blockPictureComposition()
{
    QWidget main;
    main.move(100, 80);
    TFormStatBlock w(&main);
    // The 23 pictures at their sizes.
    for (int i = 0; i < BlockPictures::kCount; ++i)
        QCOMPARE(w.bitmap(i).size(), QSize(BlockPictures::size(i).width, BlockPictures::size(i).height));

    TBlock block(nullptr);
    block.kind = BlockKind::PNV1;
    block.charges[0] = {ChargeType::LBR, 0, 2};
    block.charges[5] = {ChargeType::LBR9, 0, 0};
    w.ShowImg(block);
    QCOMPARE(w.windowTitle(), QStringLiteral("PNV1"));
    QCOMPARE(w.size(), QSize(497, 254));
    QCOMPARE(w.pos(), main.pos() + QPoint(150, 150));
    const QImage shot = w.composition().toImage();
    const QImage front = w.bitmap(BlockPictures::PNV1Front).toImage();
    const QImage faultyLbr = w.bitmap(BlockPictures::LBRFaulty).toImage();
    const QImage jq = w.bitmap(BlockPictures::JQ).toImage();
    // The faulty LBR board in slot 0 (x 42), a type-8 board in slot 5 drawn as JQ (x 42 + 5 * 20);
    // slot 1 keeps the front's empty slot. Row 0 stays the front's (boards start at y = 1).
    QCOMPARE(shot.pixelColor(42 + 10, 0), front.pixelColor(42 + 10, 0));
    QCOMPARE(shot.pixelColor(42 + 5, 60), faultyLbr.pixelColor(5, 60));
    QCOMPARE(shot.pixelColor(142 + 5, 60), jq.pixelColor(5, 60));
    QCOMPARE(shot.pixelColor(62 + 10, 120), front.pixelColor(62 + 10, 120));
    QVERIFY(faultyLbr.pixelColor(5, 60) != front.pixelColor(42 + 5, 60));
    QVERIFY(jq.pixelColor(5, 60) != faultyLbr.pixelColor(5, 60));

    // Kinds shown with their front alone, and a block without a front.
    block.kind = BlockKind::FWZ;
    w.ShowImg(block);
    QCOMPARE(w.composition().toImage(), w.bitmap(BlockPictures::FWZFront).toImage());
    block.kind = BlockKind::None;
    w.ShowImg(block);
    QVERIFY(w.composition().isNull());
}

QTEST_MAIN(TServStatFormTest)
#include "TServStatFormTest.moc"
