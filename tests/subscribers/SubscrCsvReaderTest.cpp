/*
 * Tests SubscrCsvReader::read on byte arrays and on QIODevices. It must tell UTF-8, with or
 * without a byte-order mark, from Windows-1251, tell ";" from "," as the delimiter, and accept
 * CRLF or LF line ends and quoted values that hold doubled quotation marks, delimiters and line
 * breaks. A Result holds rows whose numeric fields are parsed and whose texts sit in a shared
 * store reached through r.text->field, as Windows-1251 bytes, together with the first problem and
 * the file line where it was found. The damage cases check that problem, its line and how many
 * rows were kept, and complete() is true only when the problem is None.
 */
#include "platform/CodePage.h"
#include "subscribers/SubscrCsvReader.h"

#include <QBuffer>
#include <QTest>

// The subscriber directory's file as the program writes it and as spreadsheets save it, and the
// files it must not take for whole: every form read, every damage found with its line.
class SubscrCsvReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void forms_data();
    void forms();
    void damage_data();
    void damage();
    void piecesOfALargeFile();
};

namespace {

using P = SubscrCsvReader::Problem;

QByteArray cp1251(const QString &text) { return CodePage::toCp1251(text); }
// The three bytes are the UTF-8 byte-order mark.
QByteArray utf8Bom(const QString &text) { return QByteArray("\xEF\xBB\xBF") + text.toUtf8(); }

// Texts come back as Windows-1251 bytes whatever the file's encoding was, so they are converted
// before comparison.
QString lastName(const SubscrCsvReader::Result &r, size_t row)
{
    return CodePage::fromCp1251(r.text->field(r.rows[row].text, SubscriberDirectoryText::LastName));
}

QString address(const SubscrCsvReader::Result &r, size_t row)
{
    return CodePage::fromCp1251(r.text->field(r.rows[row].text, SubscriberDirectoryText::Address));
}

// Every value quoted and every line ending in ";" before CRLF; row 1's address holds doubled
// quotes and ";", and its comment holds a CRLF inside quotes.
const QString kNative = QStringLiteral(
    "\"ServerNr\";\"ModuleNr\";\"Lna\";\"FirstName\";\"MiddleName\";\"LastName\";\"Address\";\"Comment\";\"AreaNr\";"
    "\"Category\";\"IdentNr\";\r\n"
    "\"1\";\"2\";\"35\";\"Пётр\";\"\";\"Иванов\";\"ул. \"\"Лесная\"\"; 5\";\"две\r\nстроки\";\"\";\"\";\"10200035\";\r\n"
    "\"0\";\"31\";\"2047\";\"\";\"\";\"Смирнова\";\"пр. Мира, 1\";\"\";\"\";\"\";\"0\";\r\n");

// What a spreadsheet saves: values separated by commas, quoted only where they must be.
const QString kSpreadsheet = QStringLiteral(
    "ServerNr,ModuleNr,Lna,FirstName,MiddleName,LastName,Address,Comment,AreaNr,Category,IdentNr\r\n"
    "1,2,35,Пётр,,Иванов,\"ул. \"\"Лесная\"\"; 5\",\"две\r\nстроки\",,,10200035\r\n"
    "0,31,2047,,,Смирнова,\"пр. Мира, 1\",,,,0\r\n");

} // namespace

void SubscrCsvReaderTest::forms_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<char>("delimiter");
    // Every encoding and delimiter pairing must give the same two rows; only the detected utf8 and
    // delimiter differ.
    QTest::newRow("the program's own: Windows-1251, \";\"") << cp1251(kNative) << false << ';';
    QTest::newRow("spreadsheet: UTF-8 with byte-order mark, \",\"") << utf8Bom(kSpreadsheet) << true << ',';
    QTest::newRow("spreadsheet: UTF-8 without mark, \",\"") << kSpreadsheet.toUtf8() << true << ',';
    QTest::newRow("spreadsheet: Windows-1251, \",\"") << cp1251(kSpreadsheet) << false << ',';
    QTest::newRow("UTF-8 with byte-order mark, \";\"") << utf8Bom(kNative) << true << ';';
    // Only line ends after a closing quote and ";" are replaced, so the CRLF inside the quoted
    // comment stays.
    QByteArray lf = cp1251(kNative);
    lf.replace("\";\r\n", "\";\n");
    QTest::newRow("LF line ends") << lf << false << ';';
}

void SubscrCsvReaderTest::forms()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, utf8);
    QFETCH(char, delimiter);
    // QVERIFY2 and QCOMPARE inside the lambda return only from the lambda, so a failure is
    // detected through currentTestFailed.
    auto check = [&](const SubscrCsvReader::Result &r) {
        QVERIFY2(r.complete(), qPrintable(QStringLiteral("problem %1 at line %2").arg(int(r.problem)).arg(r.problemLine)));
        QCOMPARE(r.utf8, utf8);
        QCOMPARE(r.delimiter, delimiter);
        QCOMPARE(r.rows.size(), size_t(2));
        QCOMPARE(r.rows[0].serverNr, 1);
        QCOMPARE(r.rows[0].moduleNr, 2);
        QCOMPARE(r.rows[0].lna, 35);
        QCOMPARE(r.rows[0].identNr, 10200035);
        QCOMPARE(lastName(r, 0), QStringLiteral("Иванов"));
        QCOMPARE(CodePage::fromCp1251(r.text->field(r.rows[0].text, SubscriberDirectoryText::FirstName)), QStringLiteral("Пётр"));
        QCOMPARE(address(r, 0), QStringLiteral("ул. \"Лесная\"; 5"));
        QCOMPARE(CodePage::fromCp1251(r.text->field(r.rows[0].text, SubscriberDirectoryText::Comment)), QStringLiteral("две\r\nстроки"));
        QCOMPARE(r.rows[1].lna, 2047);
        QCOMPARE(lastName(r, 1), QStringLiteral("Смирнова"));
        QCOMPARE(address(r, 1), QStringLiteral("пр. Мира, 1"));
    };
    check(SubscrCsvReader::read(file));
    if (QTest::currentTestFailed())
        return;
    // The same from a device, in pieces.
    QBuffer device(&file);
    QVERIFY(device.open(QIODevice::ReadOnly));
    check(SubscrCsvReader::read(device));
}

void SubscrCsvReaderTest::damage_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("problem");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("rows");   // rows read all the same
    const QByteArray native = cp1251(kNative);
    QTest::newRow("cut inside the last line") << native.left(native.size() - 16) << int(P::ShortRow) << 4 << 2;
    QTest::newRow("cut inside a quoted value") << native.left(native.indexOf(cp1251(QStringLiteral("строки")))) << int(P::OpenQuote) << 2 << 1;
    QTest::newRow("random bytes") << QByteArray::fromHex("8f00c3a1ff17e2e2e2e2204b4c0d0a9e9e3b3b22") << int(P::NoKeyColumns) << 1 << 0;
    QTest::newRow("another table's file") << cp1251(QStringLiteral("Фамилия;Телефон\r\nИванов;123\r\n")) << int(P::NoKeyColumns)
                                           << 1 << 0;
    QTest::newRow("a column the directory does not have")
        << cp1251(QStringLiteral("ServerNr;ModuleNr;Lna;LastName;Phone\r\n1;2;3;Иванов;555\r\n")) << int(P::UnknownColumn) << 1 << 1;
    // "lastname" repeats LastName in another case: names are matched without regard to case, and
    // the repeat counts as unknown.
    QTest::newRow("a column named twice")
        << cp1251(QStringLiteral("ServerNr;ModuleNr;Lna;LastName;lastname\r\n1;2;3;Иванов;Петров\r\n")) << int(P::UnknownColumn) << 1 << 1;
    QTest::newRow("a line number that is no number")
        << cp1251(QStringLiteral("ServerNr;ModuleNr;Lna\r\n1;2;3\r\n1;2;три\r\n")) << int(P::NotANumber) << 3 << 2;
    QTest::newRow("an empty server number") << cp1251(QStringLiteral("ServerNr;ModuleNr;Lna\r\n;2;3\r\n")) << int(P::NotANumber) << 2 << 1;
    // A non-numeric ident is damage, while an empty one (the last case) is not.
    QTest::newRow("an ident number that is no number")
        << cp1251(QStringLiteral("ServerNr;ModuleNr;Lna;IdentNr\r\n1;2;3;x\r\n")) << int(P::NotANumber) << 2 << 1;
    QTest::newRow("values beyond the columns")
        << cp1251(QStringLiteral("ServerNr;ModuleNr;Lna\r\n1;2;3;лишнее\r\n")) << int(P::ExtraValues) << 2 << 1;
    QTest::newRow("marked UTF-8 but Windows-1251")
        << QByteArray("\xEF\xBB\xBF") + cp1251(QStringLiteral("ServerNr;ModuleNr;Lna;LastName\r\n1;2;3;Иванов\r\n"))
        << int(P::NotUtf8) << 2 << 1;
    // The file is valid UTF-8, but the text store holds Windows-1251, which has no Ł.
    QTest::newRow("a character Windows-1251 cannot hold")
        << utf8Bom(QStringLiteral("ServerNr,ModuleNr,Lna,LastName\r\n1,2,3,Łukasiewicz\r\n")) << int(P::NotCp1251) << 2 << 1;
    // Not damage: nothing to lose.
    QTest::newRow("empty file") << QByteArray() << int(P::None) << 0 << 0;
    // Header only: no problem and no line, since nothing was lost.
    QTest::newRow("header only") << native.left(native.indexOf('\n') + 1) << int(P::None) << 0 << 0;
    // The trailing ";" after the empty ident is accepted, and the blank lines, CRLF and LF alike,
    // are skipped without counting as rows.
    QTest::newRow("empty ident number, blank lines")
        << cp1251(QStringLiteral("ServerNr;ModuleNr;Lna;IdentNr\r\n\r\n1;2;3;;\r\n\n")) << int(P::None) << 0 << 1;
}

void SubscrCsvReaderTest::damage()
{
    QFETCH(QByteArray, file);
    QFETCH(int, problem);
    QFETCH(int, line);
    QFETCH(int, rows);
    const SubscrCsvReader::Result r = SubscrCsvReader::read(file);
    QCOMPARE(int(r.problem), problem);
    QCOMPARE(r.problemLine, qint64(line));
    QCOMPARE(int(r.rows.size()), rows);
    // complete() agrees with the problem being None in every row.
    QCOMPARE(r.complete(), problem == int(P::None));
}

void SubscrCsvReaderTest::piecesOfALargeFile()
{
    // Rows enough for several pieces, with doubled quotation marks, delimiters and line breaks in
    // values, so that every kind of character meets a piece's end somewhere.
    QString text = QStringLiteral("\"ServerNr\";\"ModuleNr\";\"Lna\";\"LastName\";\"Address\";\r\n");
    // 50000 rows, so that the file spans more than two pieces, as checked below.
    const int count = 50000;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("\"%1\";\"%2\";\"%3\";\"Фамилия%4\";\"д. \"\"%4\"\";\r\nкв. %5\";\r\n").arg(i % 7).arg(i % 31).arg(i).arg(i).arg(i % 13);
    QByteArray file = cp1251(text);
    QVERIFY(file.size() > 2 * SubscrCsvReader::kPieceSize);
    QBuffer device(&file);
    QVERIFY(device.open(QIODevice::ReadOnly));
    const SubscrCsvReader::Result r = SubscrCsvReader::read(device);
    QVERIFY(r.complete());
    QCOMPARE(int(r.rows.size()), count);
    for (int i = 0; i < count; ++i) {
        // Each row's lna equals its index, so no row was lost, doubled or split at a piece's end.
        QCOMPARE(r.rows[size_t(i)].lna, i);
        QCOMPARE(lastName(r, size_t(i)), QStringLiteral("Фамилия%1").arg(i));
        QCOMPARE(address(r, size_t(i)), QStringLiteral("д. \"%1\";\r\nкв. %2").arg(i).arg(i % 13));
    }
}

QTEST_GUILESS_MAIN(SubscrCsvReaderTest)
#include "SubscrCsvReaderTest.moc"
