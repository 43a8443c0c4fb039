#pragma once

#include <QString>
#include <QStringList>

class IniFile;

// The mail settings of mail.ini: the SMTP server and its port, the sender, the subject, the
// character set, the mailing period and the address list. The login password and the connection
// security are kept there too; the file is then made readable by its owner only.
struct MailSettings {
    enum class Security { None = 0, StartTls = 1, Smtps = 2 };

    QString smtpServer;
    QString smtpPort = QStringLiteral("25");   // as written; checked when saved and when sending
    QString userName;
    QString password;                         // empty: no login
    Security security = Security::None;
    QString fromName;
    QString subject;
    QString charset;
    int timerDelayMinutes = 5;                // 1..65535
    QStringList addresses;

    static constexpr int kMinDelay = 1;
    static constexpr int kMaxDelay = 65535;

    // Reads the sections MailSettings and MailList (every key of MailList counts, in file order).
    static MailSettings read(const IniFile &ini);
    // Writes the MailSettings keys and rewrites MailList to hold exactly the addresses ("ToAdr0",
    // "ToAdr1", ...); an empty list removes the section.
    void write(IniFile &ini) const;

    // The sender address: the user name and the server joined by "@".
    QString senderAddress() const { return userName + u'@' + smtpServer; }
    // The port as a number, 0 when it is no port number.
    int portNumber() const;
    // The character set declared in messages: the configured one, UTF-8 when none is.
    QString effectiveCharset() const;

    // An address a message can go to: local part "@" domain, no blanks, brackets, quotes, commas or
    // line ends (what the list holds is given to the server as written).
    static bool isValidAddress(const QString &address);
};
