/*
 * Tests of the main window, each built over a Station made in a temporary directory from a given
 * zelvar.ini. They check which tabs are shown and can be opened under each setting, when the Debug
 * command opens the link window, that a day-file failure at start is reported once, and that F1 on
 * each tab opens the guide at that tab's section. The tests put hooks in place of the real windows
 * (setLinkWindowOpener, setHelpOpener), so they count calls and collect URLs without opening
 * anything. Two of them save PNG pictures into a screenshots directory beside the test binary for
 * a person to look at.
 */
#include "access/AccessRights.h"
#include "app/Station.h"
#include "app/ui/TMainForm.h"
#include "events/EventLog.h"
#include "platform/Clock.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Writes the ini first and then builds the Station over the directory, calling createDataModule
// before initialize. An empty ini gives a station with its default settings, as in the "defaults"
// and "Russian" rows.
std::unique_ptr<Station> makeStation(const QTemporaryDir &dir, const QByteArray &ini)
{
    QFile f(dir.filePath(QStringLiteral("zelvar.ini")));
    if (f.open(QIODevice::WriteOnly))
        f.write(ini);
    // Closing here puts the bytes on disk before the Station is made over the same directory.
    f.close();
    auto station = std::make_unique<Station>(ProgramDir(dir.path()));
    station->createDataModule();
    station->initialize();
    return station;
}
} // namespace

class MainFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tabsFollowTheSettings_data();
    void tabsFollowTheSettings();
    void debugCommandNeedsLevelAboveTwo_data();
    void debugCommandNeedsLevelAboveTwo();
    void dayFileFailureAtStartIsReported();
    void helpNamesEveryTab_data();
    void helpNamesEveryTab();
    void screenshot();
};

// Event and Term count as on only when their value is exactly 1, so Event=2 leaves the events tab
// hidden. ISDN=1 does not show TabSheet9, but it does make that tab openable.
void MainFormTest::tabsFollowTheSettings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("events");
    QTest::addColumn<bool>("terminal");
    QTest::newRow("defaults") << QByteArray() << false << false;
    QTest::newRow("both on") << QByteArray("[Options]\r\nEvent=1\r\nTerm=1\r\n") << true << true;
    QTest::newRow("only 1 counts") << QByteArray("[Options]\r\nEvent=2\r\nTerm=1\r\n") << false << true;
    QTest::newRow("ISDN on") << QByteArray("[Options]\r\nISDN=1\r\n") << false << false;
}

void MainFormTest::tabsFollowTheSettings()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, events);
    QFETCH(bool, terminal);
    QTemporaryDir dir;
    auto station = makeStation(dir, ini);
    TMainForm form(*station);
    // In every row, TabSheet7 is shown and is the current page, while the other listed sheets stay
    // hidden.
    QCOMPARE(form.windowTitle(), QStringLiteral("Vexa Orsen"));
    QCOMPARE(form.tabShown(QStringLiteral("TabSheet5")), events);
    QCOMPARE(form.tabShown(QStringLiteral("TabSheet8")), terminal);
    QVERIFY(form.tabShown(QStringLiteral("TabSheet7")));
    for (const char *hidden : {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4", "TabSheet9", "tsIKVK"})
        QVERIFY2(!form.tabShown(QLatin1String(hidden)), hidden);
    QCOMPARE(form.pageControl()->currentWidget()->objectName(), QStringLiteral("TabSheet7"));
    // Tabs without their window yet cannot be opened, wherever they are shown.
    for (const char *unbuilt : {"TabSheet4", "TabSheet8"})
        QVERIFY2(!form.pageControl()->isTabEnabled(form.pageControl()->indexOf(form.tabSheet(QLatin1String(unbuilt)))),
                 unbuilt);
    // The IK/VK tab has its window: it opens where the settings show it.
    QVERIFY(form.pageControl()->isTabEnabled(form.pageControl()->indexOf(form.tabSheet(QStringLiteral("tsIKVK")))));
    // The tab's window is shown to exist by the asgIkVk widget found inside it.
    QVERIFY(form.tabSheet(QStringLiteral("tsIKVK"))->findChild<QWidget *>(QStringLiteral("asgIkVk")));
    // The ISDN tab opens with the ISDN option only.
    QCOMPARE(form.pageControl()->isTabEnabled(form.pageControl()->indexOf(form.tabSheet(QStringLiteral("TabSheet9")))),
             ini.contains("ISDN=1"));
}

void MainFormTest::debugCommandNeedsLevelAboveTwo_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("opens");
    // Each ini has two sections whose names differ only in case: DebugLogLevel goes under
    // [Options] and debug=1 under [options]. At level 2 the action is enabled but does not open
    // the window; without debug=1 it is disabled, yet a direct call still opens the window.
    QTest::newRow("level 2") << QByteArray("[Options]\r\nDebugLogLevel=2\r\n[options]\r\ndebug=1\r\n") << true << false;
    QTest::newRow("level 3") << QByteArray("[Options]\r\nDebugLogLevel=3\r\n[options]\r\ndebug=1\r\n") << true << true;
    QTest::newRow("debug off") << QByteArray("[Options]\r\nDebugLogLevel=3\r\n") << false << true;
}

void MainFormTest::debugCommandNeedsLevelAboveTwo()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, enabled);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    auto station = makeStation(dir, ini);
    // With every right granted, only the settings decide the outcome, not the user's rights.
    station->rights().setUser(QStringLiteral("ADMIN"), AccessRights::kAllRights); // "Debug" is for administrators
    TMainForm form(*station);
    int opened = 0;
    // The hook counts openings in place of showing the link window.
    form.setLinkWindowOpener([&opened] { ++opened; });
    QCOMPARE(form.debugAction()->isEnabled(), enabled);
    // The slot is called directly rather than through the action, so a disabled action does not
    // stop the call; this is how the "debug off" row still opens once.
    form.Debug1Click();
    QCOMPARE(opened, opens ? 1 : 0);
}

void MainFormTest::dayFileFailureAtStartIsReported()
{
    // Today's day file cannot be made (a directory holds its name): the start line fails before the
    // main window exists, and the window still reports it once, in a box and the status bar.
    QTemporaryDir dir;
    // mkpath makes a directory at the exact path of today's log file, so the day file cannot be
    // created under that name.
    const QString dayFile = dir.filePath(QStringLiteral("LOG/") + Clock::dailyStamp() + QStringLiteral(".log"));
    QVERIFY(QDir().mkpath(dayFile));
    auto station = makeStation(dir, "[Options]\r\nEvent=1\r\n");
    // The file failure is noted, yet the events are still counted, so the failure is not lost
    // before the form exists.
    QVERIFY(station->events().fileWriteFailing());
    QVERIFY(station->events().count() > 0);

    QString boxText;
    // The box is modal and comes up while TMainForm is being built, which would block the
    // constructor. This parentless timer checks every 20 ms for an active message box, records its
    // text, accepts it, then stops and deletes itself so only the first box is handled.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &boxText] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            boxText = box->text();
            box->accept();
        }
    });
    poll->start(20);
    TMainForm form(*station);
    QVERIFY(boxText.contains(dayFile));
    QCOMPARE(form.statusBar()->currentMessage(), boxText);
    // Later events of the same outage bring no further box.
    station->events().AddEvent(1, 1, -1, -1, QStringLiteral("ещё одно событие"));
    QCOMPARE(form.statusBar()->currentMessage(), boxText);
}

// Saves a picture of the main window with a few events for a person to look at.
void MainFormTest::screenshot()
{
    QTemporaryDir dir;
    auto station = makeStation(dir, "[Options]\r\nEvent=1\r\nTerm=1\r\n");
    station->events().AddEvent(1, 1, 0, -1, QStringLiteral("Соединение с сервером установлено"));
    station->events().AddEvent(1, 2, 0, 12, QStringLiteral("Модуль не отвечает"));
    station->events().AddEvent(1, 3, 1, -1, QStringLiteral("Ошибка сети: соединение разорвано"));
    TMainForm form(*station);
    // The servers panel is given fixed text so the picture does not show an empty panel.
    form.setStatusPanel(TMainForm::PanelServers, QStringLiteral("Серверов на связи: 0 из 0"));
    form.resize(1000, 600);
    form.pageControl()->setCurrentWidget(form.tabSheet(QStringLiteral("TabSheet5")));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString out = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(out);
    QVERIFY(form.grab().save(out + QStringLiteral("/main-window-events.png")));
}

void MainFormTest::helpNamesEveryTab_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("guide");
    QTest::newRow("Russian") << QByteArray() << QStringLiteral("zelvar.html");
    QTest::newRow("English") << QByteArray("[Options]\r\nLocalization=English.lng\r\n") << QStringLiteral("zelvar.en.html");
}

void MainFormTest::helpNamesEveryTab()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, guide);
    // The guide as the demo station installs it, beside the language file.
    QTemporaryDir dir;
    const QString source = qEnvironmentVariable("ZELVAR_SOURCE_DIR");
    // The guides and the language file are copied flat into the station directory, and the
    // pictures into images/, mirroring how the demo station lays them out.
    for (const char *name : {"help/zelvar.html", "help/zelvar.en.html", "lang/English.lng"})
        QVERIFY(QFile::copy(source + u'/' + QLatin1String(name), dir.filePath(QFileInfo(QLatin1String(name)).fileName())));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("images")));
    for (const QFileInfo &picture : QDir(source + QStringLiteral("/help/images")).entryInfoList(QDir::Files))
        QVERIFY(QFile::copy(picture.filePath(), dir.filePath(QStringLiteral("images/") + picture.fileName())));
    auto station = makeStation(dir, ini);
    TMainForm form(*station);
    form.show();
    QList<QUrl> opened;
    // The opener is set after show(), so only F1 presses from here on are recorded, one URL per
    // press.
    form.setHelpOpener([&opened](const QUrl &url) { opened << url; });

    QFile file(dir.filePath(guide));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    // F1 on every tab opens the guide at the tab's own section, which names the tab as it is shown.
    QAction *help = form.menuCommand(QStringLiteral("Help1"));
    QCOMPARE(help->shortcut(), QKeySequence(QKeySequence::HelpContents));
    QTabWidget *tabs = form.pageControl();
    // For tab i, the (i+1)th recorded URL must be the local guide file with the tab's objectName
    // as its fragment. The h3 with that id must read as the tab label once the & mnemonic markers
    // are removed.
    for (int i = 0; i < tabs->count(); ++i) {
        const QString name = tabs->widget(i)->objectName();
        tabs->setCurrentIndex(i);
        help->trigger();
        QCOMPARE(opened.size(), i + 1);
        QCOMPARE(opened.last().toLocalFile(), dir.filePath(guide));
        QCOMPARE(opened.last().fragment(), name);
        const QRegularExpression section(QStringLiteral("<h3 id=\"%1\">([^<]*)</h3>").arg(name));
        const QRegularExpressionMatch m = section.match(html);
        QVERIFY2(m.hasMatch(), qPrintable(name));
        QCOMPARE(m.captured(1), tabs->tabText(i).remove(u'&'));
    }
    // Every picture the guide shows is shipped beside it.
    static const QRegularExpression image(QStringLiteral("<img src=\"([^\"]+)\""));
    int pictures = 0;
    // pictures is increased in the loop step, once for each img match, and each src is checked
    // relative to the station directory.
    for (auto it = image.globalMatch(html); it.hasNext(); ++pictures) {
        const QString picture = it.next().captured(1);
        QVERIFY2(QFile::exists(dir.filePath(picture)), qPrintable(picture));
    }
    QVERIFY(pictures >= 8);
    // The program's own viewer shows the guide at the section when the desktop has none.
    form.showHelpInWindow(opened.last());
    QVERIFY(form.helpViewer()->isVisible());
    QVERIFY(form.helpViewer()->toPlainText().contains(tabs->tabText(tabs->count() - 1)));
    // How the guide looks in it, at its start (build/tests/screenshots).
    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(shots);
    // Pointing the viewer back at the guide with no fragment shows the guide from its start. The
    // data tag in the file name keeps the Russian and English pictures apart.
    form.helpViewer()->setSource(QUrl::fromLocalFile(dir.filePath(guide)));
    QVERIFY(form.helpViewer()->grab().save(shots + QStringLiteral("/help-") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));
}

// QTEST_MAIN sets up the QApplication that the widgets and modal boxes need.
QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
