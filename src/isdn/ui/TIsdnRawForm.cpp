/*
 * Shows a block's bytes as two-digit hex cells in an eight-column grid, byte k at row k/8 and
 * column k%8, and mirrors its header bytes in the side boxes. fill turns a block into cells and
 * boxes. collect writes the boxes back into header cells 0, 1, 4, 5 and 6, then reads cells in
 * order into bytes until the first empty cell or the length limit. showChecksum then puts the
 * taken block's checksum bytes into cells 2 and 3 and into the grid's last two cells. Save, Load
 * and Import go through IsdnRawText, with file names from the replaceable askSaveName and
 * askOpenName.
 */
#include "TIsdnRawForm.h"

#include "isdn/IsdnRawText.h"
#include "isdn/IsdnStrings.h"
#include "platform/ui/Named.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char kIsdnHexFilter[] = "HEX file (*.hex);;All (*.*)";

// Two upper-case hex digits of the low byte only: 10 gives "0A", and 300 gives "2C" because 300 &
// 0xFF is 44.
QString isdnHex2(int v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

// Parses hex after trimming spaces and gives nothing for empty or non-hex text. There is no range
// check here, so "1FF" gives 511 and each caller limits the value itself.
std::optional<int> isdnHexValue(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 16);
    if (!ok || text.trimmed().isEmpty())
        return std::nullopt;
    return v;
}

} // namespace

// A tool window that stays on top and is not modal, so the ISDN tab stays usable while it is open.
TIsdnRawForm::TIsdnRawForm(QWidget *parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("isdnSForm1"));
    setWindowTitle(QStringLiteral("RAW Data"));
    setModal(false);

    // The column headers 00 to 07 are the byte offset within a row. Fixed 34-pixel columns fit two
    // digits each, and the minimum width is the eight columns plus 60 pixels.
    isdnAdvSG1_ = named(new QTableWidget(0, 8, this), "isdnAdvSG1");
    QStringList columns;
    for (int c = 0; c < 8; ++c)
        columns << isdnHex2(c);
    isdnAdvSG1_->setHorizontalHeaderLabels(columns);
    isdnAdvSG1_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    isdnAdvSG1_->horizontalHeader()->setDefaultSectionSize(34);
    isdnAdvSG1_->verticalHeader()->setDefaultSectionSize(22);
    isdnAdvSG1_->setContextMenuPolicy(Qt::CustomContextMenu);
    isdnAdvSG1_->setMinimumWidth(34 * 8 + 60);

    isdnMenu1_ = named(new QMenu(this), "isdnMenu1");
    QAction *before = isdnMenu1_->addAction(QStringLiteral("Добавить до"));
    QAction *after = isdnMenu1_->addAction(QStringLiteral("Добавить после"));
    QAction *remove = isdnMenu1_->addAction(QStringLiteral("Удалить строку"));
    before->setObjectName(QStringLiteral("isdnMenuBefore"));
    after->setObjectName(QStringLiteral("isdnMenuAfter"));
    remove->setObjectName(QStringLiteral("isdnMenuDelete"));
    connect(before, &QAction::triggered, this, [this] { insertRow(false); });
    connect(after, &QAction::triggered, this, [this] { insertRow(true); });
    connect(remove, &QAction::triggered, this, &TIsdnRawForm::deleteRow);
    connect(isdnAdvSG1_, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // A right click on a cell selects it first.
        const QModelIndex at = isdnAdvSG1_->indexAt(p);
        if (at.isValid())
            isdnAdvSG1_->setCurrentCell(at.row(), at.column());
        // popup does not block. The chosen action runs later and reads currentRow, which the click
        // set just above.
        isdnMenu1_->popup(isdnAdvSG1_->viewport()->mapToGlobal(p));
    });

    // The two radios share this group box, so checking one unchecks the other. fill may clear both
    // to mean no type, and collect then writes 00 into cell 0.
    auto *type = named(new QGroupBox(QStringLiteral("Тип"), this), "isdnTypeRadio");
    typePri_ = named(new QRadioButton(QStringLiteral("PRI"), type), "isdnTypePri");
    typeBri_ = named(new QRadioButton(QStringLiteral("BRI"), type), "isdnTypeBri");
    auto *typeLayout = new QHBoxLayout(type);
    typeLayout->addWidget(typePri_);
    typeLayout->addWidget(typeBri_);

    auto *fields = new QGridLayout;
    const auto field = [&](int row, const QString &label, const char *labelName, QLineEdit *edit) {
        auto *l = named(new QLabel(label, this), labelName);
        fields->addWidget(l, row, 0);
        fields->addWidget(edit, row, 1);
        edit->setMaximumWidth(80);
        return edit;
    };
    isdnVerEdt_ = field(0, QStringLiteral("Версия   0x"), "lblIsdnVer", named(new QLineEdit(this), "isdnVerEdt"));
    isdnLenEdt_ = field(1, QStringLiteral("Длинна   0x"), "lblIsdnLen", named(new QLineEdit(this), "isdnLenEdt"));
    // Read-only, because it only shows what fill or showChecksum put there and collect never reads
    // it.
    isdnChSum_ = field(2, QStringLiteral("К.Сумма"), "lblIsdnChSum", named(new QLineEdit(this), "isdnChSum"));
    isdnPckEdt_ = field(3, QStringLiteral("Пакет"), "lblIsdnPck", named(new QLineEdit(this), "isdnPckEdt"));
    isdnChSum_->setReadOnly(true);
    // The flag is bit 7 of byte 6, the packet cell. A click sets or clears that bit in the grid at
    // once.
    isdnVklChBox_ = named(new QCheckBox(QStringLiteral("Вкл./Выкл."), this), "isdnVklChBox");
    connect(isdnVklChBox_, &QCheckBox::clicked, this, &TIsdnRawForm::isdnVklChBoxClick);

    const auto tool = [this](const char *name, const QString &hint, QStyle::StandardPixmap icon) {
        auto *b = named(new QToolButton(this), name);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        return b;
    };
    auto *save = tool("isdnSBsave", QStringLiteral("Сохранить файл"), QStyle::SP_DialogSaveButton);
    auto *load = tool("isdnSBLoad", QStringLiteral("Открыть файл"), QStyle::SP_DialogOpenButton);
    auto *import = tool("isdnSBImport", QStringLiteral("Импорт"), QStyle::SP_ArrowDown);
    connect(save, &QToolButton::clicked, this, &TIsdnRawForm::isdnSBsaveClick);
    connect(load, &QToolButton::clicked, this, &TIsdnRawForm::isdnSBLoadClick);
    connect(import, &QToolButton::clicked, this, &TIsdnRawForm::isdnSBImportClick);
    auto *files = new QHBoxLayout;
    files->addWidget(save);
    files->addWidget(load);
    files->addWidget(import);
    files->addStretch();

    auto *ok = named(new QPushButton(QStringLiteral("OK"), this), "isdnHTMLButton6");
    auto *close = named(new QPushButton(QStringLiteral("Закрыть"), this), "isdnHTMLButton8");
    connect(ok, &QPushButton::clicked, this, &TIsdnRawForm::okClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);

    auto *side = new QVBoxLayout;
    side->addLayout(files);
    side->addWidget(type);
    side->addLayout(fields);
    side->addWidget(isdnVklChBox_);
    side->addStretch();
    side->addWidget(ok);
    side->addWidget(close);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(isdnAdvSG1_, 1);
    layout->addLayout(side);
    resize(560, 480);

    // The default prompts open a file dialog. An empty result means cancelled, and the click
    // handlers then stop.
    askSaveName = [this] {
        QFileDialog d(this, QString(), QString(), QLatin1String(kIsdnHexFilter));
        d.setObjectName(QStringLiteral("isdnSaveDialog1"));
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(QStringLiteral("hex"));
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
    };
    askOpenName = [this] {
        QFileDialog d(this, QString(), QString(), QLatin1String(kIsdnHexFilter));
        d.setObjectName(QStringLiteral("isdnOpenDialog1"));
        d.setFileMode(QFileDialog::ExistingFile);
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
    };
}

// Writes byte k into its cell and creates a centred item on first use. An index past the last row
// is ignored, so the grid never grows here.
void TIsdnRawForm::setCell(int k, const QString &text)
{
    const int row = k / 8, column = k % 8;
    if (row >= isdnAdvSG1_->rowCount())
        return;
    QTableWidgetItem *item = isdnAdvSG1_->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        isdnAdvSG1_->setItem(row, column, item);
    }
    item->setText(text);
}

// A cell with no item gives an empty string, which collect treats as the end of the data.
QString TIsdnRawForm::cell(int k) const
{
    const QTableWidgetItem *item = isdnAdvSG1_->item(k / 8, k % 8);
    return item ? item->text().trimmed() : QString();
}

// The row headers are the row index in hex, so row r starts at byte offset 8*r: row 02 holds bytes
// 16 to 23.
void TIsdnRawForm::renumberRows()
{
    QStringList rows;
    for (int r = 0; r < isdnAdvSG1_->rowCount(); ++r)
        rows << isdnHex2(r);
    isdnAdvSG1_->setVerticalHeaderLabels(rows);
}

void TIsdnRawForm::fill(const QByteArray &block, bool afterRead)
{
    const int n = int(block.size());
    isdnAdvSG1_->clearContents();
    // The row count is rounded up. 13 bytes give 2 rows, with the last three cells of row 1 left
    // empty.
    isdnAdvSG1_->setRowCount(n / 8 + (n % 8 ? 1 : 0));
    for (int k = 0; k < n; ++k)
        setCell(k, isdnHex2(quint8(block[k])));
    renumberRows();
    // Header bytes past the block's end read as 0, so a short or empty block still fills every
    // box.
    const auto at = [&block](int i) { return i < block.size() ? int(quint8(block[i])) : 0; };
    const int type = at(0);
    // Type 1 checks BRI and type 2 PRI. After a read, any other type clears both buttons, and
    // auto-exclusivity is switched off for that because an exclusive button cannot be unchecked.
    // Otherwise any type but 1 selects PRI.
    if (afterRead && type != 1 && type != 2) {
        typePri_->setAutoExclusive(false);
        typePri_->setChecked(false);
        typeBri_->setChecked(false);
        typePri_->setAutoExclusive(true);
    } else {
        typeBri_->setChecked(type == 1);
        typePri_->setChecked(type != 1);
    }
    isdnVerEdt_->setText(isdnHex2(at(1)));
    // After a read the box shows byte 2 alone. Otherwise it shows bytes 3 and 2 as one 16-bit
    // value: byte 2 = 0x34 and byte 3 = 0x12 show "1234".
    isdnChSum_->setText(afterRead ? isdnHex2(at(2))
                                  : QStringLiteral("%1").arg(at(3) * 256 + at(2), 2, 16, QLatin1Char('0')).toUpper());
    // The length is little-endian in bytes 4 and 5 and is shown high byte first: byte 4 = 0x10 and
    // byte 5 = 0x02 show "0210".
    isdnLenEdt_->setText(isdnHex2(at(5)) + isdnHex2(at(4)));
    // Byte 6 holds the packet number in bits 0 to 6 and the on/off flag in bit 7: 0x85 shows
    // packet 05 with the box checked.
    isdnPckEdt_->setText(isdnHex2(at(6) & 0x7F));
    isdnVklChBox_->setChecked(at(6) & 0x80);
}

// Changes only bit 7 of cell 6 and keeps the packet bits. A cell that is empty or not hex is left
// alone.
void TIsdnRawForm::isdnVklChBoxClick(bool on)
{
    const std::optional<int> v = isdnHexValue(cell(6));
    if (!v)
        return;
    setCell(6, isdnHex2(on ? (*v | 0x80) : (*v & 0x7F)));
}

// Order matters here. The header cells are first overwritten from the boxes, so a box edit wins
// over the grid, and only then are the cells read as bytes.
std::optional<QByteArray> TIsdnRawForm::collect(QString *error)
{
    const auto fail = [&](const QString &what) -> std::optional<QByteArray> {
        if (error)
            *error = S(isdnText::kHexConversion) + QLatin1Char('\n') + what;
        return std::nullopt;
    };
    int limit = 0;
    int length = 0;
    // With a type chosen, the length box bounds the read. Length 0x10 gives limit 8*16+9 = 137,
    // and because the bound is inclusive, bytes 0 to 137 are taken and a longer grid is cut there.
    if (typePri_->isChecked() || typeBri_->isChecked()) {
        setCell(0, typeBri_->isChecked() ? QStringLiteral("01") : QStringLiteral("02"));
        const std::optional<int> l = isdnHexValue(isdnLenEdt_->text());
        if (!l)
            return fail(isdnLenEdt_->text());
        // Only 16 bits are kept, matching the two length cells 4 and 5.
        length = *l & 0xFFFF;
        limit = 8 * length + 9;
    } else {
        setCell(0, QStringLiteral("00"));
    }
    const std::optional<int> version = isdnHexValue(isdnVerEdt_->text());
    const std::optional<int> packet = isdnHexValue(isdnPckEdt_->text());
    if (!version)
        return fail(isdnVerEdt_->text());
    if (!packet)
        return fail(isdnPckEdt_->text());
    // Only the low byte of each box value is written, since isdnHex2 masks it.
    setCell(1, isdnHex2(*version));
    setCell(4, isdnHex2(length & 0xFF));
    setCell(5, isdnHex2(length >> 8));
    // Cell 6 first takes the packet box. The call below then re-applies the check box's on/off
    // flag to bit 7.
    setCell(6, isdnHex2(*packet));
    isdnVklChBoxClick(isdnVklChBox_->isChecked());
    QByteArray bytes;
    const int cells = isdnAdvSG1_->rowCount() * 8;
    // Reading stops at the first empty cell, so trailing empty cells of the last row are not
    // bytes. A cell above FF or not in hex fails with its text and its byte index.
    for (int k = 0; k < cells && k <= limit; ++k) {
        const QString t = cell(k);
        if (t.isEmpty())
            break;
        const std::optional<int> v = isdnHexValue(t);
        if (!v || *v > 0xFF)
            return fail(S(isdnText::kNotHex).arg(t).arg(k));
        bytes.append(char(*v));
    }
    return bytes;
}

// Blocks under 4 bytes are ignored. Cells 2 and 3 and the grid's last two cells take the block's
// bytes 2 and 3 and its last two bytes. The box shows byte 3 then byte 2, so 0x34 and 0x12 show
// "1234".
void TIsdnRawForm::showChecksum(const QByteArray &block)
{
    if (block.size() < 4)
        return;
    setCell(2, isdnHex2(quint8(block[2])));
    setCell(3, isdnHex2(quint8(block[3])));
    const int last = isdnAdvSG1_->rowCount() * 8;
    setCell(last - 2, isdnHex2(quint8(block[block.size() - 2])));
    setCell(last - 1, isdnHex2(quint8(block[block.size() - 1])));
    isdnChSum_->setText(isdnHex2(quint8(block[3])) + isdnHex2(quint8(block[2])));
}

// Each row is its eight cells joined without separators. Empty cells add nothing, so a short last
// row gives a shorter line.
QStringList TIsdnRawForm::rowTexts() const
{
    QStringList rows;
    for (int r = 0; r < isdnAdvSG1_->rowCount(); ++r) {
        QString line;
        for (int c = 0; c < 8; ++c)
            line += cell(r * 8 + c);
        rows << line;
    }
    return rows;
}

void TIsdnRawForm::isdnSBsaveClick()
{
    // A prompt left unset counts as cancelled, and nothing is saved.
    const QString path = askSaveName ? askSaveName() : QString();
    if (path.isEmpty())
        return;
    QString error;
    if (!IsdnRawText::saveText(path, rowTexts(), &error))
        Q_EMIT fileFailed(error);
}

void TIsdnRawForm::isdnSBLoadClick()
{
    const QString path = askOpenName ? askOpenName() : QString();
    if (path.isEmpty())
        return;
    const IsdnRawText::Loaded loaded = IsdnRawText::loadText(path);
    if (!loaded.ok()) {
        Q_EMIT fileFailed(loaded.error);
        return;
    }
    // afterRead stays false, so the type and checksum boxes are shown as for an edited block.
    fill(loaded.bytes);
}

void TIsdnRawForm::isdnSBImportClick()
{
    const QString path = askOpenName ? askOpenName() : QString();
    if (path.isEmpty())
        return;
    // Passes the tab's packet when that callback is set, and 0 otherwise.
    const IsdnRawText::Loaded loaded = IsdnRawText::importHex(path, selectedPacket ? selectedPacket() : 0);
    if (!loaded.ok()) {
        Q_EMIT fileFailed(loaded.error);
        return;
    }
    fill(loaded.bytes);
}

// New rows are filled with 00 so that collect does not stop at them. With no current row, the new
// row goes in at 0 (before) or 1 (after); an empty grid always gets row 0.
void TIsdnRawForm::insertRow(bool after)
{
    const int current = qMax(0, isdnAdvSG1_->currentRow());
    const int row = isdnAdvSG1_->rowCount() == 0 ? 0 : current + (after ? 1 : 0);
    isdnAdvSG1_->insertRow(row);
    for (int c = 0; c < 8; ++c)
        setCell(row * 8 + c, QStringLiteral("00"));
    renumberRows();
}

// Does nothing when there is no current row. The rows below move up and are renumbered, so their
// byte offsets shift down by 8.
void TIsdnRawForm::deleteRow()
{
    const int current = isdnAdvSG1_->currentRow();
    if (current < 0)
        return;
    isdnAdvSG1_->removeRow(current);
    renumberRows();
}
