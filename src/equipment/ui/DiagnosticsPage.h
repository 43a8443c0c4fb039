#pragma once

#include <QWidget>

class DiagQueueModel;
class DiagResultCodes;
class DiagResultsFilter;
class DiagResultsModel;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QMenu;
class QPushButton;
class QTableView;
class TDiagManager;
class TfrmDiagResult;

// The diagnostics tab ("Диагностика", `diag4TabSheet`): the queue grid with the orders and the
// diagnoses waiting or running, and its popup "Выполнить", "Остановить", "Удалить"; the results
// grid, narrowed by module, day and outcome and sorted by any column, with a button that loads the
// results of another day. A double click on a result opens it in its own window.
class DiagnosticsPage : public QWidget {
    Q_OBJECT
public:
    DiagnosticsPage(TDiagManager &manager, const DiagResultCodes &codes, const QString &diagDirectory, QWidget *parent = nullptr);

    QTableView *queueGrid() const { return diag4AdvSG1_; }
    QTableView *resultsGrid() const { return diag4AdvSG2_; }
    DiagQueueModel *queueModel() const { return queue_model_; }
    DiagResultsModel *resultsModel() const { return results_model_; }
    DiagResultsFilter *resultsFilter() const { return results_filter_; }
    QComboBox *moduleFilter() const { return cbxDiagModule_; }
    QCheckBox *dayFilterOn() const { return chkDiagDay_; }
    QDateEdit *dayFilter() const { return dtpDiagDay_; }
    QComboBox *outcomeFilter() const { return cbxDiagOutcome_; }
    QMenu *queueMenu() const { return ppmDiag41_; }
    QAction *executeAction() const { return N_DiagRun_; }
    QAction *stopAction() const { return N_DiagStop_; }
    QAction *deleteAction() const { return N_DiagDelete_; }

    // Opens the window of the result shown in row of the results grid.
    TfrmDiagResult *openResult(int row);
    // Reads the result file into the results (kept out of the daily file); false with the reason.
    bool loadResults(const QString &path, QString *error = nullptr);

public Q_SLOTS:
    void N_DiagRunClick();
    void N_DiagStopClick();
    void N_DiagDeleteClick();
    void btnDiagLoadClick();
    void updateWidgets();

private:
    // The selected rows of the queue grid, last first, as (queued, index in its list).
    QList<QPair<bool, int>> selectedItems() const;
    void applyFilter();
    void refillModules();

    TDiagManager &manager_;
    const DiagResultCodes &codes_;
    QString diag_directory_;
    DiagQueueModel *queue_model_;
    DiagResultsModel *results_model_;
    DiagResultsFilter *results_filter_;
    QTableView *diag4AdvSG1_, *diag4AdvSG2_;
    QMenu *ppmDiag41_;
    QAction *N_DiagRun_, *N_DiagStop_, *N_DiagDelete_;
    QComboBox *cbxDiagModule_, *cbxDiagOutcome_;
    QCheckBox *chkDiagDay_;
    QDateEdit *dtpDiagDay_;
    QPushButton *btnDiagLoad_;
};
