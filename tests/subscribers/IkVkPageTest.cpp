// The IK/VK tab as an operator uses it: the grid of the chosen module and direction with the rows
// that hold no circuit hidden, the filter that shows one value and keeps its list, a double click
// that changes a value only with the IK/VK right (typed letters other than hex digits become "0"),
// a busy module that changes nothing, "Перечитать" with its preselected rows, and "Диагностировать
// KUV" asking for the packet of the row in the direction shown.

#include "access/AccessRights.h"
#include "app/StationFixture.h"
#include "subscribers/IkVkTable.h"
#include "subscribers/ui/IkVkPage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>

namespace {

void ikVkPageCircuit(TModulesCollectionItem &m, bool ik, int row, int circuit, quint8 value)
{
    m.ikVkTable[size_t(row)][size_t((ik ? TModulesCollectionItem::IkVkIkPresent : TModulesCollectionItem::IkVkVkPresent) + circuit)] = 1;
    m.ikVkTable[size_t(row)][size_t((ik ? TModulesCollectionItem::IkVkIkValue : TModulesCollectionItem::IkVkVkValue) + circuit)] = value;
}

// Runs `act` on the modal dialog or message box that opens next.
void whenModalOpens(std::function<void(QWidget *)> act)
{
    QTimer::singleShot(0, [act] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w) {
            whenModalOpens(act);
            return;
        }
        act(w);
    });
}

} // namespace

class IkVkPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void gridHidesEmptyRowsAndFollowsTheDirection();
    void filterKeepsItsList();
    void doubleClickChangesAValueWithTheRight();
    void busyModuleChangesNothing();
    void rereadPreselectsTheCurrentRow();
    void diagnosisOfTheRowsPacket();

private:
    std::unique_ptr<StationFixture> f_;
    std::unique_ptr<IkVkPage> page_;
    QList<QByteArray> sent_;
    int index_ = -1;
};

void IkVkPageTest::init()
{
    f_ = std::make_unique<StationFixture>(QStringLiteral("IkVk=1\r\n"), QStringLiteral("[0:1]\r\nName=Центр\r\n"));
    f_->station->ikVk().setRequestSender([this](int i, const QByteArray &request) {
        f_->modules().module(i).awaitingReply = true;
        sent_.append(request);
    });
    index_ = f_->modules().AddModule(0, 1, 2);
    TModulesCollectionItem &m = f_->modules().module(index_);
    m.dataState = 1;
    m.mainState = 0;
    m.packetCopyA[0x14] = 0x21;
    m.packetCopyB[0x14] = 0x31;
    m.groupTable[0x21] = 4;
    ikVkPageCircuit(m, true, 0x14, 0, 0x11);
    ikVkPageCircuit(m, true, 0x14, 1, 0x12);
    ikVkPageCircuit(m, true, 0x15, 3, 0x11);
    ikVkPageCircuit(m, false, 0x16, 15, 0x40);
    page_ = std::make_unique<IkVkPage>(*f_->station);
    page_->resize(760, 420);
    page_->cbxIkVkMOdule()->addItem(m.name);
    page_->cbxIkVkMOdule()->setCurrentIndex(0);
    page_->show();
}

void IkVkPageTest::cleanup()
{
    page_.reset();
    f_.reset();
    sent_.clear();
}

void IkVkPageTest::gridHidesEmptyRowsAndFollowsTheDirection()
{
    QTableWidget *grid = page_->asgIkVk();
    QCOMPARE(page_->shownModule(), index_);
    QCOMPARE(grid->rowCount(), 64);
    QStringList shown;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (!grid->isRowHidden(r))
            shown << grid->item(r, 0)->text();
    QCOMPARE(shown, (QStringList{"14", "15"}));
    QCOMPARE(grid->item(0x14, 1)->text(), QStringLiteral("21"));
    QCOMPARE(grid->item(0x14, 2)->text(), QStringLiteral("04"));
    QCOMPARE(grid->item(0x14, 5)->text(), QStringLiteral("12"));
    QCOMPARE(grid->horizontalHeaderItem(19)->text(), QStringLiteral("F"));

    page_->cbxIkVk()->setCurrentIndex(1); // "Входящие"
    QVERIFY(grid->isRowHidden(0x14));
    QVERIFY(!grid->isRowHidden(0x16));
    QCOMPARE(grid->item(0x16, 19)->text(), QStringLiteral("40"));
    QCOMPARE(page_->cbxFilter()->count(), 2);

    // A look at the tab as the operator sees it.
    page_->cbxIkVk()->setCurrentIndex(0);
    QVERIFY(page_->grab().save(QDir::tempPath() + QStringLiteral("/zelvar-ikvk-page.png")));
}

void IkVkPageTest::filterKeepsItsList()
{
    QComboBox *filter = page_->cbxFilter();
    QCOMPARE(filter->itemText(0), QStringLiteral("None"));
    QStringList items;
    for (int i = 1; i < filter->count(); ++i)
        items << filter->itemText(i);
    QCOMPARE(items, (QStringList{"11", "12"}));
    filter->setCurrentIndex(1); // "11"
    QTableWidget *grid = page_->asgIkVk();
    QCOMPARE(grid->item(0x14, 4)->text(), QStringLiteral("11"));
    QVERIFY(grid->item(0x14, 5)->text().isEmpty());
    QCOMPARE(grid->item(0x15, 7)->text(), QStringLiteral("11"));
    QCOMPARE(filter->count(), 3);
    QCOMPARE(filter->currentText(), QStringLiteral("11"));
    // Another module or direction starts the list anew.
    page_->cbxIkVk()->setCurrentIndex(1);
    QCOMPARE(filter->currentIndex(), 0);
    QCOMPARE(filter->count(), 2);
}

void IkVkPageTest::doubleClickChangesAValueWithTheRight()
{
    // Without the right the double click does nothing.
    f_->station->rights().setUser(QStringLiteral("operator"), 0);
    page_->asgIkVkDblClick(0x14, 5);
    QVERIFY(sent_.isEmpty());

    f_->station->rights().setUser(QStringLiteral("operator"), quint16(1u << int(AccessRights::Right::IkVk)));
    QString shownText;
    whenModalOpens([&shownText](QWidget *w) {
        auto *edit = w->findChild<QLineEdit *>(QStringLiteral("meIkVk"));
        shownText = edit->text();
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("ag"));
        QCOMPARE(edit->text(), QStringLiteral("a0"));
        static_cast<QDialog *>(w)->accept();
    });
    page_->asgIkVkDblClick(0x14, 5);
    QCOMPARE(shownText, QStringLiteral("12"));
    QCOMPARE(sent_, QList<QByteArray>{QByteArray::fromHex("b02286014101a000")});
    QCOMPARE(page_->asgIkVk()->item(0x14, 5)->text(), QStringLiteral("A0"));
    QCOMPARE(IkVkTable::value(f_->modules().module(index_), IkVkTable::Direction::Outgoing, 0x141), 0xA0);
    // An empty cell is not a circuit.
    page_->asgIkVkDblClick(0x14, 6);
    QCOMPARE(sent_.size(), 1);
}

void IkVkPageTest::busyModuleChangesNothing()
{
    f_->station->rights().setUser(QStringLiteral("operator"), quint16(1u << int(AccessRights::Right::IkVk)));
    f_->modules().module(index_).operationState = 2; // a read runs
    whenModalOpens([](QWidget *w) {
        w->findChild<QLineEdit *>(QStringLiteral("meIkVk"))->setText(QStringLiteral("55"));
        static_cast<QDialog *>(w)->accept();
        whenModalOpens([](QWidget *box) { static_cast<QDialog *>(box)->accept(); });
    });
    page_->asgIkVkDblClick(0x14, 4);
    QVERIFY(sent_.isEmpty());
    QCOMPARE(page_->asgIkVk()->item(0x14, 4)->text(), QStringLiteral("11"));
    QCOMPARE(IkVkTable::value(f_->modules().module(index_), IkVkTable::Direction::Outgoing, 0x140), 0x11);
}

void IkVkPageTest::rereadPreselectsTheCurrentRow()
{
    page_->asgIkVk()->setCurrentCell(0x15, 7);
    QStringList preselected;
    whenModalOpens([&preselected](QWidget *w) {
        auto *from = w->findChild<QComboBox *>(QStringLiteral("cbxFromIk"));
        auto *to = w->findChild<QComboBox *>(QStringLiteral("cbxToIk"));
        preselected << from->currentText() << to->currentText() << QString::number(to->count());
        from->setCurrentIndex(0x14);
        static_cast<QDialog *>(w)->accept();
    });
    page_->rereadClick();
    QCOMPARE(preselected, (QStringList{"15", "15", "64"}));
    // Rows 14h and 15h: their three IK circuits, none of VK.
    QCOMPARE(sent_.size(), 1);
    QCOMPARE(f_->modules().module(index_).dataQueue.size(), 3);
    QCOMPARE(int(f_->modules().module(index_).operationState), 2);
}

void IkVkPageTest::diagnosisOfTheRowsPacket()
{
    // The item is offered with Diagn=1 only; it orders a board test of the packet the row shows.
    QAction *diagnose = page_->ppmIkVk()->findChild<QAction *>(QStringLiteral("mnuIkVkDiag"));
    QVERIFY(diagnose);
    QVERIFY(!diagnose->isVisible());
    QSignalSpy asked(page_.get(), &IkVkPage::diagnosticsRequested);
    page_->asgIkVk()->setCurrentCell(0x14, 9);
    page_->diagnoseClick();
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.first().value(0).toInt(), index_);
    QCOMPARE(asked.first().value(1).toInt(), 0x21);
    page_->cbxIkVk()->setCurrentIndex(1); // the incoming packet of the row
    page_->asgIkVk()->setCurrentCell(0x14, 4);
    page_->diagnoseClick();
    QCOMPARE(asked.last().value(1).toInt(), 0x31);
}

QTEST_MAIN(IkVkPageTest)
#include "IkVkPageTest.moc"
