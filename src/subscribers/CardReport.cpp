/*
 * Gathers named HTML values for a card and fills a template with them. setValue escapes plain
 * text, setJournal stores a ready table under card2, card3 or card4, and render replaces each
 * bracketed name by its value. Names are keyed in lower case, so a template may write them in any
 * case.
 */
#include "CardReport.h"

#include "CardStrings.h"

#include <QRegularExpression>

void CardReport::setValue(const QString &name, const QString &value)
{
    values_.insert(name.toLower(), value.toHtmlEscaped());
}

void CardReport::setJournal(const CardJournal &journal, const QList<int> &rows)
{
    // The table is stored unescaped, since it is already HTML.
    values_.insert(QStringLiteral("card%1").arg(int(journal.kind())), journalTable(journal, rows));
}

QString CardReport::journalTable(const CardJournal &journal, const QList<int> &rows)
{
    const QList<CardJournal::Column> &own = CardJournal::ownColumns(journal.kind());
    const QStringList names = journal.columnNames();
    QString bands, captions;
    // Neighbouring columns of one band share its cell.
    for (int c = CardJournal::kKeyColumns; c < names.size();) {
        const QString band = c < own.size() ? cardText::columnText(own[c].band) : QString();
        int span = 1;
        while (!band.isEmpty() && c + span < own.size() && cardText::columnText(own[c + span].band) == band)
            ++span;
        bands += QStringLiteral("<th colspan=\"%1\">%2</th>").arg(span).arg(band.toHtmlEscaped());
        for (int k = c; k < c + span; ++k) {
            const QString caption = k < own.size() ? cardText::columnText(own[k].caption) : names[k];
            captions += QStringLiteral("<th>%1</th>").arg(caption.toHtmlEscaped());
        }
        c += span;
    }
    QString body;
    for (int r : rows) {
        // Row indices outside the journal are skipped.
        if (r < 0 || r >= journal.rows().size())
            continue;
        body += QStringLiteral("<tr>");
        const QStringList &row = journal.rows()[r];
        for (int c = CardJournal::kKeyColumns; c < row.size(); ++c)
            body += QStringLiteral("<td>%1</td>").arg(row[c].toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
        body += QStringLiteral("</tr>");
    }
    return QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>") + bands
        + QStringLiteral("</tr><tr>") + captions + QStringLiteral("</tr>") + body + QStringLiteral("</table>");
}

QString CardReport::render(const QString &templateHtml)
{
    static const QRegularExpression placeholder(QStringLiteral("\\[([A-Za-z][A-Za-z0-9_]*)\\]"));
    unknown_.clear();
    QString out;
    out.reserve(templateHtml.size() * 2);
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(templateHtml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The text between matches is copied as it stands. A name must start with a letter, so
        // text such as [1] stays unchanged.
        out += QStringView(templateHtml).sliced(at, m.capturedStart() - at);
        const QString name = m.captured(1);
        const auto v = values_.constFind(name.toLower());
        if (v != values_.constEnd())
            out += *v;
        else if (!unknown_.contains(name))
            unknown_ << name;
        at = m.capturedEnd();
    }
    out += QStringView(templateHtml).sliced(at);
    return out;
}
