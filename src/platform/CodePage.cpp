#include "CodePage.h"

#include <QHash>
#include <QStringDecoder>
#include <array>

namespace {

// Both tables are taken from the library's decoders once; encoding is the reverse lookup.
struct SingleByteTable {
    std::array<QChar, 256> to_unicode{};
    QHash<char16_t, char> from_unicode;

    explicit SingleByteTable(const char *codec)
    {
        QStringDecoder decoder(codec);
        Q_ASSERT(decoder.isValid());
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString s = decoder.decode(QByteArrayView(&byte, 1));
            to_unicode[b] = s.isEmpty() ? QChar(u'?') : s.at(0);
            from_unicode.insert(to_unicode[b].unicode(), byte);
        }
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

char toCp1251Char(QChar c)
{
    return cp1251().from_unicode.value(c.unicode(), '?');
}

QChar fromCp1251Char(char c) { return cp1251().to_unicode[quint8(c)]; }

QByteArray toCp1251(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    const auto &table = cp1251().from_unicode;
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i; // one character outside the code page, one "?"
        out[n++] = c.unicode() < 0x80 ? char(c.unicode()) : table.value(c.unicode(), '?');
    }
    out.truncate(n);
    return out;
}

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
