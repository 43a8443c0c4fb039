/*
 * Builds and drives the subscriber page: a module filter and command buttons on top, the
 * subscriber grid over SubscriberTableModel, and a side panel showing the selected record's
 * services and directory data. refreshSubscrTbl filters, sorts and redraws the table whenever the
 * filter, the sort column or module data change; rebuilding_ keeps the selection signal out while
 * it runs. The card, details, diagnostics and monitoring commands are requested by signals. Each
 * of those buttons or menu items is enabled only while its signal is connected, and connectNotify
 * re-checks this. Editing runs NumChangeDialog in a loop and refreshes after each change. Re-reads
 * go to the LBR8 protocol or the MTX reader by module family.
 */
#include "SubscribersPage.h"
#include "platform/ui/Named.h"

#include "CrossDlg.h"
#include "NumChangeDialog.h"
#include "RereadSubscrDialog.h"
#include "SearchSubscrDialog.h"
#include "SortHeaderView.h"
#include "TAbCharForm2.h"
#include "TCardForm.h"
#include "SubscriberTableModel.h"
#include "access/AccessRights.h"
#include "app/AppStrings.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "link/ServerLink.h"
#include "link/TSrvRecord.h"
#include "platform/Clock.h"
#include "platform/ui/TableExporter.h"
#include "protocol/Lbr8Protocol.h"
#include "protocol/ProtocolStrings.h"
#include "protocol/Mtx32Reader.h"
#include "protocol/Mtx32Writer.h"
#include "subscribers/CrossJournal.h"
#include "subscribers/DirectoryNumber.h"
#include "subscribers/NumberChange.h"
#include "subscribers/ServiceGrid.h"
#include "subscribers/ServiceNames.h"
#include "subscribers/SubscribersStrings.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Pixel widths: the least width of the service caption column, each service value column, the
// least width of the name caption column and the name value column. kNameRows counts the five
// directory fields.
constexpr int kServiceCaptionWidth = 192;
constexpr int kServiceValueWidth = 60;
constexpr int kNameCaptionWidth = 80;
constexpr int kNameValueWidth = 224;
constexpr int kNameRows = 5;

// A small fixed grid: no editing, no selection, fixed rows, no row header.
void setUpSmallGrid(QTableWidget *grid, int rowHeight)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    // Rows of the side grids have the fixed height passed in, the same as the subscriber grid's
    // rows.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setHighlightSections(false);
}

QTableWidgetItem *headerItem(const QString &text, bool bold)
{
    // The cell is centred. Bold is used for the first column's caption.
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    if (bold) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
    }
    return item;
}

QTableWidgetItem *serviceItem(const ServiceGrid::Cell &cell)
{
    auto *item = new QTableWidgetItem;
    item->setTextAlignment(Qt::AlignCenter);
    // Yes is bold and No is plain, both in the string registry's words. Empty still creates an
    // item, only with no text.
    switch (cell.kind) {
    case ServiceGrid::Kind::Yes: {
        item->setText(StringRegistry::instance().yesWord());
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
        break;
    }
    case ServiceGrid::Kind::No: item->setText(StringRegistry::instance().noWord()); break;
    case ServiceGrid::Kind::Text: item->setText(cell.text); break;
    case ServiceGrid::Kind::Empty: break;
    }
    return item;
}

} // namespace

SubscribersPage::SubscribersPage(Station &station, QWidget *parent)
    : QWidget(parent), station_(station), table_(station.modules())
{
    setObjectName(QStringLiteral("SubscribersPage"));
    // table_ is initialized in the member list before the body runs, so the model can hold a
    // reference to it here.
    model_ = new SubscriberTableModel(table_, this);

    // The filter and the commands.
    auto *lblAXModule = named(new QLabel(QStringLiteral("Модуль"), this), "lblAXModule");
    cbxAXModule_ = named(new QComboBox(this), "cbxAXModule");
    cbxAXModule_->setMinimumContentsLength(24);
    cbxAXModule_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnEditAx_ = named(new QPushButton(QStringLiteral("Редактировать"), this), "btnEditAx");
    btnSearch_ = named(new QPushButton(QStringLiteral("Поиск абонента"), this), "btnSearch");
    btnCard_ = named(new QPushButton(QStringLiteral("Карточка"), this), "btnCard");
    HTMLButton5_ = named(new QPushButton(QStringLiteral("Подробные данные"), this), "HTMLButton5");
    auto *top = new QHBoxLayout;
    top->addWidget(lblAXModule);
    top->addWidget(cbxAXModule_);
    top->addStretch();
    for (QPushButton *b : {btnEditAx_, btnSearch_, btnCard_, HTMLButton5_})
        top->addWidget(b);

    // The subscriber grid: fixed rows, the widths of the columns set once (never fitted to the
    // content of a few hundred thousand rows); the hidden column 8 takes what is left over.
    const int rowHeight = fontMetrics().height() + 4;
    // The row height is the font height plus 4 pixels and is shared with the two side grids.
    sgdSubscrTbl_ = named(new QTableView(this), "sgdSubscrTbl");
    // SortHeaderView replaces the default header so the arrows can be drawn on the sort sections.
    header_ = new SortHeaderView(sgdSubscrTbl_);
    header_->setObjectName(QStringLiteral("sgdSubscrTblHeader"));
    sgdSubscrTbl_->setHorizontalHeader(header_);
    sgdSubscrTbl_->setModel(model_);
    // The bold and italic fonts follow the grid's own font, not the application default.
    model_->setBaseFont(sgdSubscrTbl_->font());
    sgdSubscrTbl_->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgdSubscrTbl_->setSelectionMode(QAbstractItemView::SingleSelection);
    sgdSubscrTbl_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgdSubscrTbl_->setWordWrap(false);
    sgdSubscrTbl_->setAlternatingRowColors(true);
    sgdSubscrTbl_->verticalHeader()->hide();
    sgdSubscrTbl_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgdSubscrTbl_->verticalHeader()->setDefaultSectionSize(rowHeight);
    header_->setSectionsClickable(true);
    header_->setHighlightSections(false);
    // These are the widths of the visible columns 0 to 7. Column 8, the index column, is sized by
    // fitIndexColumn.
    const int widths[] = {80, 170, 50, 70, 90, 40, 50, 80};
    for (int c = 0; c < int(std::size(widths)); ++c)
        sgdSubscrTbl_->setColumnWidth(c, widths[c]);

    // Export and print of the grid as shown; the hidden index column is the grid's own.
    exporter_ = new TableExporter(
        sgdSubscrTbl_, [this] { return S(subscribersText::kSubscrTitle).arg(cbxAXModule_->currentText()); }, this);
    // The export title is built when the export runs, from the module name in the filter combo at
    // that moment.
    exporter_->setSkippedColumns({SubscriberTable::ColIndex});

    // The service grid and the name grid of the selected subscriber.
    sgdSubscrServiceData_ = named(new QTableWidget(this), "sgdSubscrServiceData");
    setUpSmallGrid(sgdSubscrServiceData_, rowHeight);
    // Both filters listen for resizes. eventFilter refits the service grid's caption column and
    // the grid's index column.
    sgdSubscrServiceData_->installEventFilter(this);
    sgdSubscrTbl_->viewport()->installEventFilter(this);
    sgdSubscrName_ = named(new QTableWidget(kNameRows, 2, this), "sgdSubscrName");
    setUpSmallGrid(sgdSubscrName_, rowHeight);
    sgdSubscrName_->setColumnWidth(1, kNameValueWidth);
    sgdSubscrName_->horizontalHeader()->setStretchLastSection(true);
    sgdSubscrName_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgdSubscrName_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height holds exactly the header, five rows and the frame, so the name grid never needs a
    // scroll bar.
    sgdSubscrName_->setFixedHeight(sgdSubscrName_->horizontalHeader()->sizeHint().height() + kNameRows * rowHeight
                                   + 2 * sgdSubscrName_->frameWidth());

    auto *right = new QVBoxLayout;
    right->addWidget(sgdSubscrServiceData_, 1);
    right->addWidget(sgdSubscrName_);
    auto *exportRow = new QHBoxLayout;
    exportRow->addStretch();
    exportRow->addWidget(exporter_->createExportButton(QStringLiteral("btnExportSubscr"), this));
    exportRow->addWidget(exporter_->createPrintButton(QStringLiteral("btnPrintSubscr"), this));
    right->addLayout(exportRow);
    pnlSubscrData_ = new QWidget(this);
    pnlSubscrData_->setObjectName(QStringLiteral("pnlSubscrData"));
    pnlSubscrData_->setLayout(right);
    right->setContentsMargins(0, 0, 0, 0);

    auto *middle = new QHBoxLayout;
    middle->addWidget(sgdSubscrTbl_, 1);
    middle->addWidget(pnlSubscrData_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addLayout(middle, 1);

    // The popup menu of the grid.
    pmSubscr_ = named(new QMenu(this), "pmSubscr");
    N_Diag_ = named(pmSubscr_->addAction(QStringLiteral("Диагностика")), "N_Diag");
    N_Refresh_ = named(pmSubscr_->addAction(QStringLiteral("Обновить")), "N_Refresh");
    N_RefreshRange_ = named(pmSubscr_->addAction(QStringLiteral("Обновить диапазон")), "N_RefreshRange");
    N_Shadow_ = named(pmSubscr_->addAction(QStringLiteral("Слежение")), "N_Shadow");
    N_Shadow_->setCheckable(true);
    sgdSubscrTbl_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sgdSubscrTbl_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmSubscr_->popup(sgdSubscrTbl_->viewport()->mapToGlobal(p)); });

    spfNumChange_ = new NumChangeDialog(this);
    spfRereadSubscr_ = new RereadSubscrDialog(this);
    crossDlg_ = new CrossDlg(this);
    cardForm_ = new TCardForm(station_, this);
    connect(this, &SubscribersPage::cardRequested, cardForm_, &TCardForm::ShowCard);
    // When the card window closes, the side panel is drawn again from the current record.
    connect(cardForm_, &TCardForm::cardClosed, this, [this] {
        const QModelIndex current = sgdSubscrTbl_->currentIndex();
        DrawSubscrServiceData(current.isValid() ? current.row() : -1);
    });
    charForm_ = new TAbCharForm2(station_, this);
    connect(this, &SubscribersPage::detailsRequested, charForm_, &TAbCharForm2::requestFor);
    spfFind_ = new SearchSubscrDialog(station_.modules(), table_, this);
    // A hit from the search panel selects and shows its row. selectRow clears the current index
    // for a row out of range.
    connect(spfFind_, &SearchSubscrDialog::rowFound, this, [this](int row) {
        selectRow(row);
        sgdSubscrTbl_->scrollTo(model_->index(row, 0));
    });

    connect(cbxAXModule_, &QComboBox::currentIndexChanged, this, &SubscribersPage::cbxAXModuleChange);
    connect(header_, &QHeaderView::sectionClicked, this, &SubscribersPage::sgdSubscrTblHeaderClick);
    // Resizing any other column refits the index column. Its own resize is skipped, so
    // resizeSection in fitIndexColumn does not trigger itself again.
    connect(header_, &QHeaderView::sectionResized, this, [this](int logical) {
        if (logical != SubscriberTable::ColIndex)
            fitIndexColumn();
    });
    // The slot receives -1 when there is no current index.
    connect(sgdSubscrTbl_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { currentRowChanged(current.isValid() ? current.row() : -1); });
    connect(sgdSubscrTbl_, &QAbstractItemView::doubleClicked, this, &SubscribersPage::sgdSubscrTblvvvDblClick);
    connect(btnEditAx_, &QPushButton::clicked, this, &SubscribersPage::btnEditAxClick);
    connect(btnSearch_, &QPushButton::clicked, this, &SubscribersPage::btnSearchClick);
    connect(btnCard_, &QPushButton::clicked, this, &SubscribersPage::btnCardClick);
    connect(HTMLButton5_, &QPushButton::clicked, this, &SubscribersPage::HTMLButton5Click);
    connect(N_Diag_, &QAction::triggered, this, &SubscribersPage::N_DiagClick);
    connect(N_Refresh_, &QAction::triggered, this, &SubscribersPage::N_RefreshClick);
    connect(N_RefreshRange_, &QAction::triggered, this, &SubscribersPage::N_RefreshRangeClick);
    connect(N_Shadow_, &QAction::triggered, this, &SubscribersPage::N_ShadowClick);

    // Saved data restored at a module's first connection are shown at once.
    connect(&station_.modules(), &ModuleRegistry::moduleDataRestored, this, &SubscribersPage::refreshSubscrTbl);
    // Reads and writes of a module, and re-read lines, are shown when they have been answered.
    connect(&station_.mtx32(), &Mtx32Reader::subscribersChanged, this, &SubscribersPage::refreshSubscrTbl);
    // A write run that ended or changes that were discarded.
    connect(&station_.mtx32Writer(), &Mtx32Writer::subscribersChanged, this, &SubscribersPage::refreshSubscrTbl);
    // LBR8 modules: their reads and discarded changes, and the image rebuilt after an edit.
    connect(&station_.lbr8(), &Lbr8Protocol::subscribersChanged, this, &SubscribersPage::refreshSubscrTbl);
    connect(this, &SubscribersPage::lbr8ImageRebuildRequested, &station_.lbr8(), &Lbr8Protocol::UpdateLbr8Image);
    connect(&ServiceNames::instance(), &ServiceNames::rebuilt, this, &SubscribersPage::retranslate);

    // Module and line start marked, as a header click on either of them marks both.
    header_->setArrowSections({SubscriberTable::SortByModule, SubscriberTable::SortByLine});
    retranslate();
    // constructed_ is set only now, so the connects above do not make connectNotify run
    // updateWidgets on a half-built page. The call below does it once.
    constructed_ = true;
    updateWidgets();
}

SubscribersPage::~SubscribersPage() = default;

// The current view row is mapped to its registry position, or -1 with no current row.
int SubscribersPage::selectedPosition() const
{
    const QModelIndex current = sgdSubscrTbl_->currentIndex();
    return current.isValid() ? table_.positionAt(current.row()) : -1;
}

void SubscribersPage::selectRow(int row)
{
    // An out-of-range row, such as -1 from an empty table, clears the current index instead of
    // selecting.
    if (row < 0 || row >= model_->rowCount()) {
        sgdSubscrTbl_->selectionModel()->clearCurrentIndex();
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    // ClearAndSelect with Rows selects the whole row and makes it current, which fires
    // currentRowChanged.
    sgdSubscrTbl_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    sgdSubscrTbl_->scrollTo(index);
}

int SubscribersPage::filterFromCombo() const
{
    const int item = cbxAXModule_->currentIndex();
    // Item 0, and -1 for an empty combo, both mean all modules.
    if (item <= 0)
        return SubscriberTable::kAllModules;
    // The items after the first are the modules with data, in registry order; a module name may
    // repeat at another server, so the item's place decides, and its name must still match.
    const ModuleRegistry &registry = station_.modules();
    const QString name = cbxAXModule_->currentText();
    int k = 0;
    for (int m = 0; m < registry.count(); ++m) {
        if (registry.module(m).dataState == 0)
            continue;
        // Example: item 3 is the third module whose dataState is non-zero. If that is registry
        // module 5 and its name matches the text, 5 is returned; otherwise the index is looked up
        // by name.
        if (++k == item)
            return registry.module(m).name == name ? m : registry.GetModuleIndex(name);
    }
    // When fewer modules hold data than the item number, the name alone decides, and an unknown
    // name gives kNoModule.
    const int byName = registry.GetModuleIndex(name);
    return byName >= 0 ? byName : SubscriberTable::kNoModule;
}

void SubscribersPage::refreshSubscrTbl()
{
    // While rebuilding_ is set, currentRowChanged neither remembers rows nor redraws during the
    // reset and the reselection.
    rebuilding_ = true;
    table_.setFilterModule(filterFromCombo());
    model_->rebuild();
    // Status panel 0 always gets the total. Panel 1, the shown count, is set only when there are
    // records.
    Q_EMIT statusPanelText(0, S(subscribersText::kTotal) + QString::number(table_.totalCount()));
    // With no records, the side panel is cleared and no row is selected.
    if (table_.totalCount() == 0) {
        rebuilding_ = false;
        DrawSubscrServiceData(-1);
        updateWidgets();
        return;
    }
    // rowToSelect picks the row after the rebuild, and its position is remembered for later
    // rebuilds.
    const int row = table_.rowToSelect();
    selectRow(row);
    rebuilding_ = false;
    if (row >= 0)
        table_.setRememberedPosition(table_.positionAt(row));
    DrawSubscrServiceData(row);
    Q_EMIT statusPanelText(1, S(subscribersText::kShown) + QString::number(table_.rowCount()));
    updateWidgets();
}

void SubscribersPage::currentRowChanged(int row)
{
    // Selection changes during refreshSubscrTbl are ignored, because it does the same work itself
    // once the row is chosen.
    if (rebuilding_)
        return;
    if (row >= 0)
        table_.setRememberedPosition(table_.positionAt(row));
    DrawSubscrServiceData(row);
    updateWidgets();
}

void SubscribersPage::DrawSubscrServiceData(int row)
{
    // Both fill functions treat a negative position as no record and clear their grid.
    const int pos = table_.positionAt(row);
    fillServiceGrid(pos);
    fillNameGrid(pos);
    // "Слежение" is ticked for a subscriber that is monitored.
    N_Shadow_->setChecked(pos >= 0 && station_.modules().isValidIndex(station_.modules().subscriber(pos).moduleIndex)
                          && station_.modules().module(station_.modules().subscriber(pos).moduleIndex).family == 2
                          && !station_.modules().subscriber(pos).notMonitored);
}

void SubscribersPage::fillServiceGrid(int position)
{
    QTableWidget *g = sgdSubscrServiceData_;
    const ModuleRegistry &registry = station_.modules();
    // With no record the rows are removed. The column count and headers stay as they were.
    if (position < 0) {
        g->clearContents();
        g->setRowCount(0);
        return;
    }
    const TSubscrCollectionItem &s = registry.subscriber(position);
    // ServiceGrid::build chooses the rows and the number of columns from the module and the
    // record. The third, "active" column is filled only when there are more than two columns.
    const ServiceGrid grid = ServiceGrid::build(registry.module(s.moduleIndex), s);
    g->setColumnCount(grid.columns);
    g->setHorizontalHeaderItem(0, headerItem(S(subscribersText::kServices), true));
    g->setHorizontalHeaderItem(1, headerItem(S(subscribersText::kAllowed), false));
    if (grid.columns > 2)
        g->setHorizontalHeaderItem(2, headerItem(S(subscribersText::kActive), false));
    g->setRowCount(int(grid.rows.size()));
    for (int r = 0; r < int(grid.rows.size()); ++r) {
        const ServiceGrid::Row &row = grid.rows[size_t(r)];
        g->setItem(r, 0, new QTableWidgetItem(row.caption));
        g->setItem(r, 1, serviceItem(row.allowed));
        if (grid.columns > 2)
            g->setItem(r, 2, serviceItem(row.active));
        // Hidden rows stay in the grid, and fitServiceColumns leaves them out of the height it
        // sums.
        g->setRowHidden(r, row.hidden);
    }
    for (int c = 1; c < grid.columns; ++c)
        g->setColumnWidth(c, kServiceValueWidth);
    // The caption width depends on the rows now shown, so it is fitted after filling.
    fitServiceColumns();
}

void SubscribersPage::fitServiceColumns()
{
    // The caption column is 192 pixels wide, and takes the room of the scroll bar too when every
    // row fits.
    QTableWidget *g = sgdSubscrServiceData_;
    // Example: 10 visible rows of 20 pixels fit a 220-pixel viewport, so column 0 gets the caption
    // width plus the scroll-bar extent. With 12 rows (240 pixels) it gets the caption width alone.
    int height = 0;
    for (int r = 0; r < g->rowCount(); ++r)
        if (!g->isRowHidden(r))
            height += g->rowHeight(r);
    const bool fits = height <= g->viewport()->height();
    g->setColumnWidth(0, serviceCaptionWidth() + (fits ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0));
}

void SubscribersPage::fitIndexColumn()
{
    // The hidden index column takes the width the others leave over, never less than nothing.
    int used = 0;
    // Example: the widths 80+170+50+70+90+40+50+80 add up to 630, so a 700-pixel viewport leaves
    // 70 pixels for the index column.
    for (int c = 0; c < SubscriberTable::ColIndex; ++c)
        used += sgdSubscrTbl_->columnWidth(c);
    header_->resizeSection(SubscriberTable::ColIndex, qMax(0, sgdSubscrTbl_->viewport()->width() - used));
}

int SubscribersPage::serviceCaptionWidth() const
{
    // 192 pixels, or what the longest caption needs in this font, so that no name is cut.
    const QFontMetrics fm(sgdSubscrServiceData_->font());
    int widest = 0;
    // Every MTX and every LBR8 service name is measured with one leading space in the service
    // grid's font.
    for (const QStringList *names : {&ServiceNames::instance().mtx(), &ServiceNames::instance().lbr8()})
        for (const QString &n : *names)
            widest = qMax(widest, fm.horizontalAdvance(u' ' + n));
    // The margin is the style's focus-frame margin on both sides plus 8 pixels.
    return qMax(kServiceCaptionWidth, widest + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8);
}

void SubscribersPage::fitPanels()
{
    const QFontMetrics fm(sgdSubscrName_->font());
    // The name caption column is at least 80 pixels wide, or as wide as the widest of the five
    // captions plus 12.
    int caption = kNameCaptionWidth;
    for (const StringKey *k : {&subscribersText::kLastName, &subscribersText::kFirstName, &subscribersText::kMiddleName,
                               &subscribersText::kAddress, &subscribersText::kComment})
        caption = qMax(caption, fm.horizontalAdvance(S(*k)) + 12);
    sgdSubscrName_->setColumnWidth(0, caption);
    const int frame = 2 * sgdSubscrServiceData_->frameWidth();
    // The panel takes the wider of the service grid (caption, two value columns, scroll bar and
    // frame) and the name grid (caption, value and frame).
    pnlSubscrData_->setFixedWidth(qMax(serviceCaptionWidth() + 2 * kServiceValueWidth
                                           + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + frame,
                                       caption + kNameValueWidth + frame));
    // The caption width may change with the strings, so the service columns are refitted too.
    fitServiceColumns();
}

void SubscribersPage::fillNameGrid(int position)
{
    const StringKey *captions[kNameRows] = {&subscribersText::kLastName, &subscribersText::kFirstName,
                                            &subscribersText::kMiddleName, &subscribersText::kAddress,
                                            &subscribersText::kComment};
    QString values[kNameRows];
    // A negative position leaves all five values empty, so the captions stay and the value cells
    // are blank.
    if (position >= 0) {
        const SubscriberDirectoryData &d = station_.modules().subscriber(position).directory();
        values[0] = d.lastName;
        values[1] = d.firstName;
        values[2] = d.middleName;
        values[3] = d.address;
        values[4] = d.comment;
    }
    // The headers are set on every fill, so changed strings appear the next time a record is
    // drawn.
    sgdSubscrName_->setHorizontalHeaderItem(0, headerItem(QString(), false));
    sgdSubscrName_->setHorizontalHeaderItem(1, headerItem(S(subscribersText::kSubscriberData), true));
    for (int r = 0; r < kNameRows; ++r) {
        sgdSubscrName_->setItem(r, 0, new QTableWidgetItem(S(*captions[r])));
        // Names and addresses come from outside: plain text, never mark-up.
        sgdSubscrName_->setItem(r, 1, new QTableWidgetItem(values[r]));
    }
}

bool SubscribersPage::eventFilter(QObject *watched, QEvent *event)
{
    // The events are not consumed: the base filter's result is returned, so the widgets still get
    // their resizes.
    if (watched == sgdSubscrServiceData_ && event->type() == QEvent::Resize)
        fitServiceColumns();
    else if (watched == sgdSubscrTbl_->viewport() && event->type() == QEvent::Resize)
        fitIndexColumn();
    return QWidget::eventFilter(watched, event);
}

void SubscribersPage::connectNotify(const QMetaMethod &)
{
    // A new connection to one of the page's signals can enable a command, so the widgets are
    // checked again. Before construction ends, not all widgets exist.
    if (constructed_)
        updateWidgets();
}

template<typename Signal>
bool SubscribersPage::answered(Signal signal) const
{
    // This is true while any receiver is connected to that signal of the page.
    return isSignalConnected(QMetaMethod::fromSignal(signal));
}

void SubscribersPage::updateWidgets()
{
    // selectedPosition is -1 with no current row, which disables every per-record command below.
    const int pos = selectedPosition();
    const bool any = model_->rowCount() > 0;
    btnEditAx_->setEnabled(any);
    // The search needs at least two subscribers in the grid.
    btnSearch_->setEnabled(model_->rowCount() >= 2);
    // A command whose window is not there to answer it stays disabled.
    btnCard_->setEnabled(pos >= 0 && answered(&SubscribersPage::cardRequested));
    // The detailed characteristics are decoded for MTX128 modules only.
    const ModuleRegistry &registry = station_.modules();
    HTMLButton5_->setEnabled(pos >= 0 && registry.module(registry.subscriber(pos).moduleIndex).MTX128
                             && answered(&SubscribersPage::detailsRequested));
    N_Diag_->setEnabled(pos >= 0 && answered(&SubscribersPage::diagnosticsRequested));
    N_Shadow_->setEnabled(pos >= 0 && answered(&SubscribersPage::monitoringRequested));
    // Subscriber lines are re-read one by one by the MTX request exchange; the lines of an LBR8
    // module are re-read with the whole region that holds them, so no range is offered there.
    const bool mtx = pos >= 0 && registry.module(registry.subscriber(pos).moduleIndex).family == 2;
    // A single line can be re-read in any family; N_RefreshClick chooses the protocol.
    N_Refresh_->setEnabled(pos >= 0);
    N_RefreshRange_->setEnabled(mtx);
}

void SubscribersPage::cbxAXModuleChange()
{
    refreshSubscrTbl();
    // Focus returns to the grid after a module is chosen.
    sgdSubscrTbl_->setFocus();
}

void SubscribersPage::sgdSubscrTblHeaderClick(int column)
{
    // Only the first kSortKeyCount columns are sort keys; clicks on other columns do nothing.
    if (column < 0 || column >= SubscriberTable::kSortKeyCount)
        return;
    table_.setSortKey(column);
    QList<int> arrows{column};
    // Module and line sort the same way, so a click on either marks both.
    if (column == SubscriberTable::SortByModule)
        arrows << SubscriberTable::SortByLine;
    else if (column == SubscriberTable::SortByLine)
        arrows << SubscriberTable::SortByModule;
    header_->setArrowSections(arrows);
    refreshSubscrTbl();
}

void SubscribersPage::btnEditAxClick() { sgdSubscrTblvvvDblClick(); }

void SubscribersPage::sgdSubscrTblvvvDblClick()
{
    ModuleRegistry &registry = station_.modules();
    const AccessRights &rights = station_.rights();
    // Each pass edits one record. Next applies the change and moves to the following row, OK
    // applies it and ends, and Cancel ends without applying.
    for (;;) {
        if (model_->rowCount() == 0)
            return;
        // With no current row, the first row is edited.
        int row = sgdSubscrTbl_->currentIndex().isValid() ? sgdSubscrTbl_->currentIndex().row() : 0;
        const int pos = table_.positionAt(row);
        if (pos < 0)
            return;
        NumberChange change(registry, pos);
        NumberChange::Rights r;
        r.reCross = rights.has(AccessRights::Right::ReCross);
        r.serviceClass = rights.has(AccessRights::Right::ServiceClass);
        r.aonCategory = rights.has(AccessRights::Right::AonCategory);
        r.directoryData = rights.has(AccessRights::Right::DirectoryData);
        const TSubscrCollectionItem &s = registry.subscriber(pos);
        // JQblock is on when the setting equals 1. The line number is passed as its low 16 bits.
        spfNumChange_->prepare(change, r, station_.settings().jqBlock == 1, station_.settings().aonItems(),
                               registry.moduleName(s.moduleIndex), quint16(s.lineNumber), s);
        const int result = spfNumChange_->exec();
        // Cancel ends the loop with nothing applied.
        if (result == QDialog::Rejected)
            return;
        const NumberChangeValues values = spfNumChange_->values();

        NumberChange::ReCross reCross;
        // asksReCross decides from the new values whether this is a re-cross. A re-cross is
        // confirmed first and then passed to apply with its comment, time and server name.
        const bool crossing = change.asksReCross(values);
        if (crossing) {
            QMessageBox question(QMessageBox::Question, S(app::kConfirm), S(subscribersText::kReCrossQuestion),
                                 QMessageBox::Yes | QMessageBox::No, this);
            question.setObjectName(QStringLiteral("ReCrossQuestion"));
            // No is the default button, so Enter does not confirm a re-cross.
            question.setDefaultButton(QMessageBox::No);
            if (question.exec() != QMessageBox::Yes)
                return;
            crossDlg_->prepare();
            // A cancelled comment dialog still re-crosses, only with an empty comment.
            if (crossDlg_->exec() == QDialog::Accepted)
                reCross.comment = crossDlg_->comment();
            reCross.when = Clock::now();
            reCross.serverName = serverName(registry.GetModuleServerNr(change.moduleIndex()));
        }
        // apply receives the values, the re-cross record only when crossing, the cross journal and
        // the operation log.
        change.apply(values, crossing ? &reCross : nullptr, station_.crossJournal(), &station_.opLog());

        table_.setRememberedPosition(pos);
        refreshSubscrTbl();
        // Listeners learn which module changed. An LBR8 module also gets its image rebuilt through
        // the protocol slot connected in the constructor.
        Q_EMIT moduleDataEdited(change.moduleIndex());
        if (change.isLbr8())
            Q_EMIT lbr8ImageRebuildRequested(change.moduleIndex());
        if (result != NumChangeDialog::Next)
            return;
        // Example: if the edited record lands on row 4 after the refresh, row 5 is selected next.
        // Past the last row the selection wraps to row 0.
        row = table_.rowOf(pos) + 1;
        selectRow(row < model_->rowCount() ? row : 0);
    }
}

QString SubscribersPage::serverName(int serverNr) const
{
    // server_name_, when set, names the servers instead of the link.
    if (server_name_)
        return server_name_(serverNr);
    if (station_.hasLink() && serverNr >= 0 && serverNr < station_.link().serverCount())
        return station_.link().server(serverNr).name;
    // Without a link, or with a number out of range, the server number itself is shown as text.
    return QString::number(serverNr);
}

bool SubscribersPage::startReread(int moduleIndex, const QList<int> &lines)
{
    // The reader queues the subscriber reads of an idle MTX module and starts the exchange; the
    // table is refreshed when they have been answered.
    switch (station_.mtx32().queueSubscriberReads(moduleIndex, lines)) {
    case Mtx32Reader::QueueResult::Started: return true;
    // Only Busy is reported to the user. Nothing to read and a non-MTX module both return false
    // silently.
    case Mtx32Reader::QueueResult::Busy: showBusy(moduleIndex); return false;
    case Mtx32Reader::QueueResult::NothingToRead:
    case Mtx32Reader::QueueResult::NotMtx: return false;
    }
    return false;
}

void SubscribersPage::showBusy(int moduleIndex)
{
    QMessageBox box(QMessageBox::Warning, S(app::kWarning),
                    S(subscribersText::kModuleBusy).arg(station_.modules().moduleName(moduleIndex)), QMessageBox::Ok,
                    this);
    box.setObjectName(QStringLiteral("ModuleBusy"));
    // The module name is shown as plain text, never as mark-up.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void SubscribersPage::N_RefreshClick()
{
    const int pos = selectedPosition();
    if (pos < 0)
        return;
    const TSubscrCollectionItem &s = station_.modules().subscriber(pos);
    const TModulesCollectionItem &m = station_.modules().module(s.moduleIndex);
    // Family 1 modules are read through LBR8. Every other module gets the one line re-read by the
    // MTX reader.
    if (m.family == 1) {
        // The LBR8 module's lines come with one read of its region; the table shows them when done.
        // A module out of link reads nothing, as its read command does.
        if (m.operationState != 1 || !m.dataQueue.isEmpty() || m.awaitingAck)
            showBusy(s.moduleIndex);
        else
            station_.lbr8().StartLbr8Read(s.moduleIndex, S(protocol::kReasonUserRead));
        return;
    }
    // The line number is taken as its low 16 bits, as in the range re-read.
    startReread(s.moduleIndex, {int(quint16(s.lineNumber))});
}

void SubscribersPage::N_RefreshRangeClick()
{
    const int pos = selectedPosition();
    if (pos < 0)
        return;
    const ModuleRegistry &registry = station_.modules();
    const int module = registry.subscriber(pos).moduleIndex;
    // The module's record positions come in the table's order, so list indexes match the combo
    // entries.
    const std::vector<int> positions = table_.modulePositions(module);
    QStringList numbers;
    // selected stays -1 if the current record is not in the list, which leaves both combos without
    // a current entry.
    int selected = -1;
    for (size_t i = 0; i < positions.size(); ++i) {
        numbers << DirectoryNumber::text(registry, registry.subscriber(positions[i]));
        if (positions[i] == pos)
            selected = int(i);
    }
    spfRereadSubscr_->prepare(numbers, selected);
    if (spfRereadSubscr_->exec() != QDialog::Accepted)
        return;
    const int from = spfRereadSubscr_->fromIndex();
    const int to = spfRereadSubscr_->toIndex();
    // A last entry before the first queues nothing (and starts nothing).
    if (from < 0 || to < from || size_t(to) >= positions.size())
        return;
    QList<int> lines;
    // Example: from 2 to 4 queues the lines of entries 2, 3 and 4, in list order.
    for (int i = from; i <= to; ++i)
        lines << quint16(registry.subscriber(positions[size_t(i)]).lineNumber);
    startReread(module, lines);
}

void SubscribersPage::btnSearchClick()
{
    // The same rule as the button's enabling: with fewer than two rows nothing opens.
    if (model_->rowCount() < 2)
        return;
    // Every opening resets the panel. show, raise and activateWindow bring it to the front if it
    // is already open.
    spfFind_->spfFindActivate();
    spfFind_->show();
    spfFind_->raise();
    spfFind_->activateWindow();
}

void SubscribersPage::btnCardClick()
{
    // The card window answers this.
    if (const int pos = selectedPosition(); pos >= 0)
        Q_EMIT cardRequested(pos);
}

void SubscribersPage::HTMLButton5Click()
{
    // The characteristics window asks the module and shows the reply.
    if (const int pos = selectedPosition(); pos >= 0)
        Q_EMIT detailsRequested(pos);
}

void SubscribersPage::N_DiagClick()
{
    // The diagnostics order dialog answers this.
    if (const int pos = selectedPosition(); pos >= 0)
        Q_EMIT diagnosticsRequested(pos);
}

void SubscribersPage::N_ShadowClick()
{
    // Subscriber monitoring answers this; the tick shows the record, not the click.
    const int pos = selectedPosition();
    // The tick is reset from the record, which undoes the toggle the click itself made.
    N_Shadow_->setChecked(pos >= 0 && station_.modules().isValidIndex(station_.modules().subscriber(pos).moduleIndex)
                          && station_.modules().module(station_.modules().subscriber(pos).moduleIndex).family == 2
                          && !station_.modules().subscriber(pos).notMonitored);
    if (pos >= 0)
        Q_EMIT monitoringRequested(pos);
}

void SubscribersPage::retranslate()
{
    // The header captions, the panel widths and the side grids are all redone in the current
    // strings.
    model_->retranslate();
    fitPanels();
    const QModelIndex current = sgdSubscrTbl_->currentIndex();
    DrawSubscrServiceData(current.isValid() ? current.row() : -1);
    // The status texts are sent again only when there is data; an empty page leaves its panels as
    // they are.
    if (model_->rowCount() > 0 || table_.totalCount() > 0) {
        Q_EMIT statusPanelText(0, S(subscribersText::kTotal) + QString::number(table_.totalCount()));
        Q_EMIT statusPanelText(1, S(subscribersText::kShown) + QString::number(table_.rowCount()));
    }
}
