/*
 * Converts MailSettings to and from the MailSettings and MailList sections of an IniFile and
 * checks the port and address texts. read starts from a default-constructed struct, so only the
 * port and the mailing period fall back to their defaults when a key is absent; the other strings
 * come back as IniFile gives them. write stores the same keys read takes, so a write followed by a
 * read gives the same values, except that a period out of range reads back as 5.
 */
#include "MailSettings.h"

#include "platform/IniFile.h"

#include <QRegularExpression>

namespace {
const QString mailSection = QStringLiteral("MailSettings");
const QString mailListSection = QStringLiteral("MailList");
} // namespace

MailSettings MailSettings::read(const IniFile &ini)
{
    MailSettings m;
    m.smtpServer = ini.readString(mailSection, QStringLiteral("SMTPServer"));
    m.smtpPort = ini.readString(mailSection, QStringLiteral("SMTPPort"), m.smtpPort);
    m.userName = ini.readString(mailSection, QStringLiteral("UserName"));
    m.password = ini.readString(mailSection, QStringLiteral("Password"));
    // A missing key and any number other than 1 or 2 give None; 1 and 2 match the enum values that
    // write stores through int(security).
    const int security = ini.readInteger(mailSection, QStringLiteral("Security"), 0).value_or(0);
    m.security = security == 1 ? Security::StartTls : security == 2 ? Security::Smtps : Security::None;
    m.fromName = ini.readString(mailSection, QStringLiteral("FromName"));
    m.subject = ini.readString(mailSection, QStringLiteral("Subject"));
    m.charset = ini.readString(mailSection, QStringLiteral("Charset"));
    const int delay = ini.readInteger(mailSection, QStringLiteral("TimerDelay"), m.timerDelayMinutes).value_or(m.timerDelayMinutes);
    // An out-of-range period, such as 0 or 70000, becomes 5 minutes rather than the nearer bound.
    m.timerDelayMinutes = (delay >= kMinDelay && delay <= kMaxDelay) ? delay : 5;
    // The key names of MailList play no part; only their values become addresses, in file order,
    // and duplicate values stay duplicated.
    for (const QString &key : ini.keys(mailListSection))
        m.addresses.append(ini.readString(mailListSection, key));
    return m;
}

void MailSettings::write(IniFile &ini) const
{
    ini.writeString(mailSection, QStringLiteral("SMTPServer"), smtpServer);
    ini.writeString(mailSection, QStringLiteral("SMTPPort"), smtpPort);
    ini.writeString(mailSection, QStringLiteral("UserName"), userName);
    // An empty password removes the key instead of storing an empty value, so a later read yields
    // an empty password either way.
    if (password.isEmpty())
        ini.eraseKey(mailSection, QStringLiteral("Password"));
    else
        ini.writeString(mailSection, QStringLiteral("Password"), password);
    ini.writeInteger(mailSection, QStringLiteral("Security"), int(security));
    ini.writeString(mailSection, QStringLiteral("FromName"), fromName);
    ini.writeString(mailSection, QStringLiteral("Subject"), subject);
    ini.writeString(mailSection, QStringLiteral("Charset"), charset);
    ini.writeInteger(mailSection, QStringLiteral("TimerDelay"), timerDelayMinutes);
    // Erasing the section first drops addresses no longer in the list; with an empty list nothing
    // is written back, so the section is gone.
    ini.eraseSection(mailListSection);
    for (int i = 0; i < addresses.size(); ++i)
        ini.writeString(mailListSection, QStringLiteral("ToAdr") + QString::number(i), addresses.at(i));
}

int MailSettings::portNumber() const
{
    bool ok = false;
    // Blanks around the number are trimmed: "587 " gives 587, while "0", "65536", "abc" and "" all
    // give 0.
    const int p = smtpPort.trimmed().toInt(&ok);
    return ok && p > 0 && p < 65536 ? p : 0;
}

QString MailSettings::effectiveCharset() const
{
    const QString c = charset.trimmed();
    return c.isEmpty() ? QStringLiteral("utf-8") : c;
}

bool MailSettings::isValidAddress(const QString &address)
{
    // Local part: one or more characters other than blanks, "@" and the listed punctuation.
    // Domain: starts and ends with a letter or digit, with dots and hyphens allowed between. So
    // "a@b" matches, while "a@-b" and "a b@c" do not.
    static constexpr char pattern[] = R"re(^[^\s@<>()",;:\\\[\]]+@[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?$)re";
    // Static, so the pattern is compiled once, on first use.
    static const QRegularExpression re(QString::fromLatin1(pattern));
    return re.match(address).hasMatch();
}
