#include "SubscriberFixture.h"

#include "subscribers/ui/SearchSubscrDialog.h"
#include "subscribers/ui/SubscribersPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

// The search panel on the subscriber tab, driven offscreen: the button that opens it, the fields of
// each kind, first and next hits selecting their rows, a changed text starting again from the top,
// and "Ничего не найдено!".
class SearchSubscrDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buttonNeedsTwoSubscribers();
    void firstAndNextHits();
    void nothingFound();
    void screenshot();
};

namespace {

struct PageFixture : SubscriberFixture {
    int centre = -1;
    std::vector<int> lines;
    std::unique_ptr<SubscribersPage> page;

    explicit PageFixture(int count = 4)
    {
        centre = addModule(1, 1, {QStringLiteral("231"), QStringLiteral("232")});
        const char *surnames[] = {"Смирнов", "Кузнецов", "смирнова", "Соколов"};
        for (int i = 0; i < count; ++i) {
            const int pos = addLine(centre, 0x10 + i, i % 2, 5 + i);
            sub(pos).editDirectory().lastName = QString::fromUtf8(surnames[i % 4]);
            sub(pos).editDirectory().address = QStringLiteral("ул. Садовая, %1").arg(i + 1);
            lines.push_back(pos);
        }
        modules().updateModuleCbx();
        page = std::make_unique<SubscribersPage>(*station);
        page->resize(1000, 600);
        page->show();
        page->refreshSubscrTbl();
    }
    QPushButton *button(QWidget *w, const char *name) { return w->findChild<QPushButton *>(QLatin1String(name)); }
    int selectedLine() { return sub(page->selectedPosition()).lineNumber; }
};

// What typing does to a field: its text changes, and the change is announced as the operator's.
void typeInto(QLineEdit *e, const QString &more)
{
    e->setText(e->text() + more);
    Q_EMIT e->textEdited(e->text());
}

} // namespace

void SearchSubscrDialogTest::buttonNeedsTwoSubscribers()
{
    {
        PageFixture one(1);
        QVERIFY(!one.button(one.page.get(), "btnSearch")->isEnabled());
        one.page->btnSearchClick();
        QVERIFY(!one.page->spfFind()->isVisible());
    }
    PageFixture two(2);
    QVERIFY(two.button(two.page.get(), "btnSearch")->isEnabled());
    two.button(two.page.get(), "btnSearch")->click();
    SearchSubscrDialog *d = two.page->spfFind();
    QVERIFY(d->isVisible());
    // Opened afresh: by number, whole word, the first hit, only the number field shown.
    QCOMPARE(d->kind(), 0);
    QVERIFY(d->cbWholeWord()->isChecked());
    QVERIFY(d->rgFindType()->isHidden());
    QVERIFY(!d->edCHA()->isHidden());
    QVERIFY(d->edSurname()->isHidden());
    QVERIFY(d->edAddress()->isHidden());
    d->setKind(1);
    QVERIFY(d->edCHA()->isHidden());
    QVERIFY(!d->edSurname()->isHidden() && !d->edName()->isHidden() && !d->edLastName()->isHidden());
    d->setKind(2);
    QVERIFY(!d->edAddress()->isHidden());
    QVERIFY(d->edSurname()->isHidden());
}

void SearchSubscrDialogTest::firstAndNextHits()
{
    PageFixture fx;
    fx.page->btnSearchClick();
    SearchSubscrDialog *d = fx.page->spfFind();
    QPushButton *search = fx.button(d, "bitbtnSearch");

    // A part of a name in another case: the hits one after the other.
    d->setKind(1);
    d->cbWholeWord()->setChecked(false);
    typeInto(d->edSurname(), QStringLiteral("СМИРНОВ"));
    search->click();
    QCOMPARE(fx.selectedLine(), 0x10);
    QVERIFY(d->findsNext());
    search->click();
    QCOMPARE(fx.selectedLine(), 0x12);

    // A changed text starts from the top again.
    typeInto(d->edSurname(), QStringLiteral("А"));
    QVERIFY(!d->findsNext());
    search->click();
    QCOMPARE(fx.selectedLine(), 0x12);

    // By number, whole: the directory number as the grid's first column shows it.
    d->setKind(0);
    typeInto(d->edCHA(), QStringLiteral("23206"));
    search->click();
    QCOMPARE(fx.selectedLine(), 0x11);
    // "Очистить" empties the fields.
    fx.button(d, "BitBtnClear")->click();
    QVERIFY(d->edCHA()->text().isEmpty());
}

void SearchSubscrDialogTest::nothingFound()
{
    PageFixture fx;
    fx.page->btnSearchClick();
    SearchSubscrDialog *d = fx.page->spfFind();
    d->setKind(2);
    typeInto(d->edAddress(), QStringLiteral("ул. Садовая, 4"));
    fx.button(d, "bitbtnSearch")->click();
    QCOMPARE(fx.selectedLine(), 0x13);
    // The next hit after the last one: nothing, and the selection stays.
    fx.button(d, "bitbtnSearch")->click();
    QMessageBox *box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = d->findChild<QMessageBox *>(QStringLiteral("NothingFound"))) != nullptr, 10000);
    QCOMPARE(box->text(), QStringLiteral("Ничего не найдено!"));
    QCOMPARE(fx.selectedLine(), 0x13);
    box->accept();
}

void SearchSubscrDialogTest::screenshot()
{
    PageFixture fx;
    fx.page->btnSearchClick();
    SearchSubscrDialog *d = fx.page->spfFind();
    d->setKind(1);
    typeInto(d->edSurname(), QStringLiteral("Смирнов"));
    fx.button(d, "bitbtnSearch")->click();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    const QString out = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(out);
    QVERIFY(d->grab().save(out + QStringLiteral("/spfFind.png")));
    QVERIFY(!d->rgFindType()->isHidden());
}

QTEST_MAIN(SearchSubscrDialogTest)
#include "SearchSubscrDialogTest.moc"
