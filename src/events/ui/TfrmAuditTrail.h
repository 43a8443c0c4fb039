#pragma once

#include <QDialog>

class AuditTrail;
class AuditTrailModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QThread;

// The window "Журнал изменений": the audit trail DATA/audit.csv as a table, a filter on any
// column or on one, and the export of the rows shown as a CSV file. The file is read off the GUI
// thread once the window is up; lines recorded while it is open join at once. Opened modally from
// "Сервис"; lives for the whole run.
class TfrmAuditTrail : public QDialog {
    Q_OBJECT
public:
    TfrmAuditTrail(AuditTrail &trail, QWidget *parent = nullptr);
    ~TfrmAuditTrail() override;

    QTableView *grid() const { return sgdAudit_; }
    QLineEdit *filterEdit() const { return edtFilter_; }
    QComboBox *filterColumn() const { return cbxFilterColumn_; }
    QLabel *countLabel() const { return lblCount_; }
    AuditTrailModel *model() const { return model_; }
    // Rows shown (after the filter).
    int shownRows() const;
    bool loading() const { return loader_ != nullptr; }

    // Writes the rows shown, with the header line, as a CSV file in the audit trail's format.
    bool exportTo(const QString &path, QString *error = nullptr) const;

public Q_SLOTS:
    // Reads the file anew (off the GUI thread).
    void reload();
    void btnExportClick();
    void edtFilterChange();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void updateCount();

    AuditTrail &trail_;
    AuditTrailModel *model_;
    QSortFilterProxyModel *filter_;
    QLineEdit *edtFilter_;
    QComboBox *cbxFilterColumn_;
    QTableView *sgdAudit_;
    QLabel *lblCount_;
    QPushButton *btnExport_, *btnClose_;
    QThread *loader_ = nullptr;   // the reading under way, if any
    bool reload_again_ = false;
};
