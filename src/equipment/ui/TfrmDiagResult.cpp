/*
 * Shows one diagnosis result as a read-only table and exports it. The constructor fills six rows
 * about the order, a caption row and one row per entry. cells() reads that table back, so the
 * printed HTML, the PDF and the CSV file all carry exactly what is shown. printTo splits the HTML
 * into pages for any printer and is used both by the preview and by printToPdf. The window deletes
 * itself when closed.
 */
#include "TfrmDiagResult.h"

#include "DiagQueueModel.h"

#include "equipment/DiagCodec.h"
#include "equipment/DiagnosticsStrings.h"
#include "equipment/TDiagItem.h"
#include "platform/Clock.h"
#include "platform/CsvExport.h"
#include "platform/SafeFile.h"
#include "platform/TableExportStrings.h"
#include "platform/ui/Named.h"

#include <QAbstractTextDocumentLayout>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
constexpr int kDiagHeaderRows = 7;   // six rows about the diagnosis, then the column captions
} // namespace

TfrmDiagResult::TfrmDiagResult(const TDiagItem &result, const DiagResultCodes *codes, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmDiagResult"));
    setWindowTitle(QStringLiteral("Результаты диагностики"));
    setAttribute(Qt::WA_DeleteOnClose);

    const QList<TDiagEntry> &entries = result.entries;
    // Five columns: number, time, description, limits and value; the rows about the order use only
    // columns 1 and 2.
    sgdResult_ = named(new QTableWidget(kDiagHeaderRows + int(entries.size()), 5, this), "sgdResult");
    sgdResult_->horizontalHeader()->hide();
    sgdResult_->verticalHeader()->hide();
    sgdResult_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgdResult_->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgdResult_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed rows six pixels taller than the font; the window height below is computed from the
    // same value.
    sgdResult_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QFont bold = sgdResult_->font();
    bold.setBold(true);
    const auto set = [this, &bold](int row, int column, const QString &text, bool isBold = false) {
        auto *cell = new QTableWidgetItem(text);
        if (isBold)
            cell->setFont(bold);
        sgdResult_->setItem(row, column, cell);
    };
    const TDiagOrder &o = result.order;
    // Caption and value pairs; the packet and LNA numbers go through the queue model's hex byte
    // format.
    const QString head[6][2] = {{S(diagnostics::kHeadServer), o.ServerName},
                                {S(diagnostics::kHeadModule), o.ModuleName},
                                {S(diagnostics::kColDiagType), DiagCodec::typeName(o.DiagType)},
                                {S(diagnostics::kHeadPacket), DiagQueueModel::hexByte(o.PacketNr)},
                                {S(diagnostics::kHeadLna), DiagQueueModel::hexByte(quint16(o.LNAinCas))},
                                {S(diagnostics::kColSna), o.SNA}};
    for (int r = 0; r < 6; ++r) {
        set(r, 1, head[r][0], true);
        set(r, 2, head[r][1]);
    }
    // The number column's caption carries the count: 12 entries give "№/12".
    const QString captions[5] = {QStringLiteral("№/") + QString::number(entries.size()), S(diagnostics::kColTime),
                                 S(diagnostics::kColDescription), S(diagnostics::kColLimits), S(diagnostics::kColValue)};
    for (int c = 0; c < 5; ++c) {
        set(6, c, captions[c], true);
        // The caption row is shaded in the button colour to set it apart from the entries.
        sgdResult_->item(6, c)->setBackground(palette().button());
    }
    int longest = 0;
    for (int i = 0; i < entries.size(); ++i) {
        const TDiagEntry &e = entries[i];
        const DiagCodec::Description d = DiagCodec::describe(e, codes);
        // Entries start right after the header rows, so the first entry is at row 7.
        const int row = kDiagHeaderRows + i;
        set(row, 0, QString::number(i + 1));
        set(row, 1, Clock::shortDateLongTime(e.ErrTime));
        set(row, 2, d.text);
        // Each finding decides for itself whether its limits and value are shown.
        set(row, 3, d.showValue ? DiagCodec::limitsText(e) : QString());
        set(row, 4, d.showValue ? DiagCodec::valueText(e, o.ModuleDiagType) : QString());
        // The length in characters, used below to widen the description column.
        longest = qMax(longest, int(d.text.size()));
    }
    sgdResult_->resizeColumnsToContents();
    // The description column gets at least 80 pixels and 8 pixels per character of the longest
    // text: 30 characters give 240, unless its contents are already wider.
    sgdResult_->setColumnWidth(2, qMax(80, qMax(8 * longest, sgdResult_->columnWidth(2))));

    btnPrint_ = named(new QPushButton(QStringLiteral("Печать"), this), "btnPrint");
    btnSaveCsv_ = named(new QPushButton(QStringLiteral("Сохранить в CVS"), this), "btnSaveCsv");
    btnClose_ = named(new QPushButton(QStringLiteral("Закрыть"), this), "btnClose");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnPrint_);
    buttons->addWidget(btnSaveCsv_);
    buttons->addStretch(1);
    buttons->addWidget(btnClose_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sgdResult_, 1);
    layout->addLayout(buttons);
    connect(btnPrint_, &QPushButton::clicked, this, &TfrmDiagResult::btnPrintClick);
    connect(btnSaveCsv_, &QPushButton::clicked, this, &TfrmDiagResult::btnSaveCsvClick);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);

    int width = 40;
    for (int c = 0; c < 5; ++c)
        width += sgdResult_->columnWidth(c);
    // Width is the column widths plus 40, capped at 1200; height is 120 plus all rows at the fixed
    // row height, capped at 560: 10 rows of 20 pixels give 320.
    resize(qMin(width, 1200), qMin(560, 120 + sgdResult_->rowCount() * sgdResult_->verticalHeader()->defaultSectionSize()));
}

QList<QStringList> TfrmDiagResult::cells() const
{
    QList<QStringList> rows;
    for (int r = 0; r < sgdResult_->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < sgdResult_->columnCount(); ++c)
            row << (sgdResult_->item(r, c) ? sgdResult_->item(r, c)->text() : QString());
        rows << row;
    }
    return rows;
}

QString TfrmDiagResult::html() const
{
    // The title is escaped, as is each cell below, so text containing < or & is shown as text.
    QString h = QStringLiteral("<html><body><h3>%1</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">").arg(windowTitle().toHtmlEscaped());
    const QList<QStringList> rows = cells();
    for (int r = 0; r < rows.size(); ++r) {
        h += QLatin1String("<tr>");
        for (int c = 0; c < rows[r].size(); ++c) {
            // Bold follows the table: the caption row and the captions in column 1 of the order
            // rows.
            const bool bold = r == 6 || (r < 6 && c == 1);
            const QString text = rows[r][c].toHtmlEscaped();
            h += bold ? QStringLiteral("<td><b>%1</b></td>").arg(text) : QStringLiteral("<td>%1</td>").arg(text);
        }
        h += QLatin1String("</tr>");
    }
    return h + QLatin1String("</table></body></html>");
}

bool TfrmDiagResult::printTo(QPrinter *printer) const
{
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    // The page rectangle in device pixels; the document is laid out in the same units because its
    // layout uses the printer as paint device.
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    const qreal footer = painter.fontMetrics().height() * 2.0;
    QTextDocument doc;
    doc.setDefaultFont(sgdResult_->font());
    doc.documentLayout()->setPaintDevice(printer);
    doc.setHtml(html());
    // The height is reduced by two text lines for the page-number footer, so the document's pages
    // break above it.
    doc.setPageSize(QSizeF(page.width(), page.height() - footer));
    const int pages = doc.pageCount();
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            printer->newPage();
        painter.save();
        // Page p is the slice of the long document starting at p times the page height, shifted up
        // so it lands at the top of the sheet.
        const qreal top = p * doc.pageSize().height();
        painter.translate(0, -top);
        doc.drawContents(&painter, QRectF(0, top, page.width(), doc.pageSize().height()));
        // Restored before the footer so the page number is drawn in page coordinates, not shifted.
        painter.restore();
        painter.drawText(QRectF(0, page.height() - footer, page.width(), footer), Qt::AlignCenter,
                         QStringLiteral("Стр. %1").arg(p + 1));
    }
    // The result of end() reports whether the output finished.
    return painter.end();
}

bool TfrmDiagResult::printToPdf(const QString &path, QString *error) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(windowTitle());
    // On failure the error text is only the path.
    if (!printTo(&printer)) {
        if (error)
            *error = path;
        return false;
    }
    return true;
}

bool TfrmDiagResult::saveCsv(const QString &path, QString *error) const
{
    // Starts with the UTF-8 byte order mark so spreadsheet programs read the text as UTF-8.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QStringList &row : cells()) {
        QStringList fields;
        for (const QString &cell : row)
            fields << CsvExport::field(cell);
        // Fields are separated by semicolons and rows end with CRLF; each field is quoted as
        // CsvExport::field decides.
        bytes += fields.join(u';').toUtf8() + "\r\n";
    }
    // Writing goes through SafeFile, which reports a failure through error.
    return SafeFile::write(path, bytes, error);
}

void TfrmDiagResult::btnPrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("ppvDiagResult"));
    preview.setWindowTitle(windowTitle());
    // The preview calls printTo each time it needs pages.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { printTo(p); });
    // The preview's toolbar also saves the result as a PDF file.
    if (auto *bar = preview.findChild<QToolBar *>()) {
        // The PDF action is added only when the preview has a toolbar; printing works without it.
        bar->addSeparator();
        QAction *pdf = bar->addAction(S(tableExport::kSavePdf));
        pdf->setObjectName(QStringLiteral("actSavePdf"));
        connect(pdf, &QAction::triggered, &preview, [this, &preview] {
            // The action text is reused as the dialog title without its ellipsis.
            const QString path = QFileDialog::getSaveFileName(&preview, S(tableExport::kSavePdf).remove(u'…'), QString(),
                                                              S(tableExport::kPdfFiles));
            QString error;
            // A cancelled dialog gives an empty path, and nothing is written.
            if (!path.isEmpty() && !printToPdf(path, &error))
                QMessageBox::critical(&preview, windowTitle(), error);
        });
    }
    preview.resize(900, 700);
    preview.exec();
}

void TfrmDiagResult::btnSaveCsvClick()
{
    // A dialog object instead of the static call, so a default suffix can be set: a name typed
    // without an extension gets .csv.
    QFileDialog dialog(this, QStringLiteral("Сохранить в CVS"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("CSV file (*.csv *.CSV)"), QStringLiteral("All (*)")});
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // A rejected dialog or an empty selection writes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString error;
    // Only the first selected file is written.
    if (!saveCsv(dialog.selectedFiles().first(), &error))
        QMessageBox::critical(this, windowTitle(), error);
}
