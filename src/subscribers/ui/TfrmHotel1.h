#pragma once

#include <QDialog>

class HotelSwitch;
class QCheckBox;
class QPushButton;
class QTimeEdit;

// The panel frmHotel1 "Авто переключение": whether the switching timer runs ("Enable timer",
// Hotel1CheckBox1) and its interval ("Timer delay (h:min)", Hotel1Adv1); "Save" writes both to
// zelvar.ini and applies them, "Cancel" shows the timer as it runs, "Close" closes the panel.
class TfrmHotel1 : public QDialog {
    Q_OBJECT
public:
    TfrmHotel1(HotelSwitch &hotel, const QString &iniPath, QWidget *parent = nullptr);

    QCheckBox *Hotel1CheckBox1() const { return Hotel1CheckBox1_; }
    QTimeEdit *Hotel1Adv1() const { return Hotel1Adv1_; }
    QPushButton *btnSave() const { return btnSave_; }
    QPushButton *btnCancel() const { return btnCancel_; }
    QPushButton *btnClose() const { return btnClose_; }

public Q_SLOTS:
    // The controls show the timer as it runs (on showing and on "Cancel").
    void showTimer();
    void btnSaveClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    HotelSwitch &hotel_;
    QString ini_path_;
    QCheckBox *Hotel1CheckBox1_;
    QTimeEdit *Hotel1Adv1_;
    QPushButton *btnSave_;
    QPushButton *btnCancel_;
    QPushButton *btnClose_;
};
