/*
 * Runs the black-list tab. The operator picks a module, reads a range of its numbers from the
 * module, switches check boxes in the grid and writes the changes back. BlackListModel holds the
 * switched flags until write hands every row to the station's BlackListExchange. While an exchange
 * runs, SetBLBlock disables the controls, shows progress and emits pageChangeLocked. exchangeEnded
 * runs queued after the reply: it reloads the module's stored list, puts back any flags the module
 * did not take, and reports numbers that went unanswered or were refused. Unsaved check boxes are
 * guarded by askAndWrite before a new read, a switch of module or filter, or leaving the page.
 */
#include "BlackListPage.h"

#include "BlackListModel.h"
#include "GetBlackNumsDialog.h"
#include "access/AccessRights.h"
#include "app/AppStrings.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/ui/ModuleSelectors.h"
#include "platform/ui/Named.h"
#include "platform/ui/CheckBoxDelegate.h"
#include "platform/ui/TableExporter.h"
#include "subscribers/BlackListExchange.h"
#include "subscribers/SubscribersStrings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Numbers named in a message, at most this many.
constexpr int kNumbersInMessage = 20;

// Joins up to twenty numbers, each zero-padded to five digits, separated by ", ". When more were
// given it adds an ellipsis: 25 numbers give twenty items, then "…".
QString numberList(const QList<int> &numbers)
{
    QStringList parts;
    for (int i = 0; i < numbers.size() && i < kNumbersInMessage; ++i)
        parts << QStringLiteral("%1").arg(numbers[i], 5, 10, QLatin1Char('0'));
    if (numbers.size() > kNumbersInMessage)
        parts << QStringLiteral("…");
    return parts.join(QLatin1String(", "));
}

// These keys move or change the choice in the module box or the filter buttons. In eventFilter,
// only these (together with mouse presses) raise the question about unsaved changes.
bool changesSelection(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Space:
    case Qt::Key_F4:
        return true;
    default:
        return false;
    }
}

} // namespace

BlackListPage::BlackListPage(Station &station, QWidget *parent) : QWidget(parent), station_(station)
{
    setObjectName(QStringLiteral("BlackListPage"));
    model_ = new BlackListModel(this);
    // The flag A column and the last two filter items appear only when the settings give a name
    // for flag A. So this must be set before rebuildFilterItems runs below.
    model_->setSiteFlagName(station_.settings().blSecond);

    auto *lblBlackModule = named(new QLabel(QStringLiteral("Модуль"), this), "lblBlackModule");
    cbxBlackModule_ = named(new QComboBox(this), "cbxBlackModule");
    cbxBlackModule_->setMinimumContentsLength(24);
    cbxBlackModule_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Lets eventFilter ask about unsaved changes before the module box takes a click or key.
    cbxBlackModule_->installEventFilter(this);
    btnReadBlackList_ = named(new QPushButton(QStringLiteral("Получить \"черный список\""), this), "btnReadBlackList");
    btrnWriteBlackNums_ = named(new QPushButton(QStringLiteral("Записать изменения"), this), "btrnWriteBlackNums");
    btnBLUndo_ = named(new QPushButton(QStringLiteral("Отменить изменения"), this), "btnBLUndo");

    acgBlackList_ = named(new QTableView(this), "acgBlackList");
    acgBlackList_->setModel(model_);
    acgBlackList_->setItemDelegate(new CheckBoxDelegate(acgBlackList_));
    acgBlackList_->setSelectionBehavior(QAbstractItemView::SelectItems);
    acgBlackList_->setSelectionMode(QAbstractItemView::SingleSelection);
    acgBlackList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    acgBlackList_->setAlternatingRowColors(true);
    acgBlackList_->setWordWrap(false);
    acgBlackList_->verticalHeader()->hide();
    acgBlackList_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height: the font height plus 6 pixels.
    acgBlackList_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    acgBlackList_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    acgBlackList_->horizontalHeader()->setHighlightSections(false);
    // The viewport is watched so that fitColumns runs on every resize of the grid.
    acgBlackList_->viewport()->installEventFilter(this);

    rgBLFilter_ = named(new QGroupBox(QStringLiteral("Фильтр"), this), "rgBLFilter");
    filterButtons_ = new QButtonGroup(this);
    auto *filterLayout = new QVBoxLayout(rgBLFilter_);
    // The stretch stays last, because rebuildFilterItems inserts its radio buttons at positions 0
    // and up, ahead of it.
    filterLayout->addStretch();
    rebuildFilterItems();

    // The exchange block: shown while the module reads or writes the list.
    pnlBLExchange_ = named(new QFrame(this), "pnlBLExchange");
    pnlBLExchange_->setFrameShape(QFrame::StyledPanel);
    pnlBLExchange_->setFrameShadow(QFrame::Sunken);
    labBLExchange_ = named(new QLabel(QStringLiteral("Чтение/запись"), pnlBLExchange_), "labBLExchange");
    pbBlackList_ = named(new QProgressBar(pnlBLExchange_), "pbBlackList");
    pbBlackList_->setRange(0, 100);
    btnBLReadCancel_ = named(new QPushButton(QStringLiteral("Отмена"), pnlBLExchange_), "btnBLReadCancel");
    auto *block = new QHBoxLayout(pnlBLExchange_);
    block->addWidget(labBLExchange_);
    block->addWidget(pbBlackList_, 1);
    block->addWidget(btnBLReadCancel_);
    pnlBLExchange_->hide();

    // The title is asked for at export or print time, so it names the module shown at that moment.
    exporter_ = new TableExporter(acgBlackList_, [this] { return exportTitle(); }, this);

    auto *top = new QHBoxLayout;
    top->addWidget(lblBlackModule);
    top->addWidget(cbxBlackModule_);
    top->addWidget(btnReadBlackList_);
    top->addStretch();
    // Beside the grid: the filter, the commands on the changes, then export and print.
    // The column keeps its width while the grid is hidden, at the right of the page.
    auto *sidePanel = named(new QWidget(this), "pnlBLSide");
    sidePanel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *side = new QVBoxLayout(sidePanel);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(rgBLFilter_);
    side->addWidget(btrnWriteBlackNums_);
    side->addWidget(btnBLUndo_);
    side->addStretch();
    side->addWidget(exporter_->createExportButton(QStringLiteral("btnExportBlack"), this));
    side->addWidget(exporter_->createPrintButton(QStringLiteral("btnPrintBlack"), this));
    auto *middle = new QHBoxLayout;
    middle->addWidget(acgBlackList_, 1);
    middle->addWidget(sidePanel, 0, Qt::AlignRight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(pnlBLExchange_);

    spfGetBlackNums_ = new GetBlackNumsDialog(this);

    connect(cbxBlackModule_, &QComboBox::currentIndexChanged, this, &BlackListPage::cbxBlackModuleChange);
    connect(btnReadBlackList_, &QPushButton::clicked, this, &BlackListPage::btnReadBlackListClick);
    connect(btrnWriteBlackNums_, &QPushButton::clicked, this, &BlackListPage::btrnWriteBlackNumsClick);
    connect(btnBLUndo_, &QPushButton::clicked, this, &BlackListPage::btnBLUndoClick);
    connect(btnBLReadCancel_, &QPushButton::clicked, this, &BlackListPage::btnBLReadCancelClick);
    connect(filterButtons_, &QButtonGroup::idClicked, this, &BlackListPage::rgBLFilterClick);
    // Any real switch of a check box marks the page modified, which enables Write and Undo.
    connect(model_, &BlackListModel::flagChanged, this, [this] { setModified(true); });

    BlackListExchange &exchange = station_.blackList();
    connect(&exchange, &BlackListExchange::progressChanged, this, &BlackListPage::exchangeProgress);
    // The end is shown once the reply that ended it has been dealt with: the boxes it may raise
    // must not run inside the reply's handling.
    connect(&exchange, &BlackListExchange::exchangeEnded, this, &BlackListPage::exchangeEnded, Qt::QueuedConnection);
    connect(&station_.rights(), &AccessRights::rightsChanged, this, &BlackListPage::updateWidgets);
    connect(&StringRegistry::instance(), &StringRegistry::translationChanged, this, &BlackListPage::retranslate);

    // Starts with no module shown: -1 is never a valid index, so the list is empty, the grid and
    // filter are hidden, and the page is unmodified.
    ShowBlackList(-1);
}

BlackListPage::~BlackListPage() = default;

int BlackListPage::selectedModule() const
{
    return ModuleSelectors::moduleOfItem(station_.modules(), cbxBlackModule_->currentIndex(),
                                         cbxBlackModule_->currentText());
}

void BlackListPage::rebuildFilterItems()
{
    // Without a name for flag A only the first three items.
    const QString site = model_->siteFlagName();
    QStringList items{S(subscribersText::kBlFilterAll), S(subscribersText::kBlClosedLd), S(subscribersText::kBlOpenLd)};
    if (!site.isEmpty())
        items << S(subscribersText::kBlAllowed) + site << S(subscribersText::kBlNotAllowed) + site;
    // Deleting the old buttons also removes them from the button group and the layout. The new
    // buttons take ids 0 and up, equal to the model's filter values.
    qDeleteAll(filterItems_);
    filterItems_.clear();
    auto *layout = static_cast<QVBoxLayout *>(rgBLFilter_->layout());
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], rgBLFilter_);
        b->setObjectName(QStringLiteral("rgBLFilterItem%1").arg(i));
        b->installEventFilter(this);
        filterButtons_->addButton(b, i);
        layout->insertWidget(i, b);
        filterItems_.append(b);
    }
    // Checks the model's current filter again, clamped to the items present. With three items, a
    // value above 2 checks item 2.
    filterItems_.value(qBound(0, model_->filter(), int(items.size()) - 1))->setChecked(true);
}

void BlackListPage::retranslate()
{
    rebuildFilterItems();
    // The number and flag B captions come from the registry, so the view has to fetch the headers
    // again.
    Q_EMIT model_->headerDataChanged(Qt::Horizontal, 0, model_->columnCount() - 1);
}

void BlackListPage::ShowBlackList(int moduleIndex)
{
    ModuleRegistry &registry = station_.modules();
    // An invalid index leaves no module shown, and the static empty list is loaded instead. Being
    // static, it stays alive after this call returns.
    shown_module_ = registry.isValidIndex(moduleIndex) ? moduleIndex : -1;
    static const std::vector<BlackListEntry> none;
    const std::vector<BlackListEntry> &entries = shown_module_ >= 0 ? registry.module(shown_module_).blackList : none;
    model_->load(entries);
    // A module with no entries hides the grid and the filter, and leaves only the module box and
    // the Read button.
    const bool any = !entries.empty();
    acgBlackList_->setVisible(any);
    rgBLFilter_->setVisible(any);
    // Loading drops every switched box, so the page counts as unmodified even if it was modified
    // before.
    setModified(false);
    fitColumns();
    exporter_->updateButtons();
}

void BlackListPage::setModified(bool on)
{
    modified_ = on;
    updateWidgets();
}

void BlackListPage::updateWidgets()
{
    const bool right = station_.rights().has(AccessRights::Right::BlackList);
    // Reading needs a selected module. Only editing the grid and writing need the black-list
    // right; Undo needs only changes.
    btnReadBlackList_->setEnabled(!block_on_ && selectedModule() >= 0);
    cbxBlackModule_->setEnabled(!block_on_);
    acgBlackList_->setEnabled(!block_on_ && right);
    rgBLFilter_->setEnabled(!block_on_);
    btrnWriteBlackNums_->setEnabled(!block_on_ && modified_ && right);
    btnBLUndo_->setEnabled(!block_on_ && modified_);
}

void BlackListPage::SetBLBlock(bool on)
{
    block_on_ = on;
    pnlBLExchange_->setVisible(on);
    // The progress bar starts again from zero each time the block is turned on or off.
    pbBlackList_->setValue(0);
    // The list being read or written is not the one to export or print.
    exporter_->setAvailable(!on);
    updateWidgets();
    Q_EMIT pageChangeLocked(on);
}

void BlackListPage::showError(const QString &text, const char *objectName)
{
    QMessageBox box(QMessageBox::Critical, S(app::kError), text, QMessageBox::Ok, this);
    box.setObjectName(QLatin1String(objectName));
    // Plain text keeps the numbers and messages from being read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void BlackListPage::btnReadBlackListClick()
{
    if (block_on_)
        return;
    const int index = selectedModule();
    if (index < 0)
        return;
    // With changed boxes the operator is asked first. Only a write that actually starts ends the
    // read here, since the page is then blocked. After No, or a write that fails to start, the
    // read goes on and the new list replaces the changes.
    if (modified_ && askAndWrite())
        return;
    const TModulesCollectionItem &m = station_.modules().module(index);
    // The digits that stand before the five of the list.
    QString prefix;
    // A 7-digit directory puts the whole code before the five digits. A 6-digit one takes only the
    // second character of a two-character code, so "23" gives "3". Any other case gives no prefix.
    if (station_.settings().directoryDigits == 7)
        prefix = m.blackListCode;
    else if (station_.settings().directoryDigits == 6 && m.blackListCode.size() == 2)
        prefix = m.blackListCode.mid(1, 1);
    spfGetBlackNums_->prepare(prefix);
    if (spfGetBlackNums_->exec() != QDialog::Accepted)
        return;
    const QString from = spfGetBlackNums_->fromText(), to = spfGetBlackNums_->toText();
    // Every check before anything changes: a wrong range leaves the list shown as it is.
    switch (BlackListExchange::checkRange(m, from, to)) {
    case BlackListExchange::RangeCheck::Ok: break;
    case BlackListExchange::RangeCheck::WrongLength: showError(S(subscribersText::kBlWrongLength), "BlWrongLength"); return;
    case BlackListExchange::RangeCheck::WrongFirstDigit:
        showError(S(subscribersText::kBlWrongFirstDigit) + m.blackListDigits, "BlWrongFirstDigit");
        return;
    case BlackListExchange::RangeCheck::FromAfterTo: showError(S(subscribersText::kBlFromAfterTo), "BlFromAfterTo"); return;
    case BlackListExchange::RangeCheck::NotMtx: showError(S(subscribersText::kBlReadImpossible), "BlReadImpossible"); return;
    case BlackListExchange::RangeCheck::NotRun: showError(S(subscribersText::kBlNotRun), "BlNotRun"); return;
    }
    switch (station_.blackList().AddBlackNumbers(index, from.toInt(), to.toInt())) {
    case BlackListExchange::StartResult::Started:
        exchange_module_ = index;
        // The list is being replaced: the grid waits for it.
        ShowBlackList(index);
        acgBlackList_->hide();
        rgBLFilter_->hide();
        SetBLBlock(true);
        return;
    case BlackListExchange::StartResult::Busy:
        showError(S(subscribersText::kModuleBusy).arg(m.name), "ModuleBusy");
        return;
    case BlackListExchange::StartResult::NotReady:
        showError(S(subscribersText::kBlNotRun), "BlNotRun");
        return;
    case BlackListExchange::StartResult::NothingToDo:
        return;
    }
}

bool BlackListPage::write()
{
    // The write goes to the module whose list is shown. That can differ from the box's current
    // selection only while selectorsRefilled holds back during a block.
    const int index = shown_module_;
    if (index < 0)
        return false;
    // Every row, filtered out or not, goes to the exchange. NothingToDo clears the modified mark
    // without any message.
    switch (station_.blackList().writeChanges(index, model_->rows())) {
    case BlackListExchange::StartResult::Started:
        exchange_module_ = index;
        setModified(false);
        SetBLBlock(true);
        return true;
    case BlackListExchange::StartResult::NothingToDo:
        setModified(false);
        return false;
    case BlackListExchange::StartResult::NotReady:
        // The changes the module could not take stay in the grid.
        showError(S(subscribersText::kBlNotWritten) + QLatin1String("\r\n") + S(subscribersText::kBlNotWrittenKept),
                  "BlNotWritten");
        return false;
    case BlackListExchange::StartResult::Busy:
        showError(S(subscribersText::kModuleBusy).arg(station_.modules().moduleName(index)), "ModuleBusy");
        return false;
    }
    return false;
}

bool BlackListPage::askAndWrite()
{
    // While a question box is open, a nested call (from eventFilter, for example) gives false at
    // once, so the box never opens twice.
    if (asking_)
        return false;
    asking_ = true;
    QMessageBox question(QMessageBox::Question, S(app::kConfirm), S(app::kWriteChangesOf) + S(app::kBlackListQuoted),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setObjectName(QStringLiteral("WriteBlackListQuestion"));
    question.setDefaultButton(QMessageBox::Yes);
    const bool yes = question.exec() == QMessageBox::Yes;
    asking_ = false;
    // True only when the answer is Yes and the write really started. The callers take true to mean
    // the page is now blocked.
    return yes && write();
}

void BlackListPage::btrnWriteBlackNumsClick()
{
    if (!block_on_ && modified_)
        write();
}

// Undo reloads the module's stored list, which drops every switched box.
void BlackListPage::btnBLUndoClick() { ShowBlackList(shown_module_); }

void BlackListPage::btnBLReadCancelClick()
{
    // Cancel is passed on only while this page has an exchange running.
    if (exchange_module_ >= 0)
        station_.blackList().cancel(exchange_module_);
}

void BlackListPage::cbxBlackModuleChange()
{
    // Another module: check boxes changed on the one shown are dropped.
    ShowBlackList(selectedModule());
}

void BlackListPage::selectorsRefilled()
{
    // During a block the shown module is kept, because exchangeEnded reloads it once the exchange
    // ends.
    if (!block_on_ && selectedModule() != shown_module_)
        ShowBlackList(selectedModule());
    updateWidgets();
}

void BlackListPage::rgBLFilterClick(int item)
{
    model_->setFilter(item);
    exporter_->updateButtons();
}

bool BlackListPage::settleBeforeLeaving()
{
    // Returns true only when a write has started. After No, the changes are dropped by reloading
    // the stored list.
    if (!modified_ || block_on_ || asking_)
        return false;
    asking_ = true;
    QMessageBox question(QMessageBox::Question, S(app::kConfirm), S(app::kWriteChangesOf) + S(app::kBlackListQuoted),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setObjectName(QStringLiteral("WriteBlackListQuestion"));
    question.setDefaultButton(QMessageBox::Yes);
    const bool yes = question.exec() == QMessageBox::Yes;
    asking_ = false;
    if (yes)
        return write();
    ShowBlackList(shown_module_);
    return false;
}

void BlackListPage::exchangeProgress(int moduleIndex, int percent)
{
    // Progress reported for any module other than the one in exchange is ignored.
    if (moduleIndex == exchange_module_)
        pbBlackList_->setValue(percent);
}

void BlackListPage::exchangeEnded(int moduleIndex)
{
    // Ends for other modules are ignored, and so is an end that arrives while the exchange is
    // still running for this module.
    if (moduleIndex != exchange_module_ || station_.blackList().isRunning(moduleIndex))
        return;
    exchange_module_ = -1;
    SetBLBlock(false);
    // The outcome is read before ShowBlackList reloads the module's stored list, which it then
    // replaces in the grid.
    const BlackListExchange::Outcome o = station_.blackList().outcome(moduleIndex);
    ShowBlackList(moduleIndex);
    const QString name = station_.modules().moduleName(moduleIndex);
    using End = BlackListExchange::Outcome::End;
    if (o.kind == BlackListExchange::Kind::Write) {
        // When the module took every change, nothing is reported.
        if (o.notWritten.isEmpty())
            return;
        // What the module did not take stays in the grid, to be written again.
        model_->overlay(o.notWritten);
        // ShowBlackList has just cleared the mark. Setting it again enables Write, so the
        // remaining flags can be sent once more.
        setModified(true);
        QList<int> numbers;
        for (const BlackListExchange::Change &c : o.notWritten)
            numbers << c.number;
        if (o.end == End::NoAnswer)
            showError(S(subscribersText::kBlNoAnswer).arg(name) + QLatin1String("\r\n") + S(subscribersText::kBlNotWrittenKept),
                      "BlNoAnswer");
        else if (o.end == End::Finished)
            showError(S(subscribersText::kBlRefused).arg(name, numberList(numbers)), "BlRefused");
        return;
    }
    // After a read, a module that never answered gets an error. Numbers left unanswered in a
    // finished read get only a warning.
    if (o.end == End::NoAnswer) {
        showError(S(subscribersText::kBlNoAnswer).arg(name), "BlNoAnswer");
    } else if (o.end == End::Finished && !o.unanswered.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, S(app::kWarning), S(subscribersText::kBlNotAnswered).arg(numberList(o.unanswered)),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("BlNotAnswered"));
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

QString BlackListPage::exportTitle() const
{
    return S(subscribersText::kBlTitle).arg(station_.modules().moduleName(shown_module_));
}

void BlackListPage::fitColumns()
{
    // Each column a third of the grid's width, less 10.
    const int w = qMax(60, acgBlackList_->viewport()->width() / 3 - 10);
    for (int c = 0; c < model_->columnCount(); ++c)
        acgBlackList_->setColumnWidth(c, w);
}

bool BlackListPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == acgBlackList_->viewport() && event->type() == QEvent::Resize) {
        fitColumns();
    } else if (modified_ && !asking_ && !block_on_
               && (watched == cbxBlackModule_ || filterItems_.contains(qobject_cast<QRadioButton *>(watched)))) {
        // Choosing another module or filter with changed check boxes asks first; a write that
        // begins takes the click.
        const bool press = event->type() == QEvent::MouseButtonPress;
        const bool key = event->type() == QEvent::KeyPress && changesSelection(static_cast<QKeyEvent *>(event)->key());
        // Returning true swallows the press or key, so the module or filter stays as it was while
        // the write runs. After No the event goes on: a new module drops the changes, while a new
        // filter keeps them and the page stays modified.
        if ((press || key) && askAndWrite())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
