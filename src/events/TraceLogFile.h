#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The files of the trace log window: the saved record grid (".rep") and its export as an HTML page.
// A ".rep" file is Windows-1251 text with CR LF line ends: the header row first, then one line per
// record, the cells separated by commas, every cell in double quotation marks with inner marks
// doubled. The reader also takes unquoted cells and UTF-8 with a byte-order mark; it refuses what
// is no such grid (not text, no row, rows without exactly two cells), so that a wrong file never
// replaces what the window shows.
namespace TraceLogFile {

QByteArray toRep(const QList<QStringList> &cells);

struct ReadResult {
    bool ok = false;
    QList<QStringList> cells;   // the header row first
    QString reason;             // why the file is no saved grid
};
ReadResult fromRep(const QByteArray &bytes);
ReadResult loadRep(const QString &path);
bool saveRep(const QString &path, const QList<QStringList> &cells, QString *error = nullptr);

// The HTML 4.0 page of the grid (Windows-1251, CR LF): the title carries the day of the export;
// the header row becomes the table's header cells; cell texts are escaped, never taken as markup.
QByteArray toHtml(const QList<QStringList> &cells, const QDate &today);
bool exportHtml(const QString &path, const QList<QStringList> &cells, const QDate &today, QString *error = nullptr);

} // namespace TraceLogFile
