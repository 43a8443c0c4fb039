/*
 * Shows and edits the class-of-service table of one module at a time. drawClassOfServiceTbl builds
 * a fresh ClassOfServiceGrid for the selected module; the page owns it and the model only views
 * it. Switched check boxes live in that grid until the save button writes them into the module
 * record, or until a redraw throws them away. Notices from the readers, the writer, the LBR8
 * protocol and a restore redraw the shown module, and each redraw refits the columns to the
 * viewport width. The grid and the buttons follow the ClassTable access right and the grid's
 * modified state.
 */
#include "ClassOfServicePage.h"

#include "ClassOfServiceHeader.h"
#include "ClassOfServiceModel.h"
#include "access/AccessRights.h"
#include "app/AppStrings.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/ui/ModuleSelectors.h"
#include "platform/ui/Named.h"
#include "platform/ui/CheckBoxDelegate.h"
#include "platform/ui/TableExporter.h"
#include "protocol/Lbr8Protocol.h"
#include "protocol/Mtx32Reader.h"
#include "protocol/Mtx32Writer.h"
#include "subscribers/ClassOfServiceGrid.h"
#include "subscribers/ServiceNames.h"
#include "subscribers/SubscribersStrings.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Column widths: the caption column takes what the class columns leave, at least this much, and
// at least what its longest caption needs; a class column at least kMinClassWidth.
constexpr int kCaptionReserve = 192;
constexpr int kMinCaptionWidth = 177;
constexpr int kMinClassWidth = 32;

} // namespace

ClassOfServicePage::ClassOfServicePage(Station &station, QWidget *parent) : QWidget(parent), station_(station)
{
    setObjectName(QStringLiteral("ClassOfServicePage"));
    model_ = new ClassOfServiceModel(this);

    auto *lblKOModule = named(new QLabel(QStringLiteral("Модуль"), this), "lblKOModule");
    cbxKOModule_ = named(new QComboBox(this), "cbxKOModule");
    cbxKOModule_->setMinimumContentsLength(24);
    cbxKOModule_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnSaveKoData_ = named(new QPushButton(QStringLiteral("Внести изменения"), this), "btnSaveKoData");
    btnCancelKoDataEdit_ = named(new QPushButton(QStringLiteral("Отмена"), this), "btnCancelKoDataEdit");

    sgdClassOfService_ = named(new QTableView(this), "sgdClassOfService");
    // The header is parented to the view, which takes it as its horizontal header and hands it the
    // model.
    auto *header = new ClassOfServiceHeader(sgdClassOfService_);
    header->setObjectName(QStringLiteral("sgdClassOfServiceHeader"));
    sgdClassOfService_->setHorizontalHeader(header);
    sgdClassOfService_->setModel(model_);
    // With edit triggers off no cell editor opens, so checkable cells change only through the
    // model's setData or toggle.
    sgdClassOfService_->setItemDelegate(new CheckBoxDelegate(sgdClassOfService_));
    sgdClassOfService_->setSelectionMode(QAbstractItemView::NoSelection);
    sgdClassOfService_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgdClassOfService_->setWordWrap(false);
    sgdClassOfService_->setAlternatingRowColors(true);
    sgdClassOfService_->verticalHeader()->hide();
    sgdClassOfService_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are six pixels taller than the font, and every column has a fixed size because
    // fitColumns sets each width itself.
    sgdClassOfService_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    header->setSectionResizeMode(QHeaderView::Fixed);
    sgdClassOfService_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Viewport resizes reach eventFilter, which refits the columns to the new width.
    sgdClassOfService_->viewport()->installEventFilter(this);

    // The exporter asks for the title at each use, so the title names whichever module is shown at
    // that moment.
    exporter_ = new TableExporter(sgdClassOfService_, [this] { return exportTitle(); }, this);

    auto *top = new QHBoxLayout;
    top->addWidget(lblKOModule);
    top->addWidget(cbxKOModule_);
    top->addWidget(btnSaveKoData_);
    top->addWidget(btnCancelKoDataEdit_);
    top->addStretch();
    top->addWidget(exporter_->createExportButton(QStringLiteral("btnExportKo"), this));
    top->addWidget(exporter_->createPrintButton(QStringLiteral("btnPrintKo"), this));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(sgdClassOfService_, 1);

    connect(cbxKOModule_, &QComboBox::currentIndexChanged, this, &ClassOfServicePage::cbxKOModuleChange);
    connect(btnSaveKoData_, &QPushButton::clicked, this, &ClassOfServicePage::btnSaveKoData_Click);
    connect(btnCancelKoDataEdit_, &QPushButton::clicked, this, &ClassOfServicePage::btnCancelKoDataEdit_Click);
    connect(model_, &ClassOfServiceModel::cellToggled, this, &ClassOfServicePage::updateWidgets);

    // The records change with reads and writes, a restore from the saved files and discarded changes.
    connect(&station_.mtx32(), &Mtx32Reader::classesChanged, this, &ClassOfServicePage::moduleClassesChanged);
    connect(&station_.mtx32Writer(), &Mtx32Writer::classesChanged, this, &ClassOfServicePage::moduleClassesChanged);
    connect(&station_.lbr8(), &Lbr8Protocol::classesChanged, this, &ClassOfServicePage::moduleClassesChanged);
    connect(&station_.modules(), &ModuleRegistry::moduleDataRestored, this, &ClassOfServicePage::moduleClassesChanged);
    connect(&station_.rights(), &AccessRights::rightsChanged, this, &ClassOfServicePage::updateWidgets);
    // Rebuilt service names change the captions and headers, so the page retranslates.
    connect(&ServiceNames::instance(), &ServiceNames::rebuilt, this, &ClassOfServicePage::retranslate);

    // grid_ is still null here, so both buttons start disabled.
    updateWidgets();
}

ClassOfServicePage::~ClassOfServicePage() = default;

bool ClassOfServicePage::isModified() const { return grid_ && grid_->isModified(); }

int ClassOfServicePage::selectedModule() const
{
    // ModuleSelectors maps the combo item back to a registry index; a value below zero means no
    // module, and the grid then stays empty.
    return ModuleSelectors::moduleOfItem(station_.modules(), cbxKOModule_->currentIndex(), cbxKOModule_->currentText());
}

void ClassOfServicePage::drawClassOfServiceTbl()
{
    const int index = selectedModule();
    shown_module_ = index;
    std::unique_ptr<ClassOfServiceGrid> grid;
    if (index >= 0) {
        const TModulesCollectionItem &m = station_.modules().module(index);
        // forModule may return no grid; the model then shows an empty grid, and fitColumns leaves
        // the widths untouched.
        grid = ClassOfServiceGrid::forModule(m);
        if (grid)
            grid->load(m);
    }
    // The model lets go of the old table before it is freed.
    model_->setGrid(grid.get());
    grid_ = std::move(grid);
    // View row r is grid row r + 1, as in the model, and rows that the grid hides stay hidden in
    // the view.
    if (grid_)
        for (int r = 0; r < grid_->rowCount(); ++r)
            sgdClassOfService_->setRowHidden(r, grid_->isRowHidden(r + 1));
    fitColumns();
    exporter_->updateButtons();
    updateWidgets();
}

void ClassOfServicePage::cbxKOModuleChange()
{
    // Another module: switched cells of the one shown are dropped without a question.
    drawClassOfServiceTbl();
}

void ClassOfServicePage::selectorsRefilled()
{
    // A refill that keeps the same module keeps its switched cells; only a different selection
    // redraws.
    if (selectedModule() != shown_module_)
        drawClassOfServiceTbl();
}

void ClassOfServicePage::moduleClassesChanged(int moduleIndex)
{
    // With no module shown, any change may bring one in; with one shown, notices for other modules
    // are ignored. A redraw here drops any unsaved switched cells of the shown module.
    if (moduleIndex == shown_module_ || shown_module_ < 0)
        drawClassOfServiceTbl();
}

void ClassOfServicePage::btnSaveKoData_Click()
{
    // There is nothing to save without a table, or when the shown index is no longer in the
    // registry.
    if (!grid_ || !station_.modules().isValidIndex(shown_module_))
        return;
    ModuleRegistry &registry = station_.modules();
    TModulesCollectionItem &m = registry.module(shown_module_);
    // A read or write under way would overwrite the records or lose the change: the switched
    // cells stay in the grid until the module is free.
    if (m.operationState == 2 || m.operationState == 3) {
        QMessageBox box(QMessageBox::Warning, S(app::kWarning), S(subscribersText::kModuleBusy).arg(m.name),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("ModuleBusy"));
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    // The grid writes the switched cells into the module record before the record's state changes
    // and before the LBR8 image is rebuilt from that record.
    grid_->save(m);
    m.dataState = 3;
    // An LBR8 module writes its image: the classes go into its class table at once, and the
    // write sends the blocks that differ from what the module holds.
    if (m.family == 1)
        station_.lbr8().UpdateLbr8Image(shown_module_);
    // The buttons are recomputed from the grid's modified state after the save, and
    // moduleDataEdited tells listeners which module record changed.
    updateWidgets();
    Q_EMIT moduleDataEdited(shown_module_);
}

void ClassOfServicePage::btnCancelKoDataEdit_Click() { drawClassOfServiceTbl(); }

void ClassOfServicePage::settleBeforeLeaving()
{
    // Without switched cells, leaving the tab asks nothing.
    if (!isModified())
        return;
    QMessageBox question(QMessageBox::Question, S(app::kConfirm), S(app::kApplyKoQuestion),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setObjectName(QStringLiteral("ApplyKoQuestion"));
    // Yes is the default, so Enter saves; a save refused because the module is busy still leaves
    // the changes in the grid.
    question.setDefaultButton(QMessageBox::Yes);
    if (question.exec() == QMessageBox::Yes)
        btnSaveKoData_Click();
    else
        btnCancelKoDataEdit_Click();
}

void ClassOfServicePage::updateWidgets()
{
    // Without the ClassTable right the grid is disabled and neither button can be pressed,
    // whatever has been switched.
    const bool right = station_.rights().has(AccessRights::Right::ClassTable);
    sgdClassOfService_->setEnabled(right);
    const bool modified = right && isModified();
    btnSaveKoData_->setEnabled(modified);
    btnCancelKoDataEdit_->setEnabled(modified);
}

void ClassOfServicePage::retranslate()
{
    model_->retranslate();
    // New caption and corner texts may need a wider caption column, so the widths are recomputed.
    fitColumns();
}

QString ClassOfServicePage::exportTitle() const
{
    return S(subscribersText::kKoTitle).arg(station_.modules().moduleName(shown_module_));
}

int ClassOfServicePage::captionWidth() const
{
    // The result is the largest of kMinCaptionWidth, each caption plus 16 pixels, and the bold
    // corner text plus 16. For example, captions of 150 and 200 pixels with a corner of 120 give
    // max(177, 166, 216, 136) = 216.
    const QFontMetrics fm(sgdClassOfService_->font());
    int widest = kMinCaptionWidth;
    if (grid_)
        for (int r = 1; r <= grid_->rowCount(); ++r)
            widest = qMax(widest, fm.horizontalAdvance(grid_->rowCaption(r)) + 16);
    QFont bold = sgdClassOfService_->font();
    bold.setBold(true);
    widest = qMax(widest, QFontMetrics(bold).horizontalAdvance(S(subscribersText::kKoCorner) + QLatin1String("  ")) + 16);
    return widest;
}

void ClassOfServicePage::fitColumns()
{
    const int n = grid_ ? grid_->classCount() : 0;
    // With no class columns, the widths stay as they are.
    if (n == 0)
        return;
    // With n class columns in a grid W wide: each class column a = max((W - 192) / n, 32), the
    // caption column the rest; a caption column too narrow for its texts is widened and the class
    // columns share what is left.
    const int w = sgdClassOfService_->viewport()->width();
    // For W = 600 and n = 8, a = max(408 / 8, 32) = 51, leaving the caption column 600 − 408 =
    // 192. If captionWidth is 250, then 192 is too little, so a = max(350 / 8, 32) = 43 and the
    // caption column gets max(600 − 344, 250) = 256.
    const int needed = captionWidth();
    int a = qMax((w - kCaptionReserve) / n, kMinClassWidth);
    if (w - n * a < needed)
        a = qMax((w - needed) / n, kMinClassWidth);
    // When W is small, a stays at 32 and the columns together grow wider than the viewport, which
    // brings up the as-needed horizontal scroll bar.
    sgdClassOfService_->setColumnWidth(0, qMax(w - n * a, needed) - 5);
    for (int c = 1; c <= n; ++c)
        sgdClassOfService_->setColumnWidth(c, a - 1);
}

bool ClassOfServicePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sgdClassOfService_->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // The event is not consumed, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}
