/*
 * Tests NumberChange, the logic behind the number-change dialog, against a SubscriberFixture that
 * holds one module with three prefixes, three lines with numbers, one line without a number, and a
 * second module whose line must not count. Each test builds a NumberChange for one line and fills
 * NumberChangeValues from that line's record through valuesOf. It alters the fields under test and
 * calls apply, with or without a ReCross. Results are read back from the fixture's records, the
 * cross journal's pending list and the operator log file. init builds everything before each test,
 * and cleanup drops it and resets Clock so that a fixed time cannot leak into the next test.
 */
#include "SubscriberFixture.h"

#include "events/OperatorLog.h"
#include "platform/Clock.h"
#include "subscribers/CrossJournal.h"
#include "subscribers/NumberChange.h"

// The rules of the number-change dialog without its window, and the pending cross records.
class NumberChangeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void dialogItems();
    void enables_data();
    void enables();
    void noPrefixKeepsTensAndUnits();
    void standardClassKeepsLineControls();
    void extendedClassTakesLineControls();
    void directoryTexts();
    void reCrossSwapsAndRecords();
    void reCrossOfLineWithoutNumber();

private:
    // Rebuilt by init for every test function, so records changed by apply never carry over to the
    // next test.
    std::unique_ptr<SubscriberFixture> f_;
    int m_ = -1;
    // Positions returned by addLine, used with f_->sub to read the records back after apply.
    int self_ = -1, other_ = -1, otherPrefix_ = -1, unequipped_ = -1;
};

void NumberChangeTest::init()
{
    f_ = std::make_unique<SubscriberFixture>();
    // Module 1:1 with prefix items 0, 1 and 2; the dialog adds a fourth "no prefix" item after
    // them.
    m_ = f_->addModule(1, 1, {QStringLiteral("231"), QStringLiteral("232"), QStringLiteral("2")});
    const int elsewhere = f_->addModule(1, 2, {QStringLiteral("231"), QStringLiteral("232")});
    self_ = f_->addLine(m_, 0x1A, 0, 5);
    other_ = f_->addLine(m_, 0x1B, 0, 7);
    otherPrefix_ = f_->addLine(m_, 0x12, 1, 8);
    SubscriberFixture::Line l;
    // Prefix 255 is what prefixIndexOfItem returns for the no-prefix item; tens 9 is left in the
    // record but marks nothing, because the line has no number.
    l.prefix = 255;
    l.tens = 9;
    l.equipped = false;
    unequipped_ = f_->addLine(m_, 0x13, l);
    f_->addLine(elsewhere, 0x10, 0, 3);   // another module's number marks nothing here
}

void NumberChangeTest::cleanup()
{
    f_.reset();
    Clock::reset();
}

void NumberChangeTest::dialogItems()
{
    NumberChange c(f_->modules(), self_);
    // Prefix items are the module's prefix table followed by the no-prefix item; selection 0
    // because self_ has prefix index 0.
    QCOMPARE(c.prefixItems(), (QStringList{"231", "232", "2", "-------"}));
    QCOMPARE(c.prefixSelection(), 0);
    QVERIFY(c.isNoPrefixItem(3));
    // The no-prefix item maps to 255, and every other item maps to its own index.
    QCOMPARE(c.prefixIndexOfItem(3), 255);
    QCOMPARE(c.prefixIndexOfItem(2), 2);

    // One item per tens-and-units value 00..99, two digits each, with "*" appended where another
    // numbered line of the same module and prefix holds it.
    const QStringList numbers = c.numberItems(0);
    QCOMPARE(numbers.size(), 100);
    QCOMPARE(numbers[0], QStringLiteral("00"));
    QCOMPARE(numbers[5], QStringLiteral("05"));   // the line's own number is not marked
    QCOMPARE(numbers[7], QStringLiteral("07*"));  // line 1Bh
    QCOMPARE(numbers[3], QStringLiteral("03"));   // another module
    QCOMPARE(numbers[9], QStringLiteral("09"));   // a line without number
    // Only 07 is starred: 05 is the line's own, 03 belongs to another module, and 09 belongs to a
    // line without a number.
    QCOMPARE(numbers.filter(QStringLiteral("*")).size(), 1);
    QCOMPARE(c.numberItems(1).filter(QStringLiteral("*")), QStringList{QStringLiteral("08*")});
    // The no-prefix item offers no numbers.
    QVERIFY(c.numberItems(3).isEmpty());
    QCOMPARE(c.numberSelection(), 5);

    // For the line without a number the selection is the no-prefix item, and both 05 and 07 are
    // starred, since neither is its own.
    NumberChange u(f_->modules(), unequipped_);
    QCOMPARE(u.prefixSelection(), 3);
    QCOMPARE(u.numberItems(0).filter(QStringLiteral("*")), (QStringList{"05*", "07*"}));

    QCOMPARE(NumberChange::classItems(true), (QStringList{"0", "1", "2", "3", "4", "5", "6", "7"}));
    const QStringList mtx = NumberChange::classItems(false);
    // 24 items: eight "СКО" classes 0..7 at 0..7, then sixteen "PКО" classes 0..F at 8..23.
    QCOMPARE(mtx.size(), 24);
    QCOMPARE(mtx[0], QStringLiteral("СКО 0"));
    QCOMPARE(mtx[8], QStringLiteral("PКО 0"));
    QCOMPARE(mtx[23], QStringLiteral("PКО F"));
}

void NumberChangeTest::enables_data()
{
    // enables reads each bit into one Rights field; 15 sets all four.
    QTest::addColumn<int>("rights");      // bits: 1 re-cross, 2 class, 4 category, 8 directory data
    QTest::addColumn<bool>("jqBlock");
    QTest::addColumn<bool>("noPrefix");
    QTest::addColumn<int>("cls");
    QTest::addColumn<QString>("enabled"); // P prefix, N number, C category, R class, L line controls, T texts, E equipped
    QTest::newRow("no rights, standard class") << 0 << false << false << 3 << "";
    // The rows show line controls (L) enabled only with the class right and a class of 8 or 23;
    // classes 0, 3 and 7 leave them off.
    QTest::newRow("all rights, extended class") << 15 << true << false << 8 << "PNCRLTE";
    QTest::newRow("all rights, no number") << 15 << false << true << 7 << "PT";
    QTest::newRow("re-cross right only") << 1 << false << false << 0 << "PN";
    QTest::newRow("class right only, extended") << 2 << false << false << 23 << "RL";
    QTest::newRow("category right only") << 4 << false << false << 0 << "C";
    QTest::newRow("directory data right only") << 8 << false << false << 0 << "T";
    QTest::newRow("JQblock 1") << 0 << true << true << 0 << "E";
}

void NumberChangeTest::enables()
{
    QFETCH(int, rights);
    QFETCH(bool, jqBlock);
    QFETCH(bool, noPrefix);
    QFETCH(int, cls);
    QFETCH(QString, enabled);
    NumberChange::Rights r;
    r.reCross = rights & 1;
    r.serviceClass = rights & 2;
    r.aonCategory = rights & 4;
    r.directoryData = rights & 8;
    const auto e = NumberChange::enables(r, jqBlock, noPrefix, cls);
    QString got;
    // Letters are appended in this fixed order, so every expected string must list them as P, N,
    // C, R, L, T, E.
    const std::pair<bool, char> flags[] = {{e.prefix, 'P'}, {e.number, 'N'}, {e.category, 'C'}, {e.serviceClass, 'R'},
                                           {e.lineControls, 'L'}, {e.names, 'T'}, {e.equipped, 'E'}};
    for (const auto &[on, c] : flags)
        if (on)
            got += QLatin1Char(c);
    QCOMPARE(got, enabled);
}

namespace {
// The values the dialog would show for an unchanged line; sova is taken from bit9Flag, and the
// text fields stay empty.
NumberChangeValues valuesOf(const TSubscrCollectionItem &s, int prefixItem, const QString &number)
{
    NumberChangeValues v;
    v.prefixItem = prefixItem;
    v.numberText = number;
    v.cliCategory = s.cliCategory;
    v.classOfService = s.classOfService;
    v.banLongDistance = s.banLongDistance;
    v.banLocal = s.banLocal;
    v.banDepartmental = s.banDepartmental;
    v.lineType = s.lineType;
    v.numberCount = s.numberCount;
    v.sova = s.bit9Flag;
    v.equipped = s.equipped;
    return v;
}
} // namespace

void NumberChangeTest::noPrefixKeepsTensAndUnits()
{
    const qint32 ident = f_->sub(self_).directory().identNumber;
    NumberChange c(f_->modules(), self_);
    // Item 3 is the no-prefix item, with no number text.
    NumberChangeValues v = valuesOf(f_->sub(self_), 3, QString());
    // Without a chosen number there is nothing to take from another line, so no re-cross question.
    QVERIFY(!c.asksReCross(v));
    c.apply(v, nullptr, f_->station->crossJournal(), &f_->station->opLog());
    QCOMPARE(f_->sub(self_).prefixIndex, qint16(255));
    // The prefix becomes 255 while the old tens and units 5 stay in the record.
    QCOMPARE(f_->sub(self_).tensUnits, qint16(5));
    QCOMPARE(f_->modules().module(m_).dataState, quint8(3));
    // The empty last name from valuesOf is written, which shows that apply writes the directory
    // texts.
    QVERIFY(f_->sub(self_).directory().lastName.isEmpty());
    QCOMPARE(f_->sub(self_).directory().identNumber, ident);   // the texts alone change
    QVERIFY(f_->station->crossJournal().pending().empty());
}

void NumberChangeTest::standardClassKeepsLineControls()
{
    TSubscrCollectionItem &s = f_->sub(self_);
    // Starts in class 8 with line type, number count and bit 9 set, so the test can see which of
    // them survive a standard class.
    s.classOfService = 8;
    s.lineType = 2;
    s.numberCount = 1;
    s.bit9Flag = 0;
    NumberChange c(f_->modules(), self_);
    NumberChangeValues v = valuesOf(s, 0, QStringLiteral("06"));
    v.classOfService = 4;            // back to a standard class
    v.lineType = 0xC;                // the disabled controls show other values
    v.numberCount = 7;
    v.sova = true;
    v.banLocal = true;
    v.cliCategory = 6;
    v.equipped = false;
    c.apply(v, nullptr, f_->station->crossJournal(), nullptr);
    QCOMPARE(s.classOfService, qint16(4));
    QCOMPARE(s.tensUnits, qint16(6));
    // The line controls keep the record's values (2, 1, 0) against the values 0xC, 7 and true
    // passed in, while the ban, the category and the equipped flag below are taken.
    QCOMPARE(s.lineType, quint8(2));
    QCOMPARE(s.numberCount, quint8(1));
    QCOMPARE(s.bit9Flag, quint8(0));
    QCOMPARE(s.banLocal, quint8(1));
    QCOMPARE(s.cliCategory, quint8(6));
    QCOMPARE(s.equipped, quint8(0));
}

void NumberChangeTest::extendedClassTakesLineControls()
{
    TSubscrCollectionItem &s = f_->sub(self_);
    NumberChange c(f_->modules(), self_);
    NumberChangeValues v = valuesOf(s, 0, QStringLiteral("05"));
    // Class 9 lets apply write the line type, number count and sova.
    v.classOfService = 9;
    v.lineType = 0xC;
    v.numberCount = 7;
    v.sova = true;
    v.cliCategory = -1;              // none chosen: the category stays
    // Set after valuesOf, so v carries -1 while the record holds 3.
    s.cliCategory = 3;
    c.apply(v, nullptr, f_->station->crossJournal(), nullptr);
    QCOMPARE(s.classOfService, qint16(9));
    QCOMPARE(s.lineType, quint8(0xC));
    QCOMPARE(s.numberCount, quint8(7));
    QCOMPARE(s.bit9Flag, quint8(1));
    QCOMPARE(s.cliCategory, quint8(3));
}

void NumberChangeTest::directoryTexts()
{
    NumberChange c(f_->modules(), self_);
    NumberChangeValues v = valuesOf(f_->sub(self_), 0, QStringLiteral("05"));
    // Twenty characters against a limit of 16, and 60 against 50; the short last name shows that
    // texts within the limit are kept whole.
    v.firstName = QString(20, u'И');
    v.lastName = QStringLiteral("Петров");
    v.address = QString(60, u'А');
    c.apply(v, nullptr, f_->station->crossJournal(), nullptr);
    const SubscriberDirectoryData &d = f_->sub(self_).directory();
    QCOMPARE(d.firstName, QString(16, u'И'));
    QCOMPARE(d.lastName, QStringLiteral("Петров"));
    QCOMPARE(d.address, QString(50, u'А'));
}

void NumberChangeTest::reCrossSwapsAndRecords()
{
    // A fixed time makes the record's date and the log line's leading time predictable; cleanup
    // resets it.
    Clock::setFixed(QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9)));
    NumberChange c(f_->modules(), self_);
    // "07*" is the starred item for other_'s number, so asksReCross answers true and otherLine
    // finds other_.
    const NumberChangeValues v = valuesOf(f_->sub(self_), 0, QStringLiteral("07*"));
    QVERIFY(c.asksReCross(v));
    QCOMPARE(c.otherLine(v), other_);
    // The comment, the time and the name shown in brackets in the log line.
    NumberChange::ReCross cross{QStringLiteral("перенос"), Clock::now(), QStringLiteral("Станция")};
    c.apply(v, &cross, f_->station->crossJournal(), &f_->station->opLog());

    // The numbers are swapped: self_ takes 07 and other_ takes 05, while 08 under prefix 1 is
    // untouched.
    QCOMPARE(f_->sub(self_).tensUnits, qint16(7));
    QCOMPARE(f_->sub(self_).prefixIndex, qint16(0));
    QCOMPARE(f_->sub(other_).tensUnits, qint16(5));
    QCOMPARE(f_->sub(other_).prefixIndex, qint16(0));
    QCOMPARE(f_->sub(otherPrefix_).tensUnits, qint16(8));

    const auto &pending = f_->station->crossJournal().pending();
    QCOMPARE(pending.size(), size_t(1));
    const CrossRecord &r = pending.front();
    QCOMPARE(r.moduleName, QStringLiteral("1 - Центр"));
    QCOMPARE(r.date, Clock::now());
    QCOMPARE(r.comment, QStringLiteral("перенос"));
    QCOMPARE(r.LNA1, quint16(0x1B));
    QCOMPARE(r.SNN1, QStringLiteral("23105"));
    QCOMPARE(r.LNA2, quint16(0x1A));
    QCOMPARE(r.SNN2, QStringLiteral("23107"));

    QFile file(f_->station->opLogPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    // The log is written in Windows-1251, one line ending in CRLF, with line addresses in
    // lower-case hexadecimal.
    QCOMPARE(CodePage::fromCp1251(log),
             QStringLiteral("14:05:09/07.03.2025/Перекроссировка на Сервере[Станция]Модуль:[1 - Центр] "
                            "ЛНА1:0x1b=СНН1:23105;ЛНА2:0x1a=СНН2:23107\r\n"));   // lower-case hexadecimal
}

void NumberChangeTest::reCrossOfLineWithoutNumber()
{
    // A line without number takes a used number: the other line is left without one.
    NumberChange c(f_->modules(), unequipped_);
    // Prefix item 1 with the number 08, which otherPrefix_ holds.
    const NumberChangeValues v = valuesOf(f_->sub(unequipped_), 1, QStringLiteral("08*"));
    // An empty comment and no operator log; the record must still be made.
    NumberChange::ReCross cross{QString(), Clock::now(), QStringLiteral("1")};
    c.apply(v, &cross, f_->station->crossJournal(), nullptr);
    // Having no number to give in exchange, the unequipped line leaves the other line on prefix
    // 255.
    QCOMPARE(f_->sub(otherPrefix_).prefixIndex, qint16(255));
    QCOMPARE(f_->sub(unequipped_).prefixIndex, qint16(1));
    QCOMPARE(f_->sub(unequipped_).tensUnits, qint16(8));
    const CrossRecord &r = f_->station->crossJournal().pending().front();
    // The line now without a number is recorded as "-------".
    QCOMPARE(r.SNN1, QStringLiteral("-------"));
    QCOMPARE(r.SNN2, QStringLiteral("23208"));
    QVERIFY(r.comment.isEmpty());
}

QTEST_GUILESS_MAIN(NumberChangeTest)
#include "NumberChangeTest.moc"
