// The audit trail's file: the header line, one quoted line per value (quotation marks, commas and
// line ends inside values kept), Windows-1251; what it reads back; a file that cannot be written
// reported once; and the window "Журнал изменений" with its filter, live lines and export.

#include "events/AuditTrail.h"
#include "events/EventLog.h"
#include "events/ui/AuditTrailModel.h"
#include "events/ui/TfrmAuditTrail.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

// cleanup resets the clock after every test, because lineFormat and windowFilterAndExport fix it
// to set times.
class AuditTrailTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Clock::reset(); }
    void lineFormat();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void unwritableFileReportedOnce();
    void windowFilterAndExport();
};

namespace {

// Server, module and target are the same in every record. Only the field, both values and the
// outcome vary, and the outcome defaults to Confirmed.
AuditRecord record(const QString &field, const QString &oldValue, const QString &newValue,
                   AuditRecord::Outcome outcome = AuditRecord::Outcome::Confirmed)
{
    AuditRecord r;
    r.server = QStringLiteral("АТС-1");
    r.module = QStringLiteral("0 - МТХ32 Центр");
    r.target = QStringLiteral("ЛНА 1A5");
    r.field = field;
    r.oldValue = oldValue;
    r.newValue = newValue;
    r.outcome = outcome;
    return r;
}

// A file that cannot be opened reads as an empty array.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void AuditTrailTest::lineFormat()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("audit.csv"));
    // No event log is passed, so write failures here have nowhere to be reported.
    AuditTrail trail(path, nullptr);
    trail.setUserProvider([] { return QStringLiteral("ADMIN"); });
    // recorded is emitted once per record that reaches the file, so two records give two signals.
    QSignalSpy recorded(&trail, &AuditTrail::recorded);
    // At 09:05:07 the time column reads "9:05:07": the hour has no leading zero, while minutes and
    // seconds keep two digits.
    Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 7)));
    trail.record(record(QStringLiteral("Категория АОН"), QStringLiteral("1"), QStringLiteral("4")));
    Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 9)));
    trail.record(record(QStringLiteral("СОВА"), QStringLiteral("Нет"), QStringLiteral("Да"), AuditRecord::Outcome::Aborted));
    QCOMPARE(recorded.size(), 2);
    // The file is Windows-1251, so it is decoded before comparing. Every cell is quoted and every
    // line ends in CR LF. Confirmed reads as "подтверждено модулем" and Aborted as "прервано, не
    // подтверждено".
    QCOMPARE(CodePage::fromCp1251(readAll(path)),
             QStringLiteral("\"Время\",\"Пользователь\",\"Сервер\",\"Модуль\",\"Линия/таблица\",\"Поле\",\"Старое значение\","
                            "\"Новое значение\",\"Результат\"\r\n"
                            "\"07.03.2026 9:05:07\",\"ADMIN\",\"АТС-1\",\"0 - МТХ32 Центр\",\"ЛНА 1A5\",\"Категория АОН\",\"1\",\"4\","
                            "\"подтверждено модулем\"\r\n"
                            "\"07.03.2026 9:05:09\",\"ADMIN\",\"АТС-1\",\"0 - МТХ32 Центр\",\"ЛНА 1A5\",\"СОВА\",\"Нет\",\"Да\","
                            "\"прервано, не подтверждено\"\r\n"));
    // A later run appends to the same file, without a second header.
    AuditTrail again(path, nullptr);
    // This trail has no user provider, and the outcome NotConfirmed is written as "не
    // подтверждено".
    again.record(record(QStringLiteral("Номер"), QStringLiteral("2210105"), QStringLiteral("2210199"),
                        AuditRecord::Outcome::NotConfirmed));
    QList<QStringList> rows;
    QString error;
    // read skips the header, so three records give three rows.
    QVERIFY(AuditTrail::read(path, &rows, &error));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[2].value(1), QString());   // no user known
    QCOMPARE(rows[2].value(8), QStringLiteral("не подтверждено"));
}

void AuditTrailTest::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("2210105");
    QTest::newRow("comma") << QStringLiteral("Ленина, 5");
    QTest::newRow("quotes") << QStringLiteral("\"Заря\"");
    // A null QString checks that an empty value round-trips too.
    QTest::newRow("empty") << QString();
    // A quotation mark followed by a comma at the end of a value must not close the cell early.
    QTest::newRow("quote and comma at the end") << QStringLiteral("a\",");
}

void AuditTrailTest::valuesRoundTrip()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("audit.csv"));
    AuditTrail trail(path, nullptr);
    // The same value goes into the field, the old value and the new value, which are columns 5, 6
    // and 7.
    trail.record(record(value, value, value));
    // A line end inside a value would split the line: it becomes a blank.
    trail.record(record(QStringLiteral("Адрес"), QStringLiteral("два\r\nряда"), value));
    QList<QStringList> rows;
    QString error;
    QVERIFY(AuditTrail::read(path, &rows, &error));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].size(), AuditTrail::kColumnCount);
    QCOMPARE(rows[0].mid(5, 3), (QStringList{value, value, value}));
    // The pair CR LF becomes a single blank, so "два\r\nряда" reads back as "два ряда".
    QCOMPARE(rows[1].value(6), QStringLiteral("два ряда"));
    QCOMPARE(rows[1].value(7), value);
    // Unquoted cells are read as they stand.
    QCOMPARE(AuditTrail::parse("h\r\na,b,\"c,d\"\r\n"), (QList<QStringList>{{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c,d")}}));
}

void AuditTrailTest::unwritableFileReportedOnce()
{
    QTemporaryDir dir;
    EventLog events{ProgramDir(dir.path())};
    // A directory where the file should be: every append fails.
    const QString path = dir.filePath(QStringLiteral("audit.csv"));
    // The directory made here takes the file's own path, so opening it for appending fails.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("audit.csv")));
    AuditTrail trail(path, &events);
    QSignalSpy recorded(&trail, &AuditTrail::recorded);
    trail.record(record(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("2")));
    trail.record(record(QStringLiteral("b"), QStringLiteral("1"), QStringLiteral("2")));
    // No signal is emitted, because no record reached the file.
    QCOMPARE(recorded.size(), 0);
    int reported = 0;
    // Two failed records produce only one event log message with this text and path.
    for (int i = 0; i < events.count(); ++i)
        reported += events.at(i).message.startsWith(QStringLiteral("Не удалось записать журнал изменений ") + path);
    QCOMPARE(reported, 1);
    QList<QStringList> rows;
    QString error;
    // Reading a directory fails and sets an error text.
    QVERIFY(!AuditTrail::read(path, &rows, &error));
    QVERIFY(!error.isEmpty());
}

void AuditTrailTest::windowFilterAndExport()
{
    Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(10, 10, 10)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("audit.csv"));
    AuditTrail trail(path, nullptr);
    trail.setUserProvider([] { return QStringLiteral("OPER"); });
    trail.record(record(QStringLiteral("Категория АОН"), QStringLiteral("1"), QStringLiteral("4")));
    trail.record(record(QStringLiteral("СОВА"), QStringLiteral("Нет"), QStringLiteral("Да")));
    trail.record(record(QStringLiteral("Номер"), QStringLiteral("2210105"), QStringLiteral("2210199"),
                        AuditRecord::Outcome::NotConfirmed));

    TfrmAuditTrail window(trail);
    QCOMPARE(window.windowTitle(), QStringLiteral("Журнал изменений"));
    window.show();
    // Loading finishes later, so the test waits for it before counting rows.
    QTRY_VERIFY(!window.loading());
    QCOMPARE(window.model()->rowCount(), 3);
    QCOMPARE(window.countLabel()->text(), QStringLiteral("Показано записей: 3 из 3"));

    // The filter in every field, then in one.
    window.filterEdit()->setText(QStringLiteral("подтверждено модулем"));
    // Searched in every field, "подтверждено модулем" matches the two Confirmed rows but not the
    // NotConfirmed one.
    QCOMPARE(window.shownRows(), 2);
    window.filterEdit()->setText(QStringLiteral("4"));
    QCOMPARE(window.shownRows(), 1);   // the new CLI category: no other cell holds a 4
    // Entry 0 of the column box searches every field, so column n is entry 1 + n. The lowercase
    // "номер" below still matches "Номер".
    window.filterColumn()->setCurrentIndex(1 + 5);   // "Поле"
    window.filterEdit()->setText(QStringLiteral("номер"));
    QCOMPARE(window.shownRows(), 1);
    QCOMPARE(window.countLabel()->text(), QStringLiteral("Показано записей: 1 из 3"));

    // A value recorded while the window is open joins at once.
    trail.record(record(QStringLiteral("Номер"), QStringLiteral("2210199"), QStringLiteral("2210105")));
    // The new record reaches the model at once, without a reload. It matches the "Поле" filter, so
    // two rows are shown.
    QCOMPARE(window.model()->rowCount(), 4);
    QCOMPARE(window.shownRows(), 2);

    // The export: the header and the rows shown, in the trail's own format.
    const QString exported = dir.filePath(QStringLiteral("export.csv"));
    QString error;
    QVERIFY2(window.exportTo(exported, &error), qPrintable(error));
    QList<QStringList> rows = AuditTrail::parse(readAll(exported));
    // parse skips the header, leaving only the two rows the filter shows, not all four.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].value(5), QStringLiteral("Номер"));
    QCOMPARE(rows[1].value(7), QStringLiteral("2210105"));
    // The export opens with the same header line that AuditTrail::line writes for the trail's own
    // file.
    QVERIFY(readAll(exported).startsWith(AuditTrail::line(AuditTrail::header())));
}

QTEST_MAIN(AuditTrailTest)
#include "AuditTrailTest.moc"
