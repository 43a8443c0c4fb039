// The window of unwritten data on the main window, driven offscreen: a changed module is listed and
// the window placed where it hides none of the main window's commands, the caption says that data are not written,
// "Записать" and "Отменить" act on the chosen module, the RAM/ROM choice belongs to LBR8 modules,
// the check timer, the equipment tree's write, and the program's close.

#include "protocol/WriterFixture.h"

#include "access/AccessRights.h"
#include "access/ModalDriver.h"
#include "app/ui/TMainForm.h"
#include "platform/LanguageFile.h"
#include "platform/StringRegistry.h"
#include "platform/ui/Translator.h"
#include "protocol/ProtocolStrings.h"
#include "protocol/ui/TfrmNotWritedData.h"
#include "platform/ui/TitleFitter.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

namespace {

const QString kCaption = QStringLiteral("Vexa Orsen");
const QString kCaptionNotWritten = QStringLiteral("Vexa Orsen  (ДАННЫЕ НЕ ЗАПИСАНЫ)");

} // namespace

class TfrmNotWritedDataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void editedModuleIsListed();
    void placement_data();
    void placement();
    void placedWhereItHidesNothing();
    void choosingAnItem_data();
    void choosingAnItem();
    void writeWritesTheModule();
    void cancelDiscardsTheChanges();
    void lbr8WritesToRamOrRom_data();
    void lbr8WritesToRamOrRom();
    void runLeavingADifferenceListsTheModuleAgain();
    void checkTimer();
    void treeWriteRemovesTheModule();
    void closeAsksAndClosesTheWindow();
    void englishTexts();
    void screenshot();

private:
    TfrmNotWritedData *window() { return form_->frmNotWritedData(); }
    void edit(int line, int cli)
    {
        f_->sub(line).cliCategory = quint8(cli);
        f_->module().dataState = 3;
        f_->modules().UpdateModuleData(f_->index);
    }
    int addLbr8()
    {
        const int i = f_->modules().AddModule(0, 2, 4);
        f_->modules().module(i).dataState = 3;
        f_->modules().module(i).mainState = 1;
        return i;
    }

    std::unique_ptr<WriterFixture> f_;
    std::unique_ptr<TMainForm> form_;
};

void TfrmNotWritedDataTest::init()
{
    f_ = std::make_unique<WriterFixture>();
    f_->station->rights().setUser(QStringLiteral("ADMIN"), AccessRights::kAllRights);
    f_->peer.lines[5] = {0, 1};
    f_->peer.lines[9] = {0, 9};
    f_->readPeer();
    form_ = std::make_unique<TMainForm>(*f_->station);
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    form_->setGeometry(avail.left() + 20, avail.top() + 20, avail.width() / 2, avail.height() / 2);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QVERIFY(window());
    QVERIFY(!window()->isVisible());
}

void TfrmNotWritedDataTest::cleanup()
{
    form_.reset();
    f_.reset();
}

void TfrmNotWritedDataTest::editedModuleIsListed()
{
    QCOMPARE(form_->windowTitle(), kCaption);
    edit(5, 3);
    QVERIFY(window()->isVisible());
    QCOMPARE(window()->windowTitle(), QStringLiteral("Данные не записаны"));
    QVERIFY(window()->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(window()->lstWrite()->count(), 1);
    QCOMPARE(window()->lstWrite()->item(0)->text(), QStringLiteral("1 - Центр"));
    QCOMPARE(window()->moduleAt(0), f_->index);
    QVERIFY(!window()->btnWrite()->isEnabled());
    QVERIFY(!window()->btnCancelWrite()->isEnabled());
    QVERIFY(window()->rgpToWrite()->isHidden());
    QCOMPARE(form_->windowTitle(), kCaptionNotWritten);
    // Listed once, however often the module is updated; the periodic refresh lists it as well.
    edit(9, 2);
    f_->modules().refreshStatusLine();
    QCOMPARE(window()->lstWrite()->count(), 1);
    // "Записан в ОЗУ" keeps the caption but no item.
    f_->module().dataState = 4;
    f_->modules().UpdateModuleData(f_->index);
    QCOMPARE(window()->lstWrite()->count(), 0);
    QVERIFY(!window()->isVisible());
    QCOMPARE(form_->windowTitle(), kCaptionNotWritten);
    f_->module().dataState = 5;
    f_->modules().UpdateModuleData(f_->index);
    QCOMPARE(form_->windowTitle(), kCaption);
}

void TfrmNotWritedDataTest::placement_data()
{
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QPoint>("at");
    // A screen of 1920 x 1080, a window of 300 x 200, a main window frame 10 pixels wider and 30
    // higher than its client area, a status bar of 22 pixels.
    QTest::newRow("room on the right") << QRect(100, 50, 1200, 800) << QPoint(1300, 50);
    QTest::newRow("room on the left only") << QRect(600, 50, 1320, 800) << QPoint(300, 50);
    QTest::newRow("no room beside: bottom left corner") << QRect(0, 0, 1920, 1080) << QPoint(5, 1080 - 5 - 22 - 200);
    QTest::newRow("main window below the screen: kept inside") << QRect(0, 900, 1920, 1080) << QPoint(5, 880);
}

void TfrmNotWritedDataTest::placement()
{
    QFETCH(QRect, main);
    QFETCH(QPoint, at);
    const QRect client = main.adjusted(5, 25, -5, -5);
    QCOMPARE(TfrmNotWritedData::placement(main, client, 22, QSize(300, 200), QRect(0, 0, 1920, 1080)), at);
}

void TfrmNotWritedDataTest::placedWhereItHidesNothing()
{
    // Sized to its title and contents.
    edit(5, 3);
    QVERIFY(window()->width() >= TitleFitter::titleWidth(window()));
    QVERIFY(window()->width() >= window()->sizeHint().width());
    QVERIFY(window()->height() >= window()->sizeHint().height());

    const QRect avail = form_->screen()->availableGeometry();

    // A main window filling the screen: its bottom left corner above the status bar, clear of the
    // subscriber tab's buttons, inside the screen.
    window()->close();
    form_->setTabShown(QStringLiteral("TabSheet1"), true);
    form_->pageControl()->setCurrentWidget(form_->tabSheet(QStringLiteral("TabSheet1")));
    form_->setGeometry(avail);
    QTRY_COMPARE(form_->geometry(), avail);
    QCoreApplication::processEvents();
    f_->modules().UpdateModuleData(f_->index);
    const QRect placed = window()->frameGeometry();
    QVERIFY(avail.contains(placed));
    QCOMPARE(placed.left(), form_->geometry().left());
    QCOMPARE(placed.bottom(), form_->geometry().bottom() - form_->statusBar()->height());
    for (const char *name : {"btnEditAx", "btnSearch", "btnCard", "HTMLButton5", "cbxAXModule"}) {
        auto *w = form_->findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(w, name);
        const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
        QVERIFY2(!placed.intersects(global), name);
    }
}

void TfrmNotWritedDataTest::choosingAnItem_data()
{
    QTest::addColumn<bool>("lbr8");
    QTest::newRow("an MTX module") << false;
    QTest::newRow("an LBR8 module") << true;
}

void TfrmNotWritedDataTest::choosingAnItem()
{
    QFETCH(bool, lbr8);
    const int chosen = lbr8 ? addLbr8() : f_->index;
    f_->module().dataState = 3;
    f_->modules().refreshStatusLine();
    QCOMPARE(window()->lstWrite()->count(), lbr8 ? 2 : 1);
    const int row = lbr8 ? 1 : 0;
    QCOMPARE(window()->moduleAt(row), chosen);
    window()->lstWrite()->setCurrentRow(row);
    QVERIFY(window()->btnWrite()->isEnabled());
    QVERIFY(window()->btnCancelWrite()->isEnabled());
    QCOMPARE(window()->rgpToWrite()->isVisible(), lbr8);
    QVERIFY(window()->rgpToWriteRam()->isChecked());
}

void TfrmNotWritedDataTest::writeWritesTheModule()
{
    edit(5, 3);
    window()->lstWrite()->setCurrentRow(0);
    window()->btnWrite()->click();
    // The item goes at once, the window closes with the list, and the write is under way.
    QCOMPARE(window()->lstWrite()->count(), 0);
    QVERIFY(!window()->isVisible());
    QVERIFY(window()->tmrCheck()->isActive());
    QCOMPARE(int(f_->module().operationState), 3);
    // The progress of the run does not list the module again.
    QCOMPARE(f_->answerAll(), 1);
    QVERIFY(!window()->isVisible());
    QCOMPARE(f_->peer.lines[5].cli, 3);
    QCOMPARE(int(f_->module().dataState), 5);
    QCOMPARE(form_->windowTitle(), kCaption);
    QVERIFY(!window()->btnWrite()->isEnabled());
}

void TfrmNotWritedDataTest::cancelDiscardsTheChanges()
{
    edit(5, 3);
    window()->lstWrite()->setCurrentRow(0);
    window()->btnCancelWrite()->click();
    QCOMPARE(window()->lstWrite()->count(), 0);
    QVERIFY(!window()->isVisible());
    QCOMPARE(int(f_->sub(5).cliCategory), 0);
    QCOMPARE(int(f_->module().dataState), 1);
    QVERIFY(f_->sent.isEmpty());
    QCOMPARE(form_->windowTitle(), kCaption);
}

void TfrmNotWritedDataTest::lbr8WritesToRamOrRom_data()
{
    QTest::addColumn<bool>("rom");
    QTest::newRow("RAM") << false;
    QTest::newRow("ROM") << true;
}

void TfrmNotWritedDataTest::lbr8WritesToRamOrRom()
{
    QFETCH(bool, rom);
    const int lbr8 = addLbr8();
    QList<QPair<int, bool>> writes;
    window()->setLbr8Writer([&writes](int i, bool toRom) { writes.append({i, toRom}); });
    f_->modules().UpdateModuleData(lbr8);
    window()->lstWrite()->setCurrentRow(0);
    (rom ? window()->rgpToWriteRom() : window()->rgpToWriteRam())->setChecked(true);
    window()->btnWrite()->click();
    QCOMPARE(writes, (QList<QPair<int, bool>>{{lbr8, rom}}));
    // The choice is hidden and back on RAM.
    QVERIFY(window()->rgpToWrite()->isHidden());
    QVERIFY(window()->rgpToWriteRam()->isChecked());
    // "Отменить" discards an LBR8 module's changes: its records go back to the image as last read.
    f_->modules().module(lbr8).imageAnalysed = true;
    f_->modules().UpdateModuleData(lbr8);
    window()->lstWrite()->setCurrentRow(0);
    window()->btnCancelWrite()->click();
    QCOMPARE(int(f_->modules().module(lbr8).dataState), 1);
    QCOMPARE(window()->lstWrite()->count(), 0);
}

void TfrmNotWritedDataTest::runLeavingADifferenceListsTheModuleAgain()
{
    // A number with no line to exchange with stays unwritten: the module is listed again when the
    // run ends.
    f_->sub(5).tensUnits = 44;
    edit(9, 6);
    window()->lstWrite()->setCurrentRow(0);
    window()->btnWrite()->click();
    QVERIFY(!window()->isVisible());
    f_->answerAll();
    QCOMPARE(f_->peer.lines[9].cli, 6);
    QCOMPARE(int(f_->module().dataState), 3);
    QVERIFY(window()->isVisible());
    QCOMPARE(window()->lstWrite()->count(), 1);
    QCOMPARE(form_->windowTitle(), kCaptionNotWritten);
}

void TfrmNotWritedDataTest::checkTimer()
{
    // Two modules listed; one is written through the window.
    const int other = f_->modules().AddModule(0, 2, 2);
    TModulesCollectionItem &o = f_->modules().module(other);
    o.dataState = 3;
    o.mainState = 1;             // not in RUN: its write is ignored, it stays changed
    edit(5, 3);
    f_->modules().UpdateModuleData(other);
    QCOMPARE(window()->lstWrite()->count(), 2);
    window()->lstWrite()->setCurrentRow(1);
    window()->btnWrite()->click();
    QVERIFY(window()->tmrCheck()->isActive());
    // The list is shorter than before the removal: the tick only stops the timer.
    o.dataState = 1;
    window()->tmrCheckTimer();
    QVERIFY(!window()->tmrCheck()->isActive());
    QCOMPARE(window()->lstWrite()->count(), 1);
    // Listed again (as long as before the removal): a tick removes what is no longer changed.
    o.dataState = 3;
    f_->modules().UpdateModuleData(other);
    QCOMPARE(window()->lstWrite()->count(), 2);
    window()->tmrCheck()->start();
    f_->module().dataState = 5;  // written elsewhere, with no update told
    window()->tmrCheckTimer();
    QCOMPARE(window()->lstWrite()->count(), 1);
    QCOMPARE(window()->moduleAt(0), other);
    QVERIFY(!window()->btnWrite()->isEnabled());
    // Real ticks: with the list as long as before the last removal they remove what is no longer
    // changed, and stop once the length has changed.
    f_->module().dataState = 3;
    f_->modules().UpdateModuleData(f_->index);
    QCOMPARE(window()->lstWrite()->count(), 2);
    window()->tmrCheck()->start();
    o.dataState = 6;
    f_->module().dataState = 5;
    QTRY_VERIFY(!window()->isVisible());
    QCOMPARE(window()->lstWrite()->count(), 0);
    QTRY_VERIFY(!window()->tmrCheck()->isActive());
}

void TfrmNotWritedDataTest::treeWriteRemovesTheModule()
{
    edit(5, 3);
    window()->WriteModuleChanges(f_->index);
    QCOMPARE(f_->sent.size(), 1);
    QCOMPARE(window()->lstWrite()->count(), 0);
    QVERIFY(!window()->isVisible());
    f_->answerAll();
    QCOMPARE(int(f_->module().dataState), 5);
    // The removal alone (the LBR8 writes of the tree).
    const int lbr8 = addLbr8();
    f_->modules().UpdateModuleData(lbr8);
    window()->lstWrite()->setCurrentRow(0);
    QVERIFY(window()->rgpToWrite()->isVisible());
    window()->RemoveModule(lbr8);
    QCOMPARE(window()->lstWrite()->count(), 0);
    QVERIFY(window()->rgpToWrite()->isHidden());
    QVERIFY(!window()->btnWrite()->isEnabled());
    QVERIFY(!window()->isVisible());
}

void TfrmNotWritedDataTest::closeAsksAndClosesTheWindow()
{
    form_->setLoginSucceeded(true);
    edit(5, 3);
    // Both questions; the second one cancels the close.
    {
        ModalDriver driver({ModalDriver::ok(), ModalDriver::cancel()});
        form_->close();
        QCOMPARE(driver.seen, (QStringList{QStringLiteral("Вы действительно хотите выйти из программы?"),
                                           QStringLiteral("Вы действительно хотите выйти из программы\r\nне сохранив данные?")}));
    }
    QVERIFY(form_->isVisible());
    QVERIFY(window()->isVisible());
    window()->tmrCheck()->start();
    {
        ModalDriver driver({ModalDriver::ok(), ModalDriver::ok()});
        form_->close();
        QCOMPARE(driver.seen.size(), 2);
    }
    QVERIFY(!window()->isVisible());
    QVERIFY(!window()->tmrCheck()->isActive());
    // Nothing is listed any more.
    f_->modules().UpdateModuleData(f_->index);
    QVERIFY(!window()->isVisible());
}

void TfrmNotWritedDataTest::englishTexts()
{
    const LanguageFile english =
        LanguageFile::load(qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/lang/English.lng"));
    QVERIFY(english.exists());
    // Every text of writing changes has its English one.
    const QHash<QString, QString> strings = english.strings();
    for (const StringKey &k : protocol::kAll)
        QVERIFY2(strings.contains(QLatin1String(k.key)), k.key);
    english.applyToRegistry();
    Translator::applyToWindow(english, window());
    edit(5, 3);
    const QString caption = form_->windowTitle();
    StringRegistry::instance().clearTranslation();
    QCOMPARE(caption, QStringLiteral("Vexa Orsen  (DATA NOT WRITTEN)"));
    QCOMPARE(window()->windowTitle(), QStringLiteral("Data not written"));
    QCOMPARE(window()->btnWrite()->text(), QStringLiteral("Write"));
    QCOMPARE(window()->rgpToWrite()->title(), QStringLiteral("Write to "));
    QCOMPARE(window()->rgpToWriteRom()->text(), QStringLiteral("ROM"));
}

void TfrmNotWritedDataTest::screenshot()
{
    const int lbr8 = addLbr8();
    f_->modules().module(lbr8).name = QStringLiteral("2 - ЛБР8 Вокзал");
    edit(5, 3);
    f_->modules().UpdateModuleData(lbr8);
    window()->lstWrite()->setCurrentRow(1);
    QCoreApplication::processEvents();
    const QImage shot = window()->grab().toImage();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/not-written-data.png")));
}

QTEST_MAIN(TfrmNotWritedDataTest)
#include "TfrmNotWritedDataTest.moc"
