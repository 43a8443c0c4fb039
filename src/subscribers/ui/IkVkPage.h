#pragma once

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QMenu;
class QTableWidget;
class Station;

// spfIkVk "Изменение ИК/ВК": the value of one circuit (meIkVk "Значение", two characters; 0-9,
// A-F and a-f, any other character typed becomes "0").
class IkVkValueDialog : public QDialog {
    Q_OBJECT
public:
    explicit IkVkValueDialog(QWidget *parent = nullptr);
    QLineEdit *meIkVk() const { return meIkVk_; }

private:
    QLineEdit *meIkVk_;
};

// spfReReadIkVk "Прочитать Ик/Вк": the first ("От", cbxFromIk) and the last ("До", cbxToIk) row
// to read again.
class IkVkRereadDialog : public QDialog {
    Q_OBJECT
public:
    explicit IkVkRereadDialog(QWidget *parent = nullptr);
    void prepare(int rows, int selected);
    QComboBox *cbxFromIk() const { return cbxFromIk_; }
    QComboBox *cbxToIk() const { return cbxToIk_; }

private:
    QComboBox *cbxFromIk_;
    QComboBox *cbxToIk_;
};

// The IK/VK tab ("ИК/ВК", tsIKVK of the main window, with IkVk=1): the module selector
// cbxIkVkMOdule, the direction cbxIkVk ("Исходящие", "Входящие") and the value filter cbxFilter;
// the grid asgIkVk of the module's rows with the packet, group and header of each and the values of
// the present circuits; a double click on a value changes it (with the IK/VK right); the popup menu
// re-reads a range of rows ("Перечитать") and orders a board test of the row's packet
// ("Диагностировать KUV", with Diagn=1). The table and its requests are the station's IkVkTable.
class IkVkPage : public QWidget {
    Q_OBJECT
public:
    explicit IkVkPage(Station &station, QWidget *parent = nullptr);
    ~IkVkPage() override;

    QComboBox *cbxIkVkMOdule() const { return cbxIkVkMOdule_; }
    QComboBox *cbxIkVk() const { return cbxIkVk_; }
    QComboBox *cbxFilter() const { return cbxFilter_; }
    QTableWidget *asgIkVk() const { return asgIkVk_; }
    QMenu *ppmIkVk() const { return ppmIkVk_; }
    IkVkValueDialog *spfIkVk() const { return spfIkVk_; }
    IkVkRereadDialog *spfReReadIkVk() const { return spfReReadIkVk_; }
    // The module the grid shows; -1 when none.
    int shownModule() const;

public Q_SLOTS:
    // Redraws the grid for the module and direction chosen; the filter list is built anew.
    void cbxIkVkMOduleChange();
    // The filter chose a value: the grid shows only cells holding it; the list stays.
    void cbxFilterChange();
    // A double click on a cell: a present circuit's value is changed through spfIkVk.
    void asgIkVkDblClick(int row, int column);
    // "Перечитать": rows from..to of the current module read again.
    void rereadClick();
    // "Диагностировать KUV": a board test of the current row's packet.
    void diagnoseClick();
    // The module's values changed (a read or a re-read ended): the grid follows when it shows it.
    void moduleValuesChanged(int moduleIndex);

Q_SIGNALS:
    // A board test of this packet of the module is asked for (the diagnostics order it).
    void diagnosticsRequested(int moduleIndex, int packet);

private:
    // The direction items, the filter's first item and the column headers follow the language.
    void retranslate();
    void draw(bool rebuildFilter);
    void showMessage(const QString &text, const char *objectName);

    Station &station_;
    QComboBox *cbxIkVkMOdule_;
    QComboBox *cbxIkVk_;
    QComboBox *cbxFilter_;
    QTableWidget *asgIkVk_;
    QMenu *ppmIkVk_;
    QAction *reread_;
    QAction *diagnose_;
    IkVkValueDialog *spfIkVk_;
    IkVkRereadDialog *spfReReadIkVk_;
};
