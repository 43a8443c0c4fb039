/*
 * Builds the modal subscriber card and runs it for one record of the module registry. ShowCard
 * fills the identity and seven directory fields, loads the three journal files and shows only the
 * rows keyed to the record's server, module and LNA, then runs the dialog; once it closes it saves
 * the journals, copies the edited texts into the record and emits cardClosed. Each grid edits its
 * journal in memory through shown_rows_, which maps a grid row to that row's index in the journal,
 * and fillGrid rebuilds both after every add or remove. Printing renders the HTML template with
 * the card's values and the line's journal rows, for preview and PDF.
 */
#include "TCardForm.h"

#include "access/AccessRights.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "events/EventLog.h"
#include "platform/CodePage.h"
#include "platform/ui/Named.h"
#include "subscribers/CardReport.h"
#include "subscribers/CardStrings.h"
#include "subscribers/SubscriberTable.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStringDecoder>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The seven editable texts, in the order of the card: name, value length kept by the record.
struct CardTextField {
    // Object name of the edit; the text after its "edt" prefix also names the label beside it.
    const char *name;
    const char *caption;
    int length;   // 0: whole
};
// The position of an entry is its index in texts_, in the values ShowCard loads, in the truncated
// values copyBack compares and in the texts reportHtml reads by index (the comment, index 4, is
// not put into the report).
constexpr CardTextField cardTextFields[] = {
    {"edtFirstName", "Имя:", SubscriberDirectoryText::kNameLength},
    {"edtLastName", "Фамилия:", SubscriberDirectoryText::kNameLength},
    {"edtMiddleName", "Отчество:", SubscriberDirectoryText::kNameLength},
    {"edtAddress", "Адрес:", SubscriberDirectoryText::kAddressLength},
    {"edtComment", "Комментарий:", SubscriberDirectoryText::kAddressLength},
    {"edtAreaNr", "Nr участка:", 0},
    {"edtCategory", "Категория:", 0},
};

// The constructor stores the i-th grid and buttons for cardKinds[i], while every other method
// finds them by index(kind), so this order has to agree with index().
constexpr CardJournal::Kind cardKinds[] = {CardJournal::Wiring, CardJournal::Sets, CardJournal::Faults};

} // namespace

TCardForm::TCardForm(Station &station, QWidget *parent) : QDialog(parent), station_(station)
{
    setObjectName(QStringLiteral("TCardForm"));
    setWindowTitle(QStringLiteral("Карточка"));
    setModal(true);

    auto *form = new QFormLayout;
    edtIdentNr_ = named(new QLineEdit(this), "edtIdentNr");
    edtLna_ = named(new QLineEdit(this), "edtLna");
    for (QLineEdit *e : {edtIdentNr_, edtLna_}) {
        e->setReadOnly(true);
        // Wide enough for ten digits, plus a margin of 16 pixels.
        e->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16);
    }
    auto *ids = new QHBoxLayout;
    auto *lblNr = named(new QLabel(QStringLiteral("Nr"), this), "lblIdentNr");
    auto *lblLna = named(new QLabel(QStringLiteral("ЛНА"), this), "lblLna");
    ids->addWidget(lblNr);
    ids->addWidget(edtIdentNr_);
    ids->addWidget(lblLna);
    ids->addWidget(edtLna_);
    ids->addStretch();
    form->addRow(ids);
    for (size_t i = 0; i < texts_.size(); ++i) {
        texts_[i] = named(new QLineEdit(this), cardTextFields[i].name);
        // "edtFirstName" is labelled by "lblFirstName", which the language file names.
        const QByteArray labelName = "lbl" + QByteArray(cardTextFields[i].name + 3);
        auto *label = named(new QLabel(QString::fromUtf8(cardTextFields[i].caption), this), labelName.constData());
        label->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(cardTextFields[i].name + 3));
        form->addRow(label, texts_[i]);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // These arrays are parallel to cardKinds: entry i belongs to the journal of cardKinds[i].
    const char *titles[] = {"Линия", "Телефонные аппараты", "Повреждения"};
    const char *boxNames[] = {"gbCard2", "gbCard3", "gbCard4"};
    const char *gridNames[] = {"dbgCard2", "dbgCard3", "dbgCard4"};
    const char *addNames[] = {"Button2", "Button3", "Button4"};
    const char *removeNames[] = {"btnDelete2", "btnDelete3", "btnDelete4"};
    for (int i = 0; i < 3; ++i) {
        const CardJournal::Kind kind = cardKinds[i];
        auto *box = named(new QGroupBox(QString::fromUtf8(titles[i]), this), boxNames[i]);
        auto *grid = named(new QTableWidget(box), gridNames[i]);
        grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grids_[size_t(i)] = grid;
        add_buttons_[size_t(i)] = named(new QPushButton(QStringLiteral("+"), box), addNames[i]);
        remove_buttons_[size_t(i)] = named(new QPushButton(QStringLiteral("−"), box), removeNames[i]);
        for (QPushButton *b : {add_buttons_[size_t(i)], remove_buttons_[size_t(i)]}) {
            // Not auto-default, so pressing Enter while a button has focus never adds or removes a
            // row.
            b->setAutoDefault(false);
            b->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 16);
        }
        auto *side = new QVBoxLayout;
        side->addWidget(add_buttons_[size_t(i)]);
        side->addWidget(remove_buttons_[size_t(i)]);
        side->addStretch();
        auto *row = new QHBoxLayout(box);
        row->addWidget(grid, 1);
        row->addLayout(side);
        layout->addWidget(box, 1);
        // Each lambda captures its own kind, so all three journals share one set of handlers.
        connect(add_buttons_[size_t(i)], &QPushButton::clicked, this, [this, kind] { addJournalRow(kind); });
        connect(remove_buttons_[size_t(i)], &QPushButton::clicked, this, [this, kind] { removeJournalRow(kind); });
        // cellChanged also fires for every item fillGrid inserts; gridEdited ignores those through
        // filling_.
        connect(grid, &QTableWidget::cellChanged, this, [this, kind](int r, int c) { gridEdited(kind, r, c); });
    }
    Button1_ = named(new QPushButton(QStringLiteral("Печать"), this), "Button1");
    auto *close = named(new QPushButton(QStringLiteral("Закрыть"), this), "btnClose");
    Button1_->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1_);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(Button1_, &QPushButton::clicked, this, &TCardForm::Button1Click);
    // Closing only ends exec() in ShowCard; the saving and copying happen there afterwards.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(900, 720);
}

// Finds a child edit by object name, such as "edtLastName" or "edtLna"; null when no child has
// that name.
QLineEdit *TCardForm::field(const char *name) const { return findChild<QLineEdit *>(QLatin1String(name)); }

QString TCardForm::journalPath(CardJournal::Kind kind) const
{
    return station_.dir().file(CardJournal::fileName(kind));
}

void TCardForm::ShowCard(int position)
{
    ModuleRegistry &registry = station_.modules();
    // An out-of-range position shows nothing and emits no cardClosed.
    if (position < 0 || position >= registry.subscriberCount())
        return;
    position_ = position;
    const TSubscrCollectionItem &s = registry.subscriber(position);
    const TModulesCollectionItem &m = registry.module(s.moduleIndex);
    server_ = m.serverNr;
    module_ = m.moduleNr;
    lna_ = quint16(s.lineNumber);
    const SubscriberDirectoryData d = s.directory();
    ident_ = d.identNumber;
    edtIdentNr_->setText(QString::number(ident_));
    edtLna_->setText(SubscriberTable::hex(lna_, 2));
    const QString values[] = {d.firstName, d.lastName, d.middleName, d.address, d.comment, d.areaNumber, d.category};
    for (size_t i = 0; i < texts_.size(); ++i)
        texts_[i]->setText(values[i]);
    // The journals are loaded before the edit rights are applied; fillGrid replaces the grids'
    // contents, but edit triggers set on the grid widgets stay in force.
    openJournals();
    // Without the DirectoryData right the texts are read-only, the grids take no edits and the +/−
    // buttons are disabled.
    const bool editable = station_.rights().has(AccessRights::Right::DirectoryData);
    for (QLineEdit *e : texts_)
        e->setReadOnly(!editable);
    for (size_t i = 0; i < 3; ++i) {
        grids_[i]->setEditTriggers(editable ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
        add_buttons_[i]->setEnabled(editable);
        remove_buttons_[i]->setEnabled(editable);
    }
    // The order after exec() matters: journals are written first, then the record is updated, so
    // cardClosed listeners see both done.
    exec();
    closeJournals();
    copyBack();
    Q_EMIT cardClosed(position);
}

void TCardForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to the first name only when it is editable.
    if (!texts_[0]->isReadOnly())
        texts_[0]->setFocus();
}

void TCardForm::openJournals()
{
    for (const CardJournal::Kind kind : cardKinds) {
        CardJournal &j = journals_[size_t(index(kind))];
        QString problem;
        // A load can report a problem and still load; such problems are only logged, and a warning
        // box appears only when the result is not Loaded.
        const CardJournal::LoadResult r = j.load(journalPath(kind), &problem);
        if (!problem.isEmpty()) {
            const QString text = S(cardText::kCardFileProblem).arg(QDir::toNativeSeparators(journalPath(kind)), problem);
            station_.events().AddEvent(1, 3, -1, -1, text);
            if (r != CardJournal::LoadResult::Loaded) {
                // While ShowCard loads, the dialog is not yet visible, so the box is parented to
                // the form's parent.
                QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, isVisible() ? this : parentWidget());
                box.setObjectName(QStringLiteral("CardFileProblem"));
                box.exec();
            }
        }
        // The grid is filled even after a failed load, showing whatever the journal then holds.
        fillGrid(kind);
    }
}

void TCardForm::closeJournals()
{
    for (const CardJournal::Kind kind : cardKinds) {
        QString error, keptAs;
        // A failed save is logged and shown in a box over the parent, since the card has already
        // closed; a successful save that set keptAs, the path of a file kept aside, is only
        // logged.
        if (!journals_[size_t(index(kind))].save(journalPath(kind), &error, &keptAs)) {
            const QString text = S(cardText::kCardSaveFailed).arg(QDir::toNativeSeparators(journalPath(kind)), error);
            station_.events().AddEvent(1, 3, -1, -1, text);
            QMessageBox box(QMessageBox::Critical, windowTitle(), text, QMessageBox::Ok, parentWidget());
            box.setObjectName(QStringLiteral("CardSaveFailed"));
            box.exec();
        } else if (!keptAs.isEmpty()) {
            station_.events().AddEvent(1, 3, -1, -1, S(cardText::kCardKeptAside).arg(QDir::toNativeSeparators(keptAs)));
        }
    }
}

// Rebuilds one grid from its journal: key columns are hidden, and file column c appears as grid
// column c − kKeyColumns.
void TCardForm::fillGrid(CardJournal::Kind kind)
{
    const int i = index(kind);
    const CardJournal &j = journals_[size_t(i)];
    QTableWidget *g = grids_[size_t(i)];
    const QList<CardJournal::Column> &own = CardJournal::ownColumns(kind);
    const QStringList names = j.columnNames();
    // Blocks gridEdited while the items below are created, each of which emits cellChanged.
    filling_ = true;
    g->clear();
    g->setColumnCount(int(names.size()) - CardJournal::kKeyColumns);
    QStringList headers;
    for (int c = CardJournal::kKeyColumns; c < names.size(); ++c) {
        // own is indexed like the file's columns, key columns included; a column the file has
        // beyond the known ones keeps its name from the file as the header.
        if (c < own.size()) {
            const QString band = cardText::columnText(own[c].band);
            const QString caption = cardText::columnText(own[c].caption);
            // A band caption, when present, is put above the column caption on a second header
            // line.
            headers << (band.isEmpty() ? caption : band + QLatin1Char('\n') + caption);
        } else {
            headers << names[c];
        }
    }
    g->setHorizontalHeaderLabels(headers);
    // The journal indices of the line's rows, in the order rowsOf returns them; grid row r shows
    // journal row shown_rows_[r].
    shown_rows_[size_t(i)] = j.rowsOf(server_, module_, lna_);
    g->setRowCount(int(shown_rows_[size_t(i)].size()));
    for (int r = 0; r < shown_rows_[size_t(i)].size(); ++r) {
        const QStringList &row = j.rows()[shown_rows_[size_t(i)][r]];
        // A row shorter than the header leaves its last cells without items.
        for (int c = CardJournal::kKeyColumns; c < row.size(); ++c)
            g->setItem(r, c - CardJournal::kKeyColumns, new QTableWidgetItem(row[c]));
    }
    g->resizeColumnsToContents();
    filling_ = false;
}

void TCardForm::gridEdited(CardJournal::Kind kind, int row, int column)
{
    // Skips the cellChanged calls made while fillGrid is running.
    if (filling_)
        return;
    const int i = index(kind);
    if (row < 0 || row >= shown_rows_[size_t(i)].size())
        return;
    const QTableWidgetItem *item = grids_[size_t(i)]->item(row, column);
    // A cell with no item is stored as an empty string; the grid column is shifted back past the
    // key columns to the file column.
    journals_[size_t(i)].setValue(shown_rows_[size_t(i)][row], column + CardJournal::kKeyColumns, item ? item->text() : QString());
}

void TCardForm::addJournalRow(CardJournal::Kind kind)
{
    const int i = index(kind);
    // The new row is keyed to this line, so the rebuilt grid includes it; the cursor then goes to
    // the last row, first column.
    journals_[size_t(i)].addRow(server_, module_, lna_);
    fillGrid(kind);
    QTableWidget *g = grids_[size_t(i)];
    g->setCurrentCell(g->rowCount() - 1, 0);
    g->setFocus();
}

void TCardForm::removeJournalRow(CardJournal::Kind kind)
{
    const int i = index(kind);
    const int row = grids_[size_t(i)]->currentRow();
    // Without a current row, or with one past the mapping, nothing is removed.
    if (row < 0 || row >= shown_rows_[size_t(i)].size())
        return;
    journals_[size_t(i)].removeRow(shown_rows_[size_t(i)][row]);
    // Removal shifts the journal indices after it, so the grid and shown_rows_ are rebuilt at
    // once.
    fillGrid(kind);
}

void TCardForm::copyBack()
{
    ModuleRegistry &registry = station_.modules();
    // A stale position leaves the registry untouched.
    if (position_ < 0 || position_ >= registry.subscriberCount())
        return;
    TSubscrCollectionItem &s = registry.subscriber(position_);
    const SubscriberDirectoryData now = s.directory();
    QString v[7];
    for (size_t i = 0; i < texts_.size(); ++i)
        v[i] = cardTextFields[i].length > 0 ? texts_[i]->text().left(cardTextFields[i].length) : texts_[i]->text();
    if (now.firstName == v[0] && now.lastName == v[1] && now.middleName == v[2] && now.address == v[3]
        && now.comment == v[4] && now.areaNumber == v[5] && now.category == v[6])
        return;   // the record keeps sharing the directory's texts
    SubscriberDirectoryData &d = s.editDirectory();
    d.firstName = v[0];
    d.lastName = v[1];
    d.middleName = v[2];
    d.address = v[3];
    d.comment = v[4];
    d.areaNumber = v[5];
    d.category = v[6];
}

QString TCardForm::reportHtml(bool *missing, QStringList *unknown)
{
    const QString path = station_.dir().sharedFile(station_.settings().reportFile);
    QFile f(path);
    // A template that is absent or cannot be opened is reported through *missing, with an empty
    // result.
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) {
        if (missing)
            *missing = true;
        return {};
    }
    if (missing)
        *missing = false;
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString html = utf8(bytes);
    // The template is read as UTF-8; if any byte sequence is invalid, the whole file is decoded as
    // CP1251 instead.
    if (utf8.hasError())
        html = CodePage::fromCp1251(bytes);
    CardReport report;
    report.setValue(QStringLiteral("Number"), QString::number(ident_));
    report.setValue(QStringLiteral("FirstName"), texts_[0]->text());
    report.setValue(QStringLiteral("LastName"), texts_[1]->text());
    report.setValue(QStringLiteral("MiddleName"), texts_[2]->text());
    report.setValue(QStringLiteral("Address"), texts_[3]->text());
    report.setValue(QStringLiteral("AreaNr"), texts_[5]->text());
    report.setValue(QStringLiteral("Category"), texts_[6]->text());
    for (const CardJournal::Kind kind : cardKinds)
        report.setJournal(journals_[size_t(index(kind))], journals_[size_t(index(kind))].rowsOf(server_, module_, lna_));
    const QString out = report.render(html);
    if (unknown)
        *unknown = report.unknownPlaceholders();
    return out;
}

void TCardForm::Button1Click()
{
    bool missing = false;
    QStringList unknown;
    const QString html = reportHtml(&missing, &unknown);
    if (missing) {
        QMessageBox box(QMessageBox::Critical, windowTitle(), S(cardText::kReportNotFound), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("ReportNotFound"));
        box.exec();
        return;
    }
    // Placeholders the template uses but the report does not know are only logged; the preview
    // still opens.
    if (!unknown.isEmpty())
        station_.events().AddEvent(1, 3, -1, -1, S(cardText::kReportUnknownPlaceholders).arg(unknown.join(QStringLiteral(", "))));
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("CardPrintPreview"));
    preview.setWindowTitle(windowTitle());
    // html is captured by value and re-laid out on the printer each time the preview repaints.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [html](QPrinter *p) {
        QTextDocument doc;
        doc.setHtml(html);
        doc.print(p);
    });
    // The PDF action goes on the first toolbar the preview holds; without one, no PDF option is
    // offered.
    if (auto *bar = preview.findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *pdf = bar->addAction(S(cardText::kSavePdf));
        pdf->setObjectName(QStringLiteral("actSavePdf"));
        // printer is captured by reference, which holds because the action can fire only while
        // preview.exec() below is running.
        connect(pdf, &QAction::triggered, this, [this, &printer, html] { savePdf(&printer, html); });
    }
    preview.resize(900, 700);
    preview.exec();
}

void TCardForm::savePdf(QPrinter *previewPrinter, const QString &html)
{
    const QString path = QFileDialog::getSaveFileName(this, S(cardText::kSavePdf), QString(), QStringLiteral("PDF (*.pdf)"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(path);
    // The PDF gets the page layout last chosen in the preview.
    pdf.setPageLayout(previewPrinter->pageLayout());
    QTextDocument doc;
    doc.setHtml(html);
    doc.print(&pdf);
}
