#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The small comment dialog of a re-crossing: one edit field, preset with "Комментарий", and OK.
class CrossDlg : public QDialog {
    Q_OBJECT
public:
    explicit CrossDlg(QWidget *parent = nullptr);

    // Puts the initial text back into the field.
    void prepare();
    QString comment() const;

private:
    QLineEdit *edtCrossComment_;
    QPushButton *btnOk_;
};
