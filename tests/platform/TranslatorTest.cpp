/*
 * Checks that a language file in Windows-1251 renames a window's captions by object name and
 * replaces the built-in texts of the string registry, and how that registry behaves when
 * translations are set, repeated, replaced and cleared. S() looks a key up in the registry and
 * falls back to the key's built-in text. The registry is one shared instance, so the tests clear
 * its translation before they end.
 */
#include "platform/CodePage.h"
#include "platform/LanguageFile.h"
#include "platform/StringRegistry.h"
#include "platform/ui/Translator.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {
// STR5 with its built-in text, which S() returns whenever the active translation has no STR5
// entry.
constexpr StringKey kQuit{"STR5", "Вы действительно хотите выйти из программы?"};
}

class TranslatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void languageFileChangesCaptionsAndRegistry();
    void yesNoMarkupWrappedOnce();
    void textsHandedOutFollowEveryTranslation();
};

void TranslatorTest::languageFileChangesCaptionsAndRegistry()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("English.lng"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The section name matches the window's object name and each key a child's object name, with
    // Caption for the window itself; the Strings section holds registry keys.
    f.write(CodePage::toCp1251(QStringLiteral(
        "[TTestForm]\r\nCaption=Test window\r\nbtnOk=Ok\r\nTabSheet5=Events\r\nN23=Operator log\r\nlblNote=Примечание\r\n"
        "[Strings]\r\nSTR5=Do you really want to quit?\r\nUsrTrueStr=Yes\r\n")));
    f.close();

    QWidget window;
    window.setObjectName(QStringLiteral("TTestForm"));
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("Ок"));
    button->setObjectName(QStringLiteral("btnOk"));
    layout->addWidget(button);
    auto *tabs = new QTabWidget;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet5"));
    tabs->addTab(page, QStringLiteral("События"));
    layout->addWidget(tabs);
    // Starts as x so a match is visible; its object name differs in case from the file's lblNote
    // key.
    auto *label = new QLabel(QStringLiteral("x"));
    label->setObjectName(QStringLiteral("LBLNOTE"));
    layout->addWidget(label);
    auto *action = new QAction(QStringLiteral("Журнал оператора"), &window);
    action->setObjectName(QStringLiteral("N23"));

    // Before any file is applied, the key gives its built-in text.
    QCOMPARE(S(kQuit), QStringLiteral("Вы действительно хотите выйти из программы?"));
    const LanguageFile lang = LanguageFile::load(path);
    QVERIFY(lang.exists());
    // Captions and registry texts are applied by separate calls, and the checks below need both.
    Translator::applyToWindow(lang, &window);
    lang.applyToRegistry();

    QCOMPARE(window.windowTitle(), QStringLiteral("Test window"));
    QCOMPARE(button->text(), QStringLiteral("Ok"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Events"));
    QCOMPARE(action->text(), QStringLiteral("Operator log"));
    QCOMPARE(label->text(), QStringLiteral("Примечание")); // control names compare without case
    QCOMPARE(S(kQuit), QStringLiteral("Do you really want to quit?"));
    StringRegistry::instance().clearTranslation();
    QCOMPARE(S(kQuit), QStringLiteral("Вы действительно хотите выйти из программы?"));
}

void TranslatorTest::yesNoMarkupWrappedOnce()
{
    auto &reg = StringRegistry::instance();
    // The same translation set twice must still wrap Yes only once in the markup.
    reg.setTranslation({{QStringLiteral("UsrTrueStr"), QStringLiteral("Yes")}});
    reg.setTranslation({{QStringLiteral("UsrTrueStr"), QStringLiteral("Yes")}});
    QCOMPARE(reg.yesMarkup(), QStringLiteral("<p align=\"center\"><font color=\"black\"><b>Yes</b></p>"));
    // No translation of the no text is given, so its markup keeps the built-in word.
    QCOMPARE(reg.noMarkup(), QStringLiteral("<p align=\"center\"><font color=\"black\">Нет</p>"));
    reg.clearTranslation();
}

void TranslatorTest::textsHandedOutFollowEveryTranslation()
{
    // The registry keeps the texts it handed out; a new translation, or none, is seen at once,
    // also for a copy of the key.
    StringRegistry &r = StringRegistry::instance();
    // Cleared first, since the shared registry may still hold a translation left by an earlier
    // test.
    r.clearTranslation();
    const StringKey copy = kQuit;
    QCOMPARE(S(kQuit), QString::fromUtf8(kQuit.builtin));
    QCOMPARE(S(copy), QString::fromUtf8(kQuit.builtin));
    // A lower-case key still matches STR5.
    r.setTranslation({{QStringLiteral("str5"), QStringLiteral("Quit?")}});
    QCOMPARE(S(kQuit), QStringLiteral("Quit?"));
    QCOMPARE(S(copy), QStringLiteral("Quit?"));
    // A translation without STR5 replaces the whole table, so STR5 falls back to its built-in text
    // instead of keeping Quit?.
    r.setTranslation({{QStringLiteral("STR6"), QStringLiteral("Other")}});
    QCOMPARE(S(kQuit), QString::fromUtf8(kQuit.builtin));
    r.setTranslation({{QStringLiteral("STR5"), QStringLiteral("Really quit?")}});
    QCOMPARE(S(copy), QStringLiteral("Really quit?"));
    r.clearTranslation();
    QCOMPARE(S(kQuit), QString::fromUtf8(kQuit.builtin));
}

QTEST_MAIN(TranslatorTest)
#include "TranslatorTest.moc"
