// The class-of-service tab on the main window, driven offscreen: the grid drawn from a module's
// class records, switching cells with the mouse, saving into the records with the module marked
// "ИЗМЕНЕН", "Отмена", the question when the tab is left, another module chosen, the right that
// enables the grid, a module busy with a write, and how the tab looks.

#include "SubscriberFixture.h"

#include "access/AccessRights.h"
#include "access/ModalDriver.h"
#include "app/ui/TMainForm.h"
#include "protocol/Lbr8Codec.h"
#include "protocol/Lbr8Protocol.h"
#include "protocol/Mtx32Reader.h"
#include "protocol/Mtx32Writer.h"
#include "protocol/ui/TfrmNotWritedData.h"
#include "subscribers/ClassOfServiceGrid.h"
#include "subscribers/ui/ClassOfServiceModel.h"
#include "subscribers/ui/ClassOfServicePage.h"
#include "subscribers/ui/SubscribersPage.h"

#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

class ClassOfServicePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void drawsTheSelectedModule();
    void mouseSwitchesCells();
    void saveMarksTheModuleChanged();
    void lbr8SaveRebuildsTheImage();
    void cancelRedraws();
    void leavingTheTabAsks();
    void anotherModuleDropsSwitchedCells();
    void readsOfOtherModulesKeepSwitchedCells();
    void gridFollowsTheRight();
    void busyModuleKeepsTheGrid();
    void fitsASmallScreen();
    void screenshot();

private:
    ClassOfServicePage *page() { return form_->classOfServicePage(); }
    QTableView *grid() { return page()->sgdClassOfService(); }
    QModelIndex cell(int serviceRow, int column) { return page()->model()->index(serviceRow - 1, column); }
    Qt::CheckState state(int serviceRow, int column)
    {
        return cell(serviceRow, column).data(Qt::CheckStateRole).value<Qt::CheckState>();
    }
    void click(int serviceRow, int column, bool twice = false, QPoint offset = {});
    void showTab(const char *name) { form_->pageControl()->setCurrentWidget(form_->tabSheet(QLatin1String(name))); }

    std::unique_ptr<SubscriberFixture> f_;
    std::unique_ptr<TMainForm> form_;
    int center_ = -1, north_ = -1;
};

void ClassOfServicePageTest::init()
{
    f_ = std::make_unique<SubscriberFixture>();
    f_->station->rights().setUser(QStringLiteral("ADMIN"), AccessRights::kAllRights);
    form_ = std::make_unique<TMainForm>(*f_->station);
    QVERIFY(page());
    center_ = f_->addModule(1, 1, {QStringLiteral("231")});
    north_ = f_->addModule(1, 2, {QStringLiteral("45")});
    ModuleRegistry &r = f_->modules();
    // Center: standard class 0 with its line type 1 and the long-distance ban, class 1 with SOVA
    // and CLI number; extended class 2 with SOVA and forwarding always.
    r.module(center_).koRecords[0] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    r.module(center_).koRecords[1] = {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    r.module(center_).koRecords[10] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    r.module(north_).koRecords[3] = {4, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int m : {center_, north_})
        r.module(m).koPrevious = r.module(m).koRecords;
    // The records changed after the first module was drawn (as a read would tell it).
    Q_EMIT f_->station->mtx32().classesChanged(center_);
    f_->addLine(center_, 0x10, {0, 5, 0, 1, true});
    r.updateModuleCbx();
    form_->resize(1200, 700);
    form_->show();
    showTab("TabSheet2");
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void ClassOfServicePageTest::cleanup()
{
    form_.reset();
    f_.reset();
}

void ClassOfServicePageTest::click(int serviceRow, int column, bool twice, QPoint offset)
{
    const QRect r = grid()->visualRect(cell(serviceRow, column));
    const QPoint at = r.center() + offset;
    QWidget *vp = grid()->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, at);
    if (twice) {
        // The rest of a double click as the window system sends it: press, double click, release.
        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
    }
}

void ClassOfServicePageTest::drawsTheSelectedModule()
{
    QComboBox *ko = page()->cbxKOModule();
    QCOMPARE(ko->count(), 2);
    // The first module was alone when its data came, so it was chosen, and stays.
    QCOMPARE(ko->currentIndex(), 0);
    QCOMPARE(page()->shownModule(), center_);
    // No module chosen: nothing drawn, nothing to save.
    ko->setCurrentIndex(-1);
    QCOMPARE(page()->model()->rowCount(), 0);
    QCOMPARE(page()->shownModule(), -1);
    ko->setCurrentIndex(0);
    QCOMPARE(page()->shownModule(), center_);
    QCOMPARE(page()->model()->rowCount(), 18);
    QCOMPARE(page()->model()->columnCount(), 25);
    QCOMPARE(page()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("СКО\n0"));
    QCOMPARE(page()->model()->headerData(11, Qt::Horizontal).toString(), QStringLiteral("PКО\n2"));
    QCOMPARE(page()->model()->headerData(0, Qt::Horizontal, ClassOfServiceModel::CornerRole).toStringList(),
             (QStringList{QStringLiteral("Класс обслуживания  "), QStringLiteral("Услуги")}));
    QCOMPARE(cell(1, 0).data().toString(), QStringLiteral("Тип абонентской линии"));
    QCOMPARE(cell(1, 1).data().toString(), QStringLiteral("1"));
    QCOMPARE(cell(1, 2).data().toString(), QStringLiteral("2"));
    QCOMPARE(state(2, 1), Qt::Checked);
    QCOMPARE(state(3, 1), Qt::Unchecked);
    QCOMPARE(state(5, 2), Qt::Checked);
    QCOMPARE(state(6, 2), Qt::Checked);
    QCOMPARE(state(5, 11), Qt::Checked);
    QCOMPARE(state(14, 11), Qt::Checked);
    QCOMPARE(state(13, 11), Qt::Unchecked);
    // Rows a class does not have carry nothing.
    QVERIFY(!cell(2, 11).data(Qt::CheckStateRole).isValid());
    QVERIFY(!cell(10, 1).data(Qt::CheckStateRole).isValid());
    QVERIFY(!page()->btnSaveKoData()->isEnabled());
    QVERIFY(!page()->btnCancelKoDataEdit()->isEnabled());
    QVERIFY(grid()->isEnabled());
    for (int r = 0; r < 18; ++r)
        QVERIFY(!grid()->isRowHidden(r));
    // Every class column is as wide as the others, and the captions are not cut.
    QCOMPARE(grid()->columnWidth(1), grid()->columnWidth(24));
    QVERIFY(grid()->columnWidth(1) >= 31);
    QVERIFY(grid()->columnWidth(0) >= grid()->fontMetrics().horizontalAdvance(QStringLiteral("Сокр. набор номера и прямая связь")));

    // KoMask without bit 4 hides row 5 ("СОВА") for every class.
    f_->modules().module(north_).KoMask = 0x7FFFFFEF;
    ko->setCurrentIndex(1);
    QCOMPARE(page()->shownModule(), north_);
    QVERIFY(grid()->isRowHidden(4));
    QVERIFY(!grid()->isRowHidden(5));
    QCOMPARE(state(3, 4), Qt::Checked);
}

void ClassOfServicePageTest::mouseSwitchesCells()
{
    page()->cbxKOModule()->setCurrentIndex(0);
    // A click on the box switches it.
    click(3, 1);
    QCOMPARE(state(3, 1), Qt::Checked);
    QVERIFY(page()->isModified());
    QVERIFY(page()->btnSaveKoData()->isEnabled());
    QVERIFY(page()->btnCancelKoDataEdit()->isEnabled());
    // A double click on the box switches it once, and so does one beside it in the cell.
    click(3, 1, true);
    QCOMPARE(state(3, 1), Qt::Unchecked);
    const int beside = grid()->columnWidth(1) / 2 - 3;
    click(4, 1, true, QPoint(beside, 0));
    QCOMPARE(state(4, 1), Qt::Checked);
    // Cells that do not switch: the line type, rows a class does not have, the captions.
    click(1, 1, true);
    QCOMPARE(cell(1, 1).data().toString(), QStringLiteral("1"));
    click(2, 11, true);
    click(3, 0, true);
    QCOMPARE(page()->model()->grid()->cell(2, 11).kind, ClassOfServiceGrid::CellKind::Empty);
    // Nothing reached the records yet.
    QCOMPARE(f_->modules().module(center_).koRecords[0][2], quint8(0));
    QCOMPARE(int(f_->modules().module(center_).dataState), 1);
}

void ClassOfServicePageTest::saveMarksTheModuleChanged()
{
    page()->cbxKOModule()->setCurrentIndex(0);
    // The subscriber of class 1 shows the class's services in the subscriber tab.
    SubscribersPage *subscribers = form_->subscribersPage();
    subscribers->refreshSubscrTbl();
    subscribers->selectRow(0);
    QCOMPARE(subscribers->sgdSubscrServiceData()->item(2, 1)->text(), QStringLiteral("Нет"));
    click(3, 2);          // class 1: ban on local outgoing (byte 2)
    click(6, 2);          // class 1: number with CLI off (byte 4)
    click(17, 11);        // extended class 2: incoming call notice (byte 16)
    page()->btnSaveKoData()->click();
    const TModulesCollectionItem &m = f_->modules().module(center_);
    QCOMPARE(m.koRecords[1], (KoRecord{2, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(m.koRecords[10], (KoRecord{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0}));
    QCOMPARE(m.koPrevious[1][2], quint8(0));
    QCOMPARE(ModuleRegistry::dataStateName(m.dataState), QStringLiteral("ИЗМЕНЕН"));
    QVERIFY(!page()->isModified());
    QVERIFY(!page()->btnSaveKoData()->isEnabled());
    // Listed as not written; the subscriber tab's service grid shows the class as saved.
    QVERIFY(form_->frmNotWritedData()->isVisible());
    QCOMPARE(form_->frmNotWritedData()->lstWrite()->item(0)->text(), QStringLiteral("1 - Центр"));
    QCOMPARE(subscribers->sgdSubscrServiceData()->item(2, 1)->text(), QStringLiteral("Да"));
    // A write would send exactly the two classes.
    QVERIFY(f_->station->mtx32Writer().hasDifferences(center_));
}

void ClassOfServicePageTest::lbr8SaveRebuildsTheImage()
{
    // An LBR8 module read with class 2 "Внутренняя связь" and the black list "5".
    ModuleRegistry &r = f_->modules();
    const int lbr8 = f_->addModule(1, 4, {QStringLiteral("53")}, 4);
    TModulesCollectionItem &m = r.module(lbr8);
    QCOMPARE(int(m.family), 1);
    m.BaseAddr = 0x1000;
    m.HndCount = 2;
    m.NumValency = 5;
    m.imageAnalysed = true;
    m.koRecords[2] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, '5', 0, 0, 0, 0, 0};
    m.koPrevious = m.koRecords;
    f_->station->lbr8().UpdateLbr8Image(lbr8);
    // Each class's black list where the module keeps it, 8 bytes a class, and its pointer.
    const lbr8::Layout layout = lbr8::Layout::of(m);
    for (int k = 0; k < 8; ++k) {
        const int list = layout.address(layout.blackListDigits() + 8 * k);
        m.lbr8Area[size_t(TModulesCollectionItem::Lbr8Image + layout.blackListPointers() + 2 * k)] = quint8(list);
        m.lbr8Area[size_t(TModulesCollectionItem::Lbr8Image + layout.blackListPointers() + 2 * k + 1)] = quint8(list >> 8);
    }
    std::copy_n(m.lbr8Area.begin() + TModulesCollectionItem::Lbr8Image, TModulesCollectionItem::kLbr8ImageLength,
                m.lbr8Area.begin() + TModulesCollectionItem::Lbr8PreviousImage);
    const size_t entryAt = size_t(TModulesCollectionItem::Lbr8Image + layout.classTable() + 4 * 2);
    QCOMPARE(int(m.lbr8Area[entryAt + 2]), 0x02);
    r.updateModuleCbx();
    QComboBox *ko = page()->cbxKOModule();
    ko->setCurrentIndex(ko->findText(r.moduleName(lbr8)));
    QCOMPARE(page()->shownModule(), lbr8);
    QCOMPARE(page()->model()->rowCount(), 12);
    QCOMPARE(page()->model()->columnCount(), 9);
    QCOMPARE(page()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("2"));
    QCOMPARE(state(3, 3), Qt::Checked);
    QCOMPARE(cell(12, 3).data().toString(), QStringLiteral("5"));
    QVERIFY(!f_->station->lbr8().hasDifferences(lbr8));

    // "Исходящая межгор. связь" of class 2 on: the record, the image's class entry, changed and
    // listed as not written; the black list goes back as it was.
    click(5, 3);
    page()->btnSaveKoData()->click();
    QCOMPARE(m.koRecords[2], (KoRecord{0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, '5', 0, 0, 0, 0, 0}));
    QCOMPARE(int(m.lbr8Area[entryAt + 2]), 0x0A);
    QCOMPARE(ModuleRegistry::dataStateName(m.dataState), QStringLiteral("ИЗМЕНЕН"));
    QVERIFY(f_->station->lbr8().hasDifferences(lbr8));
    TfrmNotWritedData *window = form_->frmNotWritedData();
    QCOMPARE(window->lstWrite()->item(window->lstWrite()->count() - 1)->text(), r.moduleName(lbr8));

    // Dropped in the window of unwritten data: the classes as read, and the tab shows them.
    window->lstWrite()->setCurrentRow(window->lstWrite()->count() - 1);
    window->findChild<QPushButton *>(QStringLiteral("btnCancelWrite"))->click();
    QCOMPARE(int(m.dataState), 1);
    QCOMPARE(state(5, 3), Qt::Unchecked);
    QCOMPARE(state(3, 3), Qt::Checked);
    QCOMPARE(cell(12, 3).data().toString(), QStringLiteral("5"));
    QCOMPARE(int(m.lbr8Area[entryAt + 2]), 0x02);
}

void ClassOfServicePageTest::cancelRedraws()
{
    page()->cbxKOModule()->setCurrentIndex(0);
    click(9, 5);
    QCOMPARE(state(9, 5), Qt::Checked);
    page()->btnCancelKoDataEdit()->click();
    QCOMPARE(state(9, 5), Qt::Unchecked);
    QVERIFY(!page()->isModified());
    QVERIFY(!page()->btnCancelKoDataEdit()->isEnabled());
    QCOMPARE(int(f_->modules().module(center_).dataState), 1);
}

void ClassOfServicePageTest::leavingTheTabAsks()
{
    page()->cbxKOModule()->setCurrentIndex(0);
    click(7, 3);
    {
        ModalDriver driver({ModalDriver::ok()});
        showTab("TabSheet1");
        QCOMPARE(driver.seen, QStringList{QStringLiteral("Внести изменения в таблицу классов обслуживания?")});
    }
    QCOMPARE(f_->modules().module(center_).koRecords[2][5], quint8(1));
    QCOMPARE(int(f_->modules().module(center_).dataState), 3);

    showTab("TabSheet2");
    click(8, 3);
    {
        ModalDriver driver({ModalDriver::cancel()});
        showTab("TabSheet7");
        QCOMPARE(driver.seen.size(), 1);
    }
    QCOMPARE(f_->modules().module(center_).koRecords[2][6], quint8(0));
    QCOMPARE(state(8, 3), Qt::Unchecked);
    // Nothing switched: no question.
    {
        ModalDriver driver;
        showTab("TabSheet2");
        showTab("TabSheet1");
        QVERIFY(driver.seen.isEmpty());
    }
}

void ClassOfServicePageTest::anotherModuleDropsSwitchedCells()
{
    page()->cbxKOModule()->setCurrentIndex(0);
    click(3, 1);
    ModalDriver driver;
    page()->cbxKOModule()->setCurrentIndex(1);
    QVERIFY(driver.seen.isEmpty());
    QCOMPARE(page()->shownModule(), north_);
    QVERIFY(!page()->isModified());
    page()->cbxKOModule()->setCurrentIndex(0);
    QCOMPARE(state(3, 1), Qt::Unchecked);
    QCOMPARE(int(f_->modules().module(center_).dataState), 1);
}

void ClassOfServicePageTest::readsOfOtherModulesKeepSwitchedCells()
{
    page()->cbxKOModule()->setCurrentIndex(0);
    click(3, 1);
    // Another module read, and the selectors refilled with it: the switched cell stays.
    Q_EMIT f_->station->mtx32().classesChanged(north_);
    f_->modules().updateModuleCbx();
    QCOMPARE(page()->shownModule(), center_);
    QCOMPARE(state(3, 1), Qt::Checked);
    QVERIFY(page()->isModified());
    // This module read anew: the grid shows what it holds.
    f_->modules().module(center_).koRecords[0][2] = 1;
    Q_EMIT f_->station->mtx32().classesChanged(center_);
    QCOMPARE(state(3, 1), Qt::Checked);
    QCOMPARE(state(2, 1), Qt::Checked);
    QVERIFY(!page()->isModified());
}

void ClassOfServicePageTest::gridFollowsTheRight()
{
    page()->cbxKOModule()->setCurrentIndex(0);
    const quint16 all = AccessRights::kAllRights;
    f_->station->rights().setUser(QStringLiteral("operator"), quint16(all & ~(1u << int(AccessRights::Right::ClassTable))));
    QVERIFY(!grid()->isEnabled());
    click(3, 1);
    QCOMPARE(state(3, 1), Qt::Unchecked);
    QVERIFY(!page()->btnSaveKoData()->isEnabled());
    // Reading is no change: export and print stay.
    QVERIFY(form_->findChild<QPushButton *>(QStringLiteral("btnExportKo"))->isEnabled());
    f_->station->rights().setUser(QStringLiteral("ADMIN"), all);
    QVERIFY(grid()->isEnabled());
}

void ClassOfServicePageTest::busyModuleKeepsTheGrid()
{
    page()->cbxKOModule()->setCurrentIndex(0);
    click(3, 1);
    f_->modules().module(center_).operationState = 3;
    ModalDriver driver({ModalDriver::ok()});
    page()->btnSaveKoData()->click();
    QCOMPARE(driver.seen.size(), 1);
    QVERIFY(driver.seen[0].contains(QStringLiteral("занят обменом данными")));
    QVERIFY(page()->isModified());
    QCOMPARE(state(3, 1), Qt::Checked);
    QCOMPARE(f_->modules().module(center_).koRecords[0][2], quint8(0));
    QCOMPARE(int(f_->modules().module(center_).dataState), 1);
    f_->modules().module(center_).operationState = 1;
    page()->btnSaveKoData()->click();
    QCOMPARE(f_->modules().module(center_).koRecords[0][2], quint8(1));
}

void ClassOfServicePageTest::fitsASmallScreen()
{
    // Every tab of the main window fits a screen 800 pixels wide.
    for (const char *tab : {"TabSheet1", "TabSheet2", "TabSheet3"}) {
        const int width = form_->tabSheet(QLatin1String(tab))->minimumSizeHint().width();
        QVERIFY2(width <= 760, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(tab)).arg(width)));
    }
    QVERIFY2(form_->minimumSizeHint().width() <= 790, qPrintable(QString::number(form_->minimumSizeHint().width())));
}

void ClassOfServicePageTest::screenshot()
{
    page()->cbxKOModule()->setCurrentIndex(0);
    // A few more classes with services, and one switched cell not yet saved.
    ModuleRegistry &r = f_->modules();
    for (int k = 8; k < 24; ++k)
        for (int b = 4; b < 18; ++b)
            r.module(center_).koRecords[size_t(k)][size_t(b)] = quint8((k * 7 + b * 3) % 4 == 0);
    page()->drawClassOfServiceTbl();
    click(3, 4);
    form_->resize(1280, 760);
    QCoreApplication::processEvents();
    const QImage shot = form_->grab().toImage();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/classes-page.png")));
}

QTEST_MAIN(ClassOfServicePageTest)
#include "ClassOfServicePageTest.moc"
