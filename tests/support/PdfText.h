#pragma once

#include <QByteArray>
#include <QString>

// The text of a PDF file as the program's printing writes it (Qt's PDF engine: content streams
// compressed with Flate, fonts as subsets with a ToUnicode map, text drawn with Tj/TJ and hexadecimal
// glyph codes). Each text object (BT ... ET) gives one line; within it the glyphs are mapped back
// to characters through the map of the font it selects. Enough to check that a printed table
// holds the texts it should; not a general PDF reader.
namespace PdfText {

QString extract(const QByteArray &pdf);
// The number of pages ("/Type /Page" objects).
int pageCount(const QByteArray &pdf);

} // namespace PdfText
