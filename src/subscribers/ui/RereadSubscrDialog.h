#pragma once

#include <QDialog>

class QComboBox;

// spfRereadSubscr ("Перечитать данные по абонентам"): the first ("От") and the last ("До") of the
// directory numbers of one module, in the order the subscriber table lists them.
class RereadSubscrDialog : public QDialog {
    Q_OBJECT
public:
    explicit RereadSubscrDialog(QWidget *parent = nullptr);

    void prepare(const QStringList &numbers, int selected);
    int fromIndex() const;
    int toIndex() const;

private:
    QComboBox *cbxRereadFrom_;
    QComboBox *cbxRereadTo_;
};
