/*
 * Builds the IK/VK tab and its two helper dialogs, and keeps the grid in step with the station's
 * data. Every redraw goes through draw. It resolves the module from the selector, asks
 * IkVkTable::grid for the rows of the chosen direction and filter, fills the table, and can
 * rebuild the filter list from the grid's values. Changes of module, direction or language, and
 * Mtx32Reader notices, redraw with a fresh filter list, while choosing a filter redraws and keeps
 * the list. Editing a value, re-reading rows and diagnostics all start from the grid's current
 * cell or row, then pass the shown module's index to the station's IkVk requests or to
 * diagnosticsRequested.
 */
#include "IkVkPage.h"

#include "access/AccessRights.h"
#include "app/AppStrings.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/ui/ModuleSelectors.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/Named.h"
#include "protocol/Mtx32Reader.h"
#include "subscribers/IkVkStrings.h"
#include "subscribers/IkVkTable.h"
#include "subscribers/SubscribersStrings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

IkVkValueDialog::IkVkValueDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("spfIkVk"));
    setWindowTitle(QStringLiteral("Изменение ИК/ВК"));
    setModal(true);
    meIkVk_ = named(new QLineEdit(this), "meIkVk");
    // Two characters, read back by IkVkTable::parseValue into a quint8.
    meIkVk_->setMaxLength(2);
    meIkVk_->setMaximumWidth(meIkVk_->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")));
    // Any character other than a hexadecimal digit becomes "0" as it is typed.
    connect(meIkVk_, &QLineEdit::textEdited, this, [this](const QString &text) {
        // typedValue returns the text with invalid characters replaced. The text is reset only
        // when it differs, and the saved cursor position is put back because setText moves the
        // cursor to the end.
        const QString fixed = IkVkTable::typedValue(text);
        if (fixed != text) {
            const int at = meIkVk_->cursorPosition();
            meIkVk_->setText(fixed);
            meIkVk_->setCursorPosition(at);
        }
    });
    auto *form = new QFormLayout;
    form->addRow(named(new QLabel(QStringLiteral("Значение"), this), "lblIkVkValue"), meIkVk_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    addOkCancelRow(this, layout, QStringLiteral("OK"));
}

IkVkRereadDialog::IkVkRereadDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("spfReReadIkVk"));
    setWindowTitle(QStringLiteral("Прочитать Ик/Вк"));
    setModal(true);
    cbxFromIk_ = named(new QComboBox(this), "cbxFromIk");
    cbxToIk_ = named(new QComboBox(this), "cbxToIk");
    for (QComboBox *c : {cbxFromIk_, cbxToIk_}) {
        c->setMaxVisibleItems(20);
        c->setMinimumContentsLength(4);
    }
    auto *form = new QFormLayout;
    form->addRow(named(new QLabel(QStringLiteral("От"), this), "lblFromIk"), cbxFromIk_);
    form->addRow(named(new QLabel(QStringLiteral("До"), this), "lblToIk"), cbxToIk_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    addOkCancelRow(this, layout, QStringLiteral("OK"));
}

// Both combos get the same row texts, 0 to rows-1, and both start on the index passed as selected,
// so accepting at once covers just that row.
void IkVkRereadDialog::prepare(int rows, int selected)
{
    QStringList items;
    for (int i = 0; i < rows; ++i)
        items << IkVkTable::rowText(i);
    for (QComboBox *c : {cbxFromIk_, cbxToIk_}) {
        c->clear();
        c->addItems(items);
        c->setCurrentIndex(selected);
    }
}

IkVkPage::IkVkPage(Station &station, QWidget *parent) : QWidget(parent), station_(station)
{
    setObjectName(QStringLiteral("IkVkPage"));
    cbxIkVkMOdule_ = named(new QComboBox(this), "cbxIkVkMOdule");
    cbxIkVkMOdule_->setMinimumContentsLength(24);
    cbxIkVkMOdule_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbxIkVk_ = named(new QComboBox(this), "cbxIkVk");
    // Item 0 is outgoing and item 1 incoming; draw and asgIkVkDblClick map index 1 to Incoming and
    // every other index to Outgoing.
    cbxIkVk_->addItems({S(ikVkText::kOutgoing), S(ikVkText::kIncoming)});
    cbxIkVk_->setCurrentIndex(0);
    cbxFilter_ = named(new QComboBox(this), "cbxFilter");
    cbxFilter_->setMinimumContentsLength(6);
    // Item 0 of the filter always means no filter; draw takes a filter value only from the items
    // after it.
    cbxFilter_->addItem(S(ikVkText::kFilterNone));

    auto *top = new QHBoxLayout;
    top->addWidget(named(new QLabel(QStringLiteral("Модуль"), this), "lblIkVkModule"));
    top->addWidget(cbxIkVkMOdule_);
    top->addSpacing(12);
    top->addWidget(named(new QLabel(QStringLiteral("Комплекты"), this), "lblIkVk"));
    top->addWidget(cbxIkVk_);
    top->addSpacing(12);
    top->addWidget(named(new QLabel(QStringLiteral("Фильтр"), this), "lblFilter"));
    top->addWidget(cbxFilter_);
    top->addStretch(1);

    asgIkVk_ = named(new QTableWidget(0, IkVkTable::kColumns, this), "asgIkVk");
    asgIkVk_->verticalHeader()->hide();
    asgIkVk_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    asgIkVk_->setSelectionMode(QAbstractItemView::SingleSelection);
    asgIkVk_->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The first four columns have fixed widths, and each later column gets 25.
    const int widths[4] = {25, 40, 30, 30};
    for (int c = 0; c < IkVkTable::kColumns; ++c)
        asgIkVk_->setColumnWidth(c, c < 4 ? widths[c] : 25);
    asgIkVk_->horizontalHeader()->setMinimumSectionSize(20);
    asgIkVk_->verticalHeader()->setDefaultSectionSize(asgIkVk_->fontMetrics().height() + 4);
    asgIkVk_->setContextMenuPolicy(Qt::CustomContextMenu);

    ppmIkVk_ = named(new QMenu(this), "ppmDiag2");
    reread_ = ppmIkVk_->addAction(QStringLiteral("Перечитать"));
    reread_->setObjectName(QStringLiteral("mnuIkVkReread"));
    diagnose_ = ppmIkVk_->addAction(QStringLiteral("Диагностировать KUV"));
    diagnose_->setObjectName(QStringLiteral("mnuIkVkDiag"));
    // The diagnose command is shown only when the settings' diagn value is 1.
    diagnose_->setVisible(station_.settings().diagn == 1);
    connect(reread_, &QAction::triggered, this, &IkVkPage::rereadClick);
    connect(diagnose_, &QAction::triggered, this, &IkVkPage::diagnoseClick);
    // A right click outside a cell, or with no module shown, opens nothing. Otherwise the clicked
    // cell becomes current first, because rereadClick and diagnoseClick work on the current row.
    connect(asgIkVk_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = asgIkVk_->indexAt(at);
        if (!index.isValid() || shownModule() < 0)
            return;
        asgIkVk_->setCurrentCell(index.row(), index.column());
        ppmIkVk_->popup(asgIkVk_->viewport()->mapToGlobal(at));
    });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(asgIkVk_, 1);

    spfIkVk_ = new IkVkValueDialog(this);
    spfReReadIkVk_ = new IkVkRereadDialog(this);

    connect(cbxIkVkMOdule_, &QComboBox::currentIndexChanged, this, &IkVkPage::cbxIkVkMOduleChange);
    // The direction selector shares the module handler because either change needs a full redraw
    // with a new filter list.
    connect(cbxIkVk_, &QComboBox::currentIndexChanged, this, &IkVkPage::cbxIkVkMOduleChange);
    connect(cbxFilter_, &QComboBox::currentIndexChanged, this, &IkVkPage::cbxFilterChange);
    connect(asgIkVk_, &QTableWidget::cellDoubleClicked, this, &IkVkPage::asgIkVkDblClick);
    connect(&station_.mtx32(), &Mtx32Reader::ikVkChanged, this, &IkVkPage::moduleValuesChanged);
    // A whole read of the module ends with the subscriber table's refresh: the values are new too.
    connect(&station_.mtx32(), &Mtx32Reader::subscribersChanged, this, &IkVkPage::moduleValuesChanged);
    connect(&StringRegistry::instance(), &StringRegistry::translationChanged, this, &IkVkPage::retranslate);
    // Runs once here to set the headers and fill the grid, since retranslate ends by calling draw.
    retranslate();
}

IkVkPage::~IkVkPage() = default;

void IkVkPage::retranslate()
{
    // The headers are an empty first column, then packet, group and type, then circuit columns
    // labelled 0 to F in upper-case hexadecimal.
    QStringList headers{QString(), S(ikVkText::kColPacket), S(ikVkText::kColGroup), S(ikVkText::kColType)};
    for (int c = 0; c < 16; ++c)
        headers << QString::number(c, 16).toUpper();
    asgIkVk_->setHorizontalHeaderLabels(headers);
    {
        // Blocked so that renaming the items sends no signal to the handlers connected to this
        // combo.
        const QSignalBlocker block(cbxIkVk_);
        cbxIkVk_->setItemText(0, S(ikVkText::kOutgoing));
        cbxIkVk_->setItemText(1, S(ikVkText::kIncoming));
    }
    draw(true);
}

int IkVkPage::shownModule() const
{
    // Maps the selector's current item, by its index and text, to a module index through
    // ModuleSelectors; the result is -1 when the item names no module.
    return ModuleSelectors::moduleOfItem(station_.modules(), cbxIkVkMOdule_->currentIndex(), cbxIkVkMOdule_->currentText());
}

void IkVkPage::cbxIkVkMOduleChange() { draw(true); }

void IkVkPage::cbxFilterChange() { draw(false); }

void IkVkPage::moduleValuesChanged(int moduleIndex)
{
    // Notices about other modules are ignored; the shown module is redrawn with a fresh filter
    // list, since its values may have changed.
    if (moduleIndex == shownModule())
        draw(true);
}

void IkVkPage::draw(bool rebuildFilter)
{
    const int index = shownModule();
    const auto direction = cbxIkVk_->currentIndex() == 1 ? IkVkTable::Direction::Incoming : IkVkTable::Direction::Outgoing;
    QString filter;
    // A rebuild resets the filter to item 0 with signals blocked, so cbxFilterChange is not
    // re-entered and the grid is drawn unfiltered. Otherwise the chosen value becomes the filter
    // if it lies past item 0.
    if (rebuildFilter) {
        const QSignalBlocker block(cbxFilter_);
        cbxFilter_->clear();
        cbxFilter_->addItem(S(ikVkText::kFilterNone));
        cbxFilter_->setCurrentIndex(0);
    } else if (cbxFilter_->currentIndex() > 0) {
        filter = cbxFilter_->currentText();
    }
    // The current cell is saved before the contents are cleared and restored at the end if its row
    // still exists, so the context menu and the re-read dialog keep their position across redraws.
    const int keptRow = asgIkVk_->currentRow(), keptColumn = asgIkVk_->currentColumn();
    // Painting is suspended during the rebuild, and both return paths turn it back on.
    asgIkVk_->setUpdatesEnabled(false);
    asgIkVk_->clearContents();
    // With no module the grid is emptied, and a rebuilt filter list keeps only its no-filter item.
    if (index < 0) {
        asgIkVk_->setRowCount(0);
        asgIkVk_->setUpdatesEnabled(true);
        return;
    }
    const TModulesCollectionItem &m = station_.modules().module(index);
    const IkVkTable::Grid grid = IkVkTable::grid(m, direction, filter);
    asgIkVk_->setRowCount(int(grid.rows.size()));
    const QBrush light = palette().brush(QPalette::Light);
    const QBrush info = palette().brush(QPalette::ToolTipBase);
    const QBrush infoText = palette().brush(QPalette::ToolTipText);
    // Colouring and row hiding apply only to family 2 modules: columns 1 to 3 get the light brush
    // and the circuit columns get the tooltip colours. For other families every cell keeps the
    // default look and no row is hidden.
    const bool mtx = m.family == 2;
    for (int r = 0; r < grid.rows.size(); ++r) {
        const IkVkTable::GridRow &row = grid.rows[r];
        for (int c = 0; c < IkVkTable::kColumns; ++c) {
            // The table owns each item after setItem; clearContents above deleted the previous
            // items.
            auto *item = new QTableWidgetItem(row.cells[size_t(c)]);
            item->setTextAlignment(Qt::AlignCenter);
            if (mtx && c >= 1 && c <= 3) {
                item->setBackground(light);
            } else if (mtx && c >= IkVkTable::kFirstCircuitColumn) {
                item->setBackground(info);
                item->setForeground(infoText);
            }
            asgIkVk_->setItem(r, c, item);
        }
        asgIkVk_->setRowHidden(r, mtx && row.hidden);
    }
    // The filter values come from the grid just built and are appended after item 0 with signals
    // blocked, so the selection stays on no filter.
    if (rebuildFilter) {
        const QSignalBlocker block(cbxFilter_);
        cbxFilter_->addItems(grid.values);
    }
    if (keptRow >= 0 && keptRow < asgIkVk_->rowCount())
        asgIkVk_->setCurrentCell(keptRow, keptColumn);
    asgIkVk_->setUpdatesEnabled(true);
}

void IkVkPage::showMessage(const QString &text, const char *objectName)
{
    // Plain text keeps names inside the message from being read as markup, and the object name
    // tells the message boxes apart.
    QMessageBox box(QMessageBox::Warning, S(app::kError), text, QMessageBox::Ok, this);
    box.setObjectName(QLatin1String(objectName));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void IkVkPage::asgIkVkDblClick(int row, int column)
{
    const int index = shownModule();
    // Only circuit columns of a shown module can be edited, and only with the IkVk right; an empty
    // cell is left alone.
    if (index < 0 || column < IkVkTable::kFirstCircuitColumn || !station_.rights().has(AccessRights::Right::IkVk))
        return;
    QTableWidgetItem *cell = asgIkVk_->item(row, column);
    if (!cell || cell->text().isEmpty())
        return;
    const auto direction = cbxIkVk_->currentIndex() == 1 ? IkVkTable::Direction::Incoming : IkVkTable::Direction::Outgoing;
    // entryOfCell turns the grid position into the table entry that setValue addresses.
    const int entry = IkVkTable::entryOfCell(row, column);
    spfIkVk_->meIkVk()->setText(cell->text());
    spfIkVk_->meIkVk()->selectAll();
    spfIkVk_->meIkVk()->setFocus();
    if (spfIkVk_->exec() != QDialog::Accepted)
        return;
    quint8 value = 0;
    // When parseValue rejects the typed text, the error is reported and nothing is sent.
    if (!IkVkTable::parseValue(spfIkVk_->meIkVk()->text(), &value)) {
        showMessage(S(ikVkText::kBadValue), "IkVkBadValue");
        return;
    }
    // Started redraws the grid and keeps the current filter. Busy is reported with the module's
    // name. Every other result ends without a message.
    switch (station_.ikVk().setValue(index, direction, entry, value)) {
    case IkVkTable::Result::Started:
        draw(false);
        break;
    case IkVkTable::Result::Busy:
        showMessage(S(subscribersText::kModuleBusy).arg(station_.modules().moduleName(index)), "ModuleBusy");
        break;
    default:
        break;
    }
}

void IkVkPage::rereadClick()
{
    const int index = shownModule();
    const int row = asgIkVk_->currentRow();
    // Re-reading is offered only for family 2 modules and needs a current row to preselect.
    if (index < 0 || row < 0 || station_.modules().module(index).family != 2)
        return;
    spfReReadIkVk_->prepare(IkVkTable::rowCount(station_.modules().module(index)), row);
    if (spfReReadIkVk_->exec() != QDialog::Accepted)
        return;
    // The chosen combo indices go straight to reread as the first and last row.
    const IkVkTable::Result r =
        station_.ikVk().reread(index, spfReReadIkVk_->cbxFromIk()->currentIndex(), spfReReadIkVk_->cbxToIk()->currentIndex());
    // Only Busy is reported; every other result ends without a message.
    if (r == IkVkTable::Result::Busy)
        showMessage(S(subscribersText::kModuleBusy).arg(station_.modules().moduleName(index)), "ModuleBusy");
}

void IkVkPage::diagnoseClick()
{
    const int index = shownModule();
    const int row = asgIkVk_->currentRow();
    if (index < 0 || row < 0 || !asgIkVk_->item(row, 1))
        return;
    bool ok = false;
    // Column 1 holds the packet as hexadecimal text, so '1A' gives packet 26. Text that does not
    // parse emits nothing.
    const int packet = asgIkVk_->item(row, 1)->text().toInt(&ok, 16);
    if (ok)
        Q_EMIT diagnosticsRequested(index, packet);
}
