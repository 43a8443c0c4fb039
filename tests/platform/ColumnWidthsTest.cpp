// Column widths of a grid kept in an ini file: what the operator sets comes back with the next
// grid, other sections of the file stay, and widths that make no sense are ignored.

#include "platform/IniFile.h"
#include "platform/ui/ColumnWidths.h"

#include <QFile>
#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

class ColumnWidthsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void widthsComeBack();
    void fitsUntilTheOperatorSets();
    void nonsenseIgnored_data();
    void nonsenseIgnored();
};

void ColumnWidthsTest::widthsComeBack()
{
    // Each slot writes into its own temporary directory, so no run reads widths that another run
    // saved.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grids.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The [other] section is written beforehand and must still read 77 at the end, after
    // ColumnWidths has saved its own section into the same file.
    f.write("[other]\r\nCol0=77\r\n");
    f.close();
    {
        QTableWidget grid(3, 4);
        // Attached before the widths are set, so the setColumnWidth calls below count as the
        // operator's widths and are stored under the section "grid".
        ColumnWidths widths(grid.horizontalHeader(), path, QStringLiteral("grid"));
        grid.setColumnWidth(1, 123);
        grid.setColumnWidth(3, 45);
        // Written a moment later, or when the grid goes.
        QTRY_COMPARE_WITH_TIMEOUT(IniFile::load(path).readInteger(QStringLiteral("grid"), QStringLiteral("Col1"), 0).value_or(0), 123, 5000);
    }
    // Same shape and section name as before. Column 0 was never set, so its width is read before
    // ColumnWidths is attached, and it must stay that width afterwards.
    QTableWidget again(3, 4);
    const int untouched = again.columnWidth(0);
    ColumnWidths widths(again.horizontalHeader(), path, QStringLiteral("grid"));
    // The earlier grid set 123 here, so the new grid must take it on as soon as ColumnWidths is
    // attached, with no wait.
    QCOMPARE(again.columnWidth(1), 123);
    QCOMPARE(again.columnWidth(3), 45);
    QCOMPARE(again.columnWidth(0), untouched);
    QCOMPARE(IniFile::load(path).readInteger(QStringLiteral("other"), QStringLiteral("Col0"), 0).value_or(0), 77);
}

void ColumnWidthsTest::fitsUntilTheOperatorSets()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grids.ini"));
    QTableWidget grid(1, 2);
    grid.setItem(0, 0, new QTableWidgetItem(QString(60, u'Ш')));
    ColumnWidths widths(grid.horizontalHeader(), path, QStringLiteral("grid"));
    // fitToContents sizes column 0 to its text, so the column ends up wider than the advance of
    // the 60 wide characters.
    widths.fitToContents();
    const int fitted = grid.columnWidth(0);
    QVERIFY(fitted > grid.fontMetrics().horizontalAdvance(QString(60, u'Ш')));
    // A flush after only a fit has nothing to write, so the ini file is never created.
    widths.flush();
    QVERIFY(!QFile::exists(path));   // a fit is not the operator's width

    // Once the operator sets 50, a later fit over longer text (80 characters) keeps the 50, and
    // flush then stores it as Col0.
    grid.setColumnWidth(0, 50);
    grid.setItem(0, 0, new QTableWidgetItem(QString(80, u'Ш')));
    widths.fitToContents();
    QCOMPARE(grid.columnWidth(0), 50);
    widths.flush();
    QCOMPARE(IniFile::load(path).readInteger(QStringLiteral("grid"), QStringLiteral("Col0"), 0).value_or(0), 50);
}

void ColumnWidthsTest::nonsenseIgnored_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("text") << QByteArray("wide");
    QTest::newRow("zero") << QByteArray("0");
    QTest::newRow("negative") << QByteArray("-40");
    QTest::newRow("huge") << QByteArray("999999");
}

void ColumnWidthsTest::nonsenseIgnored()
{
    QFETCH(QByteArray, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grids.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Col1 holds a usable 90 next to the bad Col0, so the test also shows that one bad value does
    // not stop the rest of the section from applying.
    f.write("[grid]\r\nCol0=" + value + "\r\nCol1=90\r\n");
    f.close();
    QTableWidget grid(2, 2);
    const int own = grid.columnWidth(0);
    ColumnWidths widths(grid.horizontalHeader(), path, QStringLiteral("grid"));
    QCOMPARE(grid.columnWidth(0), own);
    QCOMPARE(grid.columnWidth(1), 90);
}

QTEST_MAIN(ColumnWidthsTest)
#include "ColumnWidthsTest.moc"
