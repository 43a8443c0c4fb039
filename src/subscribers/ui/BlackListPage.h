#pragma once

#include <QList>
#include <QWidget>

class BlackListModel;
class GetBlackNumsDialog;
class QButtonGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class Station;
class TableExporter;

// The black-list tab ("Черный список", TabSheet3 of the main window, with BlackList=1): the
// module selector cbxBlackModule, "Получить "черный список"" (btnReadBlackList) with the range
// dialog spfGetBlackNums, the grid acgBlackList of numbers with their check boxes and its filter
// rgBLFilter, "Записать изменения" (btrnWriteBlackNums) and "Отменить изменения" (btnBLUndo), the
// exchange block (progress bar pbBlackList, "Отмена" btnBLReadCancel) while the module reads or
// writes the list, export and print. The exchanges themselves are the station's BlackListExchange.
class BlackListPage : public QWidget {
    Q_OBJECT
public:
    explicit BlackListPage(Station &station, QWidget *parent = nullptr);
    ~BlackListPage() override;

    QComboBox *cbxBlackModule() const { return cbxBlackModule_; }
    QPushButton *btnReadBlackList() const { return btnReadBlackList_; }
    QPushButton *btrnWriteBlackNums() const { return btrnWriteBlackNums_; }
    QPushButton *btnBLUndo() const { return btnBLUndo_; }
    QPushButton *btnBLReadCancel() const { return btnBLReadCancel_; }
    QGroupBox *rgBLFilter() const { return rgBLFilter_; }
    QTableView *acgBlackList() const { return acgBlackList_; }
    QProgressBar *pbBlackList() const { return pbBlackList_; }
    BlackListModel *model() const { return model_; }
    GetBlackNumsDialog *spfGetBlackNums() const { return spfGetBlackNums_; }
    TableExporter *exporter() const { return exporter_; }
    // The module whose list the grid shows; -1 when none.
    int shownModule() const { return shown_module_; }
    bool isModified() const { return modified_; }
    bool exchangeShown() const { return block_on_; }

public Q_SLOTS:
    void btnReadBlackListClick();
    void btrnWriteBlackNumsClick();
    void btnBLUndoClick();
    void btnBLReadCancelClick();
    void cbxBlackModuleChange();
    void rgBLFilterClick(int item);
    // Draws the module's entries: grid, filter items and column widths; the grid and the filter
    // are hidden while the module has no entries.
    void ShowBlackList(int moduleIndex);
    // Shows the exchange block and locks what must not change during an exchange, or the reverse.
    void SetBLBlock(bool on);
    // Leaving the tab with changed check boxes: asks whether to write them (Yes) or drop them
    // (No). True when a write has begun (the tab is then needed for its progress).
    bool settleBeforeLeaving();
    void selectorsRefilled();
    void updateWidgets();
    // The filter items and the column headers follow the string registry.
    void retranslate();

Q_SIGNALS:
    // No other tab may be chosen during an exchange.
    void pageChangeLocked(bool locked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void exchangeProgress(int moduleIndex, int percent);
    void exchangeEnded(int moduleIndex);
    int selectedModule() const;
    // The question before the list is left with changes; true when a write has begun.
    bool askAndWrite();
    bool write();
    void rebuildFilterItems();
    void fitColumns();
    void showError(const QString &text, const char *objectName);
    void setModified(bool on);
    QString exportTitle() const;

    Station &station_;
    BlackListModel *model_;
    QComboBox *cbxBlackModule_;
    QPushButton *btnReadBlackList_, *btrnWriteBlackNums_, *btnBLUndo_, *btnBLReadCancel_;
    QGroupBox *rgBLFilter_;
    QButtonGroup *filterButtons_;
    QList<QRadioButton *> filterItems_;
    QTableView *acgBlackList_;
    QFrame *pnlBLExchange_;
    QLabel *labBLExchange_;
    QProgressBar *pbBlackList_;
    GetBlackNumsDialog *spfGetBlackNums_;
    TableExporter *exporter_;
    int shown_module_ = -1;
    int exchange_module_ = -1;
    bool modified_ = false;
    bool block_on_ = false;
    bool asking_ = false;
};
