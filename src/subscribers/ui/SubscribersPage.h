#pragma once

#include "subscribers/SubscriberTable.h"

#include <QList>
#include <QWidget>
#include <functional>

class CrossDlg;
class NumChangeDialog;
class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QTableView;
class QTableWidget;
class RereadSubscrDialog;
class SearchSubscrDialog;
class TAbCharForm2;
class TCardForm;
class SortHeaderView;
class Station;
class SubscriberTableModel;
class TableExporter;

// The subscriber tab ("Абонентские характеристики", TabSheet1 of the main window): the module filter cbxAXModule,
// the subscriber grid sgdSubscrTbl with its five sort keys, the service grid and the name grid of
// the selected line, the edit command with the number-change dialog and the re-crossing question,
// and the re-reads of one line or a range of lines. Edits change the in-memory records only and
// announce moduleDataEdited; the write commands send them later.
class SubscribersPage : public QWidget {
    Q_OBJECT
public:
    explicit SubscribersPage(Station &station, QWidget *parent = nullptr);
    ~SubscribersPage() override;

    SubscriberTable &table() { return table_; }
    SubscriberTableModel *model() const { return model_; }
    QTableView *sgdSubscrTbl() const { return sgdSubscrTbl_; }
    SortHeaderView *header() const { return header_; }
    QTableWidget *sgdSubscrServiceData() const { return sgdSubscrServiceData_; }
    QTableWidget *sgdSubscrName() const { return sgdSubscrName_; }
    QComboBox *cbxAXModule() const { return cbxAXModule_; }
    QMenu *pmSubscr() const { return pmSubscr_; }
    NumChangeDialog *spfNumChange() const { return spfNumChange_; }
    RereadSubscrDialog *spfRereadSubscr() const { return spfRereadSubscr_; }
    CrossDlg *crossDlg() const { return crossDlg_; }
    SearchSubscrDialog *spfFind() const { return spfFind_; }
    TCardForm *cardForm() const { return cardForm_; }
    TAbCharForm2 *charForm() const { return charForm_; }
    // "Экспорт в CSV…" and "Печать…" of the grid as it is shown.
    TableExporter *exporter() const { return exporter_; }

    // The record position of the selected row; -1 when none.
    int selectedPosition() const;
    void selectRow(int row);

    // The name of a server by its number, for the operator log; by default the server link's
    // name of the server (its section in the servers file), or the number without a link.
    void setServerNameLookup(std::function<QString(int serverNr)> lookup) { server_name_ = std::move(lookup); }

public Q_SLOTS:
    // Sorts, filters and rebuilds the grid, reselects the remembered subscriber and fills the
    // status panels and the service and name grids.
    void refreshSubscrTbl();
    // Fills the service grid and the name grid for the subscriber of a row (none for -1).
    void DrawSubscrServiceData(int row);
    // The edit command (double click, "Редактировать").
    void sgdSubscrTblvvvDblClick();
    void btnEditAxClick();
    void cbxAXModuleChange();
    // A click on the header of columns 0..4 makes it the sort key.
    void sgdSubscrTblHeaderClick(int column);
    // "Обновить" and "Обновить диапазон" (an LBR8 line: its module's region is read again whole).
    void N_RefreshClick();
    void N_RefreshRangeClick();
    void btnSearchClick();
    void btnCardClick();
    void HTMLButton5Click();
    void N_DiagClick();
    void N_ShadowClick();
    // Texts that follow the string registry.
    void retranslate();

Q_SIGNALS:
    // Panel 0 "Всего абонентов: N", panel 1 "Показано абонентов: N" of the main status bar.
    void statusPanelText(int panel, const QString &text);
    // A subscriber of the module was changed locally (data state 3): the not-written list shows it.
    void moduleDataEdited(int moduleIndex);
    // An LBR8 module's image is to be rebuilt from its changed records.
    void lbr8ImageRebuildRequested(int moduleIndex);
    // Commands of other windows, for the subscriber of the selected row; each control stays
    // disabled until its window connects to it.
    void cardRequested(int position);
    void detailsRequested(int position);
    void diagnosticsRequested(int position);
    void monitoringRequested(int position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A window that connects to a command brings its control alive.
    void connectNotify(const QMetaMethod &signal) override;

private:
    void currentRowChanged(int row);
    // Enables the commands from the selection, the rights and whether a window answers them.
    void updateWidgets();
    // Whether a command's signal has a receiver (its window exists).
    template<typename Signal>
    bool answered(Signal signal) const;
    int filterFromCombo() const;
    void fillServiceGrid(int position);
    void fitServiceColumns();
    int serviceCaptionWidth() const;
    void fitPanels();
    void fitIndexColumn();
    void fillNameGrid(int position);
    bool startReread(int moduleIndex, const QList<int> &lines);
    void showBusy(int moduleIndex);
    QString serverName(int serverNr) const;

    Station &station_;
    SubscriberTable table_;
    SubscriberTableModel *model_;
    QComboBox *cbxAXModule_;
    QTableView *sgdSubscrTbl_;
    SortHeaderView *header_;
    QTableWidget *sgdSubscrServiceData_;
    QTableWidget *sgdSubscrName_;
    QWidget *pnlSubscrData_;
    QPushButton *btnEditAx_, *btnSearch_, *btnCard_, *HTMLButton5_;
    QMenu *pmSubscr_;
    QAction *N_Diag_, *N_Refresh_, *N_RefreshRange_, *N_Shadow_;
    NumChangeDialog *spfNumChange_;
    RereadSubscrDialog *spfRereadSubscr_;
    CrossDlg *crossDlg_;
    SearchSubscrDialog *spfFind_;
    TCardForm *cardForm_;
    TAbCharForm2 *charForm_;
    TableExporter *exporter_;
    std::function<QString(int)> server_name_;
    bool rebuilding_ = false;
    bool constructed_ = false;
};
