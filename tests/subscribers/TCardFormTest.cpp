/*
 * Tests the subscriber card dialog opened from the subscriber page. Each case builds a CardFixture
 * and opens the modal card through the page. A ModalDriver step then inspects and edits the card
 * while it is open. Afterwards the test checks what remains once the dialog ends: the directory
 * record, the journal CSV files under DATA, or the HTML the card renders from a template. The
 * fixture selects the line's row first, and the card's fields then match that line.
 */
#include "SubscriberFixture.h"

#include "access/AccessRights.h"
#include "access/ModalDriver.h"
#include "subscribers/CardJournal.h"
#include "subscribers/ui/SubscribersPage.h"
#include "subscribers/ui/TCardForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>

// The subscriber card on the subscriber tab, driven offscreen: its fields from the record, journal
// rows keyed to the line and kept in their files with the rows of other lines, the edited data back
// in the record, the rights, and the printed card from the template.
class TCardFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editAndJournals();
    void readOnlyWithoutRight();
    void printedCard();
};

namespace {

// A station with one module holding two lines. pos is the line the card opens for; the second line
// only owns journal rows that the card must neither show nor lose.
struct CardFixture : SubscriberFixture {
    int pos = -1;
    std::unique_ptr<SubscribersPage> page;
    CardFixture()
    {
        // All rights, so the card opens editable; readOnlyWithoutRight replaces this user
        // afterwards.
        station->rights().setUser(QStringLiteral("ADMIN"), AccessRights::kAllRights);
        const int m = addModule(1, 2, {QStringLiteral("231")});
        pos = addLine(m, 0x35, 0, 5);
        addLine(m, 0x36, 0, 6);
        // The directory data is filled before the page is built, so the page's first table refresh
        // already shows it.
        SubscriberDirectoryData &d = sub(pos).editDirectory();
        d.lastName = QStringLiteral("Иванов");
        d.firstName = QStringLiteral("Иван");
        d.address = QStringLiteral("ул. Мира, 1");
        d.identNumber = 10200053;
        modules().updateModuleCbx();
        page = std::make_unique<SubscribersPage>(*station);
        page->refreshSubscrTbl();
        page->selectRow(page->table().rowOf(pos));
    }
    QString path(const QString &name) { return dir.filePath(name); }
};

// A failed QVERIFY here returns only from this helper; the failure is still recorded and the
// calling step goes on.
void setCell(QTableWidget *g, int row, int column, const QString &text)
{
    QTableWidgetItem *item = g->item(row, column);
    QVERIFY(item);
    item->setText(text);
}

} // namespace

void TCardFormTest::editAndJournals()
{
    CardFixture fx;
    // A journal row of another line, already in the file, must survive.
    CardJournal other(CardJournal::Wiring);
    other.setValue(other.addRow(1, 2, 0x36), 3, QStringLiteral("Ш-7"));
    // save needs the DATA directory to exist, and the card later writes its journals into the same
    // place.
    QDir(fx.dir.path()).mkpath(QStringLiteral("DATA"));
    QVERIFY(other.save(fx.path(QStringLiteral("DATA/card2.csv"))));

    auto *button = fx.page->findChild<QPushButton *>(QStringLiteral("btnCard"));
    QVERIFY(button->isEnabled());
    ModalDriver driver({[](QWidget *w) {
        auto *card = qobject_cast<TCardForm *>(w);
        QVERIFY(card);
        QCOMPARE(card->field("edtIdentNr")->text(), QStringLiteral("10200053"));
        QVERIFY(card->field("edtIdentNr")->isReadOnly());
        QCOMPARE(card->field("edtLna")->text(), QStringLiteral("35"));
        QCOMPARE(card->field("edtLastName")->text(), QStringLiteral("Иванов"));
        QCOMPARE(card->field("edtAddress")->text(), QStringLiteral("ул. Мира, 1"));
        QCOMPARE(card->grid(CardJournal::Wiring)->rowCount(), 0);   // the other line's row is not shown
        // 24 characters are typed so that the record's cut can be seen afterwards.
        card->field("edtLastName")->setText(QStringLiteral("Петрова-Водкина-Сидорова"));
        card->field("edtAreaNr")->setText(QStringLiteral("участок 12"));
        // Button2 adds a wiring row for this line, which is why the count goes from 0 to 1.
        card->findChild<QPushButton *>(QStringLiteral("Button2"))->click();
        QCOMPARE(card->grid(CardJournal::Wiring)->rowCount(), 1);
        // Grid column 0 of the wiring journal ends up in file column 3, where the check after
        // closing reads Ш-12.
        setCell(card->grid(CardJournal::Wiring), 0, 0, QStringLiteral("Ш-12"));
        // Button4 adds a faults row; its grid column 2 lands in file column 5 of card4.csv, the
        // same offset of three.
        card->findChild<QPushButton *>(QStringLiteral("Button4"))->click();
        setCell(card->grid(CardJournal::Faults), 0, 2, QStringLiteral("нет гудка"));
        const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(shots);
        QVERIFY(card->grab().save(shots + QStringLiteral("/card.png")));
        // The record and the journal files are read only after btnClose has ended the dialog.
        card->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    }});
    button->click();
    QCOMPARE(driver.seen, QStringList{QStringLiteral("TCardForm")});

    // Names cut to what the record keeps; area number whole.
    const SubscriberDirectoryData d = fx.sub(fx.pos).directory();
    // Worked example: of the 24 characters typed, the first 16 are kept, so the cut falls just
    // after the second hyphen.
    QCOMPARE(d.lastName, QStringLiteral("Петрова-Водкина-"));
    // The area number, 10 characters, is kept whole.
    QCOMPARE(d.areaNumber, QStringLiteral("участок 12"));
    QCOMPARE(d.firstName, QStringLiteral("Иван"));

    CardJournal wiring(CardJournal::Wiring), faults(CardJournal::Faults);
    QCOMPARE(wiring.load(fx.path(QStringLiteral("DATA/card2.csv"))), CardJournal::LoadResult::Loaded);
    // Two rows share one file: the other line's earlier row and the row added in the card.
    QCOMPARE(wiring.rows().size(), 2);
    // rowsOf finds rows by module keys and line, so the check does not depend on where save placed
    // each row.
    QCOMPARE(wiring.rows()[wiring.rowsOf(1, 2, 0x36).value(0)][3], QStringLiteral("Ш-7"));
    QCOMPARE(wiring.rows()[wiring.rowsOf(1, 2, 0x35).value(0)][3], QStringLiteral("Ш-12"));
    QCOMPARE(faults.load(fx.path(QStringLiteral("DATA/card4.csv"))), CardJournal::LoadResult::Loaded);
    QCOMPARE(faults.rows()[faults.rowsOf(1, 2, 0x35).value(0)][5], QStringLiteral("нет гудка"));
    // The telephone-set journal had no change: no file is made for it.
    QVERIFY(!QFile::exists(fx.path(QStringLiteral("DATA/card3.csv"))));
}

void TCardFormTest::readOnlyWithoutRight()
{
    CardFixture fx;
    // A user with no rights at all gets the whole card read-only.
    fx.station->rights().setUser(QStringLiteral("USER"), 0);
    ModalDriver driver({[](QWidget *w) {
        auto *card = qobject_cast<TCardForm *>(w);
        QVERIFY(card->field("edtLastName")->isReadOnly());
        QVERIFY(!card->findChild<QPushButton *>(QStringLiteral("Button3"))->isEnabled());
        QCOMPARE(card->grid(CardJournal::Sets)->editTriggers(), QAbstractItemView::NoEditTriggers);
        card->reject();
    }});
    fx.page->btnCardClick();
    // stepsLeft of 0 shows that the card opened and the step ran.
    QCOMPARE(driver.stepsLeft(), 0);
}

void TCardFormTest::printedCard()
{
    CardFixture fx;
    QString html;
    bool missing = false;
    QStringList unknown;
    ModalDriver noTemplate({[&](QWidget *w) {
        auto *card = qobject_cast<TCardForm *>(w);
        // Without a template file, reportHtml sets the flag and returns an empty string.
        html = card->reportHtml(&missing);
        card->reject();
    }});
    fx.page->btnCardClick();
    QVERIFY(missing);
    QVERIFY(html.isEmpty());

    // The template named by ReportFile, in the station directory.
    fx.writeFile(QStringLiteral("Russian.frf"),
                 QStringLiteral("<p>Абонент [Number]: [LastName] [FirstName], [ADDRESS]; [Nonsense]</p>[Card4]"));
    ModalDriver withTemplate({[&](QWidget *w) {
        auto *card = qobject_cast<TCardForm *>(w);
        // A new faults row gives [Card4] content; the cell is then written directly through the
        // grid item.
        card->findChild<QPushButton *>(QStringLiteral("Button4"))->click();
        card->grid(CardJournal::Faults)->item(0, 2)->setText(QStringLiteral("треск на линии"));
        html = card->reportHtml(&missing, &unknown);
        card->accept();
    }});
    fx.page->btnCardClick();
    QVERIFY(!missing);
    // Only [Nonsense] is reported; every other placeholder, [Card4] included, was filled.
    QCOMPARE(unknown, QStringList{QStringLiteral("Nonsense")});
    QTextDocument doc;
    doc.setHtml(html);
    QVERIFY2(doc.toPlainText().contains(QStringLiteral("Абонент 10200053: Иванов Иван, ул. Мира, 1;")), qPrintable(doc.toPlainText()));
    QVERIFY(doc.toPlainText().contains(QStringLiteral("треск на линии")));
    // "Исправлено" is not in the template, so it comes from the card's own rendering of [Card4].
    QVERIFY(doc.toPlainText().contains(QStringLiteral("Исправлено")));
}

QTEST_MAIN(TCardFormTest)
#include "TCardFormTest.moc"
