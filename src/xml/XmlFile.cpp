/*
 * Reads a file, decodes it from Windows-1251, rewrites its line ends to CR LF and hands the text
 * to TXMLStringParser. A file that cannot be opened raises XmlError with the path and Qt's error
 * text.
 */
#include "XmlFile.h"

#include "TXMLStringParser.h"
#include "XmlError.h"
#include "platform/CodePage.h"

#include <QFile>

namespace XmlFile {

QString normalizeLines(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        out += text.sliced(start, end - start);
        out += u"\r\n";
        // A CR followed directly by LF is one line end, so the LF is skipped as well: "a\r\nb"
        // becomes "a\r\nb\r\n", not three lines.
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return out;
}

QString readText(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw XmlError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    return normalizeLines(CodePage::fromCp1251(f.readAll()));
}

std::unique_ptr<TXMLNode> parseFile(const QString &fileName)
{
    TXMLStringParser parser(readText(fileName));
    return parser.Parse();
}

} // namespace XmlFile
