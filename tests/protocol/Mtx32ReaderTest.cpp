/*
 * Drives the MTX32 reader with no link, feeding it framed replies and checking module records,
 * queues, events and signals. `ReaderFixture` swaps the request sender for a list, marking the
 * module as awaiting a reply just as a real send would. `answerAll` then pops each queued request,
 * has `TestModule` build the reply from its memory image and line table, and dispatches it back;
 * the reply can queue the next request. Other tests set queue and flag fields by hand and dispatch
 * one reply, to pin down how the queues advance, how replies are dropped, and how aborts and
 * skipped requests end a run.
 */
#include "app/StationFixture.h"

#include "app/Settings.h"
#include "platform/Bytes.h"
#include "protocol/Mtx32Codec.h"
#include "protocol/Mtx32Reader.h"

#include <QSignalSpy>
#include <QTimer>
#include <utility>

using namespace mtx32;

namespace {

// Spaces only aid reading: they are removed before parsing, so "b0 22 03" becomes the three bytes
// B0h 22h 03h.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// A reply buffer as the link hands it over: the length byte of the frame (body length - 2), then
// the body.
QByteArray frameReply(const QByteArray &body) { return QByteArray(1, char(body.size() - 2)) + body; }

// The values of one subscriber line as the test's module keeps them.
struct Line {
    int prefixIndex = 0;    // 0..31
    int tensUnits = 0;      // 0..127
    int klass = 0;          // 0..7 standard, 8..23 extended
    int cli = 0;
    // When false, `answer` sets reply bytes 15h and 16h to FFh after the class is written, so an
    // unequipped line carries no readable class.
    bool equipped = true;
};

// The module end of the exchange, written from the reply layouts: memory reads answered from a
// memory image with exactly the bytes asked for, class reads with two fixed words, subscriber reads
// from the lines above.
struct TestModule {
    // Zero-filled bytes; `setWord` stores little-endian at byte 2*address, so addresses here count
    // words, and a read that runs past the end comes back shorter from `mid`.
    QByteArray memory = QByteArray(0x30000, '\0');
    // Keyed by line number; a line with no entry answers as a default `Line` (equipped, all fields
    // zero).
    QMap<int, Line> lines;

    void setWord(int address, quint16 value) { putLe16(memory, 2 * address, value); }

    // Echoes the whole request as the start of the reply body, then appends data chosen by the
    // operation byte at request position 2; other operations get the echo alone.
    QByteArray answer(const QByteArray &request) const
    {
        const quint8 op = quint8(request[2]);
        QByteArray body = request;
        if (op == 0x03) {
            // The word address is little-endian at request bytes 4..5 and the count byte at 6
            // counts bytes: "b0 22 03 00 6d57 02" reads 2 bytes at byte offset 2*576Dh = AEDAh.
            const int address = getLe16(request, 4);
            const int count = quint8(request[6]);
            // A zero byte comes between the echo and the data, the layout
            // `memoryReplyStoresThirtyTwoBytes` builds by hand.
            body += '\0';
            body += memory.mid(2 * address, count);
        } else if (op == 0x04) {
            body += QByteArray(2, '\0');                    // r[7], r[8]
            body += hex("0110 0000");                       // W(9) = 1001h, W(0B) = 0
        } else if (op == 0x01) {
            const int n = getLe16(request, 4);
            const Line l = lines.value(n);
            QByteArray rec(24, '\0');                       // r[7..1E]
            // Positions are numbered as in the reply, so r is shifted down by 7 into the 24-byte
            // record.
            auto put = [&rec](int r, quint8 v) { rec[r - 7] = char(v); };
            // Bit 0 of the prefix index goes to bit 7 and the tens-and-units to the low 7 bits;
            // prefix 1 with 99 gives E3h here and 00h at 12h.
            put(0x11, quint8((l.prefixIndex & 1) << 7 | (l.tensUnits & 0x7F)));
            put(0x12, quint8(l.prefixIndex >> 1));
            // Extended classes keep class minus 8 in bits 3..6 of 13h, with 80h at 16h: class 13
            // gives 28h, class 23 gives 78h. Standard classes use the high nibble of 16h instead.
            if (l.klass >= 8) {
                put(0x13, quint8((l.klass - 8) << 3));
                put(0x16, 0x80);
            } else {
                put(0x16, quint8(l.klass << 4));
            }
            if (!l.equipped) {
                put(0x15, 0xFF);
                put(0x16, 0xFF);
            }
            put(0x1A, quint8(l.cli << 4));
            body += rec;
        }
        return frameReply(body);
    }
};

// A station whose reader sends into a list instead of the link; each send does what the request
// exchange does to the module record (current request, awaiting the reply).
struct ReaderFixture : StationFixture {
    // Each pair is (module index, request), in send order; `answerAll` and the tests take from the
    // front.
    QList<QPair<int, QByteArray>> sent;

    explicit ReaderFixture(const QString &options = {}, const QString &modulesIni = QStringLiteral("[0:1]\r\n"))
        : StationFixture(options, modulesIni)
    {
        // Mirrors the exchange's send, so that code checking `awaitingReply` or `currentRequest`
        // sees what it would after a real send.
        reader().setRequestSender([this](int index, const QByteArray &request) {
            TModulesCollectionItem &m = modules().module(index);
            m.currentRequest = request;
            m.awaitingReply = true;
            sent.append({index, request});
        });
    }

    Mtx32Reader &reader() { return station->mtx32(); }

    // Answers every request sent, one at a time, until nothing more is sent.
    int answerAll(const TestModule &peer)
    {
        int answered = 0;
        // Loops, not a single pass, because dispatching a reply can append the next request to
        // `sent`; it ends once a reply sends nothing.
        while (!sent.isEmpty()) {
            const auto [index, request] = sent.takeFirst();
            reader().DispatchModuleReply(peer.answer(request), index);
            ++answered;
        }
        return answered;
    }

    // Gives the registry position of the record for that module and line, or -1 when there is
    // none, as the transit test expects.
    int subscriberOf(int index, int line) { return modules().findSubscriber(index, line); }
};

// Only the type signature and the last-line word are set; all other memory reads return zeros.
TestModule mtx32Module(int lastLineWord)
{
    TestModule t;
    t.setWord(addr::kTypeSignature, 0x6D00);          // bytes 00h 6Dh
    t.setWord(addr::kLastLine, quint16(lastLineWord));
    return t;
}

} // namespace

// Each slot builds its own fixture, so no state carries over between tests or data rows.
class Mtx32ReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runReportStartsReadInPlanOrder_data();
    void runReportStartsReadInPlanOrder();
    void noReadWithoutRunningMachine();
    void fullReadDecodesEveryLine();
    void ikVkReadsComeBeforeSubscribers();
    void lastLineZeroReadsLineZeroOnly();
    void minLineAboveLastReadsNoSubscriber();
    void wrongSignatureAborts();
    void memoryReplyStoresThirtyTwoBytes_data();
    void memoryReplyStoresThirtyTwoBytes();

    void queueAdvance_data();
    void queueAdvance();
    void unansweredDataIsDropped();
    void repliesThatChangeNothing_data();
    void repliesThatChangeNothing();
    void diagnosticsLeaveTheQueues();
    void lineSwapRepeatedUntilDone_data();
    void lineSwapRepeatedUntilDone();
    void transitGoesToTheModuleOfTheSameServer();

    void queuedLineReadsRefreshTheTable();
    void queuedLineReadsNeedAnIdleModule();
    void abort_data();
    void abort();
    void skippedLastRequestEndsTheRun();
};

// ---- Full reads -------------------------------------------------------------------------------

void Mtx32ReaderTest::runReportStartsReadInPlanOrder_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QByteArray>("first");
    // Without options the plan starts with the 2-byte signature read; with `ISDN=1` it starts with
    // a 1-byte count read.
    QTest::newRow("without ISDN: the type signature first") << QString() << hex("b0 22 03 00 6d57 02");
    QTest::newRow("with ISDN: its count first") << QStringLiteral("ISDN=1\r\n") << hex("b0 22 03 03 e094 01");
}

void Mtx32ReaderTest::runReportStartsReadInPlanOrder()
{
    QFETCH(QString, options);
    QFETCH(QByteArray, first);
    ReaderFixture f(options);
    const int index = f.modules().AddModule(0, 1, 2);
    f.modules().SetModuleState(index, 6, 0);          // the reserve machine comes into RUN
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent[0].second, first);
    const TModulesCollectionItem &m = f.modules().module(index);
    QCOMPARE(m.operationState, 2);
    // The whole plan is still queued, including the request just sent, because the head leaves
    // only when its reply arrives. The ISDN flag is taken from whether the row gave options.
    QCOMPARE(m.dataQueue, readPlan(!options.isEmpty()));
    QVERIFY(m.progressActive);
    QVERIFY(f.eventMessages().contains(QStringLiteral("Начинаем чтение данных: связь установлена в первый раз")));
}

void Mtx32ReaderTest::noReadWithoutRunningMachine()
{
    ReaderFixture f;
    const int index = f.modules().AddModule(0, 1, 2);
    // With machine states 1 and 5, an explicit read request sends nothing and leaves the module as
    // it was.
    f.modules().SetModuleState(index, 1, 5);
    f.reader().StartModuleRead(index, QStringLiteral("пользователь дал команду на чтение"));
    QVERIFY(f.sent.isEmpty());
    QCOMPARE(f.modules().module(index).operationState, 1);
    QVERIFY(f.modules().module(index).dataQueue.isEmpty());
}

void Mtx32ReaderTest::fullReadDecodesEveryLine()
{
    ReaderFixture f(QStringLiteral("NumCount=5\r\n"));
    // The last line is the low 11 bits, F803h & 7FFh = 3, which gives four subscriber reads after
    // the plan, hence plan size + 4 below.
    TestModule peer = mtx32Module(0xF803);            // lines 0..3
    peer.setWord(0x6E10 + 64, 0x0004);                 // prefix position 0: digits 0 0 4 0 0 -> "400"
    peer.setWord(0x6E10 + 96, 0x0010);                 // prefix position 1: digits 0 0 0 1 0 -> "010"
    peer.setWord(0x6280, 0x0020);                      // lines 0..127: packet-table index 2
    peer.setWord(0x5E40 + 2, 0x0C00);                  // packet 3 in both directions
    peer.setWord(0x5E80 + 2, 0x0C00);
    peer.setWord(0x7120 + 1, 0x0300);                  // packet 3: position 2*1 + 3
    peer.lines[0] = {0, 12, 3, 2, true};
    peer.lines[1] = {1, 99, 13, 9, true};
    // Unequipped: its class byte becomes FFh, so the class is left unchecked below and the prefix
    // index reads back as 255.
    peer.lines[2] = {0, 0, 0, 0, false};
    peer.lines[3] = {1, 5, 23, 0, true};

    const int index = f.modules().AddModule(0, 1, 2);
    QSignalSpy subscribers(&f.reader(), &Mtx32Reader::subscribersChanged);
    QSignalSpy classes(&f.reader(), &Mtx32Reader::classesChanged);
    QSignalSpy memoryView(&f.reader(), &Mtx32Reader::memoryImageLoaded);
    QSignalSpy branch(&f.reader(), &Mtx32Reader::moduleBranchRebuildRequested);
    QSignalSpy status(&f.modules(), &ModuleRegistry::statusLineChanged);
    f.modules().SetModuleState(index, 0, 0);
    const int answered = f.answerAll(peer);
    // `SetModuleState` above starts the read; `answerAll` then runs it to the end with no other
    // driver.
    QCOMPARE(answered, readPlan(false).size() + 4);

    const TModulesCollectionItem &m = f.modules().module(index);
    QCOMPARE(m.operationState, 1);
    QCOMPARE(m.dataState, 1);
    QVERIFY(m.imageAnalysed);
    QVERIFY(!m.progressActive);
    QCOMPARE(m.MaxJqNr, 2047);
    QCOMPARE(m.prefixTable.size(), 128);
    QCOMPARE(m.prefixTable[0], QStringLiteral("400"));
    QCOMPARE(m.prefixTable[1], QStringLiteral("010"));
    QCOMPARE(m.koRecords[0][0], quint8(1));            // W(9) 1001h: byte 0 = 1, bit 0 set
    QCOMPARE(m.koRecords[23][1], quint8(1));
    QCOMPARE(subscribers.size(), 1);
    QCOMPARE(classes.size(), 1);
    QCOMPARE(memoryView.size(), 1);
    QCOMPARE(branch.size(), 1);
    QCOMPARE(f.eventMessages().count(QStringLiteral("Чтение данных завершено")), 1);
    // The status line is empty again after the run, so empty texts in the spy are skipped when the
    // highest percentage is found.
    QCOMPARE(f.modules().statusLineText(), QString());
    // Progress was shown per reply and came close to the whole before the end.
    int highest = 0;
    for (const QList<QVariant> &args : status) {
        const QString text = args[0].toString();
        if (!text.isEmpty())
            highest = qMax(highest, text.section(u' ', 1, 1).remove(u'%').toInt());
    }
    QVERIFY2(highest >= 90, qPrintable(QString::number(highest)));

    QCOMPARE(f.modules().subscriberCount(), 4);
    for (auto it = peer.lines.cbegin(); it != peer.lines.cend(); ++it) {
        const int pos = f.subscriberOf(index, it.key());
        QVERIFY(pos >= 0);
        const TSubscrCollectionItem &s = f.modules().subscriber(pos);
        QCOMPARE(bool(s.equipped), it->equipped);
        QCOMPARE(s.prefixIndex, it->equipped ? it->prefixIndex : 255);
        QCOMPARE(s.tensUnits, it->tensUnits);
        QCOMPARE(s.cliCategory, it->cli);
        if (it->equipped)
            QCOMPARE(s.classOfService, it->klass);
        QCOMPARE(s.packetNumber, 3);
        QCOMPARE(s.groupPosition, 5);
        // The directory lookup gave the new record its default ident number.
        QCOMPARE(s.directory().identNumber, 100000 + it.key());
    }
}

void Mtx32ReaderTest::ikVkReadsComeBeforeSubscribers()
{
    ReaderFixture f(QStringLiteral("IkVk=1\r\n"));
    TestModule peer = mtx32Module(0x0001);
    peer.setWord(0x6A10 + 2, 0x0010);                  // IK row 2, circuit 4
    peer.setWord(0x6BC0 + 20, 0x0001);                 // VK row 20, circuit 0
    const int index = f.modules().AddModule(0, 1, 2);
    f.modules().SetModuleState(index, 0, 0);
    // Answer up to and including the analysis trigger.
    while (!f.sent.isEmpty()) {
        const auto [i, request] = f.sent.takeFirst();
        f.reader().DispatchModuleReply(peer.answer(request), i);
        // Stops right after the reply to the 32-byte read at the last-line word. The queue is
        // checked at that point, before the reads it added are answered.
        if (request == memoryRead(kBankMain, addr::kLastLine, 0x20))
            break;
    }
    const QList<QByteArray> &queue = f.modules().module(index).dataQueue;
    const QList<QByteArray> tail = queue.mid(queue.size() - 4);
    QCOMPARE(tail, (QList<QByteArray>{hex("b0 22 06 01 2400"), hex("b0 22 06 02 4001"), subscriberRead(0),
                                      subscriberRead(1)}));
    // The value replies land in the table.
    f.reader().DispatchModuleReply(frameReply(hex("b0 22 06 01 2400 7e")), index);
    QCOMPARE(f.modules().module(index).ikVkTable[2][TModulesCollectionItem::IkVkIkValue + 4], quint8(0x7E));
}

void Mtx32ReaderTest::lastLineZeroReadsLineZeroOnly()
{
    ReaderFixture f;
    const int index = f.modules().AddModule(0, 1, 2);
    // State pair 0, 6 starts a read as well; each request is recorded before it is answered, so
    // `all` keeps the full order.
    f.modules().SetModuleState(index, 0, 6);
    QList<QByteArray> all;
    TestModule peer = mtx32Module(0x7800);             // low 11 bits 000h
    while (!f.sent.isEmpty()) {
        const auto [i, request] = f.sent.takeFirst();
        all.append(request);
        f.reader().DispatchModuleReply(peer.answer(request), i);
    }
    QCOMPARE(all.count(subscriberRead(0)), 1);
    QCOMPARE(all.size(), readPlan(false).size() + 1);
    QCOMPARE(all.last(), subscriberRead(0));
    QCOMPARE(f.modules().module(index).dataState, 1);
}

void Mtx32ReaderTest::minLineAboveLastReadsNoSubscriber()
{
    ReaderFixture f({}, QStringLiteral("[0:1]\r\nMinJqNr=20\r\n"));
    const int index = f.modules().AddModule(0, 1, 2);
    QSignalSpy ended(&f.reader(), &Mtx32Reader::runEnded);
    f.modules().SetModuleState(index, 0, 0);
    QCOMPARE(f.answerAll(mtx32Module(0x001F)), readPlan(false).size());   // last line 1Fh, first 20h
    const TModulesCollectionItem &m = f.modules().module(index);
    QCOMPARE(f.modules().subscriberCount(), 0);
    QCOMPARE(m.operationState, 1);
    QVERIFY(!m.progressActive);
    // No completion message and no read state, but `runEnded` still fires once, so listeners see
    // the run finish.
    QCOMPARE(m.dataState, 0);
    QVERIFY(!f.eventMessages().contains(QStringLiteral("Чтение данных завершено")));
    QCOMPARE(ended.size(), 1);
}

void Mtx32ReaderTest::wrongSignatureAborts()
{
    ReaderFixture f;
    const int index = f.modules().AddModule(0, 1, 2);
    f.modules().SetModuleState(index, 0, 0);
    // Memory apart from the signature stays zero; no reply gets far enough to use it.
    TestModule peer;
    peer.setWord(addr::kTypeSignature, 0x0120);        // not 00h 6Dh
    // The signature reply ends the run at once, so only that one request was sent and answered.
    QCOMPARE(f.answerAll(peer), 1);                    // nothing is sent after the signature
    const TModulesCollectionItem &m = f.modules().module(index);
    QCOMPARE(m.operationState, 1);
    QCOMPARE(m.dataState, 0);                          // never read: stays "не прочитан"
    QVERIFY(m.dataQueue.isEmpty());
    QVERIFY(!m.awaitingReply);
    QVERIFY(!m.progressActive);
    QVERIFY(f.eventMessages().contains(
        QStringLiteral("Не удалось произвести чтение данных: MTX32 ожидается, но MTX128 найден")));
}

void Mtx32ReaderTest::memoryReplyStoresThirtyTwoBytes_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("data");     // what the module sends after the zero byte
    QTest::newRow("count 1") << hex("b0 22 03 03 e094 01") << hex("07");
    QTest::newRow("count 2: the type signature") << hex("b0 22 03 00 6d57 02") << hex("006d");
    QTest::newRow("count 8: service nibbles") << hex("b0 22 03 00 0460 08") << hex("0102030405060708");
    QTest::newRow("count 20") << hex("b0 22 03 03 e095 14") << QByteArray(20, '\x21');
}

void Mtx32ReaderTest::memoryReplyStoresThirtyTwoBytes()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, data);
    ReaderFixture f;
    const int index = f.modules().AddModule(0, 1, 2);
    TModulesCollectionItem &m = f.modules().module(index);
    const quint16 address = getLe16(request, 4);
    // Fills 64 bytes with 55h first, so the check can show which of them the reply overwrote.
    storeMemory(m.memoryImage, address, QByteArray(64, '\x55'));
    m.operationState = 2;
    // A second request is queued so the run goes on after this reply, and the test can see the
    // head leave.
    m.dataQueue = {request, subscriberRead(0)};
    m.currentRequest = request;
    m.awaitingReply = true;
    f.reader().DispatchModuleReply(frameReply(request + QByteArray(1, '\0') + data), index);
    // 32 bytes are stored whatever the count: the bytes sent, zeros for the rest; the word after
    // them keeps its old content.
    const QByteArray stored = m.memoryImage.mid(2 * address, 64);
    // For the count-2 row: 00h 6Dh, 30 zeros, then 32 bytes of 55h untouched.
    QCOMPARE(stored, data + QByteArray(32 - data.size(), '\0') + QByteArray(32, '\x55'));
    QCOMPARE(m.operationState, 2);            // the signature 00h 6Dh does not abort
    QCOMPARE(m.dataQueue, QList<QByteArray>{subscriberRead(0)});
}

// ---- The queue advance ------------------------------------------------------------------------

void Mtx32ReaderTest::queueAdvance_data()
{
    QTest::addColumn<QList<QByteArray>>("data");
    QTest::addColumn<QList<QByteArray>>("polling");
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QList<QByteArray>>("dataAfter");
    QTest::addColumn<QList<QByteArray>>("pollingAfter");
    QTest::addColumn<QByteArray>("sentAfter");
    QTest::addColumn<bool>("awaiting");

    // Two polling and two data requests, with a reply for each kind; both replies echo their
    // request.
    const QByteArray p1 = hex("b0 21 01 00 0500"), p2 = hex("b0 21 01 00 0600");
    const QByteArray d1 = subscriberRead(1), d2 = subscriberRead(2);
    const QByteArray board = frameReply(hex("b0 21 01 00 0500 02"));
    const QByteArray line1 = frameReply(hex("b0 22 01 00 0100 0000") + QByteArray(24, '\0'));
    QTest::newRow("polling only: its head goes, the next is sent")
        << QList<QByteArray>{} << QList<QByteArray>{p1, p2} << p1 << board
        << QList<QByteArray>{} << QList<QByteArray>{p2} << p2 << false;
    QTest::newRow("data head in flight: it goes, the next data request is sent")
        << QList<QByteArray>{d1, d2} << QList<QByteArray>{p1} << d1 << line1
        << QList<QByteArray>{d2} << QList<QByteArray>{p1} << d2 << false;
    // Data goes before polling once the in-flight request is answered: the polling head leaves and
    // the data head is sent.
    QTest::newRow("polling request in flight while data waits: polling head goes, data head is sent")
        << QList<QByteArray>{d1} << QList<QByteArray>{p1} << p1 << board
        << QList<QByteArray>{d1} << QList<QByteArray>{} << d1 << false;
    QTest::newRow("last polling request: nothing more to send")
        << QList<QByteArray>{} << QList<QByteArray>{p1} << p1 << board
        << QList<QByteArray>{} << QList<QByteArray>{} << QByteArray() << false;
    // A call report answers no request: the reply timer runs on, and the advance still takes the head.
    QTest::newRow("call report while polling")
        << QList<QByteArray>{} << QList<QByteArray>{p1, p2} << p1 << frameReply(hex("b0 25 12 34 56"))
        << QList<QByteArray>{} << QList<QByteArray>{p2} << p2 << true;
}

void Mtx32ReaderTest::queueAdvance()
{
    QFETCH(QList<QByteArray>, data);
    QFETCH(QList<QByteArray>, polling);
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, reply);
    QFETCH(QList<QByteArray>, dataAfter);
    QFETCH(QList<QByteArray>, pollingAfter);
    QFETCH(QByteArray, sentAfter);
    QFETCH(bool, awaiting);

    ReaderFixture f;
    const int index = f.modules().AddModule(0, 1, 2);
    TModulesCollectionItem &m = f.modules().module(index);
    m.dataQueue = data;
    m.pollingQueue = polling;
    m.currentRequest = current;
    m.awaitingReply = true;
    // Started by hand, so the test can see whether the reply stops the timer.
    m.replyTimer->start(60000);
    QSignalSpy board(&f.reader(), &Mtx32Reader::boardStateReported);

    f.reader().DispatchModuleReply(reply, index);
    QCOMPARE(m.dataQueue, dataAfter);
    QCOMPARE(m.pollingQueue, pollingAfter);
    // A reply sends at most one request, the new head, so only the last entry is compared.
    QCOMPARE(f.sent.isEmpty() ? QByteArray() : f.sent.last().second, sentAfter);
    QCOMPARE(f.sent.size(), sentAfter.isEmpty() ? 0 : 1);
    // Checked only when nothing was sent, because the fixture's sender sets `awaitingReply` to
    // true again.
    if (sentAfter.isEmpty())
        QCOMPARE(m.awaitingReply, awaiting);
    // Position 2 of the buffer is the group byte, one after the body's B0h because of the length
    // byte `frameReply` adds.
    if (quint8(reply[2]) == 0x21) {
        QVERIFY(!m.replyTimer->isActive());
        QCOMPARE(board.size(), 1);
        QCOMPARE(board[0], (QList<QVariant>{index, 5, 1}));   // packet 5, state 2 -> status 1
    } else if (quint8(reply[2]) == 0x25) {
        QVERIFY(m.replyTimer->isActive());
    }
}

void Mtx32ReaderTest::unansweredDataIsDropped()
{
    // Module data while no request is queued is not decoded; the reply still ends the wait.
    ReaderFixture f;
    const int index = f.modules().AddModule(0, 1, 2);
    TModulesCollectionItem &m = f.modules().module(index);
    m.awaitingReply = true;
    m.replyTimer->start(60000);
    f.reader().DispatchModuleReply(frameReply(hex("b0 22 01 00 0700 0000") + QByteArray(24, '\0')), index);
    QCOMPARE(f.modules().subscriberCount(), 0);
    QVERIFY(!m.awaitingReply);
    QVERIFY(!m.replyTimer->isActive());
    QVERIFY(f.sent.isEmpty());
}

void Mtx32ReaderTest::repliesThatChangeNothing_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Body "b0 22 01 00 0100" is six bytes; a length of 2 is below 3, and 9 claims more than
    // follows it.
    QTest::newRow("length byte below 3") << hex("02 b0 22 01 00 0100");
    QTest::newRow("length byte beyond the bytes received") << hex("09 b0 22 01 00 0100");
    QTest::newRow("unknown group") << frameReply(hex("b0 30 01 00 0100"));
    QTest::newRow("empty") << QByteArray();
}

void Mtx32ReaderTest::repliesThatChangeNothing()
{
    QFETCH(QByteArray, reply);
    ReaderFixture f;
    const int index = f.modules().AddModule(0, 1, 2);
    TModulesCollectionItem &m = f.modules().module(index);
    m.dataQueue = {subscriberRead(1), subscriberRead(2)};
    m.currentRequest = subscriberRead(1);
    m.awaitingReply = true;
    m.replyTimer->start(60000);
    f.reader().DispatchModuleReply(reply, index);
    // Every part of the wait is unchanged: queue, flag, timer, records, sends.
    QCOMPARE(m.dataQueue.size(), 2);
    QVERIFY(m.awaitingReply);
    QVERIFY(m.replyTimer->isActive());
    QCOMPARE(f.modules().subscriberCount(), 0);
    QVERIFY(f.sent.isEmpty());
}

void Mtx32ReaderTest::diagnosticsLeaveTheQueues()
{
    // `DiagType=4` in the module section becomes the last value the signal carries.
    ReaderFixture f({}, QStringLiteral("[0:1]\r\nDiagType=4\r\n"));
    const int index = f.modules().AddModule(0, 1, 2);
    TModulesCollectionItem &m = f.modules().module(index);
    m.dataQueue = {subscriberRead(1)};
    m.currentRequest = subscriberRead(1);
    m.awaitingReply = true;
    QSignalSpy diag(&f.reader(), &Mtx32Reader::diagnosticsResultReceived);
    f.reader().DispatchModuleReply(frameReply(hex("b0 23 01 02 11 22 3301 44 55 66 77")), index);
    QCOMPARE(diag.size(), 1);
    // view, task, packet, LNAinCas, error, step, range, value, diagnostics type
    QCOMPARE(diag[0], (QList<QVariant>{index, 2, 0x11, 0x22, 0x0133, 0x44, 0x55, 0x66, 0x77, 4}));
    // A diagnostics reply does not answer the data request in flight, so the queue and the wait
    // stay as they were.
    QCOMPARE(m.dataQueue.size(), 1);
    QVERIFY(m.awaitingReply);
    QVERIFY(f.sent.isEmpty());
}

void Mtx32ReaderTest::lineSwapRepeatedUntilDone_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("repeated");
    QTest::newRow("done: 01 00") << hex("01 00") << false;
    QTest::newRow("refused: 00 00") << hex("00 00") << true;
    QTest::newRow("busy: 01 01") << hex("01 01") << true;
}

void Mtx32ReaderTest::lineSwapRepeatedUntilDone()
{
    QFETCH(QByteArray, status);
    QFETCH(bool, repeated);
    ReaderFixture f;
    const int index = f.modules().AddModule(0, 1, 2);
    TModulesCollectionItem &m = f.modules().module(index);
    // The reply is this request plus a two-byte status; only 01h 00h counts as done.
    const QByteArray swap = hex("b0 22 05 01 0300 0400");
    m.dataQueue = {swap, subscriberRead(4)};
    m.currentRequest = swap;
    m.awaitingReply = true;
    f.reader().DispatchModuleReply(frameReply(swap + status), index);
    const QList<QByteArray> expected =
        repeated ? QList<QByteArray>{swap, subscriberRead(4)} : QList<QByteArray>{subscriberRead(4)};
    QCOMPARE(m.dataQueue, expected);
    // Exactly one send either way: the swap again when it stays at the head, or else the
    // subscriber read behind it.
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent[0].second, expected.first());
}

void Mtx32ReaderTest::transitGoesToTheModuleOfTheSameServer()
{
    // Module 7 is set up on both servers, each relayed through module 5, so the reply arriving at
    // module 5 of server 0 must go to module 7 of server 0.
    ReaderFixture f({}, QStringLiteral("[0:5]\r\n[1:7]\r\nThrough=5\r\nNapr=2\r\n[0:7]\r\nThrough=5\r\nNapr=2\r\n"));
    const int elsewhere = f.modules().AddModule(1, 7, 2);   // relayed through module 5 of server 1
    const int relay = f.modules().AddModule(0, 5, 2);
    const int target = f.modules().AddModule(0, 7, 2);
    TModulesCollectionItem &t = f.modules().module(target);
    t.dataQueue = {subscriberRead(3)};
    t.currentRequest = subscriberRead(3);
    t.awaitingReply = true;

    QByteArray inner = hex("b0 22 01 00 0300 0000") + QByteArray(24, '\0');
    // The inner body has no length byte, so reply position 11h is index 10h here; 2Ah with bit 7
    // clear is tens-and-units 42, prefix bit 0.
    inner[0x11 - 1] = char(0x2A);                            // tens and units 42
    // The inner length byte follows the same rule as `frameReply`: 32 bytes give 1Eh.
    const QByteArray wrapped = hex("b0 21 07 01") + QByteArray(1, char(inner.size() - 2)) + hex("02") + inner;
    f.reader().DispatchModuleReply(frameReply(wrapped), relay);

    const int pos = f.subscriberOf(target, 3);
    QVERIFY(pos >= 0);
    QCOMPARE(f.modules().subscriber(pos).tensUnits, 42);
    QCOMPARE(f.subscriberOf(elsewhere, 3), -1);
    // The transit reply answers the target's request: its queue empties and its wait ends, though
    // the reply came in on the relay's link.
    QVERIFY(t.dataQueue.isEmpty());
    QVERIFY(!t.awaitingReply);
}

// ---- Line re-reads, aborts and skipped requests -----------------------------------------------

void Mtx32ReaderTest::queuedLineReadsRefreshTheTable()
{
    ReaderFixture f;
    const int index = f.modules().AddModule(0, 1, 2);
    TModulesCollectionItem &m = f.modules().module(index);
    // Set to 1 by hand; the read here is started on a module that was read before.
    m.dataState = 1;
    // This polling request waits behind the line reads; after they finish it goes out.
    m.pollingQueue = {hex("b0 21 01 00 0500")};
    QSignalSpy subscribers(&f.reader(), &Mtx32Reader::subscribersChanged);
    // Only the first read goes out at once; the next goes when its reply arrives.
    QCOMPARE(f.reader().queueSubscriberReads(index, {0x10, 0x11}), Mtx32Reader::QueueResult::Started);
    QCOMPARE(m.operationState, 2);
    QVERIFY(m.progressActive);
    QCOMPARE(m.refreshFlags & TModulesCollectionItem::kRefreshSubscribers, TModulesCollectionItem::kRefreshSubscribers);
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent[0].second, subscriberRead(0x10));

    // No signature or memory is needed: only subscriber reads are answered.
    TestModule peer;
    peer.lines[0x10] = {0, 7, 1, 0, true};
    peer.lines[0x11] = {1, 8, 2, 0, true};
    // Answer the two reads; the polling request waiting behind them goes out next.
    for (int k = 0; k < 2; ++k) {
        const auto [i, request] = f.sent.takeFirst();
        f.reader().DispatchModuleReply(peer.answer(request), i);
    }
    // The table is refreshed once for the batch, not once per line, and the refresh flag is then
    // cleared.
    QCOMPARE(subscribers.size(), 1);
    QCOMPARE(m.refreshFlags & TModulesCollectionItem::kRefreshSubscribers, 0);
    QCOMPARE(m.operationState, 1);
    QVERIFY(!m.progressActive);
    QCOMPARE(f.modules().subscriber(f.subscriberOf(index, 0x11)).tensUnits, 8);
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent[0].second, hex("b0 21 01 00 0500"));
}

void Mtx32ReaderTest::queuedLineReadsNeedAnIdleModule()
{
    // Module 4 is added with type 4 and its own ini section, so the call gets a module that is not
    // MTX.
    ReaderFixture f({}, QStringLiteral("[0:1]\r\n[0:4]\r\nBaseAddr=1000\r\nHndCount=2\r\nNumValency=5\r\n"));
    const int index = f.modules().AddModule(0, 1, 2);
    const int lbr8 = f.modules().AddModule(0, 4, 4);
    TModulesCollectionItem &m = f.modules().module(index);
    QCOMPARE(f.reader().queueSubscriberReads(index, {}), Mtx32Reader::QueueResult::NothingToRead);
    QCOMPARE(f.reader().queueSubscriberReads(lbr8, {1}), Mtx32Reader::QueueResult::NotMtx);
    // An index with no module gives the same result as the non-MTX module.
    QCOMPARE(f.reader().queueSubscriberReads(99, {1}), Mtx32Reader::QueueResult::NotMtx);
    m.awaitingReply = true;                                  // a polling request is in flight
    QCOMPARE(f.reader().queueSubscriberReads(index, {1}), Mtx32Reader::QueueResult::Busy);
    m.awaitingReply = false;
    m.operationState = 3;                                    // a write runs
    m.dataQueue = {hex("b0 22 81 33 0100")};
    // A refused call leaves the write's queue and state as they were and sends nothing.
    QCOMPARE(f.reader().queueSubscriberReads(index, {1}), Mtx32Reader::QueueResult::Busy);
    QCOMPARE(m.dataQueue.size(), 1);
    QCOMPARE(m.operationState, 3);
    QVERIFY(f.sent.isEmpty());
}

void Mtx32ReaderTest::abort_data()
{
    QTest::addColumn<int>("operationState");
    QTest::addColumn<int>("dataState");
    QTest::addColumn<int>("dataStateAfter");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QByteArray>("pending");   // the request in flight
    QTest::newRow("read of a module never read") << 2 << 0 << 0
                                                 << "Не удалось произвести чтение данных: нет связи с модулем" << QByteArray();
    // A module read before goes from data state 1 to 2 when a read fails, while one never read
    // stays at 0.
    QTest::newRow("read of a module read before") << 2 << 1 << 2
                                                  << "Не удалось произвести чтение данных: нет связи с модулем" << QByteArray();
    // A failed write goes from data state 3 to 6.
    QTest::newRow("write") << 3 << 3 << 6 << "Не удалось произвести запись данных: нет связи с модулем" << QByteArray();
    // Outside a read or a write the request is named by what it was.
    QTest::newRow("board poll") << 1 << 1 << 1
                                << "Не удалось произвести опрос состояния платы 5 (B0 21 01 00 05 00): нет связи с модулем"
                                << QByteArray::fromHex("b02101000500");
    // The line number in the text is the little-endian word from request bytes 4..5: A5h 01h gives
    // 1A5.
    QTest::newRow("subscriber read") << 1 << 1 << 1
                                     << "Не удалось произвести чтение данных абонента ЛНА 1A5 (B0 22 01 00 A5 01): нет связи с модулем"
                                     << QByteArray::fromHex("b0220100a501");
    QTest::newRow("unknown request") << 1 << 1 << 1 << "Не удалось произвести запрос к модулю (B0 2F 09): нет связи с модулем"
                                     << QByteArray::fromHex("b02f09");
    // With no pending request and no run, the request is named by the placeholder shown.
    QTest::newRow("nothing known") << 1 << 1 << 1 << "Не удалось произвести ???: нет связи с модулем" << QByteArray();
}

void Mtx32ReaderTest::abort()
{
    QFETCH(int, operationState);
    QFETCH(int, dataState);
    QFETCH(int, dataStateAfter);
    QFETCH(QString, event);
    QFETCH(QByteArray, pending);
    ReaderFixture f;
    const int index = f.modules().AddModule(0, 1, 2);
    f.modules().SetModuleState(index, 6, 6);
    TModulesCollectionItem &m = f.modules().module(index);
    m.pendingRequest = pending;
    m.operationState = quint8(operationState);
    m.dataState = quint8(dataState);
    m.dataQueue = {subscriberRead(1)};
    m.awaitingReply = true;
    m.awaitingAck = true;
    m.progressActive = true;
    m.progressValue = 40;
    // Every flag, queue, progress value and the timer is set, so the checks show that the abort
    // clears all of them.
    m.replyTimer->start(60000);
    // A machine reporting "no connection" ends a running exchange through the registry.
    if (operationState == 1)
        f.reader().AbortModuleExchange(index, QStringLiteral("нет связи с модулем"), 1);
    else
        f.modules().SetModuleState(index, 3, 3);
    QCOMPARE(m.dataState, dataStateAfter);
    QCOMPARE(m.operationState, 1);
    QVERIFY(m.dataQueue.isEmpty());
    QVERIFY(!m.awaitingReply);
    QVERIFY(!m.awaitingAck);
    QVERIFY(!m.progressActive);
    QCOMPARE(m.progressValue, 0.0f);
    QVERIFY(!m.replyTimer->isActive());
    // Only the last event is compared, because earlier setup may log other messages.
    QCOMPARE(f.eventMessages().last(), event);
}

void Mtx32ReaderTest::skippedLastRequestEndsTheRun()
{
    // The last request of a run went unanswered and was skipped: the run ends as when it is answered,
    // and a write with a skipped command is not reported as written.
    for (const int state : {2, 3}) {
        ReaderFixture f;
        int skipped = 1;
        // Reports one skipped request on the first call, then 0. `skipped` at 0 afterwards shows
        // that the reporter was consulted.
        f.reader().setSkippedReporter([&skipped](int) { return std::exchange(skipped, 0); });
        const int index = f.modules().AddModule(0, 1, 2);
        TModulesCollectionItem &m = f.modules().module(index);
        QSignalSpy ended(&f.reader(), &Mtx32Reader::runEnded);
        m.operationState = quint8(state);
        m.progressActive = true;
        m.refreshFlags = TModulesCollectionItem::kRefreshSubscribers;
        // Ends the run with no reply dispatched, as when its last request was skipped.
        f.reader().finishSkippedRun(index);
        QCOMPARE(m.operationState, 1);
        QVERIFY(!m.progressActive);
        // A read ends at 1, as if answered; a write with a skipped command ends at 6, not the 5 a
        // complete write leaves in the simulator test.
        QCOMPARE(m.dataState, state == 2 ? 1 : 6);
        QCOMPARE(m.refreshFlags, 0);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(skipped, 0);
    }
}

// Runs the slots with a QCoreApplication; nothing here needs a GUI.
QTEST_GUILESS_MAIN(Mtx32ReaderTest)
#include "Mtx32ReaderTest.moc"
