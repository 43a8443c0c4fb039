// The CSV of a shown table: the fields as spreadsheet programs take them (separator, quotes, line
// breaks, values that would run as formulas), the byte-order mark and line ends, and the texts a
// shown table takes from its model (check marks, export texts, header lines, rows and columns
// left out).

#include "platform/CsvExport.h"
#include "platform/ShownTable.h"
#include "platform/StringRegistry.h"

#include <QAbstractTableModel>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Three rows of a number, a name and a check mark; the header of column 1 has two lines and
// column 2 gives an export text of its own.
class SmallModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 3; }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        static const char *names[] = {"Иванов; Пётр", "=SUM(A1)", "\"Ромашка\""};
        if (i.column() == 0 && role == Qt::DisplayRole)
            return QStringLiteral("%1").arg(i.row() + 1, 5, 10, QLatin1Char('0'));
        if (i.column() == 1 && role == Qt::DisplayRole)
            return QString::fromUtf8(names[i.row()]);
        if (i.column() == 2 && role == Qt::CheckStateRole)
            return i.row() == 1 ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal)
            return {};
        if (role == Qt::DisplayRole)
            return s == 0 ? QStringLiteral("Номер") : s == 1 ? QStringLiteral("Фамилия\nИмя") : QStringLiteral("X\nY");
        if (role == ShownTable::ExportTextRole && s == 2)
            return QStringLiteral("Закрыт");
        return {};
    }
};

} // namespace

class CsvExportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fields_data();
    void fields();
    void wholeFile();
    void writeFailsCleanly();
};

void CsvExportTest::fields_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "2210105" << "2210105";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blank inside") << "МТХ32 Центр" << "МТХ32 Центр";
    QTest::newRow("separator") << "a;b" << "\"a;b\"";
    QTest::newRow("quote") << "ул. \"Мира\"" << "\"ул. \"\"Мира\"\"\"";
    QTest::newRow("line break") << "a\nb" << "\"a\nb\"";
    QTest::newRow("carriage return") << "a\r\nb" << "\"a\r\nb\"";
    QTest::newRow("no number") << "-------" << "-------";
    QTest::newRow("negative") << "-1" << "-1";
    QTest::newRow("formula") << "=HYPERLINK(\"x\")" << "\"'=HYPERLINK(\"\"x\"\")\"";
    QTest::newRow("plus") << "+7 495" << "'+7 495";
    QTest::newRow("at") << "@cmd" << "'@cmd";
    QTest::newRow("minus word") << "-x" << "'-x";
    QTest::newRow("tab") << "\tx" << "'\tx";
}

void CsvExportTest::fields()
{
    QFETCH(QString, value);
    QFETCH(QString, field);
    QCOMPARE(CsvExport::field(value), field);
}

void CsvExportTest::wholeFile()
{
    SmallModel model;
    // Rows 2 and 0 in that order (a sorted view), columns 2 and 0 (column 1 hidden, 2 moved first).
    const ShownTable table(model, {2, 0}, {2, 0, 1}, QStringLiteral("Таблица"));
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.columnCount(), 3);
    QCOMPARE(table.header(2), QStringLiteral("Фамилия Имя"));
    QCOMPARE(table.text(1, 2), QStringLiteral("Иванов; Пётр"));
    QCOMPARE(table.alignment(0), Qt::Alignment(Qt::AlignHCenter));
    const QByteArray csv = CsvExport::toCsv(table);
    QCOMPARE(csv, QByteArray("\xEF\xBB\xBF"
                             "Закрыт;Номер;Фамилия Имя\r\n"
                             "Нет;00003;\"\"\"Ромашка\"\"\"\r\n"
                             "Нет;00001;\"Иванов; Пётр\"\r\n"));
    // The check mark is the yes word when set.
    QCOMPARE(ShownTable(model, {1}, {2, 1}, {}).text(0, 0), StringRegistry::instance().yesWord());
    QCOMPARE(CsvExport::toCsv(ShownTable(model, {1}, {1}, {})), QByteArray("\xEF\xBB\xBF" "Фамилия Имя\r\n'=SUM(A1)\r\n"));
    // Nothing shown: the header alone.
    QCOMPARE(CsvExport::toCsv(ShownTable(model, {}, {0}, {})), QByteArray("\xEF\xBB\xBF" "Номер\r\n"));
}

void CsvExportTest::writeFailsCleanly()
{
    SmallModel model;
    QTemporaryDir dir;
    const ShownTable table(model, {0, 1, 2}, {0, 1, 2}, {});
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QString error;
    QVERIFY(CsvExport::writeFile(table, path, &error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), CsvExport::toCsv(table));
    // A directory that does not exist: a reason, and no file.
    QVERIFY(!CsvExport::writeFile(table, dir.filePath(QStringLiteral("no/such/dir/out.csv")), &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(CsvExportTest)
#include "CsvExportTest.moc"
