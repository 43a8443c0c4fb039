#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// spfGetBlackNums ("Получить черный список"): the first and the last five-digit number of the
// range to read ("От номера:" edtBlNumFrom, "До номера:" edtBlNumTo, digits only), each after the
// module's black-list prefix (labFrom67, labTo67). Enter in the first field moves to the second,
// Enter in the second accepts.
class GetBlackNumsDialog : public QDialog {
    Q_OBJECT
public:
    explicit GetBlackNumsDialog(QWidget *parent = nullptr);

    // Empties both fields and shows the prefix beside them.
    void prepare(const QString &prefix);
    // The digits typed (the mask's blanks left out).
    QString fromText() const;
    QString toText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *edtBlNumFrom_;
    QLineEdit *edtBlNumTo_;
    QLabel *labFrom67_;
    QLabel *labTo67_;
};
