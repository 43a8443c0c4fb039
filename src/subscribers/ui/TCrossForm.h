#pragma once

#include <QDialog>
#include <QStringList>
#include <array>

class CrossJournal;
class QLabel;
class QLineEdit;
class QScrollBar;

// The re-crossing journal window "Перекроссировка" (menu command N1): the committed re-crossings,
// three records at a time, each with its module, date, comment and the two lines with their new
// numbers; read-only. Shown modally; every showing fills the view from the journal anew.
class TCrossForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRecordsShown = 3;

    explicit TCrossForm(CrossJournal &journal, QWidget *parent = nullptr);

    // One view row: module name, date, comment, LNA1 and LNA2 in four hexadecimal digits, SNN1, SNN2.
    struct ViewRow {
        QString moduleName, date, comment, lna1, snn1, lna2, snn2;
    };
    const QList<ViewRow> &view() const { return view_; }
    QScrollBar *scrollBar() const { return sbCross_; }
    // The first record shown.
    int topRow() const;
    // The texts a panel shows (empty when it shows no record).
    QStringList panelTexts(int panel) const;

public Q_SLOTS:
    // Empties the view, drops the journal rows without module name and numbers, and shows the others.
    void FormShow();
    void scrollTo(int row);

protected:
    void showEvent(QShowEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    struct Panel {
        QWidget *frame = nullptr;
        std::array<QLineEdit *, 7> values{};
    };
    void showRows();

    CrossJournal &journal_;
    QList<ViewRow> view_;
    std::array<Panel, kRecordsShown> panels_;
    QScrollBar *sbCross_;
};
