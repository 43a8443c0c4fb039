// libFuzzer target for the XML parser: any bytes, read as a Windows-1251 file is read, must either
// parse or fail with the parser's error. What the writer makes of an accepted tree must parse
// again, and writing settles after one round (processing instructions are not written, so the
// first rewrite may differ from the second).

#include "platform/CodePage.h"
#include "xml/TXMLStringParser.h"
#include "xml/XmlError.h"

#include <cstdint>
#include <cstdlib>

namespace {

std::unique_ptr<TXMLNode> parse(const QString &text)
{
    TXMLStringParser parser(text);
    return parser.Parse();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = CodePage::fromCp1251(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    std::unique_ptr<TXMLNode> doc;
    try {
        doc = parse(text);
    } catch (const XmlError &) {
        return 0;
    }
    try {
        const QString second = parse(doc->AsText())->AsText();
        if (parse(second)->AsText() != second)
            std::abort();
    } catch (const XmlError &) {
        std::abort(); // the writer produced text its own parser refuses
    }
    return 0;
}
