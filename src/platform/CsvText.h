#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The CSV text of the in-memory tables: values separated (or each ended) by a delimiter, texts in
// double quotation marks with inner marks doubled, one record per line. Quoted values may hold
// the delimiter and line breaks. Code pages are the caller's business.
namespace CsvText {

// Splits text into records. A delimiter that ends a line ends its last value and adds no empty
// one ("a";"b"; gives two values); empty lines give no record. Any line end is accepted.
QList<QStringList> parse(QStringView text, QChar delimiter);

// The value in double quotation marks, inner marks doubled.
QString quoted(QStringView value);

} // namespace CsvText
