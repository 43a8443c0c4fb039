#include "events/OperatorLog.h"
#include "events/ui/TfrmOpLog.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

// The operator-log viewer: what it shows on show and after a file is chosen, and its caption.
class TfrmOpLogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionAndTextFollowTheShownFile();
};

namespace {
void writeCp1251(const QString &path, const QString &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(CodePage::toCp1251(text));
}
} // namespace

void TfrmOpLogTest::captionAndTextFollowTheShownFile()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("LOG"));
    const QString current = dir.filePath(QStringLiteral("LOG/OpLog26-12-13.opl"));
    OperatorLog log(current, nullptr);
    TfrmOpLog window(log, QStringLiteral("Журнал оператора"));

    // No operator-log line yet: the caption names the file, the viewer stays empty.
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Журнал оператора - ") + current);
    QVERIFY(window.viewer()->toPlainText().isEmpty());
    window.hide();

    // A chosen file replaces the text and the caption; a name of one character changes nothing.
    const QString older = dir.filePath(QStringLiteral("LOG/OpLog26-12-01.opl"));
    writeCp1251(older, QStringLiteral("9:15:00/01.12.2026/Пользователь сменен\r\n"));
    window.openFile(older);
    QCOMPARE(window.viewer()->toPlainText(), QStringLiteral("9:15:00/01.12.2026/Пользователь сменен\n"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Журнал оператора - ") + older);
    window.openFile(QStringLiteral("x"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Журнал оператора - ") + older);
    QCOMPARE(window.viewer()->toPlainText(), QStringLiteral("9:15:00/01.12.2026/Пользователь сменен\n"));

    // Shown again with the current file still missing: the text shown before stays; once the file
    // exists, its text (Windows-1251) is shown.
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Журнал оператора - ") + current);
    QCOMPARE(window.viewer()->toPlainText(), QStringLiteral("9:15:00/01.12.2026/Пользователь сменен\n"));
    window.hide();
    log.WriteOpLog(QStringLiteral("Изменение пароля"));
    window.show();
    QVERIFY(window.viewer()->toPlainText().endsWith(QStringLiteral("/Изменение пароля\n")));
}

QTEST_MAIN(TfrmOpLogTest)
#include "TfrmOpLogTest.moc"
