#pragma once

#include "CardJournal.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The printed subscriber card: an HTML template whose placeholders in square brackets are replaced
// by the card's values, named without regard to letter case ([Number], [FirstName], [MiddleName],
// [LastName], [Address], [AreaNr], [Category]); [Card2], [Card3] and [Card4] become tables of the
// line's rows of the three journals. Any other placeholder gets no value and is named in
// unknownPlaceholders, so that the operator learns of a mistyped template.
class CardReport {
public:
    // The values by name (the names as above; looked up without regard to case).
    void setValue(const QString &name, const QString &value);
    // The rows of a journal that the card shows (indices into journal.rows()).
    void setJournal(const CardJournal &journal, const QList<int> &rows);

    QString render(const QString &templateHtml);
    const QStringList &unknownPlaceholders() const { return unknown_; }

    // The HTML table of a journal's rows: the grid's bands and captions as two header rows, the key
    // columns left out.
    static QString journalTable(const CardJournal &journal, const QList<int> &rows);

private:
    QHash<QString, QString> values_;   // lower-case name -> HTML
    QStringList unknown_;
};
