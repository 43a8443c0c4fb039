/*
 * Tests MailNotifier, which collects alarm lines in a deduplicated, bounded queue and, on a tick
 * while switched on and configured, sends the whole queue as one mail over SMTP, keeping the batch
 * for a later tick when sending fails. Each test gets a fresh directory with DATA, LOG and smtp;
 * make() builds the notifier over mail.ini, zelvar.ini and a queue file, then loads them. The
 * results are read back from the SmtpServer helper's received messages (JSON objects), from the
 * queue, and from the messages the notifier records in the EventLog. waitBatch drives one tick and
 * waits for batchFinished.
 */
#include "events/EventLog.h"
#include "events/MailMessage.h"
#include "events/MailNotifier.h"
#include "events/MailStrings.h"
#include "platform/IniFile.h"
#include "support/SmtpServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Turns a JSON array into a list of strings; a value that is not a string becomes an empty string.
QStringList strings(const QJsonArray &a)
{
    QStringList out;
    for (const QJsonValue &v : a)
        out.append(v.toString());
    return out;
}

} // namespace

class MailNotifierTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void queueKeepsOneOfEachAndAtMost500();
    void periodAndSwitch();
    void withoutServerTheQueueIsDiscardedSilently();
    void mailReachesTheServer_data();
    void mailReachesTheServer();
    void failedBatchIsSentWhenTheServerComesBack();
    void refusedLoginKeepsTheBatchAndNeverShowsThePassword();
    void hangingServerTimesOut();
    void pendingQueueSurvivesARestart();
    void settingsFiles();
    void headersCannotBeInjected();

private:
    // The queue file name is relative to the test directory.
    MailNotifier &make(const QString &queueName = QStringLiteral("DATA/mailqueue.txt"));
    MailSettings serverAt(int port) const;
    QStringList events() const;
    bool waitBatch(MailNotifier &m);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<EventLog> log_;
    std::unique_ptr<MailNotifier> mail_;
};

void MailNotifierTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QDir(dir_->path()).mkpath(QStringLiteral("DATA"));
    QDir(dir_->path()).mkpath(QStringLiteral("LOG"));
    QDir(dir_->path()).mkpath(QStringLiteral("smtp"));
    log_ = std::make_unique<EventLog>(ProgramDir(dir_->path()));
}

void MailNotifierTest::cleanup()
{
    // The notifier is built over *log_, so it is released before the log, and the directory goes
    // last, once both are closed.
    mail_.reset();
    log_.reset();
    dir_.reset();
}

MailNotifier &MailNotifierTest::make(const QString &queueName)
{
    // mail.ini holds the mail settings and address list; zelvar.ini holds the
    // OnAlertMailNotification switch, as settingsFiles checks.
    mail_ = std::make_unique<MailNotifier>(*log_, dir_->filePath(QStringLiteral("mail.ini")),
                                           dir_->filePath(QStringLiteral("zelvar.ini")), dir_->filePath(queueName));
    // Reads the settings and any saved queue before the test uses the notifier.
    mail_->load();
    return *mail_;
}

MailSettings MailNotifierTest::serverAt(int port) const
{
    MailSettings s;
    s.smtpServer = QStringLiteral("127.0.0.1");
    s.smtpPort = QString::number(port);
    s.userName = QStringLiteral("zelvar");
    s.fromName = QStringLiteral("Станция Орсен");
    s.subject = QStringLiteral("Авария на станции");
    s.addresses = {QStringLiteral("duty@example.org")};
    return s;
}

QStringList MailNotifierTest::events() const
{
    QStringList out;
    for (int i = 0; i < log_->count(); ++i)
        out.append(log_->at(i).message);   // as the table keeps it: cut to 100 characters
    return out;
}

// Returns false when tick starts no send, for example when mail is off or the queue is empty.
bool MailNotifierTest::waitBatch(MailNotifier &m)
{
    // The spy exists before tick, so a batchFinished emitted inside tick itself is counted.
    QSignalSpy done(&m, &MailNotifier::batchFinished);
    m.tick();
    if (!m.sending())
        return false;
    // wait only reports a new emission, so the count check also accepts a batch that finished
    // before the wait began; 60 s bounds a hanging send.
    return done.wait(60000) || done.count() > 0;
}

void MailNotifierTest::queueKeepsOneOfEachAndAtMost500()
{
    MailNotifier &m = make();
    for (int i = 0; i < 3; ++i)
        m.AddMsg(QStringLiteral("01.02.2026/10:00:00/АВАРИЯ ПИТАНИЯ"));
    m.AddMsg(QStringLiteral("01.02.2026/10:00:00/авария питания"));   // differs in case: its own text
    // The three identical lines are kept once.
    QCOMPARE(m.queue().size(), 2);
    for (int i = 0; i < 600; ++i)
        m.AddMsg(QStringLiteral("line %1").arg(i));
    QCOMPARE(m.queue().size(), MailNotifier::kMaxQueue);
    QCOMPARE(m.queue().first(), QStringLiteral("line 100"));
    QCOMPARE(m.queue().last(), QStringLiteral("line 599"));
    // kQueueFull is recorded once, although 102 lines were dropped.
    QCOMPARE(events().count(S(mail::kQueueFull)), 1);
}

void MailNotifierTest::periodAndSwitch()
{
    MailNotifier &m = make();
    // With no mail.ini, mail is off and the period defaults to five minutes.
    QVERIFY(!m.enabled());
    QCOMPARE(m.intervalMs(), 5 * 60000);
    MailSettings s = serverAt(25);
    s.timerDelayMinutes = 7;
    QVERIFY(m.apply(s, true));
    QVERIFY(m.enabled());
    // The period is given in minutes and returned in milliseconds.
    QCOMPARE(m.intervalMs(), 7 * 60000);
    QVERIFY(m.apply(s, false));
    QVERIFY(!m.enabled());
    // Switched off, the queue still fills; switched on, the first tick mails it.
    m.AddMsg(QStringLiteral("a"));
    m.AddMsg(QStringLiteral("a"));
    // The repeated "a" is dropped even while mail is off.
    QCOMPARE(m.queue(), QStringList{QStringLiteral("a")});
    // Out of range periods are held to their bounds.
    s.timerDelayMinutes = 0;
    QVERIFY(m.apply(s, true));
    // A period of 0 is raised to the lower bound of one minute.
    QCOMPARE(m.intervalMs(), 60000);
}

void MailNotifierTest::withoutServerTheQueueIsDiscardedSilently()
{
    MailNotifier &m = make();
    m.AddMsg(QStringLiteral("x"));
    m.AddMsg(QStringLiteral("y"));
    const int before = log_->count();
    // No SMTP server is configured, so the tick empties the queue without starting a send or
    // recording an event.
    m.tick();
    QVERIFY(!m.sending());
    QVERIFY(m.queue().isEmpty());
    QCOMPARE(log_->count(), before);
}

void MailNotifierTest::mailReachesTheServer_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("declared");
    // An empty charset falls back to UTF-8.
    QTest::newRow("utf-8 by default") << QString() << QStringLiteral("utf-8");
    QTest::newRow("windows-1251") << QStringLiteral("windows-1251") << QStringLiteral("windows-1251");
    // A character set the program has no converter for is sent as UTF-8 and declared so.
    QTest::newRow("unknown") << QStringLiteral("x-no-such-charset") << QStringLiteral("utf-8");
}

void MailNotifierTest::mailReachesTheServer()
{
    QFETCH(QString, charset);
    QFETCH(QString, declared);
    SmtpServer server(dir_->filePath(QStringLiteral("smtp")));
    // A port of 0 would mean the helper server is not listening.
    QVERIFY(server.port() > 0);
    MailNotifier &m = make();
    MailSettings s = serverAt(server.port());
    s.charset = charset;
    s.addresses = {QStringLiteral("duty@example.org"), QStringLiteral("not an address"),
                   QStringLiteral("chief@station.example"), QStringLiteral("x@y\r\nRCPT TO:<evil@example.com>")};
    QVERIFY(m.apply(s, true, false));
    m.AddMsg(QStringLiteral("14.12.2026/05:10:00/МОДУЛЬ 3: АВАРИЯ ПИТАНИЯ"));
    // In SMTP a lone "." line ends the message data, so this line has to arrive intact for the
    // body check to pass.
    m.AddMsg(QStringLiteral("."));
    m.AddMsg(QStringLiteral("14.12.2026/05:11:00/Нет связи с ГЛАВНОЙ машиной модуля!"));
    QVERIFY(waitBatch(m));
    QVERIFY(m.queue().isEmpty());
    const QList<QJsonObject> msgs = server.messages();
    QCOMPARE(msgs.size(), 1);
    const QJsonObject &msg = msgs.first();
    // The envelope sender is userName@smtpServer.
    QCOMPARE(msg.value("mail_from").toString(), QStringLiteral("zelvar@127.0.0.1"));
    QCOMPARE(strings(msg.value("rcpt_tos").toArray()),
             (QStringList{QStringLiteral("duty@example.org"), QStringLiteral("chief@station.example")}));
    QCOMPARE(msg.value("subject").toString(), QStringLiteral("Авария на станции"));
    QCOMPARE(msg.value("from").toString(), QStringLiteral("Станция Орсен <zelvar@127.0.0.1>"));
    QCOMPARE(msg.value("x_mailer").toString(), QStringLiteral("Zelvar"));
    QCOMPARE(msg.value("charset").toString(), declared);
    // The queued lines are joined with CRLF in queue order, all in one mail.
    QCOMPARE(msg.value("body").toString(),
             QStringLiteral("14.12.2026/05:10:00/МОДУЛЬ 3: АВАРИЯ ПИТАНИЯ\r\n.\r\n"
                            "14.12.2026/05:11:00/Нет связи с ГЛАВНОЙ машиной модуля!\r\n"));
    const QStringList ev = events();
    QVERIFY(ev.contains(S(mail::kSendMail)));
    QVERIFY(ev.contains(S(mail::kSent)));
    // The invalid address is named in a recorded event.
    QVERIFY(ev.contains(S(mail::kBadAddress).arg(QStringLiteral("not an address"))));
}

void MailNotifierTest::failedBatchIsSentWhenTheServerComesBack()
{
    const QString spool = dir_->filePath(QStringLiteral("smtp"));
    auto server = std::make_unique<SmtpServer>(spool);
    const int port = server->port();
    QVERIFY(port > 0);
    // Destroying the server frees the port, so the connection is refused.
    server.reset();   // down: nothing listens on the port
    MailNotifier &m = make();
    QVERIFY(m.apply(serverAt(port), true, false));
    m.AddMsg(QStringLiteral("first"));
    // The batch does finish, with a failure, so waitBatch still returns true.
    QVERIFY(waitBatch(m));
    QVERIFY(events().contains(S(mail::kConnectError)));
    // The failed line stays queued for the next tick.
    QCOMPARE(m.queue(), QStringList{QStringLiteral("first")});
    m.AddMsg(QStringLiteral("second"));
    // Restarts the helper on the same port.
    server = std::make_unique<SmtpServer>(spool, QStringList{QStringLiteral("--port"), QString::number(port)});
    QCOMPARE(server->port(), port);
    QVERIFY(waitBatch(m));
    QVERIFY(m.queue().isEmpty());
    const QList<QJsonObject> msgs = server->messages();
    QCOMPARE(msgs.size(), 1);
    // The retried mail carries the old line and the new one, in order.
    QCOMPARE(msgs.first().value("body").toString(), QStringLiteral("first\r\nsecond\r\n"));
}

void MailNotifierTest::refusedLoginKeepsTheBatchAndNeverShowsThePassword()
{
    const QString secret = QStringLiteral("Pa55-секрет");
    MailNotifier &m = make();
    MailSettings s;
    {
        // This helper refuses every login.
        SmtpServer refusing(dir_->filePath(QStringLiteral("smtp")), {QStringLiteral("--auth"), QStringLiteral("reject")});
        QVERIFY(refusing.port() > 0);
        s = serverAt(refusing.port());
        s.password = secret;
        QVERIFY(m.apply(s, true));
        m.AddMsg(QStringLiteral("alarm"));
        QVERIFY(waitBatch(m));
        QVERIFY(events().contains(S(mail::kFailure)));
        // The event is kRetryLater filled with kLoginRefused and cut to the table's length; on
        // failure all events are printed, joined by '|'.
        QVERIFY2(events().contains(S(mail::kRetryLater).arg(S(mail::kLoginRefused)).left(EventLog::kMaxTableMessage)),
                 qPrintable(events().join(u'|')));
        // A refused login keeps the batch.
        QCOMPARE(m.queue(), QStringList{QStringLiteral("alarm")});
        QVERIFY(refusing.messages().isEmpty());
    }
    // The password is in mail.ini only, which its owner alone may read; never in a log.
    const QFileDevice::Permissions p = QFile::permissions(dir_->filePath(QStringLiteral("mail.ini")));
    // mail.ini must have no group or other read or write bits.
    QCOMPARE(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    for (const QString &e : events())
        QVERIFY2(!e.contains(secret), qPrintable(e));
    QDir logs(dir_->filePath(QStringLiteral("LOG")));
    for (const QString &n : logs.entryList(QDir::Files)) {
        QFile f(logs.filePath(n));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Day files are written in Windows-1251, so besides the UTF-8 form the ASCII part "Pa55"
        // is searched for, which matches in either encoding.
        QVERIFY(!bytes.contains(secret.toUtf8()) && !bytes.contains("Pa55"));
    }

    // This helper accepts user "zelvar" with the secret as password.
    SmtpServer accepting(dir_->filePath(QStringLiteral("smtp")), {QStringLiteral("--auth"), QStringLiteral("zelvar:") + secret});
    QVERIFY(accepting.port() > 0);
    s.smtpPort = QString::number(accepting.port());
    // Only the port changes; the kept batch goes out on the next tick.
    QVERIFY(m.apply(s, true, false));
    QVERIFY(waitBatch(m));
    QVERIFY(m.queue().isEmpty());
    const QList<QJsonObject> msgs = accepting.messages();
    QCOMPARE(msgs.size(), 1);
    QCOMPARE(msgs.first().value("login").toString(), QStringLiteral("zelvar"));
}

void MailNotifierTest::hangingServerTimesOut()
{
    QTcpServer silent;   // takes connections and never says a word
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    MailNotifier &m = make();
    // Short timeouts let the silent server fail the send within seconds.
    m.setTimeouts({2000, 2000});
    QVERIFY(m.apply(serverAt(silent.serverPort()), true, false));
    m.AddMsg(QStringLiteral("alarm"));
    QSignalSpy done(&m, &MailNotifier::batchFinished);
    m.tick();
    QVERIFY(m.sending());
    m.tick();   // a tick while a batch is out starts no second one
    // Polls while processing events until the timed-out batch is reported.
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 60000);
    // The first argument of batchFinished is the outcome.
    QCOMPARE(done.first().first().toInt(), int(SmtpSender::Outcome::TimedOut));
    QVERIFY(events().contains(S(mail::kConnectError)));
    // A timed-out batch is kept as well.
    QCOMPARE(m.queue(), QStringList{QStringLiteral("alarm")});
}

void MailNotifierTest::pendingQueueSurvivesARestart()
{
    MailNotifier &first = make();
    first.AddMsg(QStringLiteral("one"));
    // A newline and a backslash inside a line must survive the queue file.
    first.AddMsg(QStringLiteral("two\nlines \\ and a backslash"));
    // The queue reaches its file soon after the change, without a close: a crash keeps it too.
    const QString file = dir_->filePath(QStringLiteral("DATA/mailqueue.txt"));
    QTRY_VERIFY(QFile::exists(file) && QFileInfo(file).size() > 0);
    // A second notifier reads the same file while the first is still alive.
    MailNotifier again(*log_, dir_->filePath(QStringLiteral("mail.ini")), dir_->filePath(QStringLiteral("zelvar.ini")), file);
    again.load();
    QCOMPARE(again.queue(), first.queue());

    SmtpServer server(dir_->filePath(QStringLiteral("smtp")));
    QVERIFY(again.apply(serverAt(server.port()), true, false));
    QVERIFY(waitBatch(again));
    QCOMPARE(server.messages().size(), 1);
    QCOMPARE(server.messages().first().value("body").toString(),
             QStringLiteral("one\r\ntwo\r\nlines \\ and a backslash\r\n"));
    // After the successful send the queue is empty, so the file then reloads as empty.
    again.closeDown();
    MailNotifier third(*log_, dir_->filePath(QStringLiteral("mail.ini")), dir_->filePath(QStringLiteral("zelvar.ini")), file);
    third.load();
    QVERIFY(third.queue().isEmpty());
}

void MailNotifierTest::settingsFiles()
{
    QFile ini(dir_->filePath(QStringLiteral("mail.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The MailList keys have arbitrary names; their values are read in file order.
    ini.write("[MailSettings]\r\nSMTPServer=mail.example.org\r\n[MailList]\r\nfirst=a@example.org\r\nZZ=b@example.org\r\n");
    ini.close();
    MailNotifier &m = make();
    QCOMPARE(m.settings().smtpServer, QStringLiteral("mail.example.org"));
    // Without an SMTPPort entry the port defaults to 25.
    QCOMPARE(m.settings().smtpPort, QStringLiteral("25"));
    QCOMPARE(m.settings().addresses, (QStringList{QStringLiteral("a@example.org"), QStringLiteral("b@example.org")}));
    // With no user name the sender address starts with '@'.
    QCOMPARE(m.settings().senderAddress(), QStringLiteral("@mail.example.org"));

    MailSettings s = m.settings();
    s.addresses = {QStringLiteral("1@x.org"), QStringLiteral("2@x.org"), QStringLiteral("3@x.org"),
                   QStringLiteral("4@x.org"), QStringLiteral("5@x.org")};
    QVERIFY(m.apply(s, true));
    s.addresses.removeAt(3);
    s.addresses.removeAt(0);
    QVERIFY(m.apply(s, true));
    IniFile written = IniFile::load(dir_->filePath(QStringLiteral("mail.ini")));
    // The list is rewritten under fresh names ToAdr0 to ToAdr2.
    QCOMPARE(written.keys(QStringLiteral("MailList")),
             (QStringList{QStringLiteral("ToAdr0"), QStringLiteral("ToAdr1"), QStringLiteral("ToAdr2")}));
    QCOMPARE(written.readString(QStringLiteral("MailList"), QStringLiteral("ToAdr2")), QStringLiteral("5@x.org"));
    // The switch from apply is stored in zelvar.ini as "1" or "0".
    QCOMPARE(IniFile::load(dir_->filePath(QStringLiteral("zelvar.ini"))).readString(QStringLiteral("Options"), QStringLiteral("OnAlertMailNotification")),
             QStringLiteral("1"));
    s.addresses.clear();
    QVERIFY(m.apply(s, false));
    written = IniFile::load(dir_->filePath(QStringLiteral("mail.ini")));
    // An empty address list removes the MailList section.
    QVERIFY(!written.hasSection(QStringLiteral("MailList")));
    QCOMPARE(IniFile::load(dir_->filePath(QStringLiteral("zelvar.ini"))).readString(QStringLiteral("Options"), QStringLiteral("OnAlertMailNotification")),
             QStringLiteral("0"));
    QVERIFY(MailSettings::isValidAddress(QStringLiteral("new.address@example.invalid")));
    // A comma-separated list is not one valid address.
    QVERIFY(!MailSettings::isValidAddress(QStringLiteral("a@b.org, c@d.org")));
}

void MailNotifierTest::headersCannotBeInjected()
{
    MailSettings s = serverAt(25);
    // CR and LF in the subject and the sender name must not start new header lines.
    s.subject = QStringLiteral("Авария\r\nBcc: evil@example.com");
    s.fromName = QStringLiteral("Ops\nX-Evil: 1");
    const QByteArray m = MailMessage::compose(s, {QStringLiteral("duty@example.org")}, {QStringLiteral("a\rb")},
                                              QDateTime::currentDateTime());
    // Takes the header block up to the CRLF before the blank line and drops its last '\n', so
    // splitting on '\n' leaves every line ending in '\r'.
    const QByteArray head = m.left(m.indexOf("\r\n\r\n") + 2).chopped(1);
    for (const QByteArray &line : head.split('\n')) {
        QVERIFY2(!line.startsWith("Bcc:") && !line.startsWith("X-Evil"), line.constData());
        // Every header line ends in CR, so no bare LF remains.
        QVERIFY(line.endsWith('\r'));
        for (const QByteArray &word : line.split(' '))
            if (word.startsWith("=?"))
                QVERIFY(word.trimmed().size() <= 75);
    }
    // The lone CR in the body line becomes a CRLF break.
    QVERIFY(m.endsWith("a\r\nb\r\n"));
}

QTEST_GUILESS_MAIN(MailNotifierTest)
#include "MailNotifierTest.moc"
