// The black-list tab on the main window, driven offscreen against a scripted module behind the
// real reader: the grid and its filter, the range dialog and every refusal of a range, reading and
// writing with the exchange block, the questions before the list is left with changes, a module
// that keeps a flag, the operator's cancel, the right that enables the grid, and how the tab looks.

#include "SubscriberFixture.h"

#include "access/AccessRights.h"
#include "access/ModalDriver.h"
#include "app/ui/TMainForm.h"
#include "platform/LanguageFile.h"
#include "platform/ui/Translator.h"
#include "protocol/Mtx32Reader.h"
#include "subscribers/BlackListExchange.h"
#include "subscribers/ui/BlackListModel.h"
#include "subscribers/ui/GetBlackNumsDialog.h"
#include "platform/StringRegistry.h"
#include "subscribers/ui/BlackListPage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

namespace {

// Timeout in milliseconds for the QTRY waits on the exchange block closing and on messages that
// appear after an exchange ends.
constexpr int kWait = 10000;

// The module's side: flags per number (bit 1 A, bit 0 B); numbers in `keep` refuse every write.
struct Peer {
    // Flags per number as the module keeps them. A number never written or read back is taken as 0
    // through value(), so both flags start clear.
    QMap<int, quint8> flags;
    QSet<int> keep;
    // Builds the module's reply to one request. It also applies a flag write unless the number is
    // in `keep`. In that case the reply still comes, but carries the old flags.
    QByteArray answer(const QByteArray &request)
    {
        // A length byte is put in front so that the request's bytes sit where replyNumber expects
        // them in a reply. For example, b0 22 87 03 31 09 02 00 gives 20931.
        const int number = BlackListExchange::replyNumber(QByteArray(1, '\x0a') + request);
        // Only operation 0x87 changes flags. A 0x07 read just reports what is stored.
        if (quint8(request[2]) == 0x87 && !keep.contains(number)) {
            const quint8 op = quint8(request[3]);
            // Bit 0 of the operand byte picks the flag: 1 means A (mask 2) and 0 means B (mask 1).
            // Bit 1 sets or clears it. For example, op 03 sets A (flags | 2), op 02 sets B, and op
            // 00 clears B.
            const quint8 mask = op & 1 ? 2 : 1;
            flags[number] = op & 2 ? quint8(flags.value(number) | mask) : quint8(flags.value(number) & ~mask);
        }
        // An eleven-byte reply: 0x0a, the request's first eight bytes, the flags byte and a zero
        // byte.
        return QByteArray(1, '\x0a') + request.left(8) + char(flags.value(number)) + '\0';
    }
};

} // namespace

// Each test runs on a new fixture and main window built by init(). A few tests rebuild them
// through start() with other options.
class BlackListPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test. It clears the scripted module and starts with BLSecond set, so flag
    // A gets its column and two filter buttons named after the option.
    void init();
    // The form is destroyed before the fixture, since the form was built on the fixture's station.
    void cleanup();
    void filter_data();
    void filter();
    void withoutSiteFlag();
    void badRanges_data();
    void badRanges();
    void readRangeWithExchangeBlock();
    void writeChangedFlags();
    void leavingTheTabAsks();
    void refusedFlagsStayInTheGrid();
    void cancelEndsTheExchange();
    void gridFollowsTheRight();
    void englishTexts();
    void screenshot();

private:
    void start(const QString &options);
    BlackListPage *page() { return form_->blackListPage(); }
    BlackListModel *model() { return page()->model(); }
    // Answers the requests sent, one at a time (all when limit is -1).
    void answer(int limit = -1);
    // Puts entries straight into the module's list and redraws the page, with no exchange. Each
    // tuple is number, flag A, flag B.
    void fillList(const QList<std::tuple<int, bool, bool>> &entries);
    // One "number:marks" word per grid row, with x for a ticked flag column and - for a clear one.
    QString shownRows();
    // Flips a check box through the model's setData, the way a click in the grid would.
    void toggle(int row, int column) { model()->setData(model()->index(row, column), model()->index(row, column).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole); }
    // A dialog step that types the two range ends into the range dialog's edit fields.
    static ModalDriver::Step range(const QString &from, const QString &to)
    {
        return ModalDriver::fill({{QStringLiteral("edtBlNumFrom"), from}, {QStringLiteral("edtBlNumTo"), to}});
    }

    std::unique_ptr<SubscriberFixture> f_;
    std::unique_ptr<TMainForm> form_;
    // Requests captured by the sender lambda instead of being transmitted. answer() takes them
    // from the front in order.
    QList<QPair<int, QByteArray>> sent_;
    Peer peer_;
    // Index of the one module the page shows, set by start().
    int center_ = -1;
};

void BlackListPageTest::start(const QString &options)
{
    // The old form goes first because it refers to the station that the next line replaces.
    form_.reset();
    // BlackList=1 is what shows the black-list tab, TabSheet3. The test's options come after it.
    f_ = std::make_unique<SubscriberFixture>(QStringLiteral("BlackList=1\r\n") + options);
    // All rights, so the grid starts enabled. gridFollowsTheRight takes them away.
    f_->station->rights().setUser(QStringLiteral("ADMIN"), AccessRights::kAllRights);
    sent_.clear();
    // Nothing is transmitted. The module is marked as awaiting a reply, so the real reader waits,
    // and the request is queued for answer().
    auto sender = [this](int i, const QByteArray &request) {
        TModulesCollectionItem &m = f_->modules().module(i);
        m.currentRequest = request;
        m.awaitingReply = true;
        sent_.append({i, request});
    };
    // The reader and the black list share one sender, so polling and black-list requests land in
    // the same queue in the order they go out.
    f_->station->mtx32().setRequestSender(sender);
    f_->station->blackList().setRequestSender(sender);
    form_ = std::make_unique<TMainForm>(*f_->station);
    center_ = f_->addModule(1, 1, {QStringLiteral("231")});
    TModulesCollectionItem &m = f_->modules().module(center_);
    // mainState 0 is the state the range checks accept. badRanges uses 3 for a module not in RUN.
    m.mainState = 0;
    // Range numbers must begin with 1 or 2.
    m.blackListDigits = QStringLiteral("12");
    // The code the range dialog shows in front of the five digits. badRanges reads it back from
    // the labels.
    m.blackListCode = QStringLiteral("23");
    // Refreshes the module box so that it lists the module just added.
    f_->modules().updateModuleCbx();
    form_->resize(1000, 600);
    form_->show();
    QVERIFY(form_->tabShown(QStringLiteral("TabSheet3")));
    form_->pageControl()->setCurrentWidget(form_->tabSheet(QStringLiteral("TabSheet3")));
    // Visibility checks on the page only mean something once the window is really exposed.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void BlackListPageTest::init()
{
    // A new Peer, so that flags and kept numbers from the last test do not carry over.
    peer_ = Peer();
    start(QStringLiteral("BLSecond=АОН\r\n"));
}

void BlackListPageTest::cleanup()
{
    form_.reset();
    f_.reset();
}

void BlackListPageTest::answer(int limit)
{
    int n = 0;
    // The post-increment compares the count before it grows. With limit 2 exactly two replies are
    // given. With -1 it never matches, so the loop drains the queue, including requests that the
    // replies themselves queue.
    while (!sent_.isEmpty() && n++ != limit) {
        const auto [i, request] = sent_.takeFirst();
        // The reply goes through the real reader, which routes it to whichever exchange owns the
        // module.
        f_->station->mtx32().DispatchModuleReply(peer_.answer(request), i);
    }
}

void BlackListPageTest::fillList(const QList<std::tuple<int, bool, bool>> &entries)
{
    std::vector<BlackListEntry> &list = f_->modules().module(center_).blackList;
    list.clear();
    for (const auto &[number, a, b] : entries)
        list.push_back({number, a, b});
    // The grid is drawn again from the module's list.
    page()->ShowBlackList(center_);
}

QString BlackListPageTest::shownRows()
{
    QStringList rows;
    for (int r = 0; r < model()->rowCount(); ++r) {
        QString row = model()->index(r, 0).data().toString() + u':';
        // Columns after the number are the flag columns: B (long distance closed) and, with
        // BLSecond, A.
        for (int c = 1; c < model()->columnCount(); ++c)
            row += model()->index(r, c).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? u'x' : u'-';
        rows << row;
    }
    return rows.join(u' ');
}

void BlackListPageTest::filter_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("rows");
    // Button index, then the rows it leaves. Rows are shown as number:BA, so 10101:x- is flag B
    // only.
    QTest::newRow("Все") << 0 << "10100:-- 10101:x- 10102:-x 10103:xx";
    // Long distance closed means flag B is set.
    QTest::newRow("Закрыт выход на МГ") << 1 << "10101:x- 10103:xx";
    QTest::newRow("Открыт выход на МГ") << 2 << "10100:-- 10102:-x";
    // The site-flag filters look at flag A: set for "Разрешено", clear for "Неразрешено".
    QTest::newRow("Разрешено АОН") << 3 << "10102:-x 10103:xx";
    QTest::newRow("Неразрешено АОН") << 4 << "10100:-- 10101:x-";
}

void BlackListPageTest::filter()
{
    QFETCH(int, item);
    QFETCH(QString, rows);
    // The four entries cover every combination of the two flags.
    fillList({{10100, false, false}, {10101, false, true}, {10102, true, false}, {10103, true, true}});
    QGroupBox *box = page()->rgBLFilter();
    const QList<QRadioButton *> items = box->findChildren<QRadioButton *>();
    QCOMPARE(items.size(), 5);
    QCOMPARE(items[3]->text(), QStringLiteral("Разрешено АОН"));
    QCOMPARE(items[4]->text(), QStringLiteral("Неразрешено АОН"));
    // Column 2 takes its header from the BLSecond option.
    QCOMPARE(model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("АОН"));
    items[item]->click();
    QCOMPARE(shownRows(), rows);
    // Switching a box does not move the row out before the filter is chosen again.
    if (model()->rowCount() > 0) {
        toggle(0, 1);
        // The row count is the number of expected rows, counted from the spaces in the expected
        // string.
        QCOMPARE(model()->rowCount(), int(rows.count(u' ') + 1));
        QVERIFY(page()->isModified());
    }
    // The filter is kept when the list is drawn again.
    ModalDriver driver;
    page()->btnBLUndo()->click();
    QCOMPARE(shownRows(), rows);
    QVERIFY(driver.seen.isEmpty());
}

void BlackListPageTest::withoutSiteFlag()
{
    // Without BLSecond there is no flag A: two columns and three filter buttons.
    start(QString{});
    fillList({{10100, true, false}, {10101, false, true}});
    QCOMPARE(model()->columnCount(), 2);
    const QList<QRadioButton *> items = page()->rgBLFilter()->findChildren<QRadioButton *>();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->text(), QStringLiteral("Все"));
    QCOMPARE(items[2]->text(), QStringLiteral("Открыт выход на МГ"));
    QCOMPARE(model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Закрыт выход на МГ"));
    // An empty list: neither grid nor filter.
    fillList({});
    QVERIFY(page()->acgBlackList()->isHidden());
    QVERIFY(page()->rgBLFilter()->isHidden());
}

void BlackListPageTest::badRanges_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("operationState");
    QTest::addColumn<int>("mainState");
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("message");
    QTest::newRow("too short") << "1010" << "10110" << 1 << 0 << 2
                               << "Длинна номеров не верна.\r\nНомера должены быть пятизначными.";
    QTest::newRow("empty") << "" << "" << 1 << 0 << 2 << "Длинна номеров не верна.\r\nНомера должены быть пятизначными.";
    QTest::newRow("outside the numbers") << "30000" << "30010" << 1 << 0 << 2
                                         << "Пятая цифра номеров неправильна.\r\nНомера могут начинаться с цифр(ы): 12";
    QTest::newRow("from after to") << "10110" << "10100" << 1 << 0 << 2 << "Номер \"От\" больше номера \"До\".";
    // mainState 3 is refused as not in RUN. reserveState is set to 6 in the test.
    QTest::newRow("not in RUN") << "10100" << "10110" << 1 << 3 << 2 << "Модуль не в Run";
    // family 1 is the LBR8 module, from which a black list cannot be read.
    QTest::newRow("LBR8 module") << "10100" << "10110" << 1 << 0 << 1 << "Чтение невозможно.";
    // operationState 2 stands for another exchange under way on the module. The other rows use 1.
    QTest::newRow("module reading") << "10100" << "10110" << 2 << 0 << 2
                                    << "Модуль 1 - Центр занят обменом данными. Повторите команду после его окончания.";
}

void BlackListPageTest::badRanges()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, operationState);
    QFETCH(int, mainState);
    QFETCH(int, family);
    QFETCH(QString, message);
    fillList({{10100, false, true}, {10101, false, false}});
    // A change the operator has not written, kept through the question.
    toggle(1, 1);
    TModulesCollectionItem &m = f_->modules().module(center_);
    m.operationState = quint8(operationState);
    m.mainState = quint8(mainState);
    m.reserveState = 6;
    m.family = quint8(family);
    QStringList prefix;
    // First the write question is answered no. Then the range dialog's prefix labels are read and
    // the range is typed. Last, the refusal message is accepted.
    ModalDriver driver({ModalDriver::cancel(),
                        [&prefix, from, to](QWidget *w) {
                            prefix << w->findChild<QLabel *>(QStringLiteral("labFrom67"))->text()
                                   << w->findChild<QLabel *>(QStringLiteral("labTo67"))->text();
                            range(from, to)(w);
                        },
                        ModalDriver::ok()});
    page()->btnReadBlackListClick();
    QCOMPARE(driver.seen,
             (QStringList{QStringLiteral("Записать изменения \"Черного списка\""), QStringLiteral("spfGetBlackNums"), message}));
    // With seven-digit numbers the module's code stands before the five digits.
    QCOMPARE(prefix, (QStringList{QStringLiteral("23"), QStringLiteral("23")}));
    // Nothing sent, nothing changed: the list, the changed box and the buttons as they were.
    QVERIFY(sent_.isEmpty());
    // The refusal happens before anything is queued to the module.
    QVERIFY(m.dataQueue.isEmpty());
    QVERIFY(!page()->exchangeShown());
    QCOMPARE(shownRows(), QStringLiteral("10100:x- 10101:x-"));
    // Answering no here does not throw away the unwritten tick.
    QVERIFY(page()->isModified());
    QCOMPARE(m.blackList.size(), size_t(2));
}

void BlackListPageTest::readRangeWithExchangeBlock()
{
    peer_.flags = {{10101, 1}, {10103, 3}};
    QTabBar *tabs = form_->pageControl()->tabBar();
    {
        ModalDriver driver({range(QStringLiteral("10100"), QStringLiteral("10104"))});
        page()->btnReadBlackListClick();
        // Only the range dialog appears. No write question comes, since the grid was not modified.
        QCOMPARE(driver.seen, QStringList{QStringLiteral("spfGetBlackNums")});
    }
    // The exchange block is up: nothing else may change meanwhile.
    QVERIFY(page()->exchangeShown());
    QVERIFY(page()->pbBlackList()->isVisible());
    QVERIFY(!tabs->isEnabled());
    QVERIFY(!page()->cbxBlackModule()->isEnabled());
    QVERIFY(!page()->btnReadBlackList()->isEnabled());
    QVERIFY(page()->acgBlackList()->isHidden());
    QVERIFY(!form_->findChild<QPushButton *>(QStringLiteral("btnExportBlack"))->isEnabled());
    // One request in flight at a time. The rest wait in the module's queue.
    QCOMPARE(sent_.size(), 1);
    answer(2);
    // Two of five numbers answered gives 2 × 100 / 5 = 40.
    QCOMPARE(page()->pbBlackList()->value(), 40);
    answer();
    // QTRY is used, since the block may be taken down after the last reply rather than within it.
    QTRY_VERIFY_WITH_TIMEOUT(!page()->exchangeShown(), kWait);
    QVERIFY(tabs->isEnabled());
    QVERIFY(page()->acgBlackList()->isVisible());
    QCOMPARE(shownRows(), QStringLiteral("10100:-- 10101:x- 10102:-- 10103:xx 10104:--"));
    // The progress bar is reset once the exchange block is gone.
    QCOMPARE(page()->pbBlackList()->value(), 0);
    QVERIFY(!page()->isModified());
    QVERIFY(form_->findChild<QPushButton *>(QStringLiteral("btnExportBlack"))->isEnabled());
}

void BlackListPageTest::writeChangedFlags()
{
    peer_.flags = {{10101, 1}};
    fillList({{10100, false, false}, {10101, false, true}, {10102, false, false}});
    toggle(0, 1);   // 10100 closed for long distance
    toggle(2, 2);   // 10102: the site flag
    QVERIFY(page()->btrnWriteBlackNums()->isEnabled());
    QVERIFY(page()->btnBLUndo()->isEnabled());
    page()->btrnWriteBlackNumsClick();
    QVERIFY(page()->exchangeShown());
    // Starting the write clears the modified mark, so the grid no longer counts as changed.
    QVERIFY(!page()->isModified());
    // Two boxes changed, so two requests: 10100 set B and 10102 set A. 10101 is unchanged and
    // sends nothing.
    QCOMPARE(f_->modules().module(center_).dataQueue.size(), 2);
    // The grid keeps what was asked for while the replies come.
    QCOMPARE(shownRows(), QStringLiteral("10100:x- 10101:x- 10102:-x"));
    answer();
    QTRY_VERIFY_WITH_TIMEOUT(!page()->exchangeShown(), kWait);
    QCOMPARE(shownRows(), QStringLiteral("10100:x- 10101:x- 10102:-x"));
    // 1 is flag B alone, and 2 below is flag A alone.
    QCOMPARE(peer_.flags.value(10100), quint8(1));
    QCOMPARE(peer_.flags.value(10102), quint8(2));
    QVERIFY(!page()->btrnWriteBlackNums()->isEnabled());
    // A write with nothing changed sends nothing and shows no block.
    toggle(0, 1);
    toggle(0, 1);
    page()->btrnWriteBlackNumsClick();
    QVERIFY(!page()->exchangeShown());
    QVERIFY(sent_.isEmpty());
}

void BlackListPageTest::leavingTheTabAsks()
{
    fillList({{10100, false, false}, {10101, false, true}});
    toggle(0, 1);
    {
        // No: the list as the module has it.
        ModalDriver driver({ModalDriver::cancel()});
        // Leaving the tab with a change raises the write question. The no answer here lets the
        // switch through.
        form_->pageControl()->setCurrentWidget(form_->tabSheet(QStringLiteral("TabSheet7")));
        QCOMPARE(driver.seen, QStringList{QStringLiteral("Записать изменения \"Черного списка\"")});
    }
    QCOMPARE(form_->pageControl()->currentWidget(), form_->tabSheet(QStringLiteral("TabSheet7")));
    form_->pageControl()->setCurrentWidget(form_->tabSheet(QStringLiteral("TabSheet3")));
    // Answering no discarded the tick: the grid shows the module's list again.
    QCOMPARE(shownRows(), QStringLiteral("10100:-- 10101:x-"));
    QVERIFY(!page()->isModified());
    toggle(1, 1);
    {
        // Yes: the write begins, and its progress is on this tab.
        ModalDriver driver({ModalDriver::ok()});
        // A yes starts the write and keeps the tab on the black list while it runs.
        form_->pageControl()->setCurrentWidget(form_->tabSheet(QStringLiteral("TabSheet7")));
        QCOMPARE(driver.seen.size(), 1);
    }
    QCOMPARE(form_->pageControl()->currentWidget(), form_->tabSheet(QStringLiteral("TabSheet3")));
    QVERIFY(page()->exchangeShown());
    answer();
    QTRY_VERIFY_WITH_TIMEOUT(!page()->exchangeShown(), kWait);
    QCOMPARE(peer_.flags.value(10101), quint8(0));
    // Choosing another filter with a changed box asks the same.
    toggle(0, 1);
    {
        ModalDriver driver({ModalDriver::cancel()});
        // A real mouse click on a filter button, so that the question comes from the user's
        // action.
        QTest::mouseClick(page()->rgBLFilter()->findChildren<QRadioButton *>().at(1), Qt::LeftButton);
        QCOMPARE(driver.seen, QStringList{QStringLiteral("Записать изменения \"Черного списка\"")});
    }
}

void BlackListPageTest::refusedFlagsStayInTheGrid()
{
    fillList({{10100, false, false}, {10101, false, false}});
    peer_.keep = {10101};
    toggle(0, 1);
    toggle(1, 1);
    // The accept step dismisses the message about numbers the module refused.
    ModalDriver driver({ModalDriver::ok()});
    page()->btrnWriteBlackNumsClick();
    answer();
    QTRY_VERIFY_WITH_TIMEOUT(!page()->exchangeShown(), kWait);
    // The message appears only after the exchange block is gone, so it is waited for separately.
    QTRY_COMPARE_WITH_TIMEOUT(driver.seen.size(), 1, kWait);
    QCOMPARE(driver.seen[0], QStringLiteral("Модуль 1 - Центр не принял изменения черного списка (номера: 10101).\r\n"
                                            "Изменения оставлены в таблице."));
    // 10100 is written; 10101 keeps the operator's tick and waits for the next write.
    QCOMPARE(shownRows(), QStringLiteral("10100:x- 10101:x-"));
    QVERIFY(page()->isModified());
    QVERIFY(page()->btrnWriteBlackNums()->isEnabled());
    // The module's own entry for 10101 stays as the module answered. Only the grid keeps the tick.
    QCOMPARE(f_->modules().module(center_).blackList[1].flagB, false);
    peer_.keep.clear();
    page()->btrnWriteBlackNumsClick();
    // Only the refused change is queued again. 10100 was confirmed.
    QCOMPARE(f_->modules().module(center_).dataQueue.size(), 1);
    answer();
    QTRY_VERIFY_WITH_TIMEOUT(!page()->exchangeShown(), kWait);
    QCOMPARE(peer_.flags.value(10101), quint8(1));
    QVERIFY(!page()->isModified());
}

void BlackListPageTest::cancelEndsTheExchange()
{
    {
        ModalDriver driver({range(QStringLiteral("10100"), QStringLiteral("10199"))});
        page()->btnReadBlackListClick();
    }
    // Ten of the hundred numbers are answered. The eleventh request stays in flight, so
    // awaitingReply is true.
    answer(10);
    TModulesCollectionItem &m = f_->modules().module(center_);
    QVERIFY(m.awaitingReply);
    page()->btnBLReadCancel()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page()->exchangeShown(), kWait);
    // Cancel empties the queue and stops waiting, so nothing is sent again later.
    QVERIFY(m.dataQueue.isEmpty());
    QVERIFY(!m.awaitingReply);
    QVERIFY(form_->pageControl()->tabBar()->isEnabled());
    // What was read is shown; the numbers not read are not.
    QCOMPARE(model()->rowCount(), 10);
}

void BlackListPageTest::gridFollowsTheRight()
{
    fillList({{10100, false, false}});
    // With no rights the grid is disabled, while reading the list stays allowed.
    f_->station->rights().setUser(QStringLiteral("operator"), 0);
    QVERIFY(!page()->acgBlackList()->isEnabled());
    QVERIFY(page()->btnReadBlackList()->isEnabled());
    // Only the BlackList bit of the rights word is given.
    f_->station->rights().setUser(QStringLiteral("operator"), quint16(1u << int(AccessRights::Right::BlackList)));
    QVERIFY(page()->acgBlackList()->isEnabled());
}

void BlackListPageTest::englishTexts()
{
    fillList({{10100, false, true}});
    // The language file is found through the ZELVAR_SOURCE_DIR environment variable.
    const LanguageFile english =
        LanguageFile::load(qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/lang/English.lng"));
    QVERIFY(english.exists());
    Translator::applyToWindow(english, form_.get());
    Translator::applyToWindow(english, page()->spfGetBlackNums());
    // The registry holds the texts that the page builds in code, such as the filter items and the
    // column header.
    english.applyToRegistry();
    // The texts are read before clearTranslation, which brings the Russian ones back.
    const QStringList items = [this] {
        QStringList t;
        for (QRadioButton *b : page()->rgBLFilter()->findChildren<QRadioButton *>())
            t << b->text();
        return t;
    }();
    const QString header = model()->headerData(1, Qt::Horizontal).toString();
    const QString read = page()->btnReadBlackList()->text();
    const QString title = page()->spfGetBlackNums()->windowTitle();
    const QString exportCaption = form_->findChild<QPushButton *>(QStringLiteral("btnExportBlack"))->text();
    StringRegistry::instance().clearTranslation();
    QCOMPARE(items, (QStringList{QStringLiteral("All"), QStringLiteral("Long distance closed"), QStringLiteral("Long distance open"),
                                 QStringLiteral("Allowed АОН"), QStringLiteral("Not allowed АОН")}));
    QCOMPARE(header, QStringLiteral("Long distance closed"));
    QCOMPARE(read, QStringLiteral("Get \"black list\""));
    QCOMPARE(title, QStringLiteral("Get black list"));
    QCOMPARE(exportCaption, QStringLiteral("Export to CSV…"));
    // Back in Russian with the registry.
    QCOMPARE(page()->rgBLFilter()->findChildren<QRadioButton *>().at(0)->text(), QStringLiteral("Все"));
}

void BlackListPageTest::screenshot()
{
    QList<std::tuple<int, bool, bool>> entries;
    // Sixty numbers whose flags come from divisibility by 7, 3 and 5, giving a varied grid.
    for (int n = 10100; n < 10160; ++n)
        entries.append({n, n % 7 == 0, n % 3 == 0 || n % 5 == 0});
    fillList(entries);
    // One modified row, so the picture shows a changed grid.
    toggle(2, 1);
    // Pending repaints are processed first, so that the grab shows the current state.
    QCoreApplication::processEvents();
    QImage shot = form_->grab().toImage();
    QVERIFY(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/blacklist-page.png")));
    // And while a range is read.
    {
        // The range dialog as the operator types into it, with the prefix of the module's numbers.
        const ModalDriver::Step typeRange = range(QStringLiteral("10100"), QStringLiteral("10199"));
        // The grid is modified, so the write question comes first and is answered no. Then the
        // range dialog is shot half typed before the full range is filled in.
        ModalDriver driver({ModalDriver::cancel(), [&typeRange](QWidget *w) {
                                auto *from = w->findChild<QLineEdit *>(QStringLiteral("edtBlNumFrom"));
                                QVERIFY(from);
                                from->setText(QStringLiteral("101"));
                                QVERIFY(w->grab().save(QCoreApplication::applicationDirPath()
                                                       + QStringLiteral("/blacklist-range.png")));
                                typeRange(w);
                            }});
        page()->btnReadBlackListClick();
        QCOMPARE(driver.seen.size(), 2);
    }
    // 37 of the 100 numbers are answered, so the progress bar is shot part way through.
    answer(37);
    QCoreApplication::processEvents();
    shot = form_->grab().toImage();
    QVERIFY(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/blacklist-reading.png")));
}

QTEST_MAIN(BlackListPageTest)
#include "BlackListPageTest.moc"
