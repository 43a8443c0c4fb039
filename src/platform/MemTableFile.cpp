/*
 * Writes and reads the in-memory table files. write turns columns and rows into quoted, delimited
 * Windows-1251 text behind a column-definition block. read skips that block and splits the rest
 * with the CSV parser, taking the first record as the header.
 */
#include "MemTableFile.h"

#include "CodePage.h"
#include "CsvText.h"

namespace MemTableFile {

QByteArray write(const QList<Column> &columns, const QList<QStringList> &rows, QChar delimiter)
{
    QString text;
    for (const Column &c : columns)
        text += QStringLiteral("#FIELD;%1;%2;%3\r\n").arg(c.name, c.type).arg(c.size);
    text += QLatin1String("#END\r\n");
    for (const Column &c : columns)
        text += CsvText::quoted(c.name) + delimiter;
    text += QLatin1String("\r\n");
    for (const QStringList &row : rows) {
        for (const QString &v : row)
            text += CsvText::quoted(v) + delimiter;
        text += QLatin1String("\r\n");
    }
    return CodePage::toCp1251(text);
}

int Table::column(const QString &name) const
{
    for (int i = 0; i < header.size(); ++i)
        if (header[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString Table::value(int row, const QString &name) const
{
    const int c = column(name);
    return c >= 0 && row >= 0 && row < rows.size() ? rows[row].value(c) : QString();
}

Table read(const QByteArray &bytes, QChar delimiter)
{
    // A file saved again by a spreadsheet may come in UTF-8 with a byte-order mark.
    const QString text = bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : CodePage::fromCp1251(bytes);
    // The column definitions: "#" lines up to "#END".
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf(u'\n', at);
        if (end < 0)
            end = text.size();
        const QStringView line = QStringView(text).sliced(at, end - at).trimmed();
        // Stops at the first line that is neither blank nor a '#' line, which is the header when
        // no '#END' precedes it.
        if (!line.startsWith(u'#') && !line.isEmpty())
            break;
        at = end + 1;
        if (line.compare(QLatin1String("#END"), Qt::CaseInsensitive) == 0)
            break;
    }
    Table t;
    // A file of definition lines only, or an empty one, gives an empty table.
    if (at >= text.size())
        return t;
    QList<QStringList> records = CsvText::parse(QStringView(text).sliced(at), delimiter);
    if (records.isEmpty())
        return t;
    t.header = records.takeFirst();
    t.rows = std::move(records);
    return t;
}

} // namespace MemTableFile
