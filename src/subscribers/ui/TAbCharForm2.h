#pragma once

#include "subscribers/Characteristics.h"

#include <QByteArray>
#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;
class Station;

// "Характеристики абонента": the supplementary services of one line of an MTX128 module as the
// module last reported them ("Подробные данные"), edited and written back with "Сохранить". The
// window keeps the line it shows and the block as received, so a write always goes to that line,
// whatever is selected in the subscriber grid meanwhile. Lives for the whole run; a reply shows it.
class TAbCharForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TAbCharForm2(Station &station, QWidget *parent = nullptr);

    enum Box { TempBan, Register, ForwardBusy, ForwardUnconditional, ForwardNoAnswer, KeyService, Notify, BanOutgoing, BoxCount };
    QCheckBox *box(Box b) const { return boxes_[size_t(b)]; }
    // The number fields of busy, unconditional and no-answer forwarding.
    QLineEdit *forwardField(int i) const { return forward_[size_t(i)]; }
    QLineEdit *keyPasswordField() const { return AdvEdit1_; }
    QLineEdit *directLineField() const { return Adv1_; }
    QSpinBox *countField() const { return UpDown1_; }
    QTableWidget *abbreviatedGrid() const { return sgAbbrev_; }
    QLabel *messageLine() const { return lblMessage_; }
    int moduleIndex() const { return module_; }
    int line() const { return line_; }
    const QByteArray &block() const { return block_; }

public Q_SLOTS:
    // Asks for the characteristics of the record at this position (the subscriber tab's command).
    void requestFor(int position);
    // A decoded reply: fills the window and shows it.
    void showCharacteristics(int moduleIndex, int line, const SubscriberCharacteristics &c, const QByteArray &block);
    // "Сохранить" and "Закрыть".
    void HTMLButton1Click();
    void HTMLButton2Click();
    void writeAnswered(int moduleIndex, int line, bool written);
    // Hides and empties the message line (its 3-second timer).
    void Timer1Timer();

private:
    void forwardBoxClicked(int i);
    void setCount(int count);
    QString abbreviatedText(int row) const;
    void showMessage(const QString &text);

    Station &station_;
    int module_ = -1, line_ = -1;
    QByteArray block_;
    QLabel *lblCaption_, *lblLine_, *lblNumber_, *lblClass_, *lblMessage_;
    std::array<QCheckBox *, BoxCount> boxes_{};
    std::array<QLineEdit *, 3> forward_{};
    QLineEdit *AdvEdit1_, *Adv1_;
    QSpinBox *UpDown1_;
    QTableWidget *sgAbbrev_;
    QPushButton *HTMLButton1_, *HTMLButton2_;
    QTimer *Timer1_;
};
