#pragma once

#include <QWidget>
#include <memory>

class ClassOfServiceGrid;
class ClassOfServiceModel;
class QComboBox;
class QPushButton;
class QTableView;
class Station;
class TableExporter;

// The class-of-service tab ("Классы обслуживания", TabSheet2 of the main window): the module
// selector cbxKOModule, the grid sgdClassOfService of services against classes with its check
// boxes (a click on a box or a double click on its cell switches it), "Внести изменения" (btnSaveKoData) and "Отмена" (btnCancelKoDataEdit), export and print.
// The grid shows the module's table as its family lays it out (ClassOfServiceGrid::forModule);
// saving copies it into the module's class records and marks the module's data changed, and the
// write commands send it later.
class ClassOfServicePage : public QWidget {
    Q_OBJECT
public:
    explicit ClassOfServicePage(Station &station, QWidget *parent = nullptr);
    ~ClassOfServicePage() override;

    QComboBox *cbxKOModule() const { return cbxKOModule_; }
    QTableView *sgdClassOfService() const { return sgdClassOfService_; }
    QPushButton *btnSaveKoData() const { return btnSaveKoData_; }
    QPushButton *btnCancelKoDataEdit() const { return btnCancelKoDataEdit_; }
    ClassOfServiceModel *model() const { return model_; }
    TableExporter *exporter() const { return exporter_; }
    // The module whose table is shown; -1 when none is.
    int shownModule() const { return shown_module_; }
    // The grid has switched cells that are not saved.
    bool isModified() const;

public Q_SLOTS:
    // Draws the table of the module selected in cbxKOModule (nothing when none): every cell
    // from the class records, the rows KoMask hides hidden, both buttons disabled.
    void drawClassOfServiceTbl();
    void btnSaveKoData_Click();
    void btnCancelKoDataEdit_Click();
    void cbxKOModuleChange();
    // Leaving the tab with switched cells: asks whether to save them (Yes) or drop them (No).
    void settleBeforeLeaving();
    // A module's class records changed (read, written, restored, discarded): the table shows
    // them when it is that module's.
    void moduleClassesChanged(int moduleIndex);
    // The selectors were refilled: a new module in cbxKOModule is drawn.
    void selectorsRefilled();
    void updateWidgets();
    void retranslate();

Q_SIGNALS:
    // The module's class records were changed (data state 3): it is listed as not written and
    // the subscriber tab's service grid shows the new classes.
    void moduleDataEdited(int moduleIndex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int selectedModule() const;
    void fitColumns();
    int captionWidth() const;
    QString exportTitle() const;

    Station &station_;
    std::unique_ptr<ClassOfServiceGrid> grid_;
    ClassOfServiceModel *model_;
    QComboBox *cbxKOModule_;
    QTableView *sgdClassOfService_;
    QPushButton *btnSaveKoData_, *btnCancelKoDataEdit_;
    TableExporter *exporter_;
    int shown_module_ = -1;
};
