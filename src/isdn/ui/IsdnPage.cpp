/*
 * Builds the ISDN tab: module and packet selectors, read, write and raw buttons, a 200-row
 * subscriber grid, and side grids for one subscriber's services and the block's parameters. The
 * selectors pick an object held by the station's IsdnExchange. A fully analysed basic-rate object
 * is shown and edited; each edit goes through IsdnEditor into the subscriber, then through
 * BuildData and on to the raw form. Exchange and module signals lead to scheduleUpdate. filling_
 * is raised while the page writes grid items, so the itemChanged handlers ignore those writes.
 */
#include "IsdnPage.h"

#include "TIsdnRawForm.h"
#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "app/Station.h"
#include "isdn/EISDNException.h"
#include "isdn/IsdnEditor.h"
#include "isdn/IsdnExchange.h"
#include "isdn/IsdnStrings.h"
#include "isdn/TISDNBRI.h"
#include "platform/ui/ColumnWidths.h"
#include "isdn/TISDNPRI.h"
#include "platform/ui/Named.h"
#include "protocol/Mtx32Reader.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// fillServices and the tooltip loops read these labels and hints by the same row index, so both
// need an entry for each of IsdnEditor::ServiceRows rows.
const char *const kIsdnServiceRows[] = {"0.CF", "1.HOLD", "2.ETC", "3.CD", "4.CLIR", "5.COLR", "6.CLIP", "7.COLP", "8.OVERR"};
const char *const kIsdnServiceHints[] = {
    "Переадресация вызова",
    "Удержание вызова",
    "Передача вызова из разговора",
    "Отказ от приема вызова",
    "Запрет предоставления номера вызывающего абонента (код \"31\")\n\r"
    "0-услуга не заказана, 1-пропускается опция терминала, 2-услуга заказана",
    "Запрет предоставления номера вызываемого абонента при ответе (код \"77\")\n\r"
    "0-услуга не заказана, 1-пропускается опция терминала, 2-услуга заказана",
    "Резрешение отображения номера вызывающего абонента (код \"30\")",
    "Резрешение отображения номера вызываемого абонента при ответе (код \"76\")",
    "Привилегированный абонент. Игнорирование услуги CLIR",
};
// The order must match the values array in fillGrids and IsdnEditor's parameter rows: thousands,
// first hundred, second hundred, digit count, АОН.
const char *const kIsdnParameterRows[] = {"Тысячи", "Перв. сотня", "Вторая сотня", "Кол-во цифр", "АОН"};
const char *const kIsdnSubscriberColumns[] = {"Номер", "№ Платы", "№ Линии", "№ Абон.", "Активен", "Default", "Расш.", "Полн."};

// Without the user-checkable flag a click does not toggle the box, but the box still shows the
// state.
QTableWidgetItem *isdnCheckItem(bool checked, bool editable)
{
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (editable ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QTableWidgetItem *isdnTextItem(const QString &text, bool editable)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (editable ? Qt::ItemIsEditable : Qt::NoItemFlags));
    return item;
}

// Gives two upper-case hex digits of the low byte; for example, 10 gives "0A". selectedPacket
// parses this back in base 16.
QString isdnPacketText(int p) { return QStringLiteral("%1").arg(p & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

} // namespace

IsdnPage::IsdnPage(Station &station, QWidget *parent) : QWidget(parent), station_(station), isdn_(station.isdn())
{
    setObjectName(QStringLiteral("IsdnPage"));
    cbxISDNModule_ = named(new QComboBox(this), "cbxISDNModule");
    cbxISDNPacket_ = named(new QComboBox(this), "cbxISDNPacket");
    cbxISDNModule_->setMinimumWidth(220);
    cbxISDNPacket_->setMinimumWidth(60);
    const auto tool = [this](const char *name, const QString &hint, QStyle::StandardPixmap icon) {
        auto *b = named(new QToolButton(this), name);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        return b;
    };
    isdnSBread_ = tool("isdnSBread", QStringLiteral("Прочитать"), QStyle::SP_BrowserReload);
    isdnSBwrite_ = tool("isdnSBwrite", QStringLiteral("Записать"), QStyle::SP_DialogSaveButton);
    isdnSBRaw_ = tool("isdnSBRaw", QStringLiteral("RAW"), QStyle::SP_FileDialogContentsView);
    Label38_ = named(new QLabel(this), "Label38");
    Label38_->setWordWrap(true);

    auto *top = new QHBoxLayout;
    top->addWidget(named(new QLabel(QStringLiteral("Модуль"), this), "lblIsdnModule"));
    top->addWidget(cbxISDNModule_);
    top->addWidget(named(new QLabel(QStringLiteral("Номер пакета"), this), "lblIsdnPacket"));
    top->addWidget(cbxISDNPacket_);
    top->addWidget(isdnSBread_);
    top->addWidget(isdnSBwrite_);
    top->addWidget(isdnSBRaw_);
    top->addWidget(Label38_, 1);

    // There is one row per subscriber slot, so rows and slots share an index throughout the page.
    isdnAdvSG2_ = named(new QTableWidget(TISDNBRI::kSubscribers, 8, this), "isdnAdvSG2");
    QStringList columns;
    for (const char *c : kIsdnSubscriberColumns)
        columns << QString::fromUtf8(c);
    isdnAdvSG2_->setHorizontalHeaderLabels(columns);
    isdnAdvSG2_->verticalHeader()->setVisible(false);
    isdnAdvSG2_->verticalHeader()->setDefaultSectionSize(22);
    isdnAdvSG2_->setSelectionBehavior(QAbstractItemView::SelectRows);
    isdnAdvSG2_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The operator's column widths stay from run to run; until there are any, the columns fit
    // what they hold.
    subscriber_widths_ = new ColumnWidths(isdnAdvSG2_->horizontalHeader(), station_.dir().file(QStringLiteral("grids.ini")),
                                          QStringLiteral("isdnAdvSG2"));
    subscriber_widths_->fitToContents();

    GroupBox2_ = named(new QGroupBox(QStringLiteral("Настройки"), this), "GroupBox2");
    auto *servicesBox = named(new QGroupBox(QStringLiteral("Параметры абонента"), GroupBox2_), "gbIsdnSubscriber");
    isdnAdvSG3_ = named(new QTableWidget(IsdnEditor::ServiceRows, 1, servicesBox), "isdnAdvSG3");
    auto *parametersBox = named(new QGroupBox(QStringLiteral("Параметры BRI"), GroupBox2_), "gbIsdnBri");
    isdnAdvSG4_ = named(new QTableWidget(IsdnEditor::ParameterRows, 1, parametersBox), "isdnAdvSG4");
    QStringList serviceRows, parameterRows;
    for (const char *r : kIsdnServiceRows)
        serviceRows << QString::fromUtf8(r);
    for (const char *r : kIsdnParameterRows)
        parameterRows << QString::fromUtf8(r);
    isdnAdvSG3_->setVerticalHeaderLabels(serviceRows);
    isdnAdvSG4_->setVerticalHeaderLabels(parameterRows);
    for (QTableWidget *g : {isdnAdvSG3_, isdnAdvSG4_}) {
        g->horizontalHeader()->setVisible(false);
        g->horizontalHeader()->setStretchLastSection(true);
        g->verticalHeader()->setDefaultSectionSize(22);
        // The height fits every row (22 pixels each plus the frame), so the side grids never
        // scroll.
        g->setFixedHeight(g->rowCount() * 22 + 4);
    }
    // The row header items are set so that each row's hint can be attached to it in the next loop.
    for (int r = 0; r < IsdnEditor::ServiceRows; ++r)
        isdnAdvSG3_->setVerticalHeaderItem(r, new QTableWidgetItem(serviceRows[r]));
    for (int r = 0; r < IsdnEditor::ServiceRows; ++r)
        isdnAdvSG3_->verticalHeaderItem(r)->setToolTip(QString::fromUtf8(kIsdnServiceHints[r]));
    isdnHTMLButton10_ = named(new QPushButton(QStringLiteral("OK"), parametersBox), "isdnHTMLButton10");
    (new QVBoxLayout(servicesBox))->addWidget(isdnAdvSG3_);
    auto *parametersLayout = new QVBoxLayout(parametersBox);
    parametersLayout->addWidget(isdnAdvSG4_);
    parametersLayout->addWidget(isdnHTMLButton10_, 0, Qt::AlignRight);
    auto *settings = new QVBoxLayout(GroupBox2_);
    settings->addWidget(servicesBox);
    settings->addWidget(parametersBox);
    settings->addStretch();
    GroupBox2_->setFixedWidth(260);

    auto *body = new QHBoxLayout;
    body->addWidget(isdnAdvSG2_, 1);
    body->addWidget(GroupBox2_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    raw_ = new TIsdnRawForm(this);
    // The raw form asks the page for the packet, and a missing packet (−1) becomes 0.
    raw_->selectedPacket = [this] { return qMax(0, selectedPacket()); };
    connect(raw_, &TIsdnRawForm::okClicked, this, &IsdnPage::rawOkClick);
    connect(raw_, &TIsdnRawForm::fileFailed, this,
            [this](const QString &text) { tell(QStringLiteral("RAW Data"), text, "IsdnFileError"); });

    connect(cbxISDNModule_, &QComboBox::currentIndexChanged, this, &IsdnPage::cbxISDNModuleChange);
    connect(cbxISDNPacket_, &QComboBox::currentIndexChanged, this, &IsdnPage::cbxISDNPacketChange);
    connect(isdnSBread_, &QToolButton::clicked, this, &IsdnPage::isdnSBreadClick);
    connect(isdnSBwrite_, &QToolButton::clicked, this, &IsdnPage::isdnSBwriteClick);
    connect(isdnSBRaw_, &QToolButton::clicked, this, &IsdnPage::isdnSBRawClick);
    connect(isdnHTMLButton10_, &QPushButton::clicked, this, &IsdnPage::isdnHTMLButton10Click);
    connect(isdnAdvSG2_, &QTableWidget::itemChanged, this, &IsdnPage::subscriberItemChanged);
    connect(isdnAdvSG3_, &QTableWidget::itemChanged, this, &IsdnPage::servicesItemChanged);
    connect(isdnAdvSG4_, &QTableWidget::itemChanged, this, &IsdnPage::parameterItemChanged);
    // The services grid follows the selected subscriber row; the column is ignored.
    connect(isdnAdvSG2_, &QTableWidget::currentCellChanged, this, [this](int row) { fillServices(row); });
    // Status text is shown only for the selected module, but any module's change refreshes the
    // buttons.
    connect(&isdn_, &IsdnExchange::statusChanged, this, [this](int moduleIndex, const QString &text) {
        if (moduleIndex == selectedModule())
            Label38_->setText(text);
        scheduleUpdate();
    });
    connect(&isdn_, &IsdnExchange::readFinished, this, &IsdnPage::readFinished);
    connect(&isdn_, &IsdnExchange::writeFinished, this, &IsdnPage::scheduleUpdate);
    // A read or write of the module's own ends or starts: Read and Write follow.
    connect(&station_.modules(), &ModuleRegistry::moduleProgressChanged, this, &IsdnPage::scheduleUpdate);
    connect(&station_.mtx32(), &Mtx32Reader::runEnded, this, &IsdnPage::scheduleUpdate);
    // updateWidgets runs when this zero-interval single-shot timer fires, once control returns to
    // the event loop.
    update_timer_.setSingleShot(true);
    update_timer_.setInterval(0);
    connect(&update_timer_, &QTimer::timeout, this, &IsdnPage::updateWidgets);
    // The grids stay hidden until a basic-rate packet is selected.
    showGrids(false);
    updateWidgets();
}

IsdnPage::~IsdnPage() = default;

// The module is found by the combo's text; an empty combo gives −1.
int IsdnPage::selectedModule() const
{
    const QString name = cbxISDNModule_->currentText();
    return name.isEmpty() ? -1 : station_.modules().GetModuleIndex(name);
}

// The packet combo's text is read as hex, giving −1 when there is no text or it does not parse.
int IsdnPage::selectedPacket() const
{
    bool ok = false;
    const int p = cbxISDNPacket_->currentText().toInt(&ok, 16);
    return ok ? p : -1;
}

TISDNObject *IsdnPage::currentObject() const
{
    const int m = selectedModule(), p = selectedPacket();
    // This is null when either selector is empty; otherwise it is whatever the exchange holds for
    // that module and packet.
    return m < 0 || p < 0 ? nullptr : isdn_.object(m, p);
}

// When a basic-rate analysis stopped early, this returns null and names the packet and the count
// analysed in the status line. A missing or primary-rate object also gives null, but with no
// message.
TISDNBRI *IsdnPage::editableBri()
{
    auto *bri = dynamic_cast<TISDNBRI *>(currentObject());
    if (bri && !bri->complete()) {
        Label38_->setText(S(isdnText::kNotAnalysed).arg(isdnPacketText(bri->packetNumber())).arg(bri->subscriberCount()));
        return nullptr;
    }
    return bri;
}

// The box is not modal and is deleted when it closes. The object name identifies each kind of
// error box.
void IsdnPage::tell(const QString &title, const QString &text, const char *name)
{
    auto *box = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
    box->setObjectName(QLatin1String(name));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void IsdnPage::tabShown()
{
    cbxISDNModuleChange();
}

void IsdnPage::selectorsRefilled()
{
    cbxISDNModuleChange();
}

void IsdnPage::cbxISDNModuleChange()
{
    // Nothing happens unless the ISDN option in the settings is 1.
    if (station_.settings().isdn != 1)
        return;
    const int m = selectedModule();
    {
        // Signals are blocked while the packet list is refilled, so cbxISDNPacketChange runs once,
        // at the end, by the explicit call.
        const QSignalBlocker block(cbxISDNPacket_);
        cbxISDNPacket_->clear();
        if (m >= 0) {
            const TModulesCollectionItem &mod = station_.modules().module(m);
            // The packet list comes from the module's isdnBytes, with the count kept within
            // 0..kListBytes.
            const int n = qBound(0, int(mod.isdnCount), IsdnExchange::kListBytes);
            for (int k = 0; k < n; ++k)
                cbxISDNPacket_->addItem(isdnPacketText(mod.isdnBytes[size_t(k)]));
        }
        cbxISDNPacket_->setCurrentIndex(cbxISDNPacket_->count() > 0 ? 0 : -1);
    }
    Label38_->setText(m >= 0 ? isdn_.statusText(m) : QString());
    cbxISDNPacketChange();
}

void IsdnPage::cbxISDNPacketChange()
{
    // The status line is cleared even when the option is off, so an old module's text does not
    // stay.
    Label38_->clear();
    if (station_.settings().isdn != 1)
        return;
    const bool shown = dynamic_cast<TISDNBRI *>(currentObject()) != nullptr;
    if (shown)
        fillGrids();
    showGrids(shown);
    updateWidgets();
}

void IsdnPage::showGrids(bool shown)
{
    isdnAdvSG2_->setVisible(shown);
    GroupBox2_->setVisible(shown);
}

// Read needs a packet and Write needs an object, and a basic-rate one must also be fully analysed.
// Raw needs only a module. With no module selected, the page counts as busy.
void IsdnPage::updateWidgets()
{
    const int m = selectedModule();
    const bool option = station_.settings().isdn == 1;
    const bool busy = m < 0 || isdn_.isBusy(m);
    TISDNObject *o = currentObject();
    const auto *bri = dynamic_cast<TISDNBRI *>(o);
    isdnSBread_->setEnabled(option && !busy && selectedPacket() >= 0);
    isdnSBwrite_->setEnabled(option && !busy && o && (!bri || bri->complete()));
    isdnSBRaw_->setEnabled(option && m >= 0);
    const bool editable = bri && bri->complete() && !busy;
    isdnHTMLButton10_->setEnabled(editable);
    isdnAdvSG3_->setEnabled(editable);
    // Typing never edits the subscriber grid; only the Active boxes change it, through their
    // user-checkable flag.
    isdnAdvSG2_->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void IsdnPage::isdnSBreadClick()
{
    const int m = selectedModule(), p = selectedPacket();
    if (m < 0 || p < 0)
        return;
    // The packet's position in the combo is passed as its index. Only a Busy result is reported
    // here.
    if (isdn_.startRead(m, quint8(p), quint8(qMax(0, cbxISDNPacket_->currentIndex()))) == IsdnExchange::Start::Busy)
        Label38_->setText(isdn_.lastError());
    updateWidgets();
}

void IsdnPage::isdnSBwriteClick()
{
    const int m = selectedModule(), p = selectedPacket();
    if (m < 0 || p < 0)
        return;
    const IsdnExchange::Start result = isdn_.startWrite(m, quint8(p));
    // Any result other than Started shows the exchange's error. Invalid and OutOfRange also raise
    // a box.
    if (result != IsdnExchange::Start::Started) {
        Label38_->setText(isdn_.lastError());
        if (result == IsdnExchange::Start::Invalid || result == IsdnExchange::Start::OutOfRange)
            tell(QStringLiteral("ISDN"), isdn_.lastError(), "IsdnWriteRefused");
    }
    // The raw form is refreshed after the write attempt so it shows the bytes that were sent.
    fillRaw(false);
    updateWidgets();
}

void IsdnPage::fillGrids()
{
    auto *bri = dynamic_cast<TISDNBRI *>(currentObject());
    if (!bri)
        return;
    // Only the parameter grid is written under this flag here; each fillSubscriberRow call raises
    // and clears it itself.
    filling_ = true;
    // Any form of no digit (x, X or FFh) shows as "x", so the FFh character is never displayed.
    const QString values[] = {bri->thousands,
                              TISDNBRI::hundredIsNone(bri->firstHundred) ? QStringLiteral("x") : QString(bri->firstHundred),
                              TISDNBRI::hundredIsNone(bri->secondHundred) ? QStringLiteral("x") : QString(bri->secondHundred),
                              QString::number(bri->digitCount), bri->AON};
    for (int r = 0; r < IsdnEditor::ParameterRows; ++r)
        isdnAdvSG4_->setItem(r, 0, isdnTextItem(values[r], true));
    filling_ = false;
    for (int i = 0; i < TISDNBRI::kSubscribers; ++i)
        fillSubscriberRow(i);
    // After new contents arrive, the columns fit them again.
    subscriber_widths_->fitToContents();
    // The services grid always shows someone: the first subscriber until a row is chosen.
    if (isdnAdvSG2_->currentRow() < 0)
        isdnAdvSG2_->setCurrentCell(0, 0);
    fillServices(isdnAdvSG2_->currentRow());
}

void IsdnPage::fillSubscriberRow(int i)
{
    auto *bri = dynamic_cast<TISDNBRI *>(currentObject());
    if (!bri || i < 0 || i >= TISDNBRI::kSubscribers)
        return;
    filling_ = true;
    const TISDNSubscr &s = bri->subscriber(i);
    const int n = qMax(0, bri->digitCount);
    // Only the last digitCount characters are shown; for example, "1234507" with a digit count of
    // 5 shows "34507".
    const QString number = s.number.size() > n ? s.number.right(n) : s.number;
    isdnAdvSG2_->setItem(i, 0, isdnTextItem(number, false));
    isdnAdvSG2_->setItem(i, 1, isdnTextItem(QString::number(s.board), false));
    isdnAdvSG2_->setItem(i, 2, isdnTextItem(QString::number(s.line), false));
    isdnAdvSG2_->setItem(i, 3, isdnTextItem(QString::number(s.position), false));
    isdnAdvSG2_->setItem(i, 4, isdnCheckItem(s.type == 1, true));
    isdnAdvSG2_->setItem(i, 5, isdnCheckItem(s.defaultFlag == 8, false));
    // Column 6 is ticked when any forwarding or call hold is set, and column 7 when hold alone is
    // set.
    isdnAdvSG2_->setItem(i, 6, isdnCheckItem(s.anyForwarding() || s.HOLD, false));
    isdnAdvSG2_->setItem(i, 7, isdnCheckItem(s.HOLD, false));
    // Inactive subscribers are drawn in red across all eight columns.
    const QColor colour = s.type == 1 ? QColor(Qt::black) : QColor(Qt::red);
    for (int c = 0; c < 8; ++c)
        isdnAdvSG2_->item(i, c)->setForeground(colour);
    filling_ = false;
}

void IsdnPage::fillServices(int i)
{
    auto *bri = dynamic_cast<TISDNBRI *>(currentObject());
    // The row is stored before the checks, so an out-of-range or −1 row also stops
    // servicesItemChanged from writing.
    current_subscriber_ = i;
    if (!bri || i < 0 || i >= TISDNBRI::kSubscribers)
        return;
    filling_ = true;
    const TISDNSubscr &s = bri->subscriber(i);
    // The single CF row shows CF1 only.
    isdnAdvSG3_->setItem(IsdnEditor::CF, 0, isdnCheckItem(s.CF1, true));
    isdnAdvSG3_->setItem(IsdnEditor::HOLD, 0, isdnCheckItem(s.HOLD, true));
    isdnAdvSG3_->setItem(IsdnEditor::ETC, 0, isdnCheckItem(s.ETC, true));
    isdnAdvSG3_->setItem(IsdnEditor::CD, 0, isdnCheckItem(s.CD, true));
    isdnAdvSG3_->setItem(IsdnEditor::CLIR, 0, isdnTextItem(QString::number(s.CLIR), true));
    isdnAdvSG3_->setItem(IsdnEditor::COLR, 0, isdnTextItem(QString::number(s.COLR), true));
    isdnAdvSG3_->setItem(IsdnEditor::CLIP, 0, isdnCheckItem(s.CLIP, true));
    isdnAdvSG3_->setItem(IsdnEditor::COLP, 0, isdnCheckItem(s.COLP, true));
    isdnAdvSG3_->setItem(IsdnEditor::OVERR, 0, isdnCheckItem(s.OVERR, true));
    for (int r = 0; r < IsdnEditor::ServiceRows; ++r)
        isdnAdvSG3_->item(r, 0)->setToolTip(QString::fromUtf8(kIsdnServiceHints[r]));
    filling_ = false;
}

void IsdnPage::fillRaw(bool afterRead)
{
    // afterRead tells the raw form whether the bytes come from a finished read.
    if (TISDNObject *o = currentObject())
        raw_->fill(o->data(), afterRead);
}

void IsdnPage::rebuilt(int subscriber)
{
    // The whole block is rebuilt, but only this subscriber's row is redrawn, and the checksum
    // stays as it was.
    if (TISDNObject *o = currentObject())
        o->BuildData();
    fillRaw(false);
    fillSubscriberRow(subscriber);
}

void IsdnPage::subscriberItemChanged(QTableWidgetItem *item)
{
    // Only the Active column (4) changes the model, and writes made by the page itself are
    // ignored.
    if (filling_ || item->column() != 4)
        return;
    TISDNBRI *bri = editableBri();
    const int i = item->row();
    if (!bri) {
        // When the block cannot be edited, the row is redrawn from the model, which undoes the
        // tick.
        fillSubscriberRow(i);
        return;
    }
    // A subscriber at board 0, line 0, position 0 keeps its state: the box returns.
    IsdnEditor::setActive(bri->subscriber(i), item->checkState() == Qt::Checked);
    rebuilt(i);
}

void IsdnPage::servicesItemChanged(QTableWidgetItem *item)
{
    if (filling_ || current_subscriber_ < 0)
        return;
    TISDNBRI *bri = editableBri();
    if (!bri) {
        fillServices(current_subscriber_);
        return;
    }
    TISDNSubscr &s = bri->subscriber(current_subscriber_);
    // The editor's services start from the subscriber's current values, so only the edited row's
    // kind is taken from the grid.
    IsdnEditor::Services now = IsdnEditor::servicesOf(s);
    const auto checked = [this](int r) { return isdnAdvSG3_->item(r, 0)->checkState() == Qt::Checked; };
    if (item->row() == IsdnEditor::CLIR || item->row() == IsdnEditor::COLR) {
        QString error;
        // CLIR and COLR are typed values and are checked by IsdnEditor. Bad text shows the error
        // and puts back the stored value.
        const std::optional<QString> v = IsdnEditor::checkService(item->row(), item->text().trimmed(), &error);
        if (!v) {
            Label38_->setText(error);
            fillServices(current_subscriber_);
            return;
        }
        (item->row() == IsdnEditor::CLIR ? now.clir : now.colr) = v->toInt();
    } else {
        // Every checkbox row is read again from the grid, and settle then makes the set
        // consistent.
        now.cf = checked(IsdnEditor::CF);
        now.hold = checked(IsdnEditor::HOLD);
        now.etc = checked(IsdnEditor::ETC);
        now.cd = checked(IsdnEditor::CD);
        now.clip = checked(IsdnEditor::CLIP);
        now.colp = checked(IsdnEditor::COLP);
        now.overr = checked(IsdnEditor::OVERR);
        // Call hold needs call forwarding: clearing CF clears HOLD; ticking HOLD ticks CF.
        if (item->row() == IsdnEditor::HOLD && now.hold)
            now.cf = true;
        now = IsdnEditor::settle(now);
    }
    IsdnEditor::applyServices(s, now);
    // The services are redrawn because settle may have changed rows other than the one clicked.
    fillServices(current_subscriber_);
    rebuilt(current_subscriber_);
}

void IsdnPage::parameterItemChanged(QTableWidgetItem *item)
{
    if (filling_)
        return;
    QString error;
    // This only checks and normalises the text; the values reach the block when OK is pressed.
    const std::optional<QString> v = IsdnEditor::checkParameter(item->row(), item->text().trimmed(), &error);
    if (!v) {
        Label38_->setText(error);
        // Bad text refills the whole parameter grid from the object, so other unapplied entries
        // return to the object's values too.
        fillGrids();
        return;
    }
    if (*v != item->text()) {
        // The normalised text is written under the flag so that this handler does not run again
        // for it.
        filling_ = true;
        item->setText(*v);
        filling_ = false;
    }
}

void IsdnPage::isdnHTMLButton10Click()
{
    TISDNBRI *bri = editableBri();
    if (!bri)
        return;
    // A row with no item gives empty text.
    const auto value = [this](int r) { return isdnAdvSG4_->item(r, 0) ? isdnAdvSG4_->item(r, 0)->text() : QString(); };
    IsdnEditor::applyParameters(*bri, value(IsdnEditor::Thousands), value(IsdnEditor::FirstHundred),
                                value(IsdnEditor::SecondHundred), value(IsdnEditor::DigitCount), value(IsdnEditor::Aon));
    // After the parameters change, the block is rebuilt and its checksum recomputed. The grids are
    // then refilled, because numbers and the shown digits may have changed.
    bri->BuildData();
    bri->updateChecksum();
    fillGrids();
    fillRaw(false);
}

void IsdnPage::isdnSBRawClick()
{
    fillRaw(false);
    raw_->show();
    raw_->raise();
}

void IsdnPage::rawOkClick()
{
    QTableWidget *grid = raw_->isdnAdvSG1();
    // Nothing happens when the raw grid's first cell is empty.
    if (!grid->item(0, 0) || grid->item(0, 0)->text().trimmed().isEmpty())
        return;
    const int m = selectedModule();
    if (m < 0)
        return;
    QString error;
    const std::optional<QByteArray> bytes = raw_->collect(&error);
    if (!bytes) {
        tell(QStringLiteral("RAW Data"), error, "IsdnRawError");
        return;
    }
    bool ok = false;
    // The packet comes from the form's own edit, read as hex and cut to a byte; text that does not
    // parse gives 0.
    const int packet = raw_->isdnPckEdt()->text().trimmed().toInt(&ok, 16) & 0xFF;
    // The index is the packet combo's current position, even when the form names another packet.
    const quint8 index = quint8(qMax(0, cbxISDNPacket_->currentIndex()));
    // The BRI radio gives 1 and the PRI radio gives 2.
    const int type = raw_->typeBri()->isChecked() ? 1 : raw_->typePri()->isChecked() ? 2 : 0;
    if (type == 0) {
        // Neither type: the packet keeps no block.
        isdn_.replaceObject(m, packet, nullptr);
        isdn_.setStatusText(m, S(isdnText::kBlockRemoved).arg(isdnPacketText(packet)));
        showGrids(false);
        updateWidgets();
        return;
    }
    std::shared_ptr<TISDNObject> object;
    if (type == 1)
        object = std::make_shared<TISDNBRI>(quint8(packet), index);
    else
        object = std::make_shared<TISDNPRI>(quint8(packet), index);
    // The checksum is recomputed over the collected bytes before the object is stored.
    object->setRaw(*bytes);
    object->updateChecksum();
    isdn_.replaceObject(m, packet, object);
    raw_->showChecksum(object->data());
    if (auto *bri = dynamic_cast<TISDNBRI *>(object.get())) {
        // An analysis fault leaves the object stored with whatever was analysed. Editing then
        // refuses it until a complete analysis.
        try {
            bri->analyse();
        } catch (const EISDNException &e) {
            tell(QStringLiteral("RAW Data"), S(isdnText::kHexConversion) + QLatin1Char('\n') + e.message(), "IsdnRawError");
        }
    }
    // The grids change only when the stored packet is the one selected.
    if (packet == selectedPacket()) {
        fillGrids();
        showGrids(type == 1);
    }
    updateWidgets();
}

void IsdnPage::readFinished(int moduleIndex, int packet, bool analysed, const QString &error)
{
    // Replies for other modules or packets only refresh the buttons.
    if (moduleIndex == selectedModule() && packet == selectedPacket()) {
        auto *bri = dynamic_cast<TISDNBRI *>(currentObject());
        if (bri) {
            fillGrids();
            showGrids(true);
        }
        // The analysis box appears only for a basic-rate object whose analysis failed with an
        // error text.
        if (bri && !analysed && !error.isEmpty())
            tell(QStringLiteral("ISDN"), S(isdnText::kAnalysisError) + QLatin1Char('\n') + error, "IsdnAnalysisError");
        if (currentObject())
            raw_->fill(currentObject()->data(), true);
    }
    scheduleUpdate();
}
