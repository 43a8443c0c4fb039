// The trace log window over real trace lines: the selector and the record grid, a line without
// records, ".rep" save and load back to the same grid, "Load" and "From File", files that are no
// saved grid (told, the grid unchanged), the HTML export against the expected page with the day of
// the export from the settable clock, and the window emptied on close.

#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "app/StationFixture.h"
#include "equipment/KitTracing.h"
#include "equipment/TalkCodeTable.h"
#include "events/TraceLogFile.h"
#include "events/ui/TTraceLogForm.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {
QByteArray traceReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void traceWriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
} // namespace

class TTraceLogFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void linesAndRecords();
    void saveThenLoadGivesTheSameGrid();
    void loadAndFromFile();
    void filesThatAreNoGrid_data();
    void filesThatAreNoGrid();
    void htmlExportAsExpected();
    void closeEmptiesTheWindow();

private:
    QString path(const char *name) const { return f_->dir.filePath(QLatin1String(name)); }

    std::unique_ptr<StationFixture> f_;
    Settings settings_;
    TalkCodeTable codes_;
    std::unique_ptr<KitTracing> tracing_;
    std::unique_ptr<TTraceLogForm> form_;
    QStringList errors_;
};

void TTraceLogFormTest::init()
{
    f_ = std::make_unique<StationFixture>(QString(), QStringLiteral("[0:1]\r\nTimeout=0\r\n"));
    codes_.parse(CodePage::toCp1251(QStringLiteral("\"Index\",\"Code\",\r\n\"1\",\"Набор номера\",\r\n"
                                                   "\"2\",\"<b>Tom & Jerry</b>\",\r\n")));
    tracing_ = std::make_unique<KitTracing>(f_->modules(), settings_, codes_, nullptr);
    tracing_->setModule(f_->modules().AddModule(0, 1, 2));
    tracing_->watch(0x21, QStringLiteral("Jq"));
    tracing_->watch(0x22, QStringLiteral("Jq"));
    // Line 1 gets two records; line 2 none.
    Clock::setFixed(QDateTime(QDate(2026, 3, 8), QTime(10, 20, 30)));
    tracing_->ShowPaint(0x21, 0x0100, 1, 0, 0, 1, 2);
    Clock::advance(1000);
    tracing_->ShowPaint(0x21, 0x0100, 2, 0, 0x22, 1, 2);
    form_ = std::make_unique<TTraceLogForm>(*tracing_);
    errors_.clear();
    form_->showError = [this](const QString &text) { errors_ << text; };
    form_->setShownLine(1);
    form_->show();
}

void TTraceLogFormTest::cleanup()
{
    form_.reset();
    tracing_.reset();
    f_.reset();
    Clock::reset();
}

void TTraceLogFormTest::linesAndRecords()
{
    QCOMPARE(form_->windowTitle(), QStringLiteral("TraceLogForm"));
    QCOMPARE(form_->selector()->rowCount(), 2);
    auto *line1 = form_->selector()->findChild<QPushButton *>(QStringLiteral("btnLine1"));
    auto *line2 = form_->selector()->findChild<QPushButton *>(QStringLiteral("btnLine2"));
    QVERIFY(line1 && line2);
    QCOMPARE(form_->selector()->item(0, 0)->text(), QStringLiteral("1*"));
    QCOMPARE(line1->text(), QStringLiteral("Line 1*"));
    QCOMPARE(form_->gridCells(),
             (QList<QStringList>{{QStringLiteral("Время"), QStringLiteral("Сообщение")},
                                 {QStringLiteral("10:20:30"), QStringLiteral("21; Jq; 0100; Набор номера; 0000; 0000; 0001;")},
                                 {QStringLiteral("10:20:31"), QStringLiteral("21; Jq; 0100; <b>Tom & Jerry</b>; 0000; 0022; 0001;")}}));
    // A record arriving while the line is shown joins the grid at once.
    Clock::advance(1000);
    tracing_->ShowPaint(0x21, 0x0100, 1, 0, 0x23, 1, 2);
    QCOMPARE(form_->records()->rowCount(), 3);
    QCOMPARE(form_->gridCells()[3][0], QStringLiteral("10:20:32"));
    // A line without records shows the header alone.
    QTest::mouseClick(line2, Qt::LeftButton);
    QCOMPARE(form_->shownLine(), 2);
    QCOMPARE(form_->records()->rowCount(), 0);
    QCOMPARE(form_->gridCells().size(), 1);
    QCOMPARE(form_->selector()->item(0, 0)->text(), QStringLiteral("1"));
    QCOMPARE(form_->selector()->item(1, 0)->text(), QStringLiteral("2*"));
    QVERIFY(!form_->fromFileButton()->isEnabled());
}

void TTraceLogFormTest::saveThenLoadGivesTheSameGrid()
{
    const QList<QStringList> saved = form_->gridCells();
    QVERIFY(form_->saveFile(path("line1.rep")));
    const QByteArray bytes = traceReadFile(path("line1.rep"));
    QVERIFY(bytes.startsWith(CodePage::toCp1251(QStringLiteral("\"Время\",\"Сообщение\"\r\n\"10:20:30\","))));
    QVERIFY(bytes.endsWith("\"\r\n"));
    form_->selectLine(2);
    QVERIFY(form_->loadFile(path("line1.rep")));
    QCOMPARE(form_->gridCells(), saved);
    // A grid of another program's writing, unquoted cells and quotes inside, reads too.
    traceWriteFile(path("other.rep"), CodePage::toCp1251(QStringLiteral("Время,Сообщение\r\n1:02:03,\"a \"\"b\"\", c\"\r\n")));
    QVERIFY(form_->loadFile(path("other.rep")));
    QCOMPARE(form_->gridCells()[1], (QStringList{QStringLiteral("1:02:03"), QStringLiteral("a \"b\", c")}));
    // A loaded file stays while records of the live lines arrive.
    form_->setShownLine(1);
    Clock::advance(1000);
    tracing_->ShowPaint(0x21, 0x0100, 1, 0, 0x23, 1, 2);
    QCOMPARE(form_->gridCells()[1][0], QStringLiteral("1:02:03"));
    QVERIFY(errors_.isEmpty());
}

void TTraceLogFormTest::loadAndFromFile()
{
    QVERIFY(form_->saveFile(path("line1.rep")));
    form_->selectLine(2);
    form_->askLoadName = [this] { return path("line1.rep"); };
    form_->btnLoadClick();
    QVERIFY(form_->fromFileButton()->isEnabled());
    QCOMPARE(form_->fromFileButton()->text(), QStringLiteral("из файла*"));
    QCOMPARE(form_->records()->rowCount(), 2);
    QCOMPARE(form_->selector()->item(1, 0)->text(), QStringLiteral("2"));
    // A cancelled dialog changes nothing.
    form_->askLoadName = [] { return QString(); };
    form_->selectLine(2);
    form_->btnLoadClick();
    QCOMPARE(form_->records()->rowCount(), 0);
    // "From File" stays enabled at the next opening and loads the file again.
    form_->close();
    form_->show();
    QVERIFY(form_->fromFileButton()->isEnabled());
    QTest::mouseClick(form_->fromFileButton(), Qt::LeftButton);
    QCOMPARE(form_->records()->rowCount(), 2);
}

void TTraceLogFormTest::filesThatAreNoGrid_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << QStringLiteral("файл не текстовый");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("файл пуст");
    QTest::newRow("three columns") << QByteArray("\"a\",\"b\"\r\n\"1\",\"2\",\"3\"\r\n") << QStringLiteral("строка 2 содержит 3 значений");
    QTest::newRow("missing") << QByteArray("-") << QStringLiteral("файл не читается");
}

void TTraceLogFormTest::filesThatAreNoGrid()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString name = path("bad.rep");
    if (bytes != "-")
        traceWriteFile(name, bytes);
    const QList<QStringList> before = form_->gridCells();
    QVERIFY(!form_->loadFile(name));
    QCOMPARE(form_->gridCells(), before);
    QCOMPARE(errors_.size(), 1);
    QVERIFY2(errors_[0].contains(reason) && errors_[0].contains(name), qPrintable(errors_[0]));
}

void TTraceLogFormTest::htmlExportAsExpected()
{
    // The page carries the day of the export, the day after the records.
    Clock::setFixed(QDateTime(QDate(2026, 3, 9), QTime(8, 0)));
    form_->askHtmlName = [this] { return path("trace.html"); };
    form_->btnExportClick();
    const QByteArray expected = traceReadFile(qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/tests/events/data/TraceLog.html"));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(traceReadFile(path("trace.html")), expected);
    // A file that cannot be written is told.
    QVERIFY(!form_->exportFile(path("no/such/dir/trace.html")));
    QCOMPARE(errors_.size(), 1);
}

void TTraceLogFormTest::closeEmptiesTheWindow()
{
    QCOMPARE(form_->records()->rowCount(), 2);
    form_->close();
    QCOMPARE(form_->records()->rowCount(), 0);
    QCOMPARE(form_->selector()->rowCount(), 1);
    // The trace lines are kit tracing's: they stay.
    QCOMPARE(tracing_->traceLines()[0].size(), 3);
}

QTEST_MAIN(TTraceLogFormTest)
#include "TTraceLogFormTest.moc"
