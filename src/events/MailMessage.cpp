/*
 * Builds one plain-text notification as raw bytes. compose joins the texts one per line and
 * encodes the body in the configured character set, falling back to UTF-8 when that set cannot
 * carry the text. It then writes the headers, whose non-ASCII values become base64 encoded-words.
 * Because encodeText rewrites the charset name before the headers are built, the set named in
 * Content-Type and in the encoded-words is the one the bytes actually use.
 */
#include "MailMessage.h"

#include "MailSettings.h"
#include "platform/CodePage.h"

#include <QLocale>
#include <QStringEncoder>
#include <QUuid>

namespace {

bool mailIsAscii(const QString &s)
{
    // Printable ASCII plus tab, CR and LF; DEL and any other control character count as non-ASCII.
    for (QChar c : s)
        if (c.unicode() > 0x7E || (c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n'))
            return false;
    return true;
}

bool mailIsCp1251Name(const QString &lower)
{
    return lower == QLatin1String("windows-1251") || lower == QLatin1String("cp1251") || lower == QLatin1String("win-1251");
}

// CR and LF become spaces so that a value cannot start a new header line.
QString mailHeaderSafe(QString v)
{
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v;
}

QByteArray mailQuotedName(const QString &name)
{
    // Only called for ASCII names, so toLatin1 loses nothing; backslash and quote are escaped
    // inside the quoted string.
    QByteArray q = name.toLatin1();
    q.replace('\\', "\\\\");
    q.replace('"', "\\\"");
    return '"' + q + '"';
}

} // namespace

namespace MailMessage {

QString normalizeLineEnds(const QString &text)
{
    QString t = text;
    // The order matters: CR LF is folded first so it is not doubled, then lone CRs; a, CR LF, b,
    // CR, c gives a, b, c separated by CR LF.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    t.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return t;
}

QByteArray encodeText(const QString &text, QString *charset)
{
    const QString lower = charset->trimmed().toLower();
    // The Windows-1251 spellings keep the charset name as given; only the UTF-8 and fallback
    // branches rewrite it.
    if (mailIsCp1251Name(lower))
        return CodePage::toCp1251(text);
    if (lower == QLatin1String("utf-8") || lower == QLatin1String("utf8")) {
        *charset = QStringLiteral("utf-8");
        return text.toUtf8();
    }
    QStringEncoder encoder(charset->trimmed().toLatin1().constData());
    if (!encoder.isValid()) {
        *charset = QStringLiteral("utf-8");
        return text.toUtf8();
    }
    QByteArray out = encoder.encode(text);
    // A converter that cannot represent the text falls back to UTF-8 as well.
    if (encoder.hasError()) {
        *charset = QStringLiteral("utf-8");
        return text.toUtf8();
    }
    return out;
}

QByteArray encodeHeaderValue(const QString &value, const QString &charsetIn)
{
    const QString v = mailHeaderSafe(value);
    if (mailIsAscii(v))
        return v.toLatin1();
    // Encoded words of a few characters each, never splitting a surrogate pair; their bytes in
    // base64 stay well under the 75 characters a word may have.
    QByteArray out;
    int i = 0;
    while (i < v.size()) {
        // Twelve UTF-16 units give at most 36 UTF-8 bytes, which is 48 base64 characters; adding
        // 12 for "=?utf-8?B?" and "?=" makes 60 in all.
        int n = qMin(12, int(v.size()) - i);
        // If the chunk would end on a high surrogate, one unit fewer is taken, so the pair starts
        // the next word.
        if (i + n < v.size() && v.at(i + n - 1).isHighSurrogate())
            --n;
        QString cs = charsetIn;
        const QByteArray bytes = encodeText(v.mid(i, n), &cs);
        // Words after the first are folded onto continuation lines that begin with a space.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?" + cs.toLatin1() + "?B?" + bytes.toBase64() + "?=";
        i += n;
    }
    return out;
}

QByteArray compose(const MailSettings &settings, const QStringList &recipients, const QStringList &texts,
                   const QDateTime &date)
{
    QString charset = settings.effectiveCharset();
    QString body;
    for (const QString &t : texts)
        body += normalizeLineEnds(t) + QLatin1String("\r\n");
    // Decided before encoding: a body of printable ASCII goes out 7-bit, anything else as base64.
    const bool asciiBody = mailIsAscii(body);
    QByteArray bodyBytes = encodeText(body, &charset);

    QByteArray m;
    m += "Date: " + QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1();
    // Minutes east of UTC; for example +10800 s gives 180, written +0300, and -19800 s gives
    // -0530.
    const int offset = date.offsetFromUtc() / 60;
    m += QStringLiteral("%1%2%3").arg(offset < 0 ? u'-' : u'+').arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0')).arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0')).toLatin1();
    m += "\r\n";
    const QString fromName = mailHeaderSafe(settings.fromName).trimmed();
    m += "From: ";
    if (!fromName.isEmpty())
        m += (mailIsAscii(fromName) ? mailQuotedName(fromName) : encodeHeaderValue(fromName, charset)) + ' ';
    m += '<' + mailHeaderSafe(settings.senderAddress()).toUtf8() + ">\r\n";
    m += "To: " + mailHeaderSafe(recipients.join(QLatin1String(", "))).toUtf8() + "\r\n";
    m += "Subject: " + encodeHeaderValue(settings.subject, charset) + "\r\n";
    m += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@'
         + mailHeaderSafe(settings.smtpServer).toUtf8() + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=" + charset.toLatin1() + "\r\n";
    m += "X-Mailer: Zelvar\r\n";
    if (asciiBody) {
        m += "Content-Transfer-Encoding: 7bit\r\n\r\n";
        m += bodyBytes;
    } else {
        m += "Content-Transfer-Encoding: base64\r\n\r\n";
        const QByteArray b64 = bodyBytes.toBase64();
        // The base64 body is cut into lines of 76 characters.
        for (qsizetype at = 0; at < b64.size(); at += 76)
            m += b64.mid(at, 76) + "\r\n";
    }
    return m;
}

} // namespace MailMessage
