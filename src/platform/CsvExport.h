#pragma once

#include <QByteArray>
#include <QString>

class ShownTable;

// A shown table as a CSV file that spreadsheet programs open as it is: UTF-8 with a byte-order
// mark, values separated by ";", lines ended by CR LF, the header first. A value is quoted (inner
// marks doubled) when it holds the separator, a quotation mark or a line break. A value that a
// spreadsheet would take for a formula (starting with "=", "+", "@", a tab or CR, or "-" followed
// by anything but digits and dashes) gets a leading apostrophe: names and comments come from
// outside and must not run as formulas.
namespace CsvExport {

QByteArray toCsv(const ShownTable &table);
// The value as one CSV field.
QString field(const QString &value);
// Writes the file in one piece (never half-written); false with the reason.
bool writeFile(const ShownTable &table, const QString &path, QString *error = nullptr);

} // namespace CsvExport
