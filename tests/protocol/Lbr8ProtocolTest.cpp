// The LBR8 protocol of the station against a module written here from the frame layouts: the read
// of a region given as literal bytes and its decoding into lines, prefixes, classes and slots; the
// acknowledgement with its sequence numbers, a lost acknowledgement and the repetition of the same
// frame, a wrong acknowledgement, a wrong check byte, the time-outs and their end; the restart; the
// writes into RAM and ROM; and replies that fit nothing sent, dropped and counted.

#include "app/StationFixture.h"

#include "platform/Bytes.h"
#include "protocol/Lbr8Codec.h"
#include "protocol/Lbr8Protocol.h"

#include <QSignalSpy>

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

constexpr int kBase = 0x1000;

// A reply buffer from the module (the frame without its marker): length, sequence or
// acknowledgement byte, kind 0, sender FFh, body, and the check byte that makes all of them sum to 0.
QByteArray moduleReply(quint8 sequence, const QByteArray &body)
{
    QByteArray r;
    r.append(char(body.size() + 5)).append(char(sequence)).append('\0').append('\xff').append(body);
    quint8 sum = 0;
    for (const char b : r)
        sum = quint8(sum + quint8(b));
    r.append(char(quint8(-sum)));
    return r;
}

QByteArray ackOf(quint8 sequence) { return moduleReply(quint8(0x40 | sequence), {}); }

// The module end: a byte-addressed memory holding the region of HndCount 2 and NumValency 5 at
// 1000h (prefix digits 8 bytes, class table at 528, black-list digits at 560, pointers at 624) and
// the board slots.
struct TestModule {
    QByteArray memory = QByteArray(0x10000, '\0');

    void put(int address, const QByteArray &bytes) { memory.replace(address, bytes.size(), bytes); }

    TestModule()
    {
        for (int i = 0; i < 128; ++i) {                 // lines without number
            memory[kBase + i] = char(0xFF);
            memory[kBase + 128 + i] = char(0xFF);
            memory[kBase + 256 + i] = 2;
            memory[kBase + 384 + i] = 1;
        }
        // Line 0: 234 05, class 3, CLI 2. Line 1: 567 99, class 7, CLI 12 (no category).
        put(kBase + 0, hex("00 01"));
        put(kBase + 128, hex("05 63"));
        put(kBase + 256, hex("03 07"));
        put(kBase + 384, hex("02 0c"));
        put(kBase + 520, hex("02 03 04 00  05 06 07 00"));          // prefixes 234 and 567
        put(kBase + 528, hex("01 87 8f 0f  00 00 00 00  fe 00 70 f0")); // classes 0, 1, 2
        for (int k = 0; k < 8; ++k)
            put(kBase + 560 + 8 * k, hex("00 ff ff ff ff ff 00 00"));  // empty black lists
        put(kBase + 560, hex("08 00 09 00 ff ff 00 00"));            // class 0: "8,9"
        put(kBase + 560 + 24, hex("03 0b 04 ff ff ff 00 00"));       // class 3: a byte of no meaning
        for (int k = 0; k < 8; ++k)
            putLe16(memory, kBase + 624 + 2 * k, quint16(kBase + 560 + 8 * k));
        for (int s = 0; s < 16; ++s)
            memory[0x8000 + 64 * s] = 2;                               // no board
        memory[0x8000] = 3;                                            // 16-line boards in slots 0 and 1
        memory[0x8040] = 3;
        memory[0x8080] = char(84);                                     // the diagnostics board (type 14)
        memory[0x8400] = 0;
        memory[0x8800] = 2;
    }

    // No value the station reads otherwise than the module holds it: line 1 gets CLI category 9,
    // class 3 a black list of digits only.
    void clean()
    {
        memory[kBase + 385] = 9;
        put(kBase + 560 + 24, hex("03 04 00 ff ff ff 00 00"));
    }

    // The body of a frame as the station sends it: 1Dh, length, sequence, kind, sender, body, check.
    static QByteArray bodyOf(const QByteArray &frame) { return frame.mid(5, quint8(frame[1]) - 5); }

    // The reply to a frame's body (after its acknowledgement).
    QByteArray answer(const QByteArray &frame)
    {
        const quint8 sequence = quint8(frame[2]);
        const QByteArray body = bodyOf(frame);
        const int address = body.size() >= 3 ? getLe16(body, 1) : 0;
        switch (quint8(body[0])) {
        case 0x01: return moduleReply(sequence, QByteArray(1, '\x81') + body.mid(1, 2) + memory.mid(address, quint8(body[3])));
        case 0x02: put(address, body.mid(4, quint8(body[3]))); return moduleReply(sequence, QByteArray(1, '\x82') + body.mid(1, 2));
        case 0x03: return moduleReply(sequence, hex("83 ff"));
        default: return {};
        }
    }
};

struct Lbr8Fixture : StationFixture {
    QList<QByteArray> frames;
    struct Seen {
        int level, type;
        QString message;
    };
    QList<Seen> seen;    // every event, whatever its level
    int index = -1;
    TestModule peer;

    explicit Lbr8Fixture(const QString &keys = QStringLiteral("BaseAddr=1000\r\nHndCount=2\r\nNumValency=5\r\n"))
        : StationFixture(QStringLiteral("DebugLogLevel=4\r\n"),
                         QStringLiteral("[0:4]\r\nName=ЛБР\r\nRetryCnt=3\r\nTimeout=60000\r\n") + keys)
    {
        lbr8().setFrameSender([this](int, const QByteArray &frame) { frames.append(frame); });
        QObject::connect(&events(), &EventLog::eventAdded, &events(),
                         [this](int level, int type, int, int, const QString &message) { seen.append({level, type, message}); });
        index = modules().AddModule(0, 4, 4);
    }

    Lbr8Protocol &lbr8() { return station->lbr8(); }
    TModulesCollectionItem &module() { return modules().module(index); }
    void dispatch(const QByteArray &r) { lbr8().DispatchLbr8Reply(r, index); }
    // The module is linked: the station's first read starts.
    void link() { modules().SetModuleState(index, 1, 6); }

    // Acknowledges and answers the frames sent, one at a time, until nothing more is sent.
    int answerAll()
    {
        int n = 0;
        while (!frames.isEmpty()) {
            const QByteArray f = frames.takeFirst();
            dispatch(ackOf(quint8(f[2])));
            const QByteArray reply = peer.answer(f);
            if (!reply.isEmpty())
                dispatch(reply);
            ++n;
        }
        return n;
    }
    bool hasEvent(int level, int type, const QString &text)
    {
        return std::any_of(seen.begin(), seen.end(),
                           [&](const Seen &e) { return e.level == level && e.type == type && e.message == text; });
    }
    QString debugLog() { return CodePage::fromCp1251(readBytes(QStringLiteral("DATA/zelvar.log"))); }
    const TSubscrCollectionItem &line(int n) { return modules().subscriber(modules().findSubscriber(index, n)); }
    void readAll(bool clean = true)
    {
        if (clean)
            peer.clean();
        link();
        QCOMPARE(answerAll(), 41 + 18);
        QCOMPARE(int(module().dataState), 1);
    }
};

} // namespace

class Lbr8ProtocolTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readDecodesTheRegion();
    void firstFrameAndAcknowledgement();
    void lostAcknowledgementRepeatsTheSameFrame();
    void acknowledgementOf63WrapsToZero();
    void wrongAcknowledgementIsReported();
    void badInputIsDroppedAndCounted_data();
    void badInputIsDroppedAndCounted();
    void acknowledgementTimeoutsSpent();
    void replyTimeoutSendsANewFrame();
    void restartReadsAgain();
    void notLinkedNothingIsSent();
    void writeToRamThenRom();
    void writeWithoutDifference();
    void lineWithoutNumberIsWrittenAsSuch();
    void cancelGoesBackToTheImage();
};

void Lbr8ProtocolTest::readDecodesTheRegion()
{
    Lbr8Fixture f;
    QSignalSpy branch(&f.lbr8(), &Lbr8Protocol::moduleBranchRebuildRequested);
    f.readAll(false);
    const TModulesCollectionItem &m = f.module();
    QCOMPARE(int(m.operationState), 1);
    QVERIFY(m.imageAnalysed);
    QCOMPARE(m.prefixTable, (QStringList{QStringLiteral("234"), QStringLiteral("567")}));
    QCOMPARE(f.modules().subscriberCount(), 128);
    QCOMPARE(f.line(0).prefixIndex, 0);
    QCOMPARE(f.line(0).tensUnits, 5);
    QCOMPARE(f.line(0).classOfService, 3);
    QCOMPARE(f.line(0).cliCategory, 2);
    QVERIFY(f.line(0).equipped);
    QCOMPARE(f.line(1).prefixIndex, 1);
    QCOMPARE(f.line(1).tensUnits, 99);
    QCOMPARE(f.line(1).cliCategory, 0);                  // 12 is no category
    QVERIFY(f.hasEvent(2, 2, QStringLiteral("Ошибка в категории АОН для ЛН 1")));
    QCOMPARE(f.line(2).prefixIndex, 255);
    QVERIFY(!f.line(2).equipped);
    // Class 0: every flag, mask 7, black list "8,9". Class 3: the byte of no meaning is reported.
    const KoRecord &c0 = m.koRecords[0];
    for (int i = 0; i < 10; ++i)
        QCOMPARE(int(c0[size_t(i)]), 1);
    QCOMPARE(lbr8::maskText(c0), QStringLiteral("7"));
    QCOMPARE(lbr8::blackListText(c0), QStringLiteral("8,9"));
    QCOMPARE(lbr8::blackListText(m.koRecords[3]), QStringLiteral("34"));
    QVERIFY(f.hasEvent(2, 2, QStringLiteral("Ошибка в BlackList # 3")));
    QCOMPARE(m.koPrevious[0], m.koRecords[0]);
    // Slots 0 and 1 type 2, slot 2 type 14, the others no board (37); 8400h type 1, 8800h 37.
    const int slotTypes = TModulesCollectionItem::Lbr8SlotTypes;
    QCOMPARE(int(m.lbr8Area[slotTypes + 0]), 2);
    QCOMPARE(int(m.lbr8Area[slotTypes + 1]), 2);
    QCOMPARE(int(m.lbr8Area[slotTypes + 2]), 14);
    QCOMPARE(int(m.lbr8Area[slotTypes + 3]), 37);
    QCOMPARE(int(m.lbr8Area[TModulesCollectionItem::Lbr8ExtraTypes]), 1);
    QCOMPARE(int(m.lbr8Area[TModulesCollectionItem::Lbr8ExtraTypes + 1]), 37);
    // The image is kept as read: the first bytes of the region and, in the tables, the pointers.
    QCOMPARE(int(m.lbr8Area[TModulesCollectionItem::Lbr8Image + 128]), 5);
    QCOMPARE(int(m.lbr8Area[TModulesCollectionItem::Lbr8PreviousImage + 128]), 5);
    QCOMPARE(getLe16(QByteArray(reinterpret_cast<const char *>(m.lbr8Area.data()), int(m.lbr8Area.size())),
                     TModulesCollectionItem::Lbr8BlackPointers + 2),
             quint16(kBase + 568));
    QCOMPARE(branch.size(), 1);
    QVERIFY(f.hasEvent(1, 1, QStringLiteral("Начинаем чтение данных: связь установлена в первый раз")));
    QVERIFY(f.hasEvent(1, 1, QStringLiteral("Чтение данных завершено")));
    QVERIFY(f.hasEvent(2, 2, QStringLiteral("Обработка принятых данных...")));
    QVERIFY(f.hasEvent(2, 1, QStringLiteral("Получен дамп памяти с адреса 1000")));
    // Every frame was acknowledged: 59 sequence numbers on.
    QCOMPARE(int(m.lbr8Sequence), 59);
}

void Lbr8ProtocolTest::firstFrameAndAcknowledgement()
{
    Lbr8Fixture f;
    f.link();
    QCOMPARE(f.frames.size(), 1);
    // Read 16 bytes at 1000h with sequence 0: 9 + 0 + 0 + FFh + 01h + 10h + 10h = 129h: D7h.
    QCOMPARE(f.frames[0].toHex(), hex("1d 09 00 00 ff 01 0010 10 d7").toHex());
    QVERIFY(f.module().awaitingAck);
    QVERIFY(f.module().awaitingReply);
    QVERIFY(f.module().replyTimer->isActive());
    f.dispatch(ackOf(0));
    QVERIFY(!f.module().awaitingAck);
    QVERIFY(f.module().awaitingReply);
    QCOMPARE(int(f.module().lbr8Sequence), 1);
    QVERIFY(f.module().replyTimer->isActive());          // restarted for the reply
    f.dispatch(f.peer.answer(f.frames.takeFirst()));
    // The next request goes at once, with the next sequence number.
    QVERIFY(f.module().awaitingAck);
    QCOMPARE(f.frames.size(), 1);
    QCOMPARE(f.frames[0].toHex(), hex("1d 09 01 00 ff 01 1010 10 c6").toHex());
}

void Lbr8ProtocolTest::lostAcknowledgementRepeatsTheSameFrame()
{
    Lbr8Fixture f;
    f.link();
    const QByteArray first = f.frames.takeFirst();
    // The acknowledgement is lost: the reply that follows it is not taken while it is awaited.
    const int dropped = f.lbr8().droppedReplies();
    f.dispatch(f.peer.answer(first));
    QCOMPARE(f.lbr8().droppedReplies(), dropped + 1);
    QVERIFY(f.module().awaitingAck);
    QCOMPARE(f.module().dataQueue.size(), 59);
    // The time-out sends the same frame again, with the same sequence number.
    f.lbr8().ackTimedOut(f.index);
    QCOMPARE(f.frames.size(), 1);
    QCOMPARE(f.frames[0], first);
    QCOMPARE(int(f.module().retryCount), 2);
    // This time the module's acknowledgement comes: the read goes on with the next sequence.
    QCOMPARE(f.answerAll(), 59);
    QCOMPARE(int(f.module().dataState), 1);
    QCOMPARE(int(f.module().lbr8Sequence), 59);
}


void Lbr8ProtocolTest::acknowledgementOf63WrapsToZero()
{
    Lbr8Fixture f;
    f.module().lbr8Sequence = 63;
    f.link();
    QCOMPARE(int(quint8(f.frames[0][2])), 63);
    f.dispatch(ackOf(63));
    QCOMPARE(int(f.module().lbr8Sequence), 0);
    f.dispatch(f.peer.answer(f.frames.takeFirst()));
    QCOMPARE(int(quint8(f.frames[0][2])), 0);
}

void Lbr8ProtocolTest::wrongAcknowledgementIsReported()
{
    Lbr8Fixture f;
    f.link();
    const int dropped = f.lbr8().droppedReplies();
    f.dispatch(ackOf(1));                                  // the frame sent has sequence 0
    QVERIFY(f.hasEvent(2, 2, QStringLiteral("Пришел неверный АСК пакет")));
    QVERIFY(f.module().awaitingAck);
    QCOMPARE(int(f.module().lbr8Sequence), 0);
    QCOMPARE(f.lbr8().droppedReplies(), dropped + 1);
    // A second acknowledgement of the same frame finds none awaited.
    f.dispatch(ackOf(0));
    f.dispatch(ackOf(0));
    QCOMPARE(int(f.module().lbr8Sequence), 1);
    QCOMPARE(f.lbr8().droppedReplies(), dropped + 2);
}

void Lbr8ProtocolTest::badInputIsDroppedAndCounted_data()
{
    QTest::addColumn<QByteArray>("reply");
    QByteArray badCheck = ackOf(0);
    badCheck[4] = char(quint8(badCheck[4]) + 1);
    QTest::newRow("wrong check byte") << badCheck;
    QTest::newRow("too short") << hex("02 40");
    QTest::newRow("length beyond the bytes") << hex("09 40 00 ff");
    QTest::newRow("read data of another address") << moduleReply(0, hex("81 1010") + QByteArray(16, '\x11'));
    QTest::newRow("read data shorter than asked") << moduleReply(0, hex("81 0010") + QByteArray(15, '\x11'));
    QTest::newRow("write acknowledgement of no write") << moduleReply(0, hex("82 0010"));
    QTest::newRow("ROM copy result of no copy") << moduleReply(0, hex("83 ff"));
    QTest::newRow("an MTX reply") << hex("1e b0 22 01 00 0100");
    QTest::newRow("unknown operation") << moduleReply(0, hex("85 0010"));
}

void Lbr8ProtocolTest::badInputIsDroppedAndCounted()
{
    QFETCH(QByteArray, reply);
    Lbr8Fixture f;
    f.link();
    f.dispatch(ackOf(0));
    const int dropped = f.lbr8().droppedReplies();
    const auto image = f.module().lbr8Area;
    f.dispatch(reply);
    QCOMPARE(f.lbr8().droppedReplies(), dropped + 1);
    // Nothing changed: the read waits for its reply, the image and the records are as they were.
    QVERIFY(f.module().awaitingReply);
    QCOMPARE(f.module().dataQueue.size(), 59);
    QVERIFY(f.module().lbr8Area == image);
    QCOMPARE(f.modules().subscriberCount(), 0);
    QVERIFY(f.debugLog().contains(QStringLiteral("всего отброшено: %1").arg(dropped + 1)));
}

void Lbr8ProtocolTest::acknowledgementTimeoutsSpent()
{
    Lbr8Fixture f;
    f.link();
    // RetryCnt 3: three transmissions in all, then the exchange ends.
    f.lbr8().ackTimedOut(f.index);
    f.lbr8().ackTimedOut(f.index);
    QCOMPARE(f.frames.size(), 3);
    QCOMPARE(f.frames[1], f.frames[0]);
    QCOMPARE(f.frames[2], f.frames[0]);
    f.lbr8().ackTimedOut(f.index);
    QCOMPARE(f.frames.size(), 3);
    QVERIFY(f.hasEvent(2, 2, QStringLiteral("Подтверждение передачи не получено, кол-во переповторов исчерпано")));
    QVERIFY(f.hasEvent(1, 2, QStringLiteral("Не удалось произвести чтение данных: не получено подтверждение передачи")));
    QCOMPARE(int(f.module().operationState), 1);
    QCOMPARE(int(f.module().dataState), 0);               // never read
    QVERIFY(f.module().dataQueue.isEmpty());
    QVERIFY(!f.module().awaitingAck);
    QVERIFY(!f.module().replyTimer->isActive());
}

void Lbr8ProtocolTest::replyTimeoutSendsANewFrame()
{
    Lbr8Fixture f;
    f.link();
    f.dispatch(ackOf(0));
    f.lbr8().replyTimedOut(f.index);
    QCOMPARE(f.frames.size(), 2);
    // The same request as a new frame: the next sequence number.
    QCOMPARE(f.frames[1].toHex(), hex("1d 09 01 00 ff 01 0010 10 d6").toHex());
    f.dispatch(ackOf(1));
    f.lbr8().replyTimedOut(f.index);
    f.dispatch(ackOf(2));
    f.lbr8().replyTimedOut(f.index);
    QCOMPARE(f.frames.size(), 3);
    QVERIFY(f.hasEvent(2, 2, QStringLiteral("Ответный пакет не получен, кол-во переповторов исчерпано")));
    QVERIFY(f.hasEvent(1, 2, QStringLiteral("Не удалось произвести чтение данных: не получен ответный пакет")));
    QCOMPARE(int(f.module().operationState), 1);
}

void Lbr8ProtocolTest::restartReadsAgain()
{
    Lbr8Fixture f;
    f.readAll();
    f.dispatch(hex("05 80 00 ff 7c"));
    QVERIFY(f.hasEvent(1, 2, QStringLiteral("Модуль рестартовал!")));
    QVERIFY(f.hasEvent(1, 1, QStringLiteral("Начинаем чтение данных: модуль рестартовал")));
    QCOMPARE(int(f.module().operationState), 2);
    QCOMPARE(f.frames.size(), 1);
    QCOMPARE(f.answerAll(), 59);
    QCOMPARE(int(f.module().dataState), 1);
}

void Lbr8ProtocolTest::notLinkedNothingIsSent()
{
    Lbr8Fixture f;
    f.modules().SetModuleState(f.index, 0, 6);             // a state other than "linked"
    QVERIFY(!f.lbr8().StartLbr8Read(f.index, QStringLiteral("x")));
    QVERIFY(f.frames.isEmpty());
    // A module lacking its addresses is never read.
    Lbr8Fixture bad(QStringLiteral("BaseAddr=1000\r\nHndCount=7\r\nNumValency=5\r\n"));
    bad.link();
    QVERIFY(bad.frames.isEmpty());
    QCOMPARE(int(bad.module().operationState), 0);
}

void Lbr8ProtocolTest::writeToRamThenRom()
{
    Lbr8Fixture f;
    f.readAll();
    // Line 0 gets 234 06; class 1 its flag 2 and the black list "7".
    f.modules().subscriber(f.modules().findSubscriber(f.index, 0)).tensUnits = 6;
    f.module().koRecords[1][2] = 1;
    QVERIFY(lbr8::setBlackListText(f.module().koRecords[1], QStringLiteral("7")));
    f.module().dataState = 3;
    f.lbr8().UpdateLbr8Image(f.index);
    QVERIFY(f.lbr8().hasDifferences(f.index));

    QVERIFY(f.lbr8().WriteLbr8ToRom(f.index));
    QCOMPARE(int(f.module().operationState), 3);
    QVERIFY(f.hasEvent(2, 1, QStringLiteral("Подготовка данных завершена, блоков к записи: 3")));
    QVERIFY(f.hasEvent(2, 1, QStringLiteral("Начинаем запись данных в ПЗУ (пользователь дал команду на запись)")));
    QVERIFY(f.hasEvent(2, 1, QStringLiteral("prev: 1080: 05 63 ") + QStringLiteral("FF ").repeated(14) + QStringLiteral("<---")));
    // The three changed blocks: the tens of line 0, the class table, the black lists.
    QCOMPARE(TestModule::bodyOf(f.frames[0]).toHex(), hex("02 8010 10 06 63").append(QByteArray(14, '\xff')).toHex());
    f.answerAll();
    QCOMPARE(f.peer.memory.mid(kBase + 128, 2), hex("06 63"));
    QCOMPARE(f.peer.memory.mid(kBase + 532, 4), hex("00 00 02 00"));          // class 1: flag 2 is b2 bit 1
    QCOMPARE(f.peer.memory.mid(kBase + 568, 8), hex("07 00 ff ff ff ff 00 00"));
    // Unchanged bits stay: class 2 keeps its bits of no record byte.
    QCOMPARE(f.peer.memory.mid(kBase + 536, 4), hex("fe 00 70 f0"));
    QVERIFY(f.hasEvent(1, 1, QStringLiteral("Запись данных в ОЗУ завершена, посылаем пакет запроса на копирование в ПЗУ")));
    QVERIFY(f.hasEvent(1, 1, QStringLiteral("Запись данных в ПЗУ завершена")));
    QCOMPARE(int(f.module().dataState), 5);
    QCOMPARE(int(f.module().operationState), 1);
    QVERIFY(!f.lbr8().hasDifferences(f.index));
}

void Lbr8ProtocolTest::writeWithoutDifference()
{
    Lbr8Fixture f;
    f.readAll();
    f.module().dataState = 3;
    QVERIFY(!f.lbr8().WriteLbr8ToRam(f.index));
    QVERIFY(f.frames.isEmpty());
    QVERIFY(f.hasEvent(2, 1, QStringLiteral("Данные не изменились, запись не производится (пользователь дал команду на запись)")));
    QCOMPARE(int(f.module().dataState), 4);
    // Into ROM: the copy alone, at once.
    QVERIFY(f.lbr8().WriteLbr8ToRom(f.index));
    QCOMPARE(f.frames.size(), 1);
    QCOMPARE(TestModule::bodyOf(f.frames[0]), hex("03"));
    f.answerAll();
    QCOMPARE(int(f.module().dataState), 5);
}

void Lbr8ProtocolTest::lineWithoutNumberIsWrittenAsSuch()
{
    Lbr8Fixture f;
    f.readAll();
    // Line 1 loses its number: tens and units 255, CLI category 1, class 2.
    f.modules().subscriber(f.modules().findSubscriber(f.index, 1)).prefixIndex = 255;
    f.module().dataState = 3;
    QVERIFY(f.lbr8().WriteLbr8ToRam(f.index));
    f.answerAll();
    QCOMPARE(f.peer.memory.mid(kBase + 1, 1), hex("ff"));
    QCOMPARE(f.peer.memory.mid(kBase + 129, 1), hex("ff"));
    QCOMPARE(f.peer.memory.mid(kBase + 257, 1), hex("02"));
    QCOMPARE(f.peer.memory.mid(kBase + 385, 1), hex("01"));
    QCOMPARE(int(f.module().dataState), 4);
    QVERIFY(f.hasEvent(1, 1, QStringLiteral("Запись данных в ОЗУ завершена")));
}

void Lbr8ProtocolTest::cancelGoesBackToTheImage()
{
    Lbr8Fixture f;
    f.readAll();
    f.modules().subscriber(f.modules().findSubscriber(f.index, 0)).tensUnits = 77;
    QVERIFY(lbr8::setBlackListText(f.module().koRecords[0], QStringLiteral("1")));
    f.module().dataState = 3;
    f.lbr8().UpdateLbr8Image(f.index);
    QVERIFY(f.lbr8().CancelLbr8Changes(f.index));
    QCOMPARE(f.line(0).tensUnits, 5);
    QCOMPARE(lbr8::blackListText(f.module().koRecords[0]), QStringLiteral("8,9"));
    QCOMPARE(int(f.module().dataState), 1);
    QVERIFY(!f.lbr8().hasDifferences(f.index));
}

QTEST_GUILESS_MAIN(Lbr8ProtocolTest)
#include "Lbr8ProtocolTest.moc"
