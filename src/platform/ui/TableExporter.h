#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QPrinter;
class QPushButton;
class QTableView;
class QWidget;
class ShownTable;

// "Экспорт в CSV…" and "Печать…" of a table view: exactly the rows and columns the view shows, in
// the order shown (the model's filter and sort applied, hidden rows and columns left out). The
// CSV goes through a file dialog; printing opens the print preview, from which the table goes to a
// printer or, by its "Сохранить в PDF…" command, to a PDF file. One per table; the table's page
// puts the two buttons where it wants them. Every table of the program exports and prints through
// this class.
class TableExporter : public QObject {
    Q_OBJECT
public:
    // The title printed above the table and proposed as the file name.
    using TitleProvider = std::function<QString()>;

    TableExporter(QTableView *view, TitleProvider title, QObject *parent = nullptr);
    ~TableExporter() override;

    // Registers the texts of export and printing with the string registry.
    static void registerStrings();

    // The two buttons, "Экспорт в CSV…" and "Печать…", with the object names given; enabled while
    // the view shows rows.
    QPushButton *createExportButton(const QString &objectName, QWidget *parent);
    QPushButton *createPrintButton(const QString &objectName, QWidget *parent);
    // While false (the table is being replaced), neither button is enabled.
    void setAvailable(bool available);
    // Model columns that are never exported (a column the view keeps for itself).
    void setSkippedColumns(const QList<int> &columns) { skipped_ = columns; }

    // What the view shows now.
    ShownTable shownTable() const;
    QString title() const;
    // The export and the print without dialogs: false with the reason.
    bool exportCsvTo(const QString &path, QString *error = nullptr) const;
    bool printToPdf(const QString &path, QString *error = nullptr) const;

public Q_SLOTS:
    // Asks for a file name, then writes the CSV file; a failure is shown in an error box.
    void exportCsv();
    // Opens the print preview of the table.
    void print();
    // Enables the buttons while the view shows rows.
    void updateButtons();

private:
    QString proposedFileName(const QString &suffix) const;
    QWidget *dialogParent() const;
    void savePdf(QPrinter *previewPrinter);

    QTableView *view_;
    TitleProvider title_;
    QList<int> skipped_;
    QList<QPushButton *> buttons_;
    bool available_ = true;
};
