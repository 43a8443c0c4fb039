/*
 * Shows the audit trail in a modal dialog through a sort/filter proxy over AuditTrailModel. Each
 * showing starts reload(), which reads the file on a worker thread and then replaces the model
 * rows. Lines recorded while the window is open are appended directly, except during a read, when
 * they only request another read. loader_ and reload_again_ hold that shared state: at most one
 * read runs at a time, and any requests made during it become a single re-read. The filter text
 * and column feed the proxy, and exportTo writes the filtered rows in display order.
 */
#include "TfrmAuditTrail.h"

#include "AuditTrailModel.h"
#include "app/AppStrings.h"
#include "events/AuditTrail.h"
#include "events/EventsStrings.h"
#include "platform/SafeFile.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

TfrmAuditTrail::TfrmAuditTrail(AuditTrail &trail, QWidget *parent) : QDialog(parent), trail_(trail)
{
    setObjectName(QStringLiteral("TfrmAuditTrail"));
    setWindowTitle(QStringLiteral("Журнал изменений"));
    setModal(true);
    resize(1280, 520);

    model_ = new AuditTrailModel(this);
    filter_ = new QSortFilterProxyModel(this);
    filter_->setSourceModel(model_);
    filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // -1 matches the filter against every column; combobox index 0 maps to it through
    // edtFilterChange.
    filter_->setFilterKeyColumn(-1);

    auto *lblFilter = new QLabel(QStringLiteral("Фильтр"), this);
    lblFilter->setObjectName(QStringLiteral("lblFilter"));
    edtFilter_ = new QLineEdit(this);
    edtFilter_->setObjectName(QStringLiteral("edtFilter"));
    edtFilter_->setClearButtonEnabled(true);
    lblFilter->setBuddy(edtFilter_);
    cbxFilterColumn_ = new QComboBox(this);
    cbxFilterColumn_->setObjectName(QStringLiteral("cbxFilterColumn"));
    // Entry 0 is "all fields" and the header columns follow in order, so combobox index i selects
    // column i-1.
    cbxFilterColumn_->addItem(S(events::kAuditAllFields));
    cbxFilterColumn_->addItems(AuditTrail::header());
    auto *top = new QHBoxLayout;
    top->addWidget(lblFilter);
    top->addWidget(edtFilter_, 1);
    top->addWidget(cbxFilterColumn_);

    sgdAudit_ = new QTableView(this);
    sgdAudit_->setObjectName(QStringLiteral("sgdAudit"));
    sgdAudit_->setModel(filter_);
    sgdAudit_->setSortingEnabled(false);
    sgdAudit_->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgdAudit_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgdAudit_->setWordWrap(false);
    sgdAudit_->setAlternatingRowColors(true);
    sgdAudit_->verticalHeader()->hide();
    sgdAudit_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgdAudit_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    sgdAudit_->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for the captions and the usual values.
    const int widths[AuditTrail::kColumnCount] = {125, 90, 140, 140, 80, 150, 90, 90, 150};
    const QStringList captions = AuditTrail::header();
    for (int c = 0; c < AuditTrail::kColumnCount; ++c)
        sgdAudit_->setColumnWidth(c, qMax(widths[c], fontMetrics().horizontalAdvance(captions.value(c)) + 24));

    lblCount_ = new QLabel(this);
    lblCount_->setObjectName(QStringLiteral("lblCount"));
    btnExport_ = new QPushButton(QStringLiteral("Экспорт CSV..."), this);
    btnExport_->setObjectName(QStringLiteral("btnExport"));
    btnClose_ = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblCount_, 1);
    bottom->addWidget(btnExport_);
    bottom->addWidget(btnClose_);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(sgdAudit_, 1);
    layout->addLayout(bottom);

    connect(edtFilter_, &QLineEdit::textChanged, this, &TfrmAuditTrail::edtFilterChange);
    connect(cbxFilterColumn_, &QComboBox::currentIndexChanged, this, &TfrmAuditTrail::edtFilterChange);
    connect(btnExport_, &QPushButton::clicked, this, &TfrmAuditTrail::btnExportClick);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);
    connect(&trail_, &AuditTrail::recorded, this, [this](const QStringList &cells) {
        // While the file is being read the new line is in it already or comes with the next reading.
        if (loader_)
            reload_again_ = true;
        else
            model_->appendRow(cells);
        // Does nothing while a read is running; the read's own finish updates the count.
        updateCount();
    });
    // Each insertion scrolls to the end, so newly appended lines stay in view.
    connect(filter_, &QAbstractItemModel::rowsInserted, this, [this] { sgdAudit_->scrollToBottom(); });
    updateCount();
}

TfrmAuditTrail::~TfrmAuditTrail()
{
    // A reading under way ends before the window goes.
    if (loader_) {
        loader_->wait();
        delete loader_;
    }
}

int TfrmAuditTrail::shownRows() const { return filter_->rowCount(); }

void TfrmAuditTrail::showEvent(QShowEvent *e)
{
    // The base class goes first; every showing then reads the file again.
    QDialog::showEvent(e);
    reload();
}

void TfrmAuditTrail::reload()
{
    // Only one read at a time; a request made during one just asks for another read afterwards.
    if (loader_) {
        reload_again_ = true;
        return;
    }
    reload_again_ = false;
    // Stays on screen until the read ends, because updateCount is silent while loader_ is set.
    lblCount_->setText(S(events::kAuditLoading));
    // The file grows with every write for years: it is read and parsed off the GUI thread.
    struct Result {
        QList<QStringList> rows;
        QString error;
        bool ok = true;
    };
    // Shared by the worker and the finish handler; the shared_ptr keeps it alive for whichever
    // ends last.
    auto result = std::make_shared<Result>();
    const QString path = trail_.path();
    // The worker uses only the copied path and the result, never the window or the model.
    QThread *thread = QThread::create([path, result] { result->ok = AuditTrail::read(path, &result->rows, &result->error); });
    loader_ = thread;
    connect(thread, &QThread::finished, this, [this, result, thread] {
        thread->deleteLater();
        // Cleared before updateCount so that the count is shown again.
        loader_ = nullptr;
        if (!result->ok) {
            QMessageBox box(QMessageBox::Critical, S(app::kError), S(events::kAuditReadFailed).arg(trail_.path(), result->error),
                            QMessageBox::Ok, this);
            box.setObjectName(QStringLiteral("AuditReadFailed"));
            box.setTextFormat(Qt::PlainText);
            box.exec();
        } else {
            // Replaces every row. Lines recorded during the read were not appended but raised
            // reload_again_, so no row appears twice.
            model_->setRows(std::move(result->rows));
            sgdAudit_->scrollToBottom();
        }
        updateCount();
        // Any line recorded or read requested meanwhile leads to exactly one more read.
        if (reload_again_)
            reload();
    });
    thread->start();
}

void TfrmAuditTrail::edtFilterChange()
{
    // Combobox index 0 gives -1 (all columns); index k gives column k-1.
    filter_->setFilterKeyColumn(cbxFilterColumn_->currentIndex() - 1);
    // A fixed string, so wildcard characters match themselves; the match ignores case.
    filter_->setFilterFixedString(edtFilter_->text());
    updateCount();
}

void TfrmAuditTrail::updateCount()
{
    if (loader_)
        return;
    // Rows shown, then rows in total; e.g. a filter keeping 12 of 300 gives 12 and 300.
    lblCount_->setText(S(events::kAuditShown).arg(filter_->rowCount()).arg(model_->rowCount()));
}

bool TfrmAuditTrail::exportTo(const QString &path, QString *error) const
{
    QByteArray bytes = AuditTrail::line(AuditTrail::header());
    // Each proxy row is mapped back to its model row, so the file follows the filter and the
    // display order.
    for (int r = 0; r < filter_->rowCount(); ++r)
        bytes += AuditTrail::line(model_->row(filter_->mapToSource(filter_->index(r, 0)).row()));
    return SafeFile::write(path, bytes, error);
}

void TfrmAuditTrail::btnExportClick()
{
    // The suggested name lies in the audit file's folder.
    const QString start = QFileInfo(trail_.path()).absolutePath() + QLatin1String("/audit-export.csv");
    QString path = QFileDialog::getSaveFileName(this, QString(), start, S(events::kAuditExportFilter));
    if (path.isEmpty())
        return;
    // ".csv" is added only when there is no suffix: "report" becomes "report.csv", while
    // "report.txt" stays.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1String(".csv");
    QString error;
    if (!exportTo(path, &error)) {
        QMessageBox box(QMessageBox::Critical, S(app::kError), S(events::kAuditExportFailed).arg(path, error),
                        QMessageBox::Ok, this);
        // Plain text, so that a path or error message is never read as rich text.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}
