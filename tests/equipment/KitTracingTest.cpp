// Kit tracing without a server: the statistics request of every kit kind, the range that the start
// and count boxes make, the rows filled from literal statistics replies through the module data
// analysis, the watched kits with their records under a settable clock, the conditions of the poll
// timer, a request given up for want of a reply, and the talk-code table.

#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "app/StationFixture.h"
#include "equipment/KitTracing.h"
#include "equipment/TalkCodeTable.h"
#include "equipment/TracingStrings.h"
#include "platform/LanguageFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "protocol/Mtx32Reader.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Spaces are stripped before decoding, so the grouped byte lists used below, such as "b0 22 02",
// turn into the three bytes they spell.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// A statistics reply as the link hands it over: the length byte, then the body.
QByteArray statisticsReply(int kind, int kit, int address, int code, int trunk, int partner, int direction)
{
    // The reply body opens with the same three bytes that every statistics request in
    // statisticsRequestBytes begins with. Then come the kind byte and the kit number, low byte
    // first, so kit 41h is written as 41 00.
    QByteArray body = hex("b0 22 02");
    body.append(char(kind)).append(char(kit & 0xFF)).append(char(kit >> 8));
    body.append(2, '\0');
    // The field address is little-endian too: 1234h goes out as 34 12, and rowsFromLiteralReplies
    // expects it back as "1234".
    body.append(char(address & 0xFF)).append(char(address >> 8));
    body.append(char(code)).append(char(0x5A));   // the byte after the state code is not part of it
    // For trunk 10Ch the bytes are 0C F1. The reader must drop the F for the row to show "010C".
    body.append(char(trunk & 0xFF)).append(char(0xF0 | trunk >> 8));   // the high nibble is not the kit's
    // The partner high byte carries A0 the same way: 2ABh is written AB A2 and must read back as
    // "02AB".
    body.append(char(partner & 0xFF)).append(char(0xA0 | partner >> 8));
    body.append(char(direction));
    body.append(6, '\0');
    // The body here is always 3+3+2+2+2+2+2+1+6 = 23 bytes, so the leading length byte is 21
    // (15h).
    return QByteArray(1, char(body.size() - 2)) + body;
}

// The table has a header, two good codes, a line whose index is not a number (counted as skipped),
// and a second "2" that must not replace the first. init converts it to CP1251 before parsing, the
// way the file is read from disk.
const char *kTalkCodes = "\"Index\",\"Code\",\r\n\"1\",\"Набор номера\",\r\n\"2\",\"Разговор\",\r\n"
                         "\"x\",\"Строка без кода\",\r\n\"2\",\"Повтор\",\r\n";

} // namespace

// init gives every test function a fresh fixture and a fresh tracing object. Only settings_ and
// codes_ live across tests, so init resets settings_ and re-parses codes_.
class KitTracingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void statisticsRequestBytes_data();
    void statisticsRequestBytes();
    void talkCodesFile();
    void rangeOfTrunkKits_data();
    void rangeOfTrunkKits();
    void subscriberKitsInListOrder();
    void rowsFromLiteralReplies();
    void watchedKitsAndTheirLimit();
    void watchedKitsRecordEveryChange();
    void pollTimerConditions_data();
    void pollTimerConditions();
    void hiddenTabPollsOnlyWatchedKits();
    void requestGivenUpMarksTheKit();
    void everyTextHasItsEnglish();

private:
    int addModule(int moduleNr, bool mtx128 = false);

    // Owns the station and the module collection that tracing_ reads and changes. cleanup destroys
    // it second.
    std::unique_ptr<StationFixture> f_;
    Settings settings_;
    TalkCodeTable codes_;
    std::unique_ptr<KitTracing> tracing_;
    // Each request handed to the sender, with the module index it was meant for, in sending order.
    QList<QPair<int, QByteArray>> sent_;
    // Returned by the server-connected callback; pollTimerConditions turns it off to block
    // sending.
    bool connected_ = true;
};

void KitTracingTest::init()
{
    // Module 3 is declared MTX128 here, and addModule(3, true) relies on that in rangeOfTrunkKits.
    f_ = std::make_unique<StationFixture>(QStringLiteral("Stativ=1\r\n"),
                                          QStringLiteral("[0:1]\r\nTimeout=0\r\n[0:2]\r\nTimeout=0\r\n[0:3]\r\nMTX128=1\r\nTimeout=0\r\n"));
    // pollTimerConditions changes stativ on this member, so it has to be restored before every
    // test.
    settings_ = Settings();
    settings_.stativ = 1;
    QCOMPARE(codes_.parse(CodePage::toCp1251(QString::fromUtf8(kTalkCodes))), TalkCodeTable::LoadResult::Loaded);
    // tracing_ is built only after the codes are parsed. The tests change settings_ after this
    // point and expect tracing to see those changes.
    tracing_ = std::make_unique<KitTracing>(f_->modules(), settings_, codes_, &f_->events());
    sent_.clear();
    connected_ = true;
    // The sender does not send anything. It records the request and sets awaitingReply, so the
    // next poll tick sees a request in flight and holds back.
    tracing_->setRequestSender([this](int index, const QByteArray &request) {
        sent_.append({index, request});
        f_->modules().module(index).awaitingReply = true;
    });
    tracing_->setServerConnected([this](int) { return connected_; });
    // Without this link, replies handed to the reader would never reach the tracing rows.
    connect(&f_->station->mtx32(), &Mtx32Reader::statisticsSampleReceived, tracing_.get(), &KitTracing::sampleReceived);
}

void KitTracingTest::cleanup()
{
    // tracing_ is reset before the fixture because it was given the fixture's modules and events.
    tracing_.reset();
    f_.reset();
    // Resets the clock that watchedKitsRecordEveryChange fixes, so no other test runs on a frozen
    // clock.
    Clock::reset();
}

int KitTracingTest::addModule(int moduleNr, bool mtx128)
{
    const int index = f_->modules().AddModule(0, moduleNr, 2);
    TModulesCollectionItem &m = f_->modules().module(index);
    // These states make every poll-timer condition hold: mainState 0 and operationState 1 are the
    // "all hold" row in pollTimerConditions_data.
    m.MTX128 = mtx128;
    m.mainState = 0;
    m.reserveState = 6;
    m.operationState = 1;
    m.dataState = 1;
    return index;
}

void KitTracingTest::statisticsRequestBytes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("kit");
    QTest::addColumn<QByteArray>("request");
    // The kind codes are 2, 6 and 7, and the kit goes low byte first: 123h becomes 23 01 and FFFh
    // becomes ff 0f.
    QTest::newRow("subscriber kit") << int(KitTracing::KindSubscriber) << 0x05 << hex("b0 22 02 02 05 00");
    QTest::newRow("outgoing trunk kit") << int(KitTracing::KindOutgoing) << 0x123 << hex("b0 22 02 06 23 01");
    QTest::newRow("incoming trunk kit") << int(KitTracing::KindIncoming) << 0xFFF << hex("b0 22 02 07 ff 0f");
}

void KitTracingTest::statisticsRequestBytes()
{
    QFETCH(int, kind);
    QFETCH(int, kit);
    QFETCH(QByteArray, request);
    // statisticsRequest takes the wire code from kindCode, not the enum value.
    QCOMPARE(KitTracing::statisticsRequest(KitTracing::kindCode(kind), kit), request);
    // The grids name the kind; the name gives the code back, and a strange name none.
    QCOMPARE(KitTracing::kindCodeOfName(KitTracing::kindName(kind)), KitTracing::kindCode(kind));
    // The subscriber kind is named "Jq", so lowercase "jq" gets 0: the name lookup is
    // case-sensitive.
    QCOMPARE(KitTracing::kindCodeOfName(QStringLiteral("jq")), 0);
}

void KitTracingTest::talkCodesFile()
{
    // Of four data lines, the "x" line is skipped and the repeated "2" is neither stored nor
    // counted as skipped, leaving two entries.
    QCOMPARE(codes_.size(), 2);
    QCOMPARE(codes_.skippedLines(), 1);
    QCOMPARE(codes_.text(1), QStringLiteral("Набор номера"));
    QCOMPARE(codes_.text(2), QStringLiteral("Разговор"));   // the first of a pair wins
    QCOMPARE(codes_.text(3), QStringLiteral("???"));

    TalkCodeTable t;
    // A header without the Code column is rejected, and the table stays empty.
    QCOMPARE(t.parse("\"Index\",\r\n\"1\",\r\n"), TalkCodeTable::LoadResult::MissingColumns);
    QCOMPARE(t.text(1), QStringLiteral("???"));
    // The demo's file: the header alone, every state unknown.
    QCOMPARE(t.parse("\"Index\",\"Code\",\r\n"), TalkCodeTable::LoadResult::Loaded);
    QCOMPARE(t.size(), 0);
    // A file that does not exist reports Missing, which is separate from a bad or empty file.
    QCOMPARE(t.load(f_->dir.filePath(QStringLiteral("none.csv"))), TalkCodeTable::LoadResult::Missing);
}

void KitTracingTest::rangeOfTrunkKits_data()
{
    QTest::addColumn<bool>("mtx128");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shown");
    // An ordinary module has kits 0 to 3FFh. Starting at 3FCh, a count of 16 is cut to the 4 kits
    // 3FC to 3FF. A 128-line module runs to FFFh, so FFEh with 5 leaves only FFE and FFF.
    QTest::newRow("inside the range") << false << QStringLiteral("10") << 16 << 16;
    QTest::newRow("cut at the last kit") << false << QStringLiteral("3FC") << 16 << 4;
    QTest::newRow("128-line module goes on") << true << QStringLiteral("3FC") << 16 << 16;
    QTest::newRow("128-line module's last kits") << true << QStringLiteral("FFE") << 5 << 2;
}

void KitTracingTest::rangeOfTrunkKits()
{
    QFETCH(bool, mtx128);
    QFETCH(QString, start);
    QFETCH(int, count);
    QFETCH(int, shown);
    const int index = addModule(mtx128 ? 3 : 1, mtx128);
    tracing_->setModule(index);
    tracing_->setKind(KitTracing::KindOutgoing);
    // The start box holds "None" followed by one item per kit, so item i is kit i-1.
    QCOMPARE(tracing_->startItems().size(), (mtx128 ? 4096 : 1024) + 1);
    QCOMPARE(tracing_->startItems().first(), QStringLiteral("None"));
    // Until a start kit is chosen, there is no grid and nothing in the repeat list.
    QVERIFY(!tracing_->kitGridShown());
    QVERIFY(tracing_->repeatList().isEmpty());

    const int item = int(tracing_->startItems().indexOf(start));
    QVERIFY(item > 0);
    tracing_->setStart(item);
    // Choosing a start gives a count of one before any count is set.
    QCOMPARE(tracing_->count(), 1);
    tracing_->setCount(count);
    QCOMPARE(tracing_->count(), shown);
    QVERIFY(tracing_->kitGridShown());
    const int first = start.toInt(nullptr, 16);
    QCOMPARE(tracing_->kitRows().size(), shown);
    QCOMPARE(tracing_->repeatList().size(), shown);
    for (int r = 0; r < shown; ++r) {
        // Kit numbers are upper-case hex with at least two digits, for example "10" or "3FC".
        QCOMPARE(tracing_->kitRows()[r][KitTracing::ColKit], KitTracing::hex(first + r, 2));
        QCOMPARE(tracing_->kitRows()[r][KitTracing::ColKind], QStringLiteral("Ик"));
        QCOMPARE(tracing_->repeatList()[r], KitTracing::statisticsRequest(6, first + r));
    }
    // The first request went out; one stays in flight, the others wait in the polling queue.
    QCOMPARE(sent_.size(), 1);
    QCOMPARE(sent_[0].second, KitTracing::statisticsRequest(6, first));
    // Requests are queued in grid order, so the queue ends with the last kit of the range.
    QCOMPARE(f_->modules().module(index).pollingQueue.last(), KitTracing::statisticsRequest(6, first + shown - 1));
}

void KitTracingTest::subscriberKitsInListOrder()
{
    const int index = addModule(1);
    // Lines of the other module must not show in this module's start box.
    const int other = addModule(2);
    for (int line : {0x21, 0x05})
        f_->modules().findOrAddSubscriber(index, line);
    f_->modules().findOrAddSubscriber(other, 0x30);
    f_->modules().findOrAddSubscriber(index, 0x100);
    tracing_->setModule(index);
    QCOMPARE(tracing_->kind(), int(KitTracing::KindSubscriber));
    // Items keep the order the lines were found, not numeric order: 21 comes before 05.
    QCOMPARE(tracing_->startItems(), (QStringList{QStringLiteral("None"), QStringLiteral("21"), QStringLiteral("05"),
                                                  QStringLiteral("100")}));
    // The range is of consecutive numbers up to the last item, items or not.
    tracing_->setStart(2);
    tracing_->setCount(3);
    QCOMPARE(tracing_->count(), 3);
    QCOMPARE(tracing_->kitRows()[1][KitTracing::ColKit], QStringLiteral("06"));
    QCOMPARE(tracing_->kitRows()[2][KitTracing::ColKind], QStringLiteral("Jq"));
    // Lines read later join the start box; the chosen start kit stays.
    f_->modules().findOrAddSubscriber(index, 0x101);
    // A change in another module leaves this start box at its four items.
    tracing_->subscribersChanged(other);
    QCOMPARE(tracing_->startItems().size(), 4);
    tracing_->subscribersChanged(index);
    QCOMPARE(tracing_->startItems().last(), QStringLiteral("101"));
    // The new line is appended at the end, so item 2 is still 05, and the three rows stay.
    QCOMPARE(tracing_->startIndex(), 2);
    QCOMPARE(tracing_->kitRows().size(), 3);
    // "None" hides the grid and polls nothing.
    tracing_->setStart(0);
    QVERIFY(!tracing_->kitGridShown());
    QVERIFY(tracing_->kitRows().isEmpty());
    QVERIFY(tracing_->repeatList().isEmpty());
}

void KitTracingTest::rowsFromLiteralReplies()
{
    const int index = addModule(1);
    const int other = addModule(2);
    tracing_->setModule(index);
    tracing_->setKind(KitTracing::KindIncoming);
    // Item "40" is kit 40h, so the three rows are kits 40h, 41h and 42h.
    tracing_->setStart(int(tracing_->startItems().indexOf(QStringLiteral("40"))));
    tracing_->setCount(3);
    QSignalSpy cells(tracing_.get(), &KitTracing::cellsChanged);
    // Each reply answers a polling request of its module (a reply nothing asked for is not taken).
    auto reply = [this](int module, const QByteArray &bytes) {
        // The queued request is always kit 41h of kind 7, whichever kit the reply carries. The
        // reply only has to find a request of its module waiting.
        f_->modules().module(module).pollingQueue.append(KitTracing::statisticsRequest(7, 0x41));
        f_->station->mtx32().DispatchModuleReply(bytes, module);
    };

    // Kit 41h talks (state 2) over the field address 1234h to partner 2ABh in direction 5.
    reply(index, statisticsReply(7, 0x41, 0x1234, 2, 0x10C, 0x2AB, 5));
    QCOMPARE(tracing_->kitRows()[1], (QStringList{QStringLiteral("41"), QStringLiteral("Вк"), QStringLiteral("1234"),
                                                   QStringLiteral("Разговор"), QStringLiteral("010C"), QStringLiteral("02AB"),
                                                   QStringLiteral("0005")}));
    // A state the table lacks, and a kit in no connection.
    reply(index, statisticsReply(7, 0x40, 0x0001, 9, 0, 0, 0));
    QCOMPARE(tracing_->kitRows()[0][KitTracing::ColState], QStringLiteral("???"));
    // A zero address counts as no connection: all five fields from the address on show "----",
    // even though trunk 1, partner 2 and direction 3 were sent.
    reply(index, statisticsReply(7, 0x42, 0, 2, 1, 2, 3));
    QCOMPARE(tracing_->kitRows()[2].mid(2), QStringList(5, QStringLiteral("----")));
    // One cellsChanged per accepted reply.
    QCOMPARE(cells.size(), 3);

    // A kit out of range, another kind, another module: nothing changes.
    const QList<QStringList> before = tracing_->kitRows();
    // The spy shows that the reader still parsed all three replies. Tracing dropped them: 43h is
    // past 42h, kind 6 is not the chosen incoming kind, and the last reply is from the other
    // module.
    QSignalSpy samples(&f_->station->mtx32(), &Mtx32Reader::statisticsSampleReceived);
    reply(index, statisticsReply(7, 0x43, 0x1111, 1, 0, 0, 0));
    reply(index, statisticsReply(6, 0x41, 0x1111, 1, 0, 0, 0));
    reply(other, statisticsReply(7, 0x41, 0x1111, 1, 0, 0, 0));
    QCOMPARE(samples.size(), 3);
    QCOMPARE(tracing_->kitRows(), before);
    QCOMPARE(cells.size(), 3);
}

void KitTracingTest::watchedKitsAndTheirLimit()
{
    const int index = addModule(1);
    tracing_->setModule(index);
    // Watching the same kit twice is refused, but it is not an error.
    QCOMPARE(tracing_->watch(0x10, QStringLiteral("Jq")), KitTracing::WatchResult::Added);
    QCOMPARE(tracing_->watch(0x10, QStringLiteral("Jq")), KitTracing::WatchResult::AlreadyWatched);
    // The same number of another kind is another kit.
    QCOMPARE(tracing_->watch(0x10, QStringLiteral("Ик")), KitTracing::WatchResult::Added);
    // A watch with an empty kind name is refused as NoKit.
    QCOMPARE(tracing_->watch(0x10, QString()), KitTracing::WatchResult::NoKit);
    // These six plus the two 10h kits make eight, the limit, so kit 7 gets Full and changes
    // nothing.
    for (int kit = 1; kit <= 6; ++kit)
        QCOMPARE(tracing_->watch(kit, QStringLiteral("Вк")), KitTracing::WatchResult::Added);
    QCOMPARE(tracing_->watchedRows().size(), 8);
    QCOMPARE(tracing_->traceLines().size(), 8);
    QCOMPARE(tracing_->watch(7, QStringLiteral("Вк")), KitTracing::WatchResult::Full);
    QCOMPARE(tracing_->watchedRows().size(), 8);
    // Nothing was sent at once; the watched kits are in the repeat list and the polling queue.
    QVERIFY(sent_.isEmpty());
    QCOMPARE(tracing_->repeatList().size(), 8);
    // The repeat list follows watch order: entry 1 is the Ик kit 10h, with code 6.
    QCOMPARE(tracing_->repeatList()[1], KitTracing::statisticsRequest(6, 0x10));
    // watch queues its request for the module but never calls the sender.
    QCOMPARE(f_->modules().module(index).pollingQueue.size(), 8);

    tracing_->clearWatched();
    QVERIFY(tracing_->watchedRows().isEmpty());
    QVERIFY(tracing_->traceLines().isEmpty());
    QVERIFY(tracing_->repeatList().isEmpty());
    // After clearWatched, all eight places are free again.
    for (int kit = 0; kit < 8; ++kit)
        QCOMPARE(tracing_->watch(kit, QStringLiteral("Jq")), KitTracing::WatchResult::Added);
    // Another module ends the watches.
    tracing_->setModule(addModule(2));
    QVERIFY(tracing_->watchedRows().isEmpty());
}

void KitTracingTest::watchedKitsRecordEveryChange()
{
    const int index = addModule(1);
    tracing_->setModule(index);
    tracing_->watch(0x21, QStringLiteral("Jq"));
    tracing_->watch(0x22, QStringLiteral("Jq"));
    QSignalSpy added(tracing_.get(), &KitTracing::recordAdded);
    // Each sample advances the clock one second after its reply, so the samples land at :30 to
    // :36.
    Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(10, 20, 30)));
    auto sample = [&](int kit, int address, int code, int partner) {
        f_->modules().module(index).pollingQueue.append(KitTracing::statisticsRequest(2, kit));
        f_->station->mtx32().DispatchModuleReply(statisticsReply(2, kit, address, code, 0, partner, 1), index);
        Clock::advance(1000);
    };
    sample(0x21, 0x0100, 1, 0);        // dialling
    sample(0x21, 0x0100, 1, 0);        // the same: no record
    sample(0x21, 0x0100, 2, 0x22);     // talking to kit 22h
    sample(0x22, 0x0200, 2, 0x21);     // the other watched kit
    // Release updates the shown row only. The next sample equals the last record, so records
    // compare with the last record, not with the last shown state.
    sample(0x21, 0, 0, 0);             // released: shown, not recorded
    sample(0x21, 0x0100, 2, 0x22);     // back as before: no record either
    sample(0x21, 0x0300, 1, 0);        // a new call

    const TraceLine &line = tracing_->traceLines()[0];
    QCOMPARE(line.size(), 4);
    QVERIFY(line[0].text.isEmpty());
    QCOMPARE(line[1].time, QDateTime(QDate(2026, 3, 7), QTime(10, 20, 30)));
    // A record is kit; kind; address; state text; trunk; partner; direction, each followed by ";
    // ". The sample passed trunk 0 and direction 1.
    QCOMPARE(line[1].text, QStringLiteral("21; Jq; 0100; Набор номера; 0000; 0000; 0001;"));
    QCOMPARE(line[2].time, QDateTime(QDate(2026, 3, 7), QTime(10, 20, 32)));
    QCOMPARE(line[2].text, QStringLiteral("21; Jq; 0100; Разговор; 0000; 0022; 0001;"));
    QCOMPARE(line[3].time, QDateTime(QDate(2026, 3, 7), QTime(10, 20, 36)));
    QCOMPARE(line[3].text, QStringLiteral("21; Jq; 0300; Набор номера; 0000; 0000; 0001;"));
    // Kit 22h has its empty entry and one record.
    QCOMPARE(tracing_->traceLines()[1].size(), 2);
    QCOMPARE(added.size(), 4);
    // The first signal argument is 1 for the records of kit 21h and 2 for the third record, which
    // is kit 22h's.
    QCOMPARE(added[0][0].toInt(), 1);
    QCOMPARE(added[2][0].toInt(), 2);
    // Every record is an event too.
    QVERIFY(f_->told.contains(QStringLiteral("Трассировка: 21; Jq; 0100; Разговор; 0000; 0022; 0001;")));
    QCOMPARE(f_->told.filter(QStringLiteral("Трассировка: ")).size(), 4);
}

void KitTracingTest::pollTimerConditions_data()
{
    QTest::addColumn<int>("stativ");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("mainState");
    QTest::addColumn<int>("operationState");
    QTest::addColumn<bool>("sends");
    // Each row after the first breaks exactly one condition.
    QTest::newRow("all hold") << 1 << true << 0 << 1 << true;
    QTest::newRow("Stativ not 1") << 0 << true << 0 << 1 << false;
    QTest::newRow("server not connected") << 1 << false << 0 << 1 << false;
    QTest::newRow("no machine in RUN") << 1 << true << 4 << 1 << false;
    QTest::newRow("module reading") << 1 << true << 0 << 2 << false;
}

void KitTracingTest::pollTimerConditions()
{
    QFETCH(int, stativ);
    QFETCH(bool, connected);
    QFETCH(int, mainState);
    QFETCH(int, operationState);
    QFETCH(bool, sends);
    const int index = addModule(1);
    tracing_->setModule(index);
    tracing_->watch(0x21, QStringLiteral("Jq"));
    tracing_->watch(0x22, QStringLiteral("Ик"));
    TModulesCollectionItem &m = f_->modules().module(index);
    // The queue is emptied so the counts below come only from the ticks.
    m.pollingQueue.clear();
    settings_.stativ = stativ;
    connected_ = connected;
    m.mainState = quint8(mainState);
    m.operationState = quint8(operationState);

    // One tick queues both watched kits and sends the head. The sent request stays in the queue
    // while it is in flight.
    tracing_->tmrPaintTimer();
    QCOMPARE(sent_.size(), sends ? 1 : 0);
    QCOMPARE(m.pollingQueue.size(), sends ? 2 : 0);
    if (!sends)
        return;
    QCOMPARE(sent_[0].second, KitTracing::statisticsRequest(2, 0x21));
    // While a request is in flight a tick refills (below ten) but sends nothing more.
    tracing_->tmrPaintTimer();
    QCOMPARE(sent_.size(), 1);
    // From four, the next ticks add two each: 6, 8, 10. The fourth tick finds 10 and adds nothing.
    QCOMPARE(m.pollingQueue.size(), 4);
    for (int i = 0; i < 4; ++i)
        tracing_->tmrPaintTimer();
    QCOMPARE(m.pollingQueue.size(), KitTracing::kRefillBelow);
}

void KitTracingTest::hiddenTabPollsOnlyWatchedKits()
{
    const int index = addModule(1);
    tracing_->setModule(index);
    tracing_->setKind(KitTracing::KindOutgoing);
    tracing_->setStart(1);
    tracing_->setCount(16);
    tracing_->watch(0x300, QStringLiteral("Ик"));
    TModulesCollectionItem &m = f_->modules().module(index);
    m.pollingQueue.clear();
    // With nothing in flight, the tick may send.
    m.awaitingReply = false;
    sent_.clear();
    // With the range not polled, only the watched kit is queued, although a 16-kit range is set.
    tracing_->setRangePolled(false);
    tracing_->tmrPaintTimer();
    QCOMPARE(m.pollingQueue, (QList<QByteArray>{KitTracing::statisticsRequest(6, 0x300)}));
    QCOMPARE(sent_.size(), 1);
    m.pollingQueue.clear();
    m.awaitingReply = false;
    tracing_->setRangePolled(true);
    tracing_->tmrPaintTimer();
    // With the range polled, the 16 range kits come first and the watched kit after them.
    QCOMPARE(m.pollingQueue.size(), 17);
    QCOMPARE(m.pollingQueue.last(), KitTracing::statisticsRequest(6, 0x300));
}

void KitTracingTest::requestGivenUpMarksTheKit()
{
    const int index = addModule(1);
    tracing_->setModule(index);
    tracing_->setKind(KitTracing::KindOutgoing);
    // Start item 1 is kit 0, so the grid holds kits 0, 1 and 2, and kit 1 is both row 1 and
    // watched row 0.
    tracing_->setStart(1);
    tracing_->setCount(3);
    tracing_->watch(1, QStringLiteral("Ик"));
    TModulesCollectionItem &m = f_->modules().module(index);
    // Kit 0 was answered; kit 1 is the head, in flight, when its retries are spent.
    m.pollingQueue = {KitTracing::statisticsRequest(6, 1), KitTracing::statisticsRequest(6, 2), KitTracing::statisticsRequest(6, 1)};
    m.pendingRequest = KitTracing::statisticsRequest(6, 1);
    const qsizetype before = m.pollingQueue.size();
    // The in-flight request matches the queue head, kit 1. Only that head is removed; the later
    // request for kit 1 stays queued.
    tracing_->requestGivenUp(index);
    // A give-up marks every row of the kit, in the grid and in the watch list.
    QCOMPARE(tracing_->kitRows()[1][KitTracing::ColState], QStringLiteral("нет ответа"));
    QCOMPARE(tracing_->watchedRows()[0][KitTracing::ColState], QStringLiteral("нет ответа"));
    QVERIFY(tracing_->kitRows()[0][KitTracing::ColState].isEmpty());
    // The kits after it go on being polled.
    QCOMPARE(m.pollingQueue.size(), before - 1);
    QCOMPARE(m.pollingQueue.first(), KitTracing::statisticsRequest(6, 2));
    // No record for a kit that does not answer.
    QCOMPARE(tracing_->traceLines()[0].size(), 0);
    // A request of another kind is no business of tracing.
    m.pendingRequest = hex("b0 22 01 00 05 00");
    tracing_->requestGivenUp(index);
    QCOMPARE(m.pollingQueue.first(), KitTracing::statisticsRequest(6, 2));
}

void KitTracingTest::everyTextHasItsEnglish()
{
    // The language file is read from the source tree named by the environment variable. The test
    // fails if the file or any key of tracing::kAll has no English text.
    const LanguageFile english = LanguageFile::load(qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/lang/English.lng"));
    QVERIFY(english.exists());
    const QHash<QString, QString> strings = english.strings();
    for (const StringKey &k : tracing::kAll)
        QVERIFY2(!strings.value(QLatin1String(k.key)).isEmpty(), k.key);
    // STR919 has to carry an argument slot that arg(3) fills.
    QCOMPARE(strings.value(QStringLiteral("STR919")).arg(3), QStringLiteral("Line 3"));
}

// The tests use no widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(KitTracingTest)
#include "KitTracingTest.moc"
