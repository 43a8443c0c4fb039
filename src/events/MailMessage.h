#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

struct MailSettings;

// One notification message as it goes to the SMTP server: headers from the settings (sender name,
// subject, recipients, the sending program "Zelvar"), the queued texts one per line as a plain-text
// body. Header values lose their line ends; words that are not ASCII become MIME encoded-words in
// the declared character set; every line ends in CR LF. The body is sent 7-bit when it is ASCII and
// in base64 otherwise. The SMTP client doubles a leading "." of a line on the wire, so a line "."
// from the exchange can never end the message.
namespace MailMessage {

QByteArray compose(const MailSettings &settings, const QStringList &recipients, const QStringList &texts,
                   const QDateTime &date);

// The bytes of text in the named character set; charset is replaced by "utf-8" when the library
// has no converter for the name.
QByteArray encodeText(const QString &text, QString *charset);
// A header value with MIME encoded-words ("=?charset?B?...?=") where it is not plain ASCII, folded
// so that no encoded word is longer than 75 characters.
QByteArray encodeHeaderValue(const QString &value, const QString &charset);
// Line ends of text become CR LF; a lone CR or LF counts as one.
QString normalizeLineEnds(const QString &text);

} // namespace MailMessage
