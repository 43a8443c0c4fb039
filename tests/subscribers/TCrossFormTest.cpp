// The re-crossing journal window, offscreen: the three-records view filled at every showing (rows
// without module and numbers dropped), scrolling, read-only values, and the menu command N1 that
// follows the re-crossing right.

#include "SubscriberFixture.h"

#include "access/AccessRights.h"
#include "access/ModalDriver.h"
#include "app/ui/TMainForm.h"
#include "subscribers/CrossJournal.h"
#include "subscribers/ui/TCrossForm.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace {

// Builds one journal record dated the given day of March 2025 at 09:05:07. The fixed time lets the
// panels' date text be compared exactly.
CrossRecord row(const QString &module, int lna1, const QString &snn1, int lna2, const QString &snn2,
                const QString &comment, int day)
{
    CrossRecord r;
    r.moduleName = module;
    r.date = QDateTime(QDate(2025, 3, day), QTime(9, 5, 7));
    r.comment = comment;
    r.LNA1 = quint16(lna1);
    r.SNN1 = snn1;
    r.LNA2 = quint16(lna2);
    r.SNN2 = snn2;
    return r;
}

} // namespace

class TCrossFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void viewShowsThreeRecords();
    void fewerRecordsThanPanels();
    void menuCommandFollowsTheRight();
    void screenshot();

private:
    std::unique_ptr<SubscriberFixture> f_;
    std::unique_ptr<TMainForm> form_;
};

void TCrossFormTest::init()
{
    f_ = std::make_unique<SubscriberFixture>();
    // The second record has no module and no SNN values; it is the one the journal drops, leaving
    // four.
    f_->station->crossJournal().setJournal({
        row(QStringLiteral("1 - Центр"), 5, QStringLiteral("2345609"), 9, QStringLiteral("2345601"),
            QStringLiteral("замена кабеля"), 3),
        row(QString(), 7, QString(), 8, QString(), QStringLiteral("пустая запись"), 4),
        row(QStringLiteral("3 - Юг"), 0x7FF, QStringLiteral("5551207"), 0x1A, QStringLiteral("5551200"), QString(), 5),
        row(QStringLiteral("1 - Центр"), 0x12, QStringLiteral("2345733"), 0x300, QStringLiteral("5551207"),
            QStringLiteral("по заявке"), 6),
        row(QStringLiteral("2 - Север"), 1, QStringLiteral("4500001"), 2, QStringLiteral("4500002"), QString(), 7),
    });
    // The main form is built after the journal is set, so its cross form sees these records.
    form_ = std::make_unique<TMainForm>(*f_->station);
}

void TCrossFormTest::cleanup()
{
    // The form was built on the fixture's station, so it is destroyed before the fixture.
    form_.reset();
    f_.reset();
}

void TCrossFormTest::viewShowsThreeRecords()
{
    TCrossForm *w = form_->crossForm();
    QCOMPARE(w->windowTitle(), QStringLiteral("Перекроссировка"));
    w->show();
    // The empty row is gone from the journal itself; the others are in the view, in order.
    QCOMPARE(f_->station->crossJournal().journal().size(), size_t(4));
    QCOMPARE(w->view().size(), 4);
    QCOMPARE(w->topRow(), 0);
    // Panel texts run module, date, comment, LNA1, SNN1, LNA2, SNN2, and the hour of the date has
    // no leading zero.
    QCOMPARE(w->panelTexts(0), (QStringList{QStringLiteral("1 - Центр"), QStringLiteral("03.03.2025 9:05:07"),
                                            QStringLiteral("замена кабеля"), QStringLiteral("0005"),
                                            QStringLiteral("2345609"), QStringLiteral("0009"), QStringLiteral("2345601")}));
    // LNA values are four upper-case hex digits: 0x7FF gives 07FF and 0x1A gives 001A.
    QCOMPARE(w->panelTexts(1).at(3), QStringLiteral("07FF"));
    QCOMPARE(w->panelTexts(1).at(5), QStringLiteral("001A"));
    QCOMPARE(w->panelTexts(2).at(3), QStringLiteral("0012"));
    QCOMPARE(w->panelTexts(2).at(5), QStringLiteral("0300"));
    // Scrolling by keys and by the bar: the last three.
    QTest::keyClick(w, Qt::Key_Down);
    // Worked example: four records in three panels allow top rows 0 and 1 only. The second Down
    // therefore stays at 1, and the scroll bar's maximum is 1.
    QCOMPARE(w->topRow(), 1);
    // With top row 1, the third panel holds view row 3, the Север record.
    QCOMPARE(w->panelTexts(2).at(0), QStringLiteral("2 - Север"));
    QTest::keyClick(w, Qt::Key_Down);
    QCOMPARE(w->topRow(), 1);
    QCOMPARE(w->scrollBar()->maximum(), 1);
    // Read-only values, and every record labelled.
    for (QLineEdit *e : w->findChildren<QLineEdit *>())
        QVERIFY(e->isReadOnly());
    // There is one lblSnn2 per panel, so every shown record carries its labels.
    QCOMPARE(w->findChildren<QLabel *>(QStringLiteral("lblSnn2")).size(), TCrossForm::kRecordsShown);
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblDate"))->text(), QStringLiteral("Дата перекроссировки"));
    // Showing again fills the view anew, from the top.
    w->hide();
    // The journal is cut to its last record while the form is hidden; the next show refills the
    // view and resets the top row.
    f_->station->crossJournal().setJournal({f_->station->crossJournal().journal().back()});
    w->show();
    QCOMPARE(w->view().size(), 1);
    QCOMPARE(w->topRow(), 0);
    QCOMPARE(w->panelTexts(0).at(0), QStringLiteral("2 - Север"));
}

void TCrossFormTest::fewerRecordsThanPanels()
{
    f_->station->crossJournal().setJournal({});
    TCrossForm *w = form_->crossForm();
    // FormShow is called directly, so the fill runs without the window being shown.
    w->FormShow();
    QCOMPARE(w->view().size(), 0);
    QCOMPARE(w->scrollBar()->maximum(), 0);
    // With no records, every panel still has all seven values, each one empty.
    for (int p = 0; p < TCrossForm::kRecordsShown; ++p)
        QCOMPARE(w->panelTexts(p), QStringList(7, QString()));
    QVERIFY(!w->findChild<QWidget *>(QStringLiteral("pnlCross0"))->isEnabled());
}

void TCrossFormTest::menuCommandFollowsTheRight()
{
    QAction *n1 = form_->menuCommand(QStringLiteral("N1"));
    QVERIFY(n1);
    QCOMPARE(n1->text(), QStringLiteral("Перекроссировка"));
    // Rights form a bit mask indexed by AccessRights::Right; this user has ServiceClass but not
    // ReCross.
    f_->station->rights().setUser(QStringLiteral("OPER"), quint16(1u << int(AccessRights::Right::ServiceClass)));
    QVERIFY(!n1->isVisible());
    {
        // The driver has no steps, so an empty seen list shows that no modal window opened.
        ModalDriver driver;
        form_->N1Click();   // without the right nothing opens
        QVERIFY(driver.seen.isEmpty());
    }
    f_->station->rights().setUser(QStringLiteral("CROSS"), quint16(1u << int(AccessRights::Right::ReCross)));
    // The action's visibility follows the change of user without the menu being rebuilt.
    QVERIFY(n1->isVisible());
    ModalDriver driver({[](QWidget *w) {
        auto *form = qobject_cast<TCrossForm *>(w);
        QVERIFY(form);
        QCOMPARE(form->view().size(), 4);
        form->reject();
    }});
    n1->trigger();
    QCOMPARE(driver.seen, QStringList{QStringLiteral("TCrossForm")});
}

void TCrossFormTest::screenshot()
{
    TCrossForm *w = form_->crossForm();
    w->show();
    // The grab waits until the window is exposed, so it shows the laid-out form.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QImage shot = w->grab().toImage();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/cross-journal.png")));
}

QTEST_MAIN(TCrossFormTest)
#include "TCrossFormTest.moc"
