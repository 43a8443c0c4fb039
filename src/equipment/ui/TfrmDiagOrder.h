#pragma once

#include <QDateTime>
#include <QDialog>

class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTimeEdit;

// The order dialog "Заказ диагностики": when the tests are to run, now ("Сейчас") or at a chosen
// date, hour and minute ("В заданное время"). Orders from the subscriber table also choose the kind
// of test in the same window. Modal, made for one order.
class TfrmDiagOrder : public QDialog {
    Q_OBJECT
public:
    // withKind: the group "Вид диагностики" (set, line, line with capacity) is shown.
    explicit TfrmDiagOrder(bool withKind, QWidget *parent = nullptr);

    // The time the orders are to run: now, or the chosen date and time.
    QDateTime execTime() const;
    // The kind of test chosen: 1 set, 2 line, 3 line with capacity.
    int diagType() const;

    QRadioButton *nowButton() const { return rbNow_; }
    QRadioButton *atTimeButton() const { return rbAtTime_; }
    QDateEdit *dateEdit() const { return dtpDate_; }
    QTimeEdit *timeEdit() const { return dtpTime_; }
    QRadioButton *kindButton(int diagType) const;

private:
    void updateWidgets();

    QGroupBox *gbKind_;
    QRadioButton *rbSet_, *rbLine_, *rbCapacity_;
    QRadioButton *rbNow_, *rbAtTime_;
    QDateEdit *dtpDate_;
    QTimeEdit *dtpTime_;
    QPushButton *btnOrder_, *btnCancel_;
};
