#pragma once

#include "TXMLNode.h"

#include <QString>
#include <QStringView>
#include <memory>

// XML files as both programs keep them: Windows-1251 text whose lines end in CR LF.
namespace XmlFile {

// Splits text into lines at CR, LF or CR LF and ends every line with CR LF; a final line end does
// not make an extra line, so a text ending in one line end keeps exactly one.
QString normalizeLines(QStringView text);
// The file's text as callers give it to the parser: decoded from Windows-1251, lines rejoined with
// CR LF. Raises XmlError when the file cannot be opened.
QString readText(const QString &fileName);
// readText and TXMLStringParser in one: the document, or XmlError with the parser's message.
std::unique_ptr<TXMLNode> parseFile(const QString &fileName);

} // namespace XmlFile
