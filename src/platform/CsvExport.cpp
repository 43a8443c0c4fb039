/*
 * Turns a shown table into CSV bytes. Every header and cell goes through field, which first gives
 * formula-like values a leading apostrophe and then quotes the values that need it. toCsv joins
 * the fields with semicolons and ends each line with CR LF after a byte-order mark, and writeFile
 * hands the whole array to SafeFile.
 */
#include "CsvExport.h"

#include "SafeFile.h"
#include "ShownTable.h"

namespace {

constexpr QChar kSeparator = u';';

bool looksLikeFormula(const QString &v)
{
    if (v.isEmpty())
        return false;
    const QChar first = v.front();
    if (first == u'=' || first == u'+' || first == u'@' || first == u'\t' || first == u'\r')
        return true;
    // "-------" (a line without number) and negative numbers are data; "-x" might be a formula.
    if (first == u'-')
        return !std::all_of(v.begin(), v.end(), [](QChar c) { return c == u'-' || c.isDigit(); });
    return false;
}

} // namespace

namespace CsvExport {

QString field(const QString &value)
{
    // The apostrophe goes in before quoting, so "=a;b" ends up as '=a;b in quotation marks. "-12"
    // and "----" stay as they are, while "-1.5" gets an apostrophe because the point is not a
    // digit.
    QString v = looksLikeFormula(value) ? u'\'' + value : value;
    if (v.contains(kSeparator) || v.contains(u'"') || v.contains(u'\n') || v.contains(u'\r'))
        v = u'"' + QString(v).replace(u'"', QLatin1String("\"\"")) + u'"';
    return v;
}

QByteArray toCsv(const ShownTable &table)
{
    QByteArray out("\xEF\xBB\xBF");
    QString line;
    auto flush = [&out, &line] {
        out += line.toUtf8();
        out += "\r\n";
        line.clear();
    };
    for (int c = 0; c < table.columnCount(); ++c) {
        if (c)
            line += kSeparator;
        line += field(table.header(c));
    }
    flush();
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            if (c)
                line += kSeparator;
            line += field(table.text(r, c));
        }
        flush();
    }
    return out;
}

bool writeFile(const ShownTable &table, const QString &path, QString *error)
{
    return SafeFile::write(path, toCsv(table), error);
}

} // namespace CsvExport
