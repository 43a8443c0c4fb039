#pragma once

#include "subscribers/CardJournal.h"

#include <QDialog>
#include <array>

class QLineEdit;
class QPrinter;
class QPushButton;
class QTableWidget;
class Station;

// The subscriber card ("Карточка"): the directory data of one line and its three journals (line
// wiring, telephone sets, fault reports), each a grid of the line's rows of its file, and the
// printed card from the HTML template named by "ReportFile". Shown modally; the journals are read
// when it opens and written when it closes, and the edited data go back into the subscriber record.
class TCardForm : public QDialog {
    Q_OBJECT
public:
    explicit TCardForm(Station &station, QWidget *parent = nullptr);

    QLineEdit *field(const char *name) const;
    QTableWidget *grid(CardJournal::Kind kind) const { return grids_[index(kind)]; }
    const CardJournal &journal(CardJournal::Kind kind) const { return journals_[index(kind)]; }
    // The HTML the printed card shows, rendered from the template; empty with *missing set when the
    // template file does not exist.
    QString reportHtml(bool *missing = nullptr, QStringList *unknown = nullptr);

public Q_SLOTS:
    // Shows the card of the subscriber record at this position of the registry's list (modal).
    void ShowCard(int position);
    // "Print": the preview of the printed card, which can also save it as PDF.
    void Button1Click();
    // "+" of a journal: a new row keyed to the line.
    void addJournalRow(CardJournal::Kind kind);
    void removeJournalRow(CardJournal::Kind kind);

Q_SIGNALS:
    // The card was shown and its data went back into the record.
    void cardClosed(int position);

protected:
    void showEvent(QShowEvent *event) override;

private:
    static int index(CardJournal::Kind kind) { return int(kind) - 2; }
    void openJournals();
    void closeJournals();
    void fillGrid(CardJournal::Kind kind);
    void gridEdited(CardJournal::Kind kind, int row, int column);
    void copyBack();
    void savePdf(QPrinter *previewPrinter, const QString &html);
    QString journalPath(CardJournal::Kind kind) const;

    Station &station_;
    int position_ = -1;
    int server_ = 0, module_ = 0, lna_ = 0, ident_ = 0;
    QLineEdit *edtIdentNr_, *edtLna_;
    std::array<QLineEdit *, 7> texts_{};
    std::array<CardJournal, 3> journals_{CardJournal(CardJournal::Wiring), CardJournal(CardJournal::Sets),
                                         CardJournal(CardJournal::Faults)};
    std::array<QTableWidget *, 3> grids_{};
    std::array<QList<int>, 3> shown_rows_;
    std::array<QPushButton *, 3> add_buttons_{}, remove_buttons_{};
    QPushButton *Button1_;
    bool filling_ = false;
};
