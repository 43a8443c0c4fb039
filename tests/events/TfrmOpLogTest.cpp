#include "events/OperatorLog.h"
#include "events/ui/TfrmOpLog.h"
#include "platform/CodePage.h"
#include "access/ModalDriver.h"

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
    void aFileThatCannotBeReadIsReported_data();
    void aFileThatCannotBeReadIsReported();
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

void TfrmOpLogTest::aFileThatCannotBeReadIsReported_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << QStringLiteral("LOG/OpLog26-11-30.opl");
    QTest::newRow("a directory") << QStringLiteral("LOG");
}

void TfrmOpLogTest::aFileThatCannotBeReadIsReported()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("LOG"));
    const QString current = dir.filePath(QStringLiteral("LOG/OpLog26-12-13.opl"));
    writeCp1251(current, QStringLiteral("9:15:00/13.12.2026/Изменение пароля\r\n"));
    OperatorLog log(current, nullptr);
    TfrmOpLog window(log, QStringLiteral("Журнал оператора"));
    window.show();
    const QString shown = window.viewer()->toPlainText();

    // The error box names the file; the window keeps its text and caption.
    const QString path = dir.filePath(name);
    ModalDriver driver({ModalDriver::ok()});
    window.openFile(path);
    QCOMPARE(driver.seen.size(), 1);
    QVERIFY2(driver.seen.first().startsWith(QStringLiteral("Не удалось открыть файл ") + path + QStringLiteral(": ")),
             qPrintable(driver.seen.first()));
    QCOMPARE(window.viewer()->toPlainText(), shown);
    QCOMPARE(window.windowTitle(), QStringLiteral("Журнал оператора - ") + current);

    // A line written while the current file is shown appears at once.
    log.WriteOpLog(QStringLiteral("Пользователь сменен"));
    QVERIFY(window.viewer()->toPlainText().endsWith(QStringLiteral("/Пользователь сменен\n")));
}

QTEST_MAIN(TfrmOpLogTest)
#include "TfrmOpLogTest.moc"
