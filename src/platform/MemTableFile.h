#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The files of the persistent in-memory tables (the re-crossing journal, the card journals):
// Windows-1251 text with CR LF line ends. A column-definition section comes first, one line
// "#FIELD;<name>;<type>;<size>" per column and the line "#END"; then the header line with every
// column name in double quotation marks, each followed by the delimiter; then one line per row,
// every value quoted the same way and followed by the delimiter. Only files written this way need to
// be read back: the reader skips the "#" lines up to "#END" and maps the columns by the header's
// names, without regard to case. A file that starts with a UTF-8 byte-order mark is read as UTF-8.
namespace MemTableFile {

struct Column {
    QString name;
    QString type;   // "String", "DateTime", "Integer"
    int size = 0;   // characters of a text; 0 for the others
};

QByteArray write(const QList<Column> &columns, const QList<QStringList> &rows, QChar delimiter);

struct Table {
    QStringList header;
    QList<QStringList> rows;
    // The column of a header name (without regard to case), -1 when there is none.
    int column(const QString &name) const;
    // The value of a row in the named column; empty when the column or the value is missing.
    QString value(int row, const QString &name) const;
};
Table read(const QByteArray &bytes, QChar delimiter);

} // namespace MemTableFile
