#pragma once

#include <QDialog>

class ModuleRegistry;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SubscriberTable;

// spfFind ("Поиск абонента"): finds a subscriber among the rows of the subscriber grid by directory
// number, by name or by address, the first hit and then the next ones. Stays open beside the grid;
// a hit selects its row (rowFound).
class SearchSubscrDialog : public QDialog {
    Q_OBJECT
public:
    SearchSubscrDialog(const ModuleRegistry &registry, const SubscriberTable &table, QWidget *parent = nullptr);

    // The kind chosen: 0 by number, 1 by name, 2 by address.
    int kind() const;
    void setKind(int kind);
    QLineEdit *edCHA() const { return edCHA_; }
    QLineEdit *edSurname() const { return edSurname_; }
    QLineEdit *edName() const { return edName_; }
    QLineEdit *edLastName() const { return edLastName_; }
    QLineEdit *edAddress() const { return edAddress_; }
    QCheckBox *cbWholeWord() const { return cbWholeWord_; }
    QGroupBox *rgFindType() const { return rgFindType_; }
    // "следующего" chosen in the visible find-type group.
    bool findsNext() const;
    // The row of the last hit; -1 none since the panel opened.
    int lastHitRow() const { return last_hit_; }

public Q_SLOTS:
    // Opens the panel afresh (spfFindActivate): first hit, whole word, empty fields.
    void spfFindActivate();
    void rgSearchClick();
    void bitbtnSearchClick();
    void BitBtnClearClick();
    void edSurLastNameAddrCHAChange();

Q_SIGNALS:
    void rowFound(int row);

private:
    void focusVisibleField();
    void showFindType(bool show);

    const ModuleRegistry &registry_;
    const SubscriberTable &table_;
    QButtonGroup *rgSearch_;
    QRadioButton *rbByNumber_, *rbByName_, *rbByAddress_;
    QLineEdit *edCHA_, *edSurname_, *edName_, *edLastName_, *edAddress_;
    QLabel *lblCHA_, *lblSurname_, *lblName_, *lblLastName_, *lblAddress_;
    QCheckBox *cbWholeWord_;
    QGroupBox *rgFindType_;
    QRadioButton *rbFirst_, *rbNext_;
    QPushButton *bitbtnSearch_, *BitBtnClear_, *bitbtnClose_;
    int last_hit_ = -1;
    int previous_kind_ = -1;
};
