/*
 * Starts a Station on a temporary program directory in the program's own order (construct it, call
 * createDataModule, then initialize, optionally createLink, then close). It checks what the start
 * and the close leave behind: the day event file, the debug and error logs, the paths chosen for
 * the run, the language of texts and Qt dialogs, and how ini errors and termination signals end
 * the start. Clock::setFixed pins the date used in file names. Files are written as raw bytes,
 * with Cyrillic text passed through CodePage to Windows-1251.
 */
#include "app/Station.h"
#include "app/TaskStrings.h"
#include "platform/LanguageFile.h"
#include "platform/StringRegistry.h"
#include "events/EventLog.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/TerminationSignals.h"
#include "link/ServerLink.h"

#include <csignal>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Writes bytes exactly as given, with no code-page conversion; a failed open is reported through
// QVERIFY.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Gives an empty array when the file cannot be opened, so a missing file compares like an empty
// one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class StationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A test that switches the language leaves the next one the built-in texts.
    void cleanup()
    {
        // StringRegistry is one shared instance, so a loaded translation would otherwise carry
        // over into the next test; the fixed clock is dropped for the same reason.
        Clock::reset();
        StringRegistry::instance().clearTranslation();
    }
    void startAndCloseLines();
    void iniFileErrorStopsTheStart();
    void missingLanguageFileIsTold();
    void commandHistoryKeepsTheLast50();
    void newTextsHaveTheirEnglish();
    void qtDialogsSpeakTheLanguage_data();
    void qtDialogsSpeakTheLanguage();
    void settingsThatMakeNoSenseAreToldOnce();
    void terminationDuringTheStartEndsIt();
};

void StationTest::startAndCloseLines()
{
    QTemporaryDir dir;
    // Fixed at 7 March 2026, so the day files are named 26-03-07.
    Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(10, 0, 0)));
    // DebugLogLevel=1 turns the debug log on, and the SubTrans key Bad=40 names a slot past the
    // end, which is told as one event.
    writeFile(dir.filePath(QStringLiteral("zelvar.ini")), "[Options]\r\nDebugLogLevel=1\r\n[SubTrans]\r\nBad=40\r\n");
    // The lower-case data and log directories are renamed to DATA and LOG at start, and each
    // rename is told as an event.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("data")));
    writeFile(dir.filePath(QStringLiteral("data/zelvar.log")), "old debug log\r\n");
    writeFile(dir.filePath(QStringLiteral("data/lancomm.log")), "old traffic\r\n");
    // An empty result.csv is present, so no missing-file event is told and the day file keeps
    // exactly seven lines.
    writeFile(dir.filePath(QStringLiteral("result.csv")), "");
    // Today's events so far, in a LOG directory spelled in lower case: shown, then kept after it.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("log")));
    // The day file as the event log itself writes it: its header and then one event at 09:00.
    writeFile(dir.filePath(QStringLiteral("log/26-03-07.log")),
              EventLog::dayFileHeader()
                  + EventLog::dayFileLine(QDateTime(QDate(2026, 3, 7), QTime(9, 0)), 1, {}, {}, QStringLiteral("утреннее событие"), 1));

    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    // The earlier event is already loaded after createDataModule, before initialize runs.
    QCOMPARE(station.events().count(), 1);
    QCOMPARE(station.events().at(0).message, QStringLiteral("утреннее событие"));
    QCOMPARE(station.initialize(), Station::StartResult::Ok);
    // Both paths use the upper-case directory names and the fixed date.
    QCOMPARE(station.opLogPath(), dir.filePath(QStringLiteral("LOG/OpLog26-03-07.opl")));
    QCOMPARE(station.diagResultsPath(), dir.filePath(QStringLiteral("DIAG/DiagRes26-03-07.xml")));
    // The old traffic log is removed during the start rather than carried into DATA.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("DATA/lancomm.log"))));

    // Supplies the lines that close writes to DATA/errors.log, each ended with CR LF.
    station.setErrorListProvider([] { return QStringList{QStringLiteral("Авария 1"), QStringLiteral("Авария 2")}; });
    station.close();
    station.close(); // a second close does nothing

    const QString day = CodePage::fromCp1251(readFile(dir.filePath(QStringLiteral("LOG/26-03-07.log"))));
    const QStringList lines = day.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The seven lines are the header, the morning event, the start line, the two renames, the
    // SubTrans event and the close line. The whole file is printed if the count differs.
    QVERIFY2(lines.size() == 7, qPrintable(lines.join(u'\n')));
    QVERIFY(lines[1].contains(QStringLiteral("утреннее событие")));
    QVERIFY(lines[2].contains(QStringLiteral("---------- Программа Векса запущена ----------")));
    QVERIFY(lines[3].contains(QStringLiteral("data -> DATA")));
    QVERIFY(lines[4].contains(QStringLiteral("log -> LOG")));
    QVERIFY(lines[5].contains(QStringLiteral("SubTrans")));
    QVERIFY(lines[6].contains(QStringLiteral("---------- Программа Векса закрыта ----------")));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("DATA/errors.log"))), CodePage::toCp1251(QStringLiteral("Авария 1\r\nАвария 2\r\n")));
    // The debug log was emptied at start, then got this run's level-1 events from the moment its
    // level was known: after the start line.
    const QString debugLog = CodePage::fromCp1251(readFile(dir.filePath(QStringLiteral("DATA/zelvar.log"))));
    QVERIFY(!debugLog.contains(QStringLiteral("old debug log")));
    QVERIFY(!debugLog.contains(QStringLiteral("Программа Векса запущена")));
    // The level, the fixed time and -1 for both server and module, in the debug log's own line
    // format.
    QVERIFY(debugLog.contains(QStringLiteral("1, 07.03.2026 10:00:00, -1: -1: ")));
    QVERIFY(debugLog.contains(QStringLiteral("data -> DATA")));
}

void StationTest::iniFileErrorStopsTheStart()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("zelvar.ini")), "[Options]\r\nTermMaxLineCount=many\r\n");
    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    // A non-number in an integer key ends the start with IniFileError.
    QCOMPARE(station.initialize(), Station::StartResult::IniFileError);
    // The start line was written before the settings were taken.
    QCOMPARE(station.events().count(), 1);
    QCOMPARE(station.events().at(0).message, QStringLiteral("---------- Программа Векса запущена ----------"));
}

void StationTest::missingLanguageFileIsTold()
{
    QTemporaryDir dir;
    // Localization names a file absent from the directory; the start still succeeds, and
    // languageMissing reports it.
    writeFile(dir.filePath(QStringLiteral("zelvar.ini")), "[Options]\r\nLocalization=English.lng\r\n");
    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    QCOMPARE(station.initialize(), Station::StartResult::Ok);
    QVERIFY(station.languageMissing());
    // The result-code file is missing too: one event names it in quotes.
    bool found = false;
    // Looks for the exact text, with the result-code file's default name in quotes.
    for (int i = 0; i < station.events().count(); ++i)
        found = found || station.events().at(i).message == QStringLiteral("Не найден файл \"result.csv\"");
    QVERIFY(found);
}

void StationTest::commandHistoryKeepsTheLast50()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("termcmd.log"));
    QByteArray all;
    // Sixty lines, cmd1 to cmd60, each ended with CR LF.
    for (int i = 1; i <= 60; ++i)
        all += "cmd" + QByteArray::number(i) + "\r\n";
    writeFile(path, all);
    // Keeps the last 50 lines, cmd11 to cmd60. The ~termcmd.log file must not be left behind.
    Station::trimCommandHistory(path);
    const QList<QByteArray> lines = readFile(path).split('\n');
    QCOMPARE(lines.size(), 51); // 50 lines and the empty tail after the last line end
    QCOMPARE(lines.first(), QByteArray("cmd11\r"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("~termcmd.log"))));
    // With fewer than 50 lines the file stays the same byte for byte.
    const QByteArray shortHistory = "a\r\nb\r\n";
    writeFile(path, shortHistory);
    Station::trimCommandHistory(path);
    QCOMPARE(readFile(path), shortHistory);
}

void StationTest::newTextsHaveTheirEnglish()
{
    QTemporaryDir dir;
    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    QCOMPARE(station.initialize(), Station::StartResult::Ok);
    // Read from the source tree named by the ZELVAR_SOURCE_DIR environment variable, which
    // therefore has to be set for this test.
    const LanguageFile english = LanguageFile::load(qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/lang/English.lng"));
    QVERIFY(english.exists());
    QCOMPARE(english.languageCode(), QStringLiteral("en"));
    const QHash<QString, QString> strings = english.strings();
    // Keys registered by the started station, plus the task-list column headers, which are added
    // separately.
    std::vector<StringKey> keys = StringRegistry::instance().registeredKeys();
    keys.insert(keys.end(), std::begin(tasks::kColumns), std::end(tasks::kColumns));
    keys.insert(keys.end(), std::begin(tasks::kRejectedColumns), std::end(tasks::kRejectedColumns));
    int checked = 0;
    for (const StringKey &k : keys) {
        const QString key = QLatin1String(k.key);
        // Only STR600 to STR699 are checked. QString::toInt gives 0 for a non-number, so such keys
        // fall below 600 and are skipped.
        if (!key.startsWith(QLatin1String("STR")) || key.mid(3).toInt() < 600 || key.mid(3).toInt() > 699)
            continue;
        QVERIFY2(strings.contains(key), k.key);
        ++checked;
    }
    // At least 60 keys must fall in the range, so the loop cannot pass by checking nothing.
    QVERIFY(checked >= 60);
    station.close();
}

void StationTest::qtDialogsSpeakTheLanguage_data()
{
    QTest::addColumn<QString>("localization");
    QTest::addColumn<QString>("yes");
    // With no Localization, with an English file and with a missing German file; the missing file
    // falls back to Russian.
    QTest::newRow("Russian by default") << QString() << QStringLiteral("&Да");
    QTest::newRow("the English language file") << QStringLiteral("English.lng") << QStringLiteral("&Yes");
    QTest::newRow("a missing language file") << QStringLiteral("Deutsch.lng") << QStringLiteral("&Да");
}

void StationTest::qtDialogsSpeakTheLanguage()
{
    QFETCH(QString, localization);
    QFETCH(QString, yes);
    QTemporaryDir dir;
    // The default row writes "Localization=" with nothing after it.
    writeFile(dir.filePath(QStringLiteral("zelvar.ini")), "[Options]\r\nLocalization=" + localization.toLatin1() + "\r\n");
    // English.lng is copied for every row, so only the key decides which language is used.
    QVERIFY(QFile::copy(qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/lang/English.lng"),
                        dir.filePath(QStringLiteral("English.lng"))));
    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    QCOMPARE(station.initialize(), Station::StartResult::Ok);
    // The texts of Qt's standard buttons, as the message boxes take them.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), yes);
    station.close();
}

void StationTest::settingsThatMakeNoSenseAreToldOnce()
{
    QTemporaryDir dir;
    // Both values are numbers, so the start goes on, and each one is replaced by its default.
    writeFile(dir.filePath(QStringLiteral("zelvar.ini")), "[Options]\r\nEventTableMax=0\r\nErrorListMax=-7\r\n");
    writeFile(dir.filePath(QStringLiteral("result.csv")), "");
    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    QCOMPARE(station.initialize(), Station::StartResult::Ok);
    QCOMPARE(station.settings().eventTableMax, 10000);
    QCOMPARE(station.settings().errorListMax, 1000);
    // The event log takes the replaced value as its row limit.
    QCOMPARE(station.events().maxRows(), 10000);
    QStringList told;
    for (int i = 0; i < station.events().count(); ++i)
        if (station.events().at(i).message.contains(QStringLiteral("не имеет смысла")))
            told << station.events().at(i).message;
    // ErrorListMax is told first even though the file lists it second. Each key appears exactly
    // once.
    QCOMPARE(told, (QStringList{
        QStringLiteral("Значение \"-7\" ключа ErrorListMax файла zelvar.ini не имеет смысла, взято значение по умолчанию 1000"),
        QStringLiteral("Значение \"0\" ключа EventTableMax файла zelvar.ini не имеет смысла, взято значение по умолчанию 10000")}));
    station.close();
}

void StationTest::terminationDuringTheStartEndsIt()
{
    // Ten thousand servers: their start runs before the event loop, which a termination signal
    // would wait for. The signal is asked for between the servers instead.
    QTemporaryDir dir;
    // An empty result.csv keeps the missing-file event out of the day file.
    writeFile(dir.filePath(QStringLiteral("zelvar.ini")), "[Options]\r\n");
    writeFile(dir.filePath(QStringLiteral("result.csv")), "");
    QByteArray servers;
    // Each section has a password, connects on startup and names a socket port, so each one is a
    // server that createLink would set up.
    for (int i = 0; i < 10000; ++i)
        servers += "[S" + QByteArray::number(i) + "]\r\npwd=p\r\nConnectOnStartup=1\r\nSysSocketPort=1\r\n";
    writeFile(dir.filePath(QStringLiteral("servers.ini")), servers);
    // Catches SIGTERM and marks it pending, so raising it below does not end the test process.
    TerminationSignals termination;
    Station station{ProgramDir(dir.path())};
    int servedBeforeTheSignal = 0;
    // Called by the station between servers; a true result ends the start.
    station.setStartInterruption([&] {
        // The signal comes while the servers are being created: after the hundredth.
        if (++servedBeforeTheSignal == 101)
            std::raise(SIGTERM);
        return TerminationSignals::pending();
    });
    station.createDataModule();
    QCOMPARE(station.initialize(), Station::StartResult::Ok);
    // Only the link creation is interrupted; initialize has already succeeded.
    QCOMPARE(station.createLink(), Station::LinkResult::Interrupted);
    QCOMPARE(station.link().serverCount(), 100);
    station.close();
    // The clock is not fixed in this test, so the day file is the one for the real current date.
    const QString day = CodePage::fromCp1251(readFile(station.events().dayFilePath(Clock::now().date())));
    QVERIFY(day.contains(QStringLiteral("---------- Программа Векса закрыта ----------")));
    // Nothing was connected: the start ended before.
    QCOMPARE(day.count(QStringLiteral("Дана команда на установление соединения")), 0);
}

QTEST_GUILESS_MAIN(StationTest)
#include "StationTest.moc"
