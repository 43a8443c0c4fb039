// The rules of received terminal lines: the prefixes the link builds, the colour and icon of each
// kind of line, which pages show a line with the filter on, the captions and state icons of pages
// and panels, and the keyboard conversion of typed characters.

#include "link/TerminalText.h"
#include "terminal/TerminalLine.h"

#include <QTest>

class TerminalLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void prefixes_data();
    void prefixes();
    void colourAndIcon_data();
    void colourAndIcon();
    void filter_data();
    void filter();
    void captionsAndStateIcons();
    void typing_data();
    void typing();
    void controlCharactersBecomeBlanks();
};

void TerminalLineTest::prefixes_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("line");
    // Server and module print as two decimal digits. Kind 0 puts a colon after the bracket and
    // leaves the text unchanged.
    QTest::newRow("main machine, plain") << 1 << 0x00 << 0x05 << QStringLiteral("[01:05]  : текст");
    // The S after the bracket comes from bit 40h of the address, so 45h prints as module 05 on the
    // reserve machine.
    QTest::newRow("reserve machine") << 1 << 0x00 << 0x45 << QStringLiteral("[01:05]S : текст");
    // Address 1Fh prints as decimal 31, and kind 07h marks the echo with '>'.
    QTest::newRow("echo of a command") << 0 << 0x07 << 0x1F << QStringLiteral("[00:31]  > текст");
    // An alarm gets '+' as its mark and "++" before the text, while a notice gets '!' and a single
    // '+'.
    QTest::newRow("alarm") << 2 << 0x01 << 0x03 << QStringLiteral("[02:03]  + ++текст");
    QTest::newRow("notice") << 0 << 0x02 << 0x03 << QStringLiteral("[00:03]  ! +текст");
    // Address 80h prints "--" in place of the module. With kind 24h the field reads "**" and the
    // notice marks appear, and server 12 needs no padding.
    QTest::newRow("server line") << 3 << 0x10 << 0x80 << QStringLiteral("[03:--]  : текст");
    QTest::newRow("second server line") << 12 << 0x24 << 0x80 << QStringLiteral("[12:**]  ! +текст");
}

void TerminalLineTest::prefixes()
{
    QFETCH(int, server);
    QFETCH(int, kind);
    QFETCH(int, address);
    QFETCH(QString, line);
    QCOMPARE(TerminalText::line(server, quint8(kind), quint8(address), QStringLiteral("текст")), line);
}

void TerminalLineTest::colourAndIcon_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("icon");
    QTest::newRow("plain") << QStringLiteral("[01:05]  : СТАТУС 12") << 0 << 0;
    QTest::newRow("echo") << QStringLiteral("[01:05]  > dir 1") << 0 << 1;
    QTest::newRow("alarm") << QStringLiteral("[01:05]  + ++АВАРИЯ") << 9 << 2;
    QTest::newRow("notice") << QStringLiteral("[01:05]  ! +ВНИМАНИЕ") << 0 << 6;
    // An error word in a notice replaces icon 6 with 2 and raises the colour to 9.
    QTest::newRow("notice with an error word") << QStringLiteral("[01:05]  ! +ERROR") << 9 << 2;
    QTest::newRow("server") << QStringLiteral("[01:--]  : СЕРВЕР") << 2 << 3;
    // The "**" field gives colour 12 and icon 4, while the "--" field gives colour 2 and icon 3.
    QTest::newRow("second server") << QStringLiteral("[01:**]  : СЕРВЕР") << 12 << 4;
    // An alarm on a server line takes the alarm colour 9 but keeps the server icon 3.
    QTest::newRow("server alarm keeps the server icon") << QStringLiteral("[01:--]  + ++АВАРИЯ") << 9 << 3;
    QTest::newRow("unknown command") << QStringLiteral("[01:05]  : НЕПОНЯТНАЯ КОМАНДА") << 9 << 5;
    // "НЕПОНЯТНАЯ КОМАНДА" gives icon 5 both after ':' and after '>'.
    QTest::newRow("unknown command echoed") << QStringLiteral("[01:05]  > НЕПОНЯТНАЯ КОМАНДА") << 9 << 5;
    QTest::newRow("ERROR") << QStringLiteral("[01:05]  : WRITE ERROR 3") << 9 << 2;
    // The error words are matched in Latin upper case and in both Cyrillic spellings shown here.
    QTest::newRow("Ошибка") << QStringLiteral("[01:05]  : Ошибка чтения") << 9 << 2;
    QTest::newRow("ОШИБКА") << QStringLiteral("[01:05]  : ОШИБКА") << 9 << 2;
    // "!!" raises the colour to 9 but leaves the icon at 0.
    QTest::newRow("double bang") << QStringLiteral("[01:05]  : ВНИМАНИЕ!!") << 9 << 0;
    // "++" and '>' count only in their places right after the prefix, not inside the text.
    QTest::newRow("++ later in the text") << QStringLiteral("[01:05]  : a++b") << 0 << 0;
    QTest::newRow("> later in the text") << QStringLiteral("[01:05]  : a>b") << 0 << 0;
    // A line too short to hold the prefix, or an empty one, falls back to colour 0 and icon 0
    // without failing.
    QTest::newRow("short line") << QStringLiteral("[01") << 0 << 0;
    QTest::newRow("empty") << QString() << 0 << 0;
}

void TerminalLineTest::colourAndIcon()
{
    QFETCH(QString, line);
    QFETCH(int, colour);
    QFETCH(int, icon);
    QCOMPARE(TerminalLine::colour(line), colour);
    QCOMPARE(TerminalLine::icon(line), icon);
}

void TerminalLineTest::filter_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("filter");
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("module");
    QTest::addColumn<bool>("reserve");
    QTest::addColumn<bool>("shown");
    const QString reserveLine = QStringLiteral("[01:05]S : текст");
    QTest::newRow("filter off") << reserveLine << false << 0 << 7 << false << true;
    // An empty line is hidden even with the filter off.
    QTest::newRow("empty line, filter off") << QString() << false << 1 << 5 << false << false;
    QTest::newRow("reserve line on the Slave page") << reserveLine << true << 1 << 5 << true << true;
    // With the filter on, an S line shows only on the reserve (Slave) page of its module.
    QTest::newRow("reserve line not on the Master page") << reserveLine << true << 1 << 5 << false << false;
    QTest::newRow("main line on the Master page") << QStringLiteral("[01:05]  : текст") << true << 1 << 5 << false << true;
    QTest::newRow("other module") << QStringLiteral("[01:15]  : текст") << true << 1 << 5 << false << false;
    QTest::newRow("other server") << QStringLiteral("[11:05]  : текст") << true << 1 << 5 << false << false;
    // A "--" line shows on both pages of its server, whatever module the page belongs to.
    QTest::newRow("server line on every page of the server") << QStringLiteral("[01:--]  : текст") << true << 1 << 5 << true
                                                             << true;
    // Server 1's line is not server 12's, although "12:..." begins with "1".
    QTest::newRow("server line of another server") << QStringLiteral("[01:--]  : текст") << true << 12 << 5 << false
                                                   << false;
    // A server field that is not a number matches no page.
    QTest::newRow("no digits") << QStringLiteral("[ab:05]  : текст") << true << 1 << 5 << false << false;
}

void TerminalLineTest::filter()
{
    QFETCH(QString, line);
    QFETCH(bool, filter);
    QFETCH(int, server);
    QFETCH(int, module);
    QFETCH(bool, reserve);
    QFETCH(bool, shown);
    // The page is passed as a braced list of server, module and reserve flag.
    QCOMPARE(TerminalLine::shownOnPage(line, filter, {server, module, reserve}), shown);
}

void TerminalLineTest::captionsAndStateIcons()
{
    // caption joins server and name with ':', then adds Master or Slave and the state label after
    // " | ". stateLabel gives Run for 0 and Monitor for 1.
    QCOMPARE(TerminalLine::caption(1, QStringLiteral("5 - Модуль 5"), false, TerminalLine::stateLabel(0, false)),
             QStringLiteral("1:5 - Модуль 5 | Master | Run"));
    QCOMPARE(TerminalLine::caption(0, QStringLiteral("7 - М"), true, TerminalLine::stateLabel(1, false)),
             QStringLiteral("0:7 - М | Slave | Monitor"));
    // With the second argument set, as for an LBR8 module, state 1 reads LBR.
    QCOMPARE(TerminalLine::stateLabel(1, true), QStringLiteral("LBR"));
    // panelItem0 starts with a blank and repeats the two-digit bracket used by the prefixes.
    QCOMPARE(TerminalLine::panelItem0(1, 5, QStringLiteral("MTX32")), QStringLiteral(" [01:05] - MTX32"));
    // typeName maps family and flag to the type text. An unknown pair such as family 3 gives an
    // empty string.
    QCOMPARE(TerminalLine::typeName(1, true), QStringLiteral("MTX128"));
    QCOMPARE(TerminalLine::typeName(2, false), QStringLiteral("MTX32"));
    QCOMPARE(TerminalLine::typeName(4, false), QStringLiteral("LBR8"));
    QCOMPARE(TerminalLine::typeName(3, false), QString());
    // RUN, Monitor, other; an LBR8 module one higher, so that it opens only in Monitor.
    QCOMPARE(TerminalLine::stateIcon(0, false), 2);
    QCOMPARE(TerminalLine::stateIcon(1, false), 1);
    QCOMPARE(TerminalLine::stateIcon(3, false), 0);
    QCOMPARE(TerminalLine::stateIcon(0, true), 3);
    QCOMPARE(TerminalLine::stateIcon(1, true), 2);
    // Of the icons checked, 2 opens, while 3 and 0 do not.
    QVERIFY(TerminalLine::openable(TerminalLine::stateIcon(1, true)));
    QVERIFY(!TerminalLine::openable(TerminalLine::stateIcon(0, true)));
    QVERIFY(!TerminalLine::openable(TerminalLine::stateIcon(3, false)));
}

void TerminalLineTest::typing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<QString>("taken");
    // In RUN a key turns into the other alphabet's letter on the same key, Latin to Cyrillic for
    // the command word, and keeps its case.
    QTest::newRow("RUN, command word") << QStringLiteral("q") << 2 << 0 << false << QStringLiteral("й");
    // Once blank is set, for a parameter, the mapping goes back from Cyrillic to Latin.
    QTest::newRow("RUN, parameter") << QStringLiteral("й") << 2 << 0 << true << QStringLiteral("q");
    QTest::newRow("RUN, upper case") << QStringLiteral("Q") << 2 << 0 << false << QStringLiteral("Й");
    QTest::newRow("RUN, last key of the row") << QStringLiteral(".") << 2 << 0 << false << QStringLiteral("ю");
    // Digits pass through unchanged.
    QTest::newRow("RUN, digit") << QStringLiteral("1") << 2 << 0 << false << QStringLiteral("1");
    // Monitor maps Cyrillic keys to Latin, punctuation included, so Ж becomes ':'.
    QTest::newRow("Monitor") << QStringLiteral("ф") << 2 << 1 << false << QStringLiteral("a");
    QTest::newRow("Monitor, upper row") << QStringLiteral("Ж") << 2 << 1 << false << QStringLiteral(":");
    // An LBR8 module in state 1 also maps to Latin, while state 3 leaves the character as typed.
    QTest::newRow("LBR8") << QStringLiteral("ы") << 1 << 1 << false << QStringLiteral("s");
    QTest::newRow("other state") << QStringLiteral("ы") << 2 << 3 << false << QStringLiteral("ы");
}

void TerminalLineTest::typing()
{
    QFETCH(QString, typed);
    QFETCH(int, family);
    QFETCH(int, state);
    QFETCH(bool, blank);
    QFETCH(QString, taken);
    // typed returns a single character, which is wrapped in a QString for the comparison.
    QCOMPARE(QString(TerminalLine::typed(typed.at(0), family, state, blank)), taken);
}

void TerminalLineTest::controlCharactersBecomeBlanks()
{
    // CR, LF and tab each become one blank, so CR LF leaves two blanks between a and b.
    QCOMPARE(TerminalLine::cleaned(QStringLiteral("[01:05]  : a\r\nb\tc")), QStringLiteral("[01:05]  : a  b c"));
}

QTEST_GUILESS_MAIN(TerminalLineTest)
#include "TerminalLineTest.moc"
