/*
 * Converts the trace log grid to and from its ".rep" text, renders it as an HTML page, and moves
 * those bytes to and from disk. toRep and fromRep form the save and load pair: toRep quotes every
 * cell through CsvText and encodes it as Windows-1251, while fromRep decodes, parses with CsvText
 * and checks the shape before returning rows. saveRep and exportHtml return what SafeFile::write
 * returns.
 */
#include "TraceLogFile.h"

#include "equipment/TracingStrings.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/CsvText.h"
#include "platform/SafeFile.h"

#include <QFile>

namespace TraceLogFile {

QByteArray toRep(const QList<QStringList> &cells)
{
    QString text;
    for (const QStringList &row : cells) {
        QStringList quoted;
        quoted.reserve(row.size());
        for (const QString &cell : row)
            quoted << CsvText::quoted(cell);
        text += quoted.join(u',') + QLatin1String("\r\n");
    }
    return CodePage::toCp1251(text);
}

ReadResult fromRep(const QByteArray &bytes)
{
    ReadResult r;
    // A NUL byte marks binary data; the check runs before any decoding, so such a file is refused
    // outright.
    if (bytes.contains('\0')) {
        r.reason = S(tracing::kReasonBinary);
        return r;
    }
    // Only a UTF-8 byte-order mark switches to UTF-8, and its three bytes are dropped; all other
    // input is read as Windows-1251.
    const QString text = bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : CodePage::fromCp1251(bytes);
    const QList<QStringList> rows = CsvText::parse(text, u',');
    if (rows.isEmpty()) {
        r.reason = S(tracing::kReasonEmpty);
        return r;
    }
    // Every row, the header included, must hold exactly two cells. The reason names the first bad
    // row counted from 1 and its cell count, for example row 3 with 1 cell.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].size() != 2) {
            r.reason = S(tracing::kReasonColumns).arg(i + 1).arg(rows[i].size());
            return r;
        }
    }
    // cells is filled only here, so every refusal leaves ok false and cells empty.
    r.ok = true;
    r.cells = rows;
    return r;
}

ReadResult loadRep(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReadResult r;
        // The reason is the fixed text followed by the file's own error in parentheses.
        r.reason = S(tracing::kReasonUnreadable) + QLatin1String(" (") + file.errorString() + u')';
        return r;
    }
    return fromRep(file.readAll());
}

bool saveRep(const QString &path, const QList<QStringList> &cells, QString *error)
{
    return SafeFile::write(path, toRep(cells), error);
}

namespace {
QString traceHtmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Only "&", "<" and ">" are replaced. Quotes stay, since cell text goes into element content
    // and never into an attribute.
    for (const QChar c : text) {
        if (c == u'&')
            out += QLatin1String("&amp;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}
} // namespace

QByteArray toHtml(const QList<QStringList> &cells, const QDate &today)
{
    const QLatin1String crlf("\r\n");
    QString page;
    page += QLatin1String("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\" "
                          "\"http://www.w3.org/TR/REC-html40/loose.dtd\">") + crlf;
    page += QLatin1String("<html>") + crlf;
    page += QLatin1String("<head>") + crlf;
    page += QLatin1String("<META http-equiv=Content-Type content=\"text/html; charset=windows-1251\">") + crlf;
    page += QLatin1String("<title>TraceLog @ ") + Clock::shortDate(today) + QLatin1String("</title>") + crlf;
    page += QLatin1String("</head>") + crlf;
    page += QLatin1String("<body>") + crlf;
    page += QLatin1String("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">") + crlf;
    for (int r = 0; r < cells.size(); ++r) {
        // Row 0 is the header and gets th cells, and every later row gets td; an empty grid gives
        // an empty table.
        const QLatin1String cell(r == 0 ? "th" : "td");
        page += QLatin1String("<tr>");
        for (const QString &c : cells[r])
            page += u'<' + cell + u'>' + traceHtmlEscaped(c) + QLatin1String("</") + cell + u'>';
        page += QLatin1String("</tr>") + crlf;
    }
    page += QLatin1String("</table>") + crlf;
    // The validation badge.
    page += QLatin1String("<p><a href=\"http://validator.w3.org/check?uri=referer\"><img border=\"0\"") + crlf;
    page += QLatin1String("src=\"valid-html40.png\"") + crlf;
    page += QLatin1String("alt=\"Valid HTML 4.0!\" height=\"31\" width=\"88\"></a></p>") + crlf;
    page += QLatin1String("</body>") + crlf;
    page += QLatin1String("</html>") + crlf;
    // The meta tag declares windows-1251, so the page is encoded the same way to match it.
    return CodePage::toCp1251(page);
}

bool exportHtml(const QString &path, const QList<QStringList> &cells, const QDate &today, QString *error)
{
    return SafeFile::write(path, toHtml(cells, today), error);
}

} // namespace TraceLogFile
