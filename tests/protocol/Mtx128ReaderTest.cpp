// The MTX reader with a module of the 128-line family, against a module written here from the reply
// layouts: the first "RUN" starts the 128-line plan; the analysis reads the board types and the
// tables and queues the lines up to the limit; each family refuses the other's signature; the
// dispatch differences (unsolicited module data decoded, no transit, the detailed characteristics
// handed on, no remaining count for call reports); replies of no MTX group dropped and counted.

#include "app/StationFixture.h"

#include "platform/Bytes.h"
#include "protocol/Mtx128Codec.h"
#include "protocol/Mtx32Reader.h"

#include <QSignalSpy>

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
QByteArray frameReply(const QByteArray &body) { return QByteArray(1, char(body.size() - 2)) + body; }

// The module end: memory reads from a word-addressed memory (exactly the bytes asked for), class
// reads with zero words, subscriber reads with the MTX128 record of line n: prefix n mod 100,
// tens n mod 100, CLI n mod 10, standard class n mod 8.
struct TestModule {
    QByteArray memory = QByteArray(0x40000, '\0');
    void setWord(int address, quint16 value) { putLe16(memory, 2 * address, value); }

    QByteArray answer(const QByteArray &request) const
    {
        QByteArray body = request;
        const quint8 op = quint8(request[2]);
        if (op == 0x03) {
            body += '\0';
            body += memory.mid(2 * getLe16(request, 4), quint8(request[6]));
        } else if (op == 0x04) {
            body += QByteArray(6, '\0');
        } else if (op == 0x01) {
            const int n = getLe16(request, 4);
            QByteArray rec(24, '\0');                        // r[7..1E]
            const int prefix = n % 100;
            rec[0x11 - 7] = char((prefix & 1) << 7 | n % 100);
            rec[0x12 - 7] = char(prefix >> 1);
            rec[0x15 - 7] = char((n % 10) << 4);
            rec[0x16 - 7] = char((n % 8) << 4);
            body += rec;
        }
        return frameReply(body);
    }
};

struct ReaderFixture : StationFixture {
    QList<QPair<int, QByteArray>> sent;
    int index = -1;

    explicit ReaderFixture(const QString &keys = {})
        : StationFixture({}, QStringLiteral("[0:1]\r\nMTX128=1\r\n") + keys + QStringLiteral("[0:2]\r\n"))
    {
        reader().setRequestSender([this](int i, const QByteArray &request) {
            TModulesCollectionItem &m = modules().module(i);
            m.currentRequest = request;
            m.awaitingReply = true;
            sent.append({i, request});
        });
        index = modules().AddModule(0, 1, 2);
    }
    Mtx32Reader &reader() { return station->mtx32(); }
    TModulesCollectionItem &module() { return modules().module(index); }
    int answerAll(const TestModule &peer)
    {
        int n = 0;
        while (!sent.isEmpty()) {
            const auto [i, request] = sent.takeFirst();
            reader().DispatchModuleReply(peer.answer(request), i);
            ++n;
        }
        return n;
    }
};

TestModule mtx128Module(quint16 lastLineWord)
{
    TestModule t;
    t.setWord(0x576D, 0x5E80);              // bytes 80h 5Eh
    t.setWord(0x5F92, lastLineWord);
    return t;
}

} // namespace

class Mtx128ReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fullReadByThe128LinePlan();
    void configuredMaximumLimitsTheLines();
    void signatures_data();
    void signatures();
    void dispatchDifferences();
    void repliesOfNoMtxGroupAreDroppedAndCounted();
};

void Mtx128ReaderTest::fullReadByThe128LinePlan()
{
    ReaderFixture f;
    TestModule peer = mtx128Module(0x0290);             // lines 0..290h (656)
    peer.setWord(mtx128::boardTypeWordAddress(2), 0x0160);   // block 2 (lines 256..383): type 1
    for (int k = 0; k < 256; ++k) {
        peer.setWord(0xD6F0 + k, quint16(k << 4));      // block k -> row k
        peer.setWord(0xDE00 + k, quint16((k + 1) * 0x0101 & 0xFFFF));   // row k: packet k + 1
        peer.setWord(0xD100 + k, quint16((k + 0x40) << 8));
        peer.setWord(0xDF00 + k, quint16((k + 0x40) << 8));
    }
    QSignalSpy branch(&f.reader(), &Mtx32Reader::moduleBranchRebuildRequested);
    f.modules().SetModuleState(f.index, 0, 0);
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent[0].second, hex("b0 22 03 00 6d57 02"));
    QCOMPARE(f.module().dataQueue, mtx128::readPlan(false));
    QCOMPARE(f.answerAll(peer), int(mtx128::readPlan(false).size()) + 0x291);
    const TModulesCollectionItem &m = f.module();
    QCOMPARE(int(m.dataState), 1);
    QCOMPARE(int(m.operationState), 1);
    QCOMPARE(m.MaxJqNr, 0x10000);                        // the configured maximum stays
    QCOMPARE(f.modules().subscriberCount(), 0x291);
    QCOMPARE(branch.size(), 1);
    auto line = [&](int n) -> const TSubscrCollectionItem & { return f.modules().subscriber(f.modules().findSubscriber(f.index, n)); };
    // Line 99: prefix 99 (seven bits), CLI 9 from r[15h].
    QCOMPARE(line(99).prefixIndex, qint16(99));
    QCOMPARE(line(99).cliCategory, quint8(9));
    QCOMPARE(line(99).classOfService, qint16(3));
    // Line 300 of block 2 (type 1): first half, row 2; line 330: second half, row 6.
    QCOMPARE(line(300).lineBoardType, quint8(1));
    QCOMPARE(line(300).packetNumber, qint16(3));
    QCOMPARE(line(330).packetNumber, qint16(7));
    QCOMPARE(line(330).groupPosition, qint16(0x46));
    // Block 4 has no board type: row 4 whatever the half.
    QCOMPARE(line(600).lineBoardType, quint8(0));
    QCOMPARE(line(600).packetNumber, qint16(5));
    QVERIFY(f.eventMessages().contains(QStringLiteral("Чтение данных завершено")));
}

void Mtx128ReaderTest::configuredMaximumLimitsTheLines()
{
    ReaderFixture f(QStringLiteral("MaxJqNr=20\r\nMinJqNr=1E\r\n"));
    TestModule peer = mtx128Module(0xFFFF);             // far above 27FFh
    f.modules().SetModuleState(f.index, 0, 0);
    QCOMPARE(f.answerAll(peer), int(mtx128::readPlan(false).size()) + 3);   // lines 1Eh..20h
    QCOMPARE(f.modules().subscriberCount(), 3);
    QVERIFY(f.modules().findSubscriber(f.index, 0x1E) >= 0);
    QVERIFY(f.modules().findSubscriber(f.index, 0x20) >= 0);
}

void Mtx128ReaderTest::signatures_data()
{
    QTest::addColumn<bool>("mtx128");
    QTest::addColumn<quint16>("signature");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("MTX128 module answering 6D00h") << true << quint16(0x6D00)
                                                   << QStringLiteral("Не удалось произвести чтение данных: MTX128 ожидается, но MTX32 найден");
    QTest::newRow("MTX32 module answering 5E80h") << false << quint16(0x5E80)
                                                  << QStringLiteral("Не удалось произвести чтение данных: MTX32 ожидается, но MTX128 найден");
    QTest::newRow("MTX128 module answering 5E80h") << true << quint16(0x5E80) << QString();
}

void Mtx128ReaderTest::signatures()
{
    QFETCH(bool, mtx128);
    QFETCH(quint16, signature);
    QFETCH(QString, refusal);
    ReaderFixture f;
    const int index = mtx128 ? f.index : f.modules().AddModule(0, 2, 2);
    TestModule peer = mtx128Module(0x0010);
    peer.setWord(0x576D, signature);
    f.modules().SetModuleState(index, 0, 0);
    f.answerAll(peer);
    const TModulesCollectionItem &m = f.modules().module(index);
    if (refusal.isEmpty()) {
        QCOMPARE(int(m.dataState), 1);
        return;
    }
    // Refused at the signature: nothing after it was asked for or decoded.
    QVERIFY(f.eventMessages().contains(refusal));
    QCOMPARE(int(m.dataState), 0);
    QCOMPARE(int(m.operationState), 1);
    QVERIFY(!m.imageAnalysed);
    QVERIFY(m.dataQueue.isEmpty());
    QCOMPARE(f.modules().subscriberCount(), 0);
}

void Mtx128ReaderTest::dispatchDifferences()
{
    ReaderFixture f;
    f.module().mainState = 0;
    QSignalSpy characteristics(&f.reader(), &Mtx32Reader::characteristicsReceived);
    QSignalSpy characteristicsWritten(&f.reader(), &Mtx32Reader::characteristicsWriteReplied);
    QSignalSpy isdn(&f.reader(), &Mtx32Reader::isdnReplyReceived);
    // Module data that nothing asked for: decoded for this family (the subscriber record appears).
    f.reader().DispatchModuleReply(frameReply(hex("b0 22 01 00 0500") + QByteArray(24, '\0')), f.index);
    QVERIFY(f.modules().findSubscriber(f.index, 5) >= 0);
    // Detailed characteristics and their write reply go to their window.
    f.reader().DispatchModuleReply(frameReply(hex("b0 24 01 00 0500 0000")), f.index);
    f.reader().DispatchModuleReply(frameReply(hex("b0 24 81 00 0500 0000")), f.index);
    f.reader().DispatchModuleReply(frameReply(hex("b0 24 02 00 0500 0000")), f.index);
    QCOMPARE(characteristics.size(), 1);
    QCOMPARE(characteristicsWritten.size(), 1);
    QCOMPARE(isdn.size(), 1);
    // A transit reply is not unwrapped by this family.
    const int relayed = f.modules().AddModule(0, 2, 2);
    f.modules().module(relayed).Through = 1;
    f.modules().module(relayed).Napr = 3;
    f.reader().DispatchModuleReply(frameReply(hex("b0 21 07 01 08 03 b0 22 01 00 0100") + QByteArray(24, '\0')), f.index);
    QCOMPARE(f.modules().findSubscriber(relayed, 1), -1);
    // Call reports count no remaining request: the one in flight still awaits its reply.
    f.module().dataQueue = {hex("b0 22 01 00 0700")};
    f.module().currentRequest = f.module().dataQueue.first();
    f.module().awaitingReply = true;
    f.reader().DispatchModuleReply(frameReply(hex("b0 25 01 00 0000")), f.index);
    QVERIFY(f.module().awaitingReply);
    // An MTX32 module's characteristics are not taken.
    f.reader().DispatchModuleReply(frameReply(hex("b0 24 01 00 0500 0000")), relayed);
    QCOMPARE(characteristics.size(), 1);
}

void Mtx128ReaderTest::repliesOfNoMtxGroupAreDroppedAndCounted()
{
    ReaderFixture f;
    const int dropped = f.reader().droppedReplies();
    f.reader().DispatchModuleReply(hex("05 45 00 ff b7"), f.index);        // an LBR8 acknowledgement
    f.reader().DispatchModuleReply(hex("02 b0 22"), f.index);              // length byte below 3
    f.reader().DispatchModuleReply(hex("20 b0 22 01"), f.index);           // longer than received
    // A subscriber record cut short of its last field makes no record of zeros.
    f.reader().DispatchModuleReply(frameReply(hex("b0 22 01 00 0500 0000") + QByteArray(8, '\0')), f.index);
    QCOMPARE(f.reader().droppedReplies(), dropped + 4);
    QCOMPARE(f.modules().subscriberCount(), 0);
}

QTEST_GUILESS_MAIN(Mtx128ReaderTest)
#include "Mtx128ReaderTest.moc"
