/*
 * Ties a table view to CSV export and printing. Every output takes a ShownTable from shownTable:
 * the rows the view does not hide and its columns in visual order, minus hidden and skipped ones,
 * so filter, sort and column moves carry through. Buttons made here are kept in buttons_ and
 * enabled by updateButtons, which runs on model resets, row inserts and removals, layout changes
 * and setAvailable. The last directory chosen is a function-local static, shared by every exporter
 * for the rest of the run.
 */
#include "TableExporter.h"

#include "TablePrinter.h"
#include "platform/CsvExport.h"
#include "platform/ShownTable.h"
#include "platform/TableExportStrings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QToolBar>

namespace {

// Above this many pages the operator is asked before the preview builds them all.
constexpr int kPagesWithoutQuestion = 200;

// The directory of the last export or PDF of this run.
QString &lastDirectory()
{
    // Starts at the user's documents folder; each path chosen in a save dialog replaces it.
    static QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return dir;
}

} // namespace

TableExporter::TableExporter(QTableView *view, TitleProvider title, QObject *parent)
    : QObject(parent), view_(view), title_(std::move(title))
{
    registerStrings();
    // The model present at construction is watched for the changes that can alter its row count.
    if (QAbstractItemModel *model = view_->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &TableExporter::updateButtons);
        connect(model, &QAbstractItemModel::rowsInserted, this, &TableExporter::updateButtons);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TableExporter::updateButtons);
        connect(model, &QAbstractItemModel::layoutChanged, this, &TableExporter::updateButtons);
    }
}

TableExporter::~TableExporter() = default;

void TableExporter::registerStrings()
{
    StringRegistry::instance().registerKeys(tableExport::kAll, std::size(tableExport::kAll));
}

QPushButton *TableExporter::createExportButton(const QString &objectName, QWidget *parent)
{
    auto *b = new QPushButton(QStringLiteral("Экспорт в CSV…"), parent);
    b->setObjectName(objectName);
    connect(b, &QPushButton::clicked, this, &TableExporter::exportCsv);
    buttons_.append(b);
    updateButtons();
    return b;
}

QPushButton *TableExporter::createPrintButton(const QString &objectName, QWidget *parent)
{
    auto *b = new QPushButton(QStringLiteral("Печать…"), parent);
    b->setObjectName(objectName);
    connect(b, &QPushButton::clicked, this, &TableExporter::print);
    buttons_.append(b);
    updateButtons();
    return b;
}

void TableExporter::setAvailable(bool available)
{
    available_ = available;
    updateButtons();
}

void TableExporter::updateButtons()
{
    // Counts the model's top-level rows, whether or not the view hides some of them.
    const bool any = available_ && view_->model() && view_->model()->rowCount() > 0;
    for (QPushButton *b : std::as_const(buttons_))
        b->setEnabled(any);
}

ShownTable TableExporter::shownTable() const
{
    const QAbstractItemModel *model = view_->model();
    Q_ASSERT(model);
    QList<int> rows, columns;
    const int n = model->rowCount();
    rows.reserve(n);
    for (int r = 0; r < n; ++r)
        if (!view_->isRowHidden(r))
            rows.append(r);
    const QHeaderView *h = view_->horizontalHeader();
    // With columns moved so visual 0,1,2 show logical 2,0,1, the list becomes [2,0,1] before
    // hidden and skipped columns drop out.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        // A negative logical index (no section at that position) is skipped.
        if (logical >= 0 && !h->isSectionHidden(logical) && !skipped_.contains(logical))
            columns.append(logical);
    }
    return ShownTable(*model, rows, columns, title());
}

QString TableExporter::title() const { return title_ ? title_() : QString(); }

QString TableExporter::proposedFileName(const QString &suffix) const
{
    // The title, with the characters file systems refuse made "_".
    QString name = title().simplified();
    // "Alarms: 1/2" becomes "Alarms_ 1_2"; simplified() has already trimmed and collapsed
    // whitespace, spaces stay.
    for (QChar &c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    // An empty or whitespace-only title gives "table.csv" or "table.pdf".
    if (name.isEmpty())
        name = QStringLiteral("table");
    return QDir(lastDirectory()).filePath(name + suffix);
}

// Every dialog and message box here is parented to the view's top-level window.
QWidget *TableExporter::dialogParent() const { return view_->window(); }

bool TableExporter::exportCsvTo(const QString &path, QString *error) const
{
    return CsvExport::writeFile(shownTable(), path, error);
}

// Same orientation rule as print(), but no preview and no page-count question; on failure error
// receives only the path.
bool TableExporter::printToPdf(const QString &path, QString *error) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    const ShownTable table = shownTable();
    const TablePrinter tp(table, view_->font());
    printer.setPageOrientation(tp.prefersLandscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(table.title());
    // TablePrinter::print fails only when a painter cannot begin on the printer.
    if (!tp.print(&printer)) {
        if (error)
            *error = path;
        return false;
    }
    return true;
}

void TableExporter::exportCsv()
{
    const QString path = QFileDialog::getSaveFileName(dialogParent(), S(tableExport::kExportTitle),
                                                      proposedFileName(QStringLiteral(".csv")), S(tableExport::kCsvFiles));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // Remembered before writing, so the directory is kept even if the write fails.
    lastDirectory() = QFileInfo(path).absolutePath();
    QString error;
    // The wait cursor covers only the blocking write and is restored before any message box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = exportCsvTo(path, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        QMessageBox box(QMessageBox::Critical, S(tableExport::kExportTitle), S(tableExport::kWriteFailed).arg(path, error),
                        QMessageBox::Ok, dialogParent());
        box.setObjectName(QStringLiteral("ExportFailed"));
        // Plain text, so a path or error containing "<" is not read as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

void TableExporter::print()
{
    // Orientation and the page count use the printer's initial page; changes made later in the
    // preview affect only its own painting and savePdf.
    QPrinter printer(QPrinter::HighResolution);
    const ShownTable table = shownTable();
    const TablePrinter tp(table, view_->font());
    printer.setPageOrientation(tp.prefersLandscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(table.title());
    const int pages = tp.pageCount(&printer);
    // 250 pages on that page, for example, exceed 200 and bring up the question.
    if (pages > kPagesWithoutQuestion) {
        QMessageBox ask(QMessageBox::Question, S(tableExport::kPrintTitle), S(tableExport::kManyPages).arg(pages),
                        QMessageBox::Yes | QMessageBox::No, dialogParent());
        ask.setObjectName(QStringLiteral("ManyPagesQuestion"));
        // No is the default, so Enter declines the long preview.
        ask.setDefaultButton(QMessageBox::No);
        if (ask.exec() != QMessageBox::Yes)
            return;
    }
    QPrintPreviewDialog preview(&printer, dialogParent());
    preview.setObjectName(QStringLiteral("TablePrintPreview"));
    preview.setWindowTitle(S(tableExport::kPrintTitle) + QLatin1String(": ") + table.title());
    // The table is taken anew for each painting: the preview paints again when the page changes.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) {
        const ShownTable shown = shownTable();
        TablePrinter(shown, view_->font()).print(p);
    });
    if (auto *bar = preview.findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *pdf = bar->addAction(S(tableExport::kSavePdf));
        pdf->setObjectName(QStringLiteral("actSavePdf"));
        // The local printer is captured by reference; the preview is modal and runs inside this
        // function, so it cannot outlive it.
        connect(pdf, &QAction::triggered, this, [this, &printer] { savePdf(&printer); });
    }
    preview.resize(900, 700);
    preview.exec();
}

void TableExporter::savePdf(QPrinter *previewPrinter)
{
    // The command's own text, ellipsis removed, serves as the dialog title.
    const QString path = QFileDialog::getSaveFileName(dialogParent(), S(tableExport::kSavePdf).remove(u'…'),
                                                      proposedFileName(QStringLiteral(".pdf")), S(tableExport::kPdfFiles));
    if (path.isEmpty())
        return;
    lastDirectory() = QFileInfo(path).absolutePath();
    // The page set up in the preview (orientation, size) goes to the file as well.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Orientation, paper size and margins chosen in the preview go to the file too.
    printer.setPageLayout(previewPrinter->pageLayout());
    const ShownTable table = shownTable();
    printer.setDocName(table.title());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = TablePrinter(table, view_->font()).print(&printer);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // No reason is available here, so the second argument is empty.
        QMessageBox box(QMessageBox::Critical, S(tableExport::kPrintTitle), S(tableExport::kWriteFailed).arg(path, QString()),
                        QMessageBox::Ok, dialogParent());
        box.setObjectName(QStringLiteral("PdfFailed"));
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}
