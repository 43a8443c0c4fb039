/*
 * Parses delimited text in one pass of a small state machine. Inside quotes every character is
 * taken literally and a doubled quotation mark gives one mark; outside quotes a delimiter ends a
 * value and a line end ends a record. quoted writes a value in the form the parser reads back.
 */
#include "CsvText.h"

namespace CsvText {

QList<QStringList> parse(QStringView text, QChar delimiter)
{
    QList<QStringList> records;
    QStringList record;
    QString value;
    bool inQuotes = false;
    bool valueStarted = false;   // the current value has a character or quotation mark
    auto endValue = [&] {
        record.append(value);
        value.clear();
        valueStarted = false;
    };
    auto endLine = [&] {
        // A line ended by a delimiter has no value after it.
        if (valueStarted)
            endValue();
        // A CR LF pair ends the line at the CR, so the LF meets an empty record and adds none;
        // "a;;b" still gives "a", "" and "b".
        if (!record.isEmpty())
            records.append(record);
        record.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    value += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                value += c;
            }
        } else if (c == u'"') {
            inQuotes = true;
            // Marking the value as started here means a lone "" still yields one empty value at
            // the end of the line.
            valueStarted = true;
        } else if (c == delimiter) {
            endValue();
        } else if (c == u'\r' || c == u'\n') {
            endLine();
        } else {
            value += c;
            valueStarted = true;
        }
    }
    endLine();
    return records;
}

QString quoted(QStringView value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    for (const QChar c : value) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

} // namespace CsvText
