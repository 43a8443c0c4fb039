// "Экспорт в CSV…" and "Печать…" of the three tables on the main window: exactly the rows and
// columns shown (the subscriber table filtered by module and sorted by category, the black list
// filtered, the class grid with a row its module hides), compared with expected files; each table
// printed to a PDF file that holds its texts, a long one over several pages; the print preview
// with its PDF command.

#include "SubscriberFixture.h"

#include "access/AccessRights.h"
#include "access/ModalDriver.h"
#include "app/ui/TMainForm.h"
#include "platform/ShownTable.h"
#include "platform/ui/TableExporter.h"
#include "subscribers/ui/BlackListPage.h"
#include "subscribers/ui/ClassOfServicePage.h"
#include "subscribers/ui/SubscribersPage.h"
#include "support/PdfText.h"

#include <QAction>
#include <QComboBox>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QGroupBox>
#include <QTabWidget>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // Returns an empty array when the file cannot be opened; compareWithExpected treats an empty
    // expected file as a failure that names its path.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString expectedPath(const QString &name)
{
    // Expected files are looked up under ZELVAR_SOURCE_DIR, so that variable must point at the
    // source tree.
    return qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/tests/subscribers/data/") + name;
}

// Texts compared without their blanks: the PDF places words by position, not by blanks.
QString squeezed(QString s)
{
    // Removes every whitespace character, line breaks included.
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

} // namespace

// Each test gets a fresh fixture with a Центр module of five lines and a Север module of two,
// shown in a main window. Output files are written into out_.
class TableExportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void subscribersCsv();
    void classesCsv();
    void blackListCsv();
    void printsToPdf();
    void longTablePrintsOnPages();
    void previewOffersPdf();
    void buttonsFollowTheRows();

private:
    void compareWithExpected(TableExporter *exporter, const QString &expected);

    std::unique_ptr<SubscriberFixture> f_;
    std::unique_ptr<TMainForm> form_;
    // Temporary directory for the written CSV and PDF files; it lives as long as the test object.
    QTemporaryDir out_;
    int center_ = -1, north_ = -1;
};

void TableExportTest::init()
{
    // BLSecond is set to АОН, a text the black-list printout is later expected to contain.
    f_ = std::make_unique<SubscriberFixture>(QStringLiteral("BlackList=1\r\nBLSecond=АОН\r\n"));
    f_->station->rights().setUser(QStringLiteral("ADMIN"), AccessRights::kAllRights);
    form_ = std::make_unique<TMainForm>(*f_->station);
    center_ = f_->addModule(1, 1, {QStringLiteral("231"), QStringLiteral("232")});
    north_ = f_->addModule(1, 2, {QStringLiteral("45")});
    // Center: five lines of categories 4, 0, 2, 0 and one without number; North: two lines.
    f_->addLine(center_, 0x10, {0, 5, 4, 1, true});
    f_->addLine(center_, 0x11, {1, 7, 0, 9, true});
    f_->addLine(center_, 0x12, {0, 99, 2, 0, true});
    f_->addLine(center_, 0x13, {0, 6, 0, 3, true});
    f_->addLine(center_, 0x14, {255, 0, 1, 0, false});
    f_->addLine(north_, 0x01, {0, 10, 0, 0, true});
    f_->addLine(north_, 0x02, {0, 11, 3, 0, true});
    ModuleRegistry &r = f_->modules();
    r.module(center_).koRecords[0] = {1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    r.module(center_).koRecords[8] = {0, 0, 0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
    // Worked example: 0x7FFFFFFF sets bits 0 to 30, and clearing bit 9 hides the tenth grid row.
    // That leaves the 17 rows classesCsv counts.
    r.module(center_).KoMask = 0x7FFFFFFF & ~(1u << 9);   // row 10 hidden
    // The four black-list entries cover every combination of the two flags, so any filter has rows
    // to drop.
    r.module(center_).blackList = {{10100, false, true}, {10101, true, false}, {10102, true, true}, {10103, false, false}};
    r.module(center_).mainState = 0;
    r.updateModuleCbx();
    // The records came after the first module was drawn: shown anew, as after a read.
    form_->classOfServicePage()->drawClassOfServiceTbl();
    form_->resize(1100, 700);
    // The window is shown and exposed before any table is exported or printed.
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void TableExportTest::cleanup()
{
    form_.reset();
    f_.reset();
}

void TableExportTest::compareWithExpected(TableExporter *exporter, const QString &expected)
{
    const QString path = out_.filePath(expected);
    QString error;
    // On failure, the exporter's error text becomes the message.
    QVERIFY2(exporter->exportCsvTo(path, &error), qPrintable(error));
    const QByteArray written = readFile(path);
    const QByteArray wanted = readFile(expectedPath(expected));
    QVERIFY2(!wanted.isEmpty(), qPrintable(expectedPath(expected)));
    // The written CSV must begin with the UTF-8 byte order mark.
    QVERIFY(written.startsWith("\xEF\xBB\xBF"));
    // The files are compared as decoded text, so a mismatch prints readable Cyrillic.
    QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(wanted));
}

void TableExportTest::subscribersCsv()
{
    SubscribersPage *page = form_->subscribersPage();
    form_->pageControl()->setCurrentWidget(form_->tabSheet(QStringLiteral("TabSheet1")));
    page->cbxAXModule()->setCurrentIndex(1);          // "1 - Центр" only
    page->sgdSubscrTblHeaderClick(3);                 // by CLI category
    // The five rows are all of Центр's lines, including the one without a number.
    QCOMPARE(page->exporter()->shownTable().rowCount(), 5);
    QCOMPARE(page->exporter()->shownTable().columnCount(), 8);
    compareWithExpected(page->exporter(), QStringLiteral("subscribers-export.expected.csv"));
}

void TableExportTest::classesCsv()
{
    ClassOfServicePage *page = form_->classOfServicePage();
    form_->pageControl()->setCurrentWidget(form_->tabSheet(QStringLiteral("TabSheet2")));
    // In this combo Центр sits at index 0, while the subscriber combo has it at index 1.
    page->cbxKOModule()->setCurrentIndex(0);
    // 17 rows: row 10 is hidden by the module's KoMask.
    QCOMPARE(page->exporter()->shownTable().rowCount(), 17);
    compareWithExpected(page->exporter(), QStringLiteral("classes-export.expected.csv"));
}

void TableExportTest::blackListCsv()
{
    BlackListPage *page = form_->blackListPage();
    form_->pageControl()->setCurrentWidget(form_->tabSheet(QStringLiteral("TabSheet3")));
    page->ShowBlackList(center_);
    page->rgBLFilter()->findChildren<QRadioButton *>().at(1)->click();   // "Закрыт выход на МГ"
    compareWithExpected(page->exporter(), QStringLiteral("blacklist-export.expected.csv"));
}

void TableExportTest::printsToPdf()
{
    SubscribersPage *subscribers = form_->subscribersPage();
    subscribers->cbxAXModule()->setCurrentIndex(1);
    ClassOfServicePage *classes = form_->classOfServicePage();
    classes->cbxKOModule()->setCurrentIndex(0);
    BlackListPage *blackList = form_->blackListPage();
    blackList->ShowBlackList(center_);

    struct Case {
        TableExporter *exporter;
        QStringList texts;
        QStringList absent;
    };
    // Each case lists texts the PDF must contain and texts it must not. "4510" begins with Север's
    // prefix 45, so the Центр filter must keep it out.
    const QList<Case> cases = {
        {subscribers->exporter(),
         {"Абонентские характеристики: 1 - Центр", "СНА", "Кат. АОН", "Тип GMVа", "23105", "23207", "-------", "1 - Центр"},
         {"4510"}},
        {classes->exporter(),
         {"Классы обслуживания: 1 - Центр", "Услуги", "СКО 0", "PКО F", "Тип абонентской линии", "Запрет исходящих видов связи",
          "Да", "Нет"},
         {"Сокр. набор номера и прямая связь"}},
        {blackList->exporter(), {"Черный список: 1 - Центр", "Номер", "Закрыт выход на МГ", "АОН", "10100", "10103"}, {}},
    };
    int k = 0;
    for (const Case &c : cases) {
        const QString path = out_.filePath(QStringLiteral("table%1.pdf").arg(k++));
        QString error;
        QVERIFY2(c.exporter->printToPdf(path, &error), qPrintable(error));
        const QByteArray pdf = readFile(path);
        QVERIFY(pdf.startsWith("%PDF"));
        const QString text = squeezed(PdfText::extract(pdf));
        for (const QString &t : c.texts)
            QVERIFY2(text.contains(squeezed(t)), qPrintable(t + QStringLiteral(" in ") + text.left(400)));
        for (const QString &t : c.absent)
            QVERIFY2(!text.contains(squeezed(t)), qPrintable(t));
        // Each of these three tables fits on a single page.
        QVERIFY(text.contains(squeezed(QStringLiteral("Стр. 1 из 1"))));
    }
}

void TableExportTest::longTablePrintsOnPages()
{
    std::vector<BlackListEntry> &list = f_->modules().module(center_).blackList;
    // Replaces Центр's black list with 300 numbers, 20000 to 20299, which is enough for several
    // pages.
    list.clear();
    for (int n = 20000; n < 20300; ++n)
        list.push_back({n, n % 2 == 0, n % 3 == 0});
    BlackListPage *page = form_->blackListPage();
    page->ShowBlackList(center_);
    const QString path = out_.filePath(QStringLiteral("long.pdf"));
    QVERIFY(page->exporter()->printToPdf(path));
    const QByteArray pdf = readFile(path);
    const int pages = PdfText::pageCount(pdf);
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    const QString text = squeezed(PdfText::extract(pdf));
    // The header on every page, every number once and in order, the pages counted.
    QCOMPARE(int(text.count(squeezed(QStringLiteral("Закрыт выход на МГ")))), pages);
    QStringList numbers;
    // The lines are split from the unsqueezed text, since squeezing would join the numbers
    // together.
    for (const QString &line : PdfText::extract(pdf).split(u'\n'))
        if (line.size() == 5 && line.toInt() >= 20000)
            numbers << line;
    // A line is kept only if it has five characters and is at least 20000; toInt gives 0 for
    // non-numbers, so those lines drop. 300 in order means none was lost or repeated at page
    // breaks.
    QCOMPARE(numbers.size(), 300);
    for (int n = 20000; n < 20300; ++n)
        QCOMPARE(numbers[n - 20000], QString::number(n));
    // Worked example: with 4 pages, the last footer reads "Стр. 4 из 4".
    QVERIFY(text.contains(squeezed(QStringLiteral("Стр. %1 из %1").arg(pages))));
}

void TableExportTest::previewOffersPdf()
{
    form_->classOfServicePage()->cbxKOModule()->setCurrentIndex(0);
    bool offered = false;
    QString title;
    ModalDriver driver({[&](QWidget *w) {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(w);
        QVERIFY(preview);
        title = preview->windowTitle();
        QAction *pdf = preview->findChild<QAction *>(QStringLiteral("actSavePdf"));
        offered = pdf && pdf->isEnabled() && pdf->text() == QStringLiteral("Сохранить в PDF…");
        // Pending events are processed so the preview has rendered before the grab.
        QCoreApplication::processEvents();
        QVERIFY(preview->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/print-preview.png")));
        // Rejecting ends the modal loop, so the button click below returns.
        preview->reject();
    }});
    form_->findChild<QPushButton *>(QStringLiteral("btnPrintKo"))->click();
    // The one modal window met has the class name TablePrintPreview; the cast above succeeded, so
    // it is a QPrintPreviewDialog subclass.
    QCOMPARE(driver.seen, QStringList{QStringLiteral("TablePrintPreview")});
    QVERIFY(offered);
    QCOMPARE(title, QStringLiteral("Печать: Классы обслуживания: 1 - Центр"));
}

void TableExportTest::buttonsFollowTheRows()
{
    // Nothing shown: nothing to export or print.
    auto *exportKo = form_->findChild<QPushButton *>(QStringLiteral("btnExportKo"));
    auto *printBlack = form_->findChild<QPushButton *>(QStringLiteral("btnPrintBlack"));
    QVERIFY(exportKo && printBlack);
    QCOMPARE(exportKo->text(), QStringLiteral("Экспорт в CSV…"));
    // Index -1 leaves the class combo with no module, and ShowBlackList(-1) shows no list, so both
    // tables are empty.
    form_->classOfServicePage()->cbxKOModule()->setCurrentIndex(-1);
    form_->blackListPage()->ShowBlackList(-1);
    QVERIFY(!exportKo->isEnabled());
    QVERIFY(!printBlack->isEnabled());
    // Choosing a module again enables export at once.
    form_->classOfServicePage()->cbxKOModule()->setCurrentIndex(0);
    QVERIFY(exportKo->isEnabled());
    form_->blackListPage()->ShowBlackList(center_);
    QVERIFY(printBlack->isEnabled());
    // The other four buttons only need to exist.
    for (const char *name : {"btnExportSubscr", "btnPrintSubscr", "btnPrintKo", "btnExportBlack"})
        QVERIFY2(form_->findChild<QPushButton *>(QLatin1String(name)), name);
}

QTEST_MAIN(TableExportTest)
#include "TableExportTest.moc"
