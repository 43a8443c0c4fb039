// An alarm from the simulated exchange raises the alert (melody 10 every tick and the box; a
// machine without audio output shows the box alone) and reaches a real SMTP server by mail, with
// the Cyrillic text decoded as sent.

#include "app/Station.h"
#include "events/MailNotifier.h"
#include "link/AlertTimer.h"
#include "link/ServerLink.h"
#include "platform/TonePlayer.h"
#include "support/SimProcess.h"
#include "support/SmtpServer.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int kWait = 60000;   // generous: the machine is shared
}

class AlarmMailSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void alarmSoundsAndIsMailed();
};

void AlarmMailSimTest::alarmSoundsAndIsMailed()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("smtp")));
    SmtpServer smtp(dir.filePath(QStringLiteral("smtp")));
    QVERIFY(smtp.port() > 0);
    SimProcess::StationOptions options;
    options.options.insert(QStringLiteral("Sounds"), QStringLiteral("1"));
    options.options.insert(QStringLiteral("OnAlertMailNotification"), QStringLiteral("1"));
    QVERIFY2(sim.writeStation(dir.path(), options), qPrintable(sim.errorString()));
    QFile ini(dir.filePath(QStringLiteral("mail.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[MailSettings]\r\nSMTPServer=127.0.0.1\r\nSMTPPort=%1\r\nUserName=zelvar\r\nCharset=windows-1251\r\n"
                             "Subject=Авария\r\nTimerDelay=1\r\n[MailList]\r\nToAdr0=duty@example.org\r\n")
                  .arg(smtp.port()).toUtf8().prepend("\xEF\xBB\xBF"));
    ini.close();

    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    QVERIFY(station.initialize() == Station::StartResult::Ok);
    QVERIFY(station.mail().enabled());
    QCOMPARE(station.mail().intervalMs(), 60000);
    QVERIFY(station.createLink() == Station::LinkResult::Ok);
    QSignalSpy melodies(&station.tones(), &TonePlayer::melodyQueued);
    QSignalSpy box(&station.link().alert(), &AlertTimer::boxRequested);
    station.link().ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(station.link().server(0).state), 6, kWait);

    QVERIFY(sim.commandOk(QStringLiteral("alarm 0 1 АВАРИЯ ПИТАНИЯ")));
    QTRY_COMPARE_WITH_TIMEOUT(station.mail().queue().size(), 1, kWait);
    QVERIFY2(station.mail().queue().first().endsWith(QStringLiteral("АВАРИЯ ПИТАНИЯ")), qPrintable(station.mail().queue().first()));
    // The alert: the box, and melody 10 at the timer's tick (played or not, there is no device).
    QTRY_COMPARE_WITH_TIMEOUT(box.size(), 1, kWait);
    station.link().alert().tmrAlertTimer();
    QVERIFY(!melodies.isEmpty());
    QCOMPARE(melodies.last().first().value<QList<Tone>>(), TonePlayer::preset(10));

    // The mailing timer's tick sends the batch.
    QSignalSpy done(&station.mail(), &MailNotifier::batchFinished);
    station.mail().tick();
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWait);
    QVERIFY(station.mail().queue().isEmpty());
    const QList<QJsonObject> msgs = smtp.messages();
    QCOMPARE(msgs.size(), 1);
    QCOMPARE(msgs.first().value("subject").toString(), QStringLiteral("Авария"));
    QCOMPARE(msgs.first().value("charset").toString(), QStringLiteral("windows-1251"));
    QVERIFY(msgs.first().value("body").toString().contains(QStringLiteral("АВАРИЯ ПИТАНИЯ")));
    station.link().alert().boxClosed();
    station.close();
}

QTEST_GUILESS_MAIN(AlarmMailSimTest)
#include "AlarmMailSimTest.moc"
