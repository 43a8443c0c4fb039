#pragma once

#include "subscribers/NumberChange.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct TSubscrCollectionItem;

// The number-change dialog spfNumChange ("Изменение номера"): one subscriber line's number, CLI
// category, class of service, bans, line type, number count, SOVA, equipped flag and directory
// data. Filled from a NumberChange for each edit; its OK, "Next" and Cancel buttons end it with
// Accepted, Next and Rejected. It changes nothing itself: the subscriber page applies values().
class NumChangeDialog : public QDialog {
    Q_OBJECT
public:
    enum Result { Next = 2 };

    explicit NumChangeDialog(QWidget *parent = nullptr);

    // Fills every control for the record of change and enables them by the class, the rights and
    // JQblock; change must outlive the dialog's run.
    void prepare(const NumberChange &change, const NumberChange::Rights &rights, bool jqBlock,
                 const QStringList &aonItems, const QString &moduleName, int lineNumber,
                 const TSubscrCollectionItem &record);
    NumberChangeValues values() const;

public Q_SLOTS:
    void cmbPrefixChange();
    void edtRangChange();
    void cbxEnabledClick();
    void btnNextClick();

private:
    void updateWidgets();

    const NumberChange *change_ = nullptr;
    NumberChange::Rights rights_;
    bool jq_block_ = false;

    QLabel *lblModule_, *lblLna_;
    QComboBox *cmbPrefix_, *cmbNumber_, *cmbCat_, *edtRang_, *cmbTAL_, *cmbSNN_;
    QCheckBox *CbxOgrMg_, *CbxOgrIsh_, *CbxOgrVed_, *cbxSOVA_, *cbxEnabled_;
    QLabel *lblTAL_, *lblSNN_;
    QLineEdit *edtFirstName_, *edtLastName_, *edtMiddleName_, *edtAddress_, *edtComment_;
    QPushButton *btnOk_, *btnNext_, *btnCancel_;
};
