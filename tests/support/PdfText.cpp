/*
 * Recovers the drawn text of a PDF written by Qt's engine by scanning the bytes with regular
 * expressions instead of parsing the file's cross-reference structure. readObjects splits the file
 * into numbered objects, keeping each dictionary and its stream, which is inflated when the
 * dictionary names /FlateDecode. extract then visits page objects in ascending object number and
 * follows /Resources to the fonts and each font's /ToUnicode stream; toUnicode turns that stream
 * into a code-to-text table. It then walks the page's /Contents operators and maps the drawn glyph
 * codes back to characters. pageCount only counts page dictionaries in the raw text.
 */
#include "PdfText.h"

#include <QHash>
#include <QRegularExpression>
#include <QtEndian>

namespace {

// Object number -> the object's text between "obj" and "endobj" (stream data uncompressed).
struct PdfObjects {
    // Holds the whole body for an object without a stream, and only the part before the keyword
    // "stream" otherwise.
    QHash<int, QByteArray> dict;     // the dictionary part
    // Objects without a stream have no entry, so value() lookups on them give an empty array.
    QHash<int, QByteArray> stream;   // the uncompressed stream, when there is one
};

QByteArray inflate(const QByteArray &data)
{
    // qUncompress takes a 4-byte size hint before the zlib stream and grows its buffer as needed.
    QByteArray framed(4, '\0');
    // The hint is four times the compressed size with a floor of 64, written big-endian: 10
    // compressed bytes give max(64, 40) = 64 and 100 bytes give 400.
    qToBigEndian<quint32>(quint32(qMax<qsizetype>(64, data.size() * 4)), framed.data());
    framed += data;
    return qUncompress(framed);
}

// Scans forward from each "N 0 obj" header to the next "endobj". Only generation-0 headers are
// recognised, a later object with the same number replaces an earlier one, and the scan stops at
// the first header with no "endobj" after it.
PdfObjects readObjects(const QByteArray &pdf)
{
    PdfObjects out;
    static const QRegularExpression objStart(QStringLiteral("(\\d+) 0 obj"));
    qsizetype pos = 0;
    // Latin-1 maps each byte to one character, so match positions in text are valid byte offsets
    // into pdf.
    const QString text = QString::fromLatin1(pdf);
    while (true) {
        const QRegularExpressionMatch m = objStart.match(text, pos);
        if (!m.hasMatch())
            break;
        const int number = m.captured(1).toInt();
        const qsizetype begin = m.capturedEnd();
        const qsizetype end = pdf.indexOf("endobj", begin);
        if (end < 0)
            break;
        const QByteArray body = pdf.mid(begin, end - begin);
        const qsizetype s = body.indexOf("stream");
        // A body counts as a stream only if "endstream" follows the first "stream".
        if (s >= 0 && body.indexOf("endstream") > s) {
            out.dict.insert(number, body.left(s));
            // 6 is the length of "stream"; the end-of-line after the keyword (CR LF, LF or CR) is
            // not part of the data.
            qsizetype dataStart = s + 6;
            if (body.mid(dataStart, 2) == "\r\n")
                dataStart += 2;
            else if (body[dataStart] == '\n' || body[dataStart] == '\r')
                dataStart += 1;
            // lastIndexOf keeps bytes that happen to read "endstream" inside the data from ending
            // it early.
            QByteArray data = body.mid(dataStart, body.lastIndexOf("endstream") - dataStart);
            // One end-of-line marker precedes "endstream"; the data's own last bytes may be CR or
            // LF too, so no more than that one is taken off.
            if (data.endsWith("\r\n"))
                data.chop(2);
            else if (data.endsWith('\n') || data.endsWith('\r'))
                data.chop(1);
            // The filter is judged from the dictionary text alone; data under any other filter is
            // kept as stored, and data that fails to inflate becomes empty.
            out.stream.insert(number, body.left(s).contains("/FlateDecode") ? inflate(data) : data);
        } else {
            out.dict.insert(number, body);
        }
        pos = end;
    }
    return out;
}

// Returns N from the first "key N 0 R" in a dictionary text, e.g. 12 for "/Contents 12 0 R", or
// -1. Since parsed object numbers are never negative, -1 makes later hash lookups find nothing.
int reference(const QByteArray &dict, const char *key)
{
    const QRegularExpression re(QLatin1String(key) + QStringLiteral("\\s+(\\d+) 0 R"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(dict));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A ToUnicode map: glyph code -> text.
QHash<quint32, QString> toUnicode(const QByteArray &cmap)
{
    // bfrange blocks are read before bfchar blocks, so a bfchar entry replaces a range entry for
    // the same code.
    QHash<quint32, QString> map;
    const QString text = QString::fromLatin1(cmap);
    // Destinations are UTF-16 hex, four digits per code unit; "00410042" gives "AB" and a shorter
    // trailing group is dropped.
    auto utf16 = [](const QString &hex) {
        QString s;
        for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
            s += QChar(char16_t(hex.mid(i, 4).toUInt(nullptr, 16)));
        return s;
    };
    static const QRegularExpression charLine(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    // Matches "<lo> <hi>" followed either by an array of destinations (captures 3 and 4) or by one
    // starting destination (capture 5).
    static const QRegularExpression rangeLine(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(\\[([^\\]]*)\\]|<([0-9A-Fa-f]+)>)"));
    static const QRegularExpression hexItem(QStringLiteral("<([0-9A-Fa-f]+)>"));
    qsizetype at = 0;
    while ((at = text.indexOf(QLatin1String("beginbfrange"), at)) >= 0) {
        const qsizetype end = text.indexOf(QLatin1String("endbfrange"), at);
        // 12 is the length of "beginbfrange"; the block runs to the following "endbfrange".
        const QString block = text.mid(at + 12, end - at - 12);
        for (auto it = rangeLine.globalMatch(block); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const quint32 lo = m.captured(1).toUInt(nullptr, 16), hi = m.captured(2).toUInt(nullptr, 16);
            // Array form: the i-th hex item maps code lo + i, and items beyond hi are ignored.
            if (!m.captured(4).isNull() || m.captured(3).startsWith(u'[')) {
                quint32 code = lo;
                for (auto items = hexItem.globalMatch(m.captured(4)); items.hasNext() && code <= hi; ++code)
                    map.insert(code, utf16(items.next().captured(1)));
            } else {
                // Single destination form: consecutive codes get consecutive characters, e.g. <20>
                // <22> <0041> maps 0x20, 0x21 and 0x22 to A, B and C.
                const quint32 first = m.captured(5).toUInt(nullptr, 16);
                for (quint32 code = lo; code <= hi; ++code)
                    map.insert(code, QString(QChar(char16_t(first + code - lo))));
            }
        }
        at = end;
    }
    at = 0;
    while ((at = text.indexOf(QLatin1String("beginbfchar"), at)) >= 0) {
        const qsizetype end = text.indexOf(QLatin1String("endbfchar"), at);
        // 11 is the length of "beginbfchar".
        const QString block = text.mid(at + 11, end - at - 11);
        for (auto it = charLine.globalMatch(block); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            map.insert(m.captured(1).toUInt(nullptr, 16), utf16(m.captured(2)));
        }
        at = end;
    }
    return map;
}

} // namespace

namespace PdfText {

int pageCount(const QByteArray &pdf)
{
    // "[^s]" excludes the "/Type /Pages" tree node, and the whitespace between the two names is
    // optional. Streams are not inflated here, so only page dictionaries stored as plain text are
    // counted.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(page));
}

QString extract(const QByteArray &pdf)
{
    const PdfObjects objects = readObjects(pdf);
    QString out;
    // Pages in the order of their objects, which is the order the engine wrote them.
    QList<int> numbers = objects.dict.keys();
    std::sort(numbers.begin(), numbers.end());
    for (const int number : numbers) {
        const QByteArray &dict = objects.dict[number];
        static const QRegularExpression pageType(QStringLiteral("/Type\\s*/Page[^s]"));
        if (!QString::fromLatin1(dict).contains(pageType))
            continue;
        // The page's fonts: resource name -> glyph map.
        const int resources = reference(dict, "/Resources");
        // A page without /Resources gets -1 and an empty dictionary, so it has no fonts and every
        // glyph on it becomes '?'.
        QByteArray resDict = objects.dict.value(resources);
        QHash<QString, QHash<quint32, QString>> fonts;
        static const QRegularExpression fontRef(QStringLiteral("/(F\\d+)\\s+(\\d+) 0 R"));
        for (auto it = fontRef.globalMatch(QString::fromLatin1(resDict)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // A font without /ToUnicode gets an empty map.
            const int cmap = reference(objects.dict.value(m.captured(2).toInt()), "/ToUnicode");
            fonts.insert(m.captured(1), toUnicode(objects.stream.value(cmap)));
        }
        // Only a direct "/Contents N 0 R" is followed; any other form gives empty content and no
        // lines for the page.
        const QString content = QString::fromLatin1(objects.stream.value(reference(dict, "/Contents")));
        // Walk the operators: Tf selects a font, Tj and TJ draw codes, ET ends a line.
        static const QRegularExpression token(
            QStringLiteral("/(F\\d+)\\s+[-0-9.]+\\s+Tf|<([0-9A-Fa-f]*)>\\s*Tj|\\[([^\\]]*)\\]\\s*TJ|\\bET\\b"));
        static const QRegularExpression hexItem(QStringLiteral("<([0-9A-Fa-f]*)>"));
        // Until the first Tf there is no font, and codes drawn then become '?'.
        const QHash<quint32, QString> *font = nullptr;
        QString line;
        auto draw = [&](const QString &hex) {
            // Codes are taken as four hex digits each: "00410042" is codes 0x41 and 0x42, each
            // looked up in the current font. A code without a mapping becomes '?'.
            for (qsizetype i = 0; i + 4 <= hex.size(); i += 4) {
                const quint32 code = hex.mid(i, 4).toUInt(nullptr, 16);
                const QString ch = font ? font->value(code) : QString();
                line += ch.isEmpty() ? QString(u'?') : ch;
            }
        };
        for (auto it = token.globalMatch(content); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (!m.captured(1).isNull()) {
                const auto f = fonts.constFind(m.captured(1));
                // An unknown font name clears the current font instead of keeping the previous
                // one.
                font = f == fonts.cend() ? nullptr : &*f;
            } else if (!m.captured(2).isNull()) {
                draw(m.captured(2));
            } else if (!m.captured(3).isNull()) {
                // The kerning numbers between TJ's hex strings are skipped.
                for (auto items = hexItem.globalMatch(m.captured(3)); items.hasNext();)
                    draw(items.next().captured(1));
            } else {
                // Every ET emits a line, even an empty one. Glyphs drawn after a page's last ET
                // are dropped when line goes out of scope.
                out += line + u'\n';
                line.clear();
            }
        }
    }
    return out;
}

} // namespace PdfText
