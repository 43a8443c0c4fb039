#include "CodePage.h"

#include <QStringDecoder>
#include <array>
#include <memory>

namespace {

// Both tables are taken from the library's decoders once. Encoding goes through a flat table of
// every UTF-16 code unit (64 KiB), so that a character costs one indexed load; code units outside
// the code page hold 0 there and become "?" (byte 0 itself is the code unit 0).
struct SingleByteTable {
    std::array<QChar, 256> to_unicode{};
    std::unique_ptr<std::array<char, 0x10000>> from_unicode = std::make_unique<std::array<char, 0x10000>>();

    explicit SingleByteTable(const char *codec)
    {
        QStringDecoder decoder(codec);
        Q_ASSERT(decoder.isValid());
        from_unicode->fill(0);
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString s = decoder.decode(QByteArrayView(&byte, 1));
            to_unicode[b] = s.isEmpty() ? QChar(u'?') : s.at(0);
            // A byte the code page leaves undefined decodes to a stand-in; it names no character.
            if (!s.isEmpty() && s.at(0) != QChar::ReplacementCharacter && (*from_unicode)[s.at(0).unicode()] == 0)
                (*from_unicode)[s.at(0).unicode()] = byte;
        }
    }

    char encode(char16_t u) const
    {
        if (u < 0x80)
            return char(u);
        const char b = (*from_unicode)[u];
        return b != 0 ? b : '?';
    }
};

const SingleByteTable &cp1251()
{
    static const SingleByteTable table("windows-1251");
    return table;
}

const SingleByteTable &cp866()
{
    static const SingleByteTable table("IBM866");
    return table;
}

QString decode(const SingleByteTable &table, QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = table.to_unicode[quint8(bytes[i])];
    return out;
}

} // namespace

namespace CodePage {

QString fromCp1251(QByteArrayView bytes) { return decode(cp1251(), bytes); }
QString fromCp866(QByteArrayView bytes) { return decode(cp866(), bytes); }

char toCp1251Char(QChar c) { return cp1251().encode(c.unicode()); }

QChar fromCp1251Char(char c) { return cp1251().to_unicode[quint8(c)]; }

QByteArray toCp1251(QStringView text, bool *exact)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    const SingleByteTable &table = cp1251();
    char *d = out.data();
    const char16_t *s = text.utf16();
    const qsizetype size = text.size();
    qsizetype n = 0;
    bool all = true;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = s[i];
        if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(s[i + 1]))
            ++i; // one character outside the code page, one "?"
        const char b = table.encode(u);
        if (b == '?' && u != u'?')
            all = false;
        d[n++] = b;
    }
    out.truncate(n);
    if (exact)
        *exact = all;
    return out;
}

QByteArray toCp1251(QStringView text) { return toCp1251(text, nullptr); }

QByteArray cp866ToCp1251(QByteArrayView bytes) { return toCp1251(fromCp866(bytes)); }

QString upper1251(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out) {
        const QChar u = c.toUpper();
        if (u != c && toCp1251Char(u) != '?')
            c = u;
    }
    return out;
}

QString lower1251(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out) {
        const QChar l = c.toLower();
        if (l != c && toCp1251Char(l) != '?')
            c = l;
    }
    return out;
}

QString upperLatin(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

QString lowerLatin(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

} // namespace CodePage
