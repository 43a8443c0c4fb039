// The change encoder of MTX modules: the commands it builds from the differences of the records, in
// their order and with their operator-log lines, and the course of a write run answered by a
// scripted module through the real reader: the end states, refused line swaps, aborted runs that
// keep what was not written, the number count that shares its top bit with SOVA, discarding.

#include "protocol/WriterFixture.h"

#include "events/OperatorLog.h"
#include "protocol/Mtx32Codec.h"

#include <QSignalSpy>
#include <functional>

using namespace mtx32;

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Lines 5, 9, 12h and 300h of the fixture's module, numbers 2345601, 2345609, 2345733, 5551207.
void standardLines(FakeMtx32 &peer)
{
    peer.lines[5] = {0, 1};
    peer.lines[9] = {0, 9};
    peer.lines[0x12] = {1, 33};
    peer.lines[0x300] = {2, 7};
    peer.lines[9].bans = 7;
}

const QString kLinePrefix = QStringLiteral("Абонентские данные изменемы на Сервере:[0]Модуль:[1 - Центр]");

struct EncoderCase {
    const char *name;
    std::function<void(WriterFixture &)> edit;
    QList<QByteArray> commands;
    QStringList opLog;
    int dataStateAfter;          // the data state once encoded (3 while the run goes on)
};

void exchangeNumbers(TSubscrCollectionItem &a, TSubscrCollectionItem &b)
{
    std::swap(a.prefixIndex, b.prefixIndex);
    std::swap(a.tensUnits, b.tensUnits);
}

const std::vector<EncoderCase> &encoderCases()
{
    static const std::vector<EncoderCase> cases = {
        {"bans only: one command with the three bits",
         [](WriterFixture &f) {
             f.sub(5).banDepartmental = 1;
             f.sub(5).banLongDistance = 1;
         },
         {hex("b0 22 81 05 0500")},
         {kLinePrefix + QStringLiteral("ЛНА:[5]/,Огр.Ведом.,Огр.Меж.Гор.")},
         3},
        {"bans cleared: the command, no operator-log line",
         [](WriterFixture &f) {
             f.sub(9).banDepartmental = 0;
             f.sub(9).banLocal = 0;
             f.sub(9).banLongDistance = 0;
         },
         {hex("b0 22 81 00 0900")},
         {},
         3},
        {"number swap: one swap, then the second line read, then the first",
         [](WriterFixture &f) { exchangeNumbers(f.sub(5), f.sub(9)); },
         {hex("b0 22 05 01 0500 0900"), hex("b0 22 01 00 0900"), hex("b0 22 01 00 0500")},
         {},
         3},
        {"three numbers rotated: two swaps, each followed by its reads",
         [](WriterFixture &f) {
             // Line 5 gets 12h's number, 9 gets 5's, 12h gets 9's.
             exchangeNumbers(f.sub(5), f.sub(0x12));
             exchangeNumbers(f.sub(9), f.sub(0x12));
         },
         {hex("b0 22 05 01 0500 1200"), hex("b0 22 01 00 1200"), hex("b0 22 01 00 0500"),
          hex("b0 22 05 01 0900 1200"), hex("b0 22 01 00 1200"), hex("b0 22 01 00 0900")},
         {},
         3},
        {"every field of a line, in the encoder's order",
         [](WriterFixture &f) {
             TSubscrCollectionItem &s = f.sub(0x300);
             s.cliCategory = 5;
             s.classOfService = 11;
             s.numberCount = 2;
             s.bit9Flag = 1;
             s.lineType = 10;
             s.banDepartmental = 1;
             s.banLongDistance = 1;
             s.equipped = 0;
         },
         {hex("b0 22 81 45 0003"), hex("b0 22 81 23 0003"), hex("b0 22 81 52 0003"), hex("b0 22 81 61 0003"),
          hex("b0 22 81 7a 0003"), hex("b0 22 81 05 0003"), hex("b0 22 81 11 0003")},
         {kLinePrefix + QStringLiteral("ЛНА:[300]/АОН:5/КлассОбслуж:PКО 3/СНН:2/СОВА:Да/ТАЛ:a/,Огр.Ведом.,Огр.Меж.Гор."
                                       ",Аб.ДЕактивирован")},
         3},
        {"lines in list order, the standard class and SOVA off",
         [](WriterFixture &f) {
             f.sub(9).classOfService = 6;
             f.sub(5).cliCategory = 4;
             f.sub(5).bit9Flag = 1;
             f.sub(5).prevBit9Flag = 1;
             f.sub(5).bit9Flag = 0;
         },
         {hex("b0 22 81 44 0500"), hex("b0 22 81 60 0500"), hex("b0 22 81 36 0900")},
         {kLinePrefix + QStringLiteral("ЛНА:[5]/АОН:4/СОВА:Нет/"),
          kLinePrefix + QStringLiteral("ЛНА:[9]/КлассОбслуж:СКО 6/")},
         3},
        {"a standard class record",
         [](WriterFixture &f) {
             KoRecord &k = f.module().koRecords[2];
             k[0] = 5;       // line type: bits 12..15
             k[1] = 1;       // bit 0
             k[8] = 1;       // bit 9
             k[12] = 1;      // not a bit of a standard class, but compared
         },
         {hex("b0 22 84 03 02 00 0152")},
         {QStringLiteral("Класс обслуживания изменен на Сервере:[0]Модуль:[1 - Центр] в СКО2 на значение:10100000")},
         3},
        {"an extended class record",
         [](WriterFixture &f) {
             KoRecord &k = f.module().koRecords[8 + 4];
             k[5] = 1;       // word 2 bit 13
             k[9] = 1;       // word 2 bit 0
             k[17] = 1;      // word 2 bit 8
             k[6] = 1;       // word 1 bit 7
         },
         {hex("b0 22 84 02 04 00 8000 0121")},
         {QStringLiteral("Класс обслуживания изменен на Сервере:[0]Модуль:[1 - Центр] в РКО4 на значение:0110100000001")},
         3},
        {"subscribers before classes",
         [](WriterFixture &f) {
             f.module().koRecords[23][1] = 1;
             f.sub(0x12).lineType = 3;
         },
         {hex("b0 22 81 73 1200"), hex("b0 22 84 02 0f 00 0100 0000")},
         {kLinePrefix + QStringLiteral("ЛНА:[12]/ТАЛ:3/"),
          QStringLiteral("Класс обслуживания изменен на Сервере:[0]Модуль:[1 - Центр] в РКО15 на значение:0000000000000")},
         3},
        {"a class record differing only in byte 18 is not written",
         [](WriterFixture &f) { f.module().koRecords[3][18] = 1; },
         {},
         {},
         5},
        {"nothing changed: 3 becomes 5, nothing sent", [](WriterFixture &) {}, {}, {}, 5},
        {"a number without a partner line: no command, still changed",
         [](WriterFixture &f) { f.sub(5).tensUnits = 50; },
         {},
         {},
         3},
    };
    return cases;
}

} // namespace

class Mtx32WriterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void classWordsAreTheDecodersInverse();
    void encoderTable_data();
    void encoderTable();
    void swapMessagesAndMissingPartner();
    void notReady_data();
    void notReady();
    void waitsForAPollingReplyInFlight();

    void writeRunEndsWithTheModulesValues();
    void refusedSwapIsRepeatedUntilDone();
    void abortedRunKeepsEveryUnwrittenChange();
    void doneSwapIsNotUndoneAfterAnAbort();
    void skippedRequestEndsInWriteError();
    void countAndSovaShareABit();
    void unpartneredNumberLeavesTheModuleChanged();
    void readIsRefusedWhileWritingAndDropsReCrossings();
    void reCrossingsCommittedWhenTheirSwapsAreDone();
    void cancelRestoresPreviousValues();
    void refusedClassStaysToBeWritten();
};

void Mtx32WriterTest::classWordsAreTheDecodersInverse()
{
    // Every bit of each word alone, through the write command and back through the class decoder.
    TModulesCollectionItem m;
    for (int bit = 0; bit < 16; ++bit) {
        for (int table : {0x03, 0x02}) {
            for (int word : {0, 1}) {
                if (table == 0x03 && word == 1)
                    continue;
                const quint16 w = quint16(1u << bit);
                ByteWriter reply;
                reply.u8(0xB0).u8(0x22).u8(0x84).u8(quint8(table)).u8(3).u8(0).u8(0).u8(0)
                    .le16(word == 0 ? w : 0).le16(word == 1 ? w : 0);
                QByteArray r;
                QVERIFY(replyBuffer(FakeMtx32::frame(reply.take()), &r));
                QVERIFY(decodeClassOfService(r, m));
                const KoRecord &k = m.koRecords[table == 0x03 ? 3 : 11];
                // Bits the layout carries come back; the others give an empty record.
                if (table == 0x03) {
                    const quint16 back = standardClassWord(k);
                    const bool carried = bit >= 12 || QList<int>{0, 1, 2, 3, 5, 7, 8, 9}.contains(bit);
                    QCOMPARE(back, carried ? w : quint16(0));
                    QCOMPARE(standardClassWrite(3, k), hex("b0 22 84 03 03 00") + QByteArray(1, char(back))
                                                           + QByteArray(1, char(back >> 8)));
                } else {
                    const auto [w1, w2] = extendedClassWords(k);
                    const QList<int> carried = word == 0 ? QList<int>{0, 1, 2, 3, 7, 8, 9}
                                                         : QList<int>{0, 1, 2, 3, 5, 7, 8, 9, 13, 14};
                    QCOMPARE(word == 0 ? w1 : w2, carried.contains(bit) ? w : quint16(0));
                    QCOMPARE(word == 0 ? w2 : w1, quint16(0));
                }
            }
        }
    }
    // A full record: the encoder gives the word, the decoder the record again.
    KoRecord ext{};
    for (int b = 1; b <= 17; ++b)
        ext[size_t(b)] = quint8(b % 3 == 0);
    const QByteArray command = extendedClassWrite(7, ext);
    QByteArray r;
    QVERIFY(replyBuffer(FakeMtx32::frame(command.left(6) + QByteArray(2, '\0') + command.mid(6)), &r));
    QVERIFY(decodeClassOfService(r, m));
    QCOMPARE(m.koRecords[15], ext);
}

void Mtx32WriterTest::encoderTable_data()
{
    QTest::addColumn<int>("caseIndex");
    for (size_t i = 0; i < encoderCases().size(); ++i)
        QTest::newRow(encoderCases()[i].name) << int(i);
}

void Mtx32WriterTest::encoderTable()
{
    QFETCH(int, caseIndex);
    const EncoderCase &c = encoderCases()[size_t(caseIndex)];
    WriterFixture f;
    standardLines(f.peer);
    f.readPeer();
    c.edit(f);
    f.module().dataState = 3;
    QSignalSpy opLog(&f.station->opLog(), &OperatorLog::lineWritten);

    const auto result = f.writer().EncodeModuleChanges(f.index);
    QList<QByteArray> queued = f.module().dataQueue;
    QCOMPARE(queued, c.commands);
    QStringList lines;
    for (const QList<QVariant> &args : opLog)
        lines << args[0].toString();
    QCOMPARE(lines, c.opLog);
    QCOMPARE(int(f.module().dataState), c.dataStateAfter);
    if (c.commands.isEmpty()) {
        QCOMPARE(result, Mtx32Writer::EncodeResult::NothingToWrite);
        QVERIFY(f.sent.isEmpty());
        QCOMPARE(int(f.module().operationState), 1);
    } else {
        QCOMPARE(result, Mtx32Writer::EncodeResult::Started);
        QCOMPARE(f.sent.size(), 1);
        QCOMPARE(f.sent[0].second, c.commands.first());
        QCOMPARE(int(f.module().operationState), 3);
        QVERIFY(f.module().progressActive);
        QCOMPARE(f.module().progressStep, 100.0f / float(c.commands.size()));
    }
}

void Mtx32WriterTest::swapMessagesAndMissingPartner()
{
    WriterFixture f(QStringLiteral("DebugLogLevel=2\r\n"));
    standardLines(f.peer);
    f.readPeer();
    exchangeNumbers(f.sub(5), f.sub(9));
    f.sub(0x12).tensUnits = 80;     // a free number: nobody to exchange with
    QSignalSpy messages(&f.writer(), &Mtx32Writer::messageLine);
    QSignalSpy events(&f.events(), &EventLog::eventAdded);
    f.writer().EncodeModuleChanges(f.index);
    QStringList texts;
    for (const QList<QVariant> &args : messages)
        texts << args[0].toString();
    QCOMPARE(texts, (QStringList{QStringLiteral("Ищем с кем перекроссировать ЛН 5"),
                                 QStringLiteral("Кроссируем ЛН 5 и ЛН 9"),
                                 QStringLiteral("Ищем с кем перекроссировать ЛН 18")}));
    QStringList eventTexts;
    for (const QList<QVariant> &args : events)
        eventTexts << QStringLiteral("%1/%2 %3").arg(args[0].toInt()).arg(args[1].toInt()).arg(args[4].toString());
    QCOMPARE(eventTexts, (QStringList{
                             QStringLiteral("1/2 Ошибка при генерации данных: Не с кем перекроссировать ЛН 18"),
                             QStringLiteral("2/1 Подготовка данных завершена, подготовлено пакетов: 3"),
                             QStringLiteral("2/1 Начинаем запись данных (пользователь дал команду на запись)")}));
}

void Mtx32WriterTest::notReady_data()
{
    QTest::addColumn<int>("mainState");
    QTest::addColumn<int>("reserveState");
    QTest::addColumn<int>("operationState");
    QTest::addColumn<bool>("queued");
    QTest::addColumn<int>("family");
    QTest::newRow("no machine in RUN") << 1 << 5 << 1 << false << 2;
    QTest::newRow("reading") << 0 << 0 << 2 << false << 2;
    QTest::newRow("bad modules file section") << 0 << 0 << 0 << false << 2;
    QTest::newRow("data queue not empty") << 0 << 0 << 1 << true << 2;
    QTest::newRow("an LBR8 module") << 0 << 0 << 1 << false << 1;
}

void Mtx32WriterTest::notReady()
{
    QFETCH(int, mainState);
    QFETCH(int, reserveState);
    QFETCH(int, operationState);
    QFETCH(bool, queued);
    QFETCH(int, family);
    WriterFixture f;
    standardLines(f.peer);
    f.readPeer();
    f.sub(5).cliCategory = 9;
    f.module().dataState = 3;
    f.module().mainState = quint8(mainState);
    f.module().reserveState = quint8(reserveState);
    f.module().operationState = quint8(operationState);
    f.module().family = quint8(family);
    if (queued)
        f.module().dataQueue.append(subscriberRead(1));
    QSignalSpy events(&f.events(), &EventLog::eventAdded);
    QCOMPARE(f.writer().EncodeModuleChanges(f.index), Mtx32Writer::EncodeResult::NotReady);
    QVERIFY(f.sent.isEmpty());
    QCOMPARE(f.module().dataQueue.size(), queued ? 1 : 0);
    QCOMPARE(int(f.module().dataState), 3);
    QCOMPARE(int(f.module().operationState), operationState);
    QVERIFY(events.isEmpty());
}

void Mtx32WriterTest::waitsForAPollingReplyInFlight()
{
    WriterFixture f;
    standardLines(f.peer);
    f.readPeer();
    f.sub(5).cliCategory = 9;
    // A polling request is in flight: the run is queued, and the polling reply's advance sends it.
    const QByteArray poll = hex("b0 21 01 00 07 00");
    f.module().pollingQueue.append(poll);
    f.module().currentRequest = poll;
    f.module().awaitingReply = true;
    QCOMPARE(f.writer().EncodeModuleChanges(f.index), Mtx32Writer::EncodeResult::Started);
    QVERIFY(f.sent.isEmpty());
    f.reader().DispatchModuleReply(FakeMtx32::frame(poll + hex("02")), f.index);
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent[0].second, hex("b0 22 81 49 0500"));
    f.answerAll();
    QCOMPARE(f.peer.lines[5].cli, 9);
    QCOMPARE(int(f.module().dataState), 5);
}

// ---- Runs -------------------------------------------------------------------------------------

void Mtx32WriterTest::writeRunEndsWithTheModulesValues()
{
    WriterFixture f;
    standardLines(f.peer);
    f.readPeer();
    TSubscrCollectionItem &a = f.sub(5);
    a.cliCategory = 7;
    a.classOfService = 20;
    a.lineType = 4;
    f.sub(9).banLocal = 0;
    f.sub(0x300).equipped = 0;
    f.sub(0x300).numberCount = 3;
    f.module().koRecords[1][0] = 9;
    f.module().koRecords[1][4] = 1;
    f.module().koRecords[8 + 2][13] = 1;
    f.module().dataState = 3;
    QSignalSpy ended(&f.reader(), &Mtx32Reader::runEnded);
    QSignalSpy refreshed(&f.writer(), &Mtx32Writer::subscribersChanged);

    QCOMPARE(f.writer().EncodeModuleChanges(f.index), Mtx32Writer::EncodeResult::Started);
    QCOMPARE(f.answerAll(), 8);

    QCOMPARE(int(f.module().dataState), 5);
    QCOMPARE(int(f.module().operationState), 1);
    QVERIFY(!f.module().progressActive);
    QVERIFY(f.module().dataQueue.isEmpty());
    QVERIFY(!f.writer().hasDifferences(f.index));
    QVERIFY(!f.writer().isWriting(f.index));
    QCOMPARE(ended.size(), 1);
    QVERIFY(!refreshed.isEmpty());
    QCOMPARE(f.eventMessages().count(QStringLiteral("Запись данных завершена")), 1);
    // The module holds the edits, and the records hold what the module answered.
    QCOMPARE(f.peer.lines[5].cli, 7);
    QCOMPARE(f.peer.lines[5].klass, 20);
    QCOMPARE(f.peer.lines[5].type, 4);
    QCOMPARE(f.peer.lines[9].bans, 5);
    QVERIFY(!f.peer.lines[0x300].equipped);
    QCOMPARE(f.peer.lines[0x300].count, 3);
    QCOMPARE(f.peer.standard[1], quint16(0x9008));
    QCOMPARE(f.peer.extended[2][1], quint16(0x0020));
    QCOMPARE(int(a.prevClassOfService), 20);
    QCOMPARE(int(f.sub(0x300).prefixIndex), 255);   // read back as a line without number
}

void Mtx32WriterTest::refusedSwapIsRepeatedUntilDone()
{
    WriterFixture f;
    standardLines(f.peer);
    f.readPeer();
    exchangeNumbers(f.sub(5), f.sub(9));
    f.module().dataState = 3;
    f.peer.refuseSwaps = 3;
    f.writer().EncodeModuleChanges(f.index);
    f.answerAll();
    QCOMPARE(f.peer.received.count(lineSwap(5, 9)), 4);
    // The reads come after the accepted swap only.
    QCOMPARE(f.peer.received.mid(f.peer.received.size() - 3),
             (QList<QByteArray>{lineSwap(5, 9), subscriberRead(9), subscriberRead(5)}));
    QCOMPARE(f.peer.lines[5].tens, 9);
    QCOMPARE(f.peer.lines[9].tens, 1);
    QCOMPARE(int(f.sub(5).tensUnits), 9);
    QCOMPARE(int(f.sub(5).prevTensUnits), 9);
    QCOMPARE(int(f.module().dataState), 5);
}

void Mtx32WriterTest::abortedRunKeepsEveryUnwrittenChange()
{
    WriterFixture f;
    standardLines(f.peer);
    f.readPeer();
    f.sub(5).cliCategory = 4;
    f.sub(5).numberCount = 3;
    f.sub(5).lineType = 9;
    f.sub(9).banLongDistance = 0;
    f.sub(0x12).cliCategory = 6;
    exchangeNumbers(f.sub(0x12), f.sub(0x300));
    f.module().koRecords[5][2] = 1;
    f.module().dataState = 3;
    f.journal().AddCross(f.module(), QDateTime(QDate(2025, 3, 7), QTime(14, 5)), {}, f.sub(0x12), f.sub(0x300));
    auto abort = [&f] {
        f.reader().AbortModuleExchange(f.index, QStringLiteral("процесс прерван пользователем"), 1);
        f.sent.clear();
    };

    // First run: only the category of line 5 is answered. Its reply carries the whole line as the
    // module has it, count and type still the old ones.
    QCOMPARE(f.writer().EncodeModuleChanges(f.index), Mtx32Writer::EncodeResult::Started);
    QCOMPARE(f.module().dataQueue.size(), 9);
    QCOMPARE(f.answerAll(1), 1);
    QCOMPARE(int(f.sub(5).lineType), 0);
    abort();
    QCOMPARE(int(f.module().dataState), 6);
    QCOMPARE(int(f.module().operationState), 1);
    QVERIFY(f.eventMessages().contains(QStringLiteral("Не удалось произвести запись данных: процесс прерван пользователем")));
    QCOMPARE(int(f.sub(5).cliCategory), 4);
    QCOMPARE(int(f.sub(5).prevCliCategory), 4);
    QCOMPARE(int(f.sub(5).numberCount), 3);
    QCOMPARE(int(f.sub(5).prevNumberCount), 0);
    QCOMPARE(int(f.sub(5).lineType), 9);
    QCOMPARE(int(f.sub(5).prevLineType), 0);
    QCOMPARE(int(f.sub(9).banLongDistance), 0);
    QCOMPARE(f.module().koRecords[5][2], quint8(1));

    // Second run: exactly what is left; the line swap is refused until the operator stops it. The
    // category reply of line 12h carried its old number.
    f.peer.refuseSwaps = 100;
    QCOMPARE(f.writer().EncodeModuleChanges(f.index), Mtx32Writer::EncodeResult::Started);
    QCOMPARE(f.module().dataQueue,
             (QList<QByteArray>{hex("b0 22 81 53 0500"), hex("b0 22 81 79 0500"), hex("b0 22 81 06 0900"),
                                hex("b0 22 81 46 1200"), lineSwap(0x12, 0x300), subscriberRead(0x300),
                                subscriberRead(0x12), standardClassWrite(5, f.module().koRecords[5])}));
    QCOMPARE(f.answerAll(4), 4);
    QCOMPARE(int(f.sub(0x12).prefixIndex), 1);
    QCOMPARE(f.answerAll(3), 3);
    QCOMPARE(f.peer.received.count(lineSwap(0x12, 0x300)), 3);
    abort();
    QCOMPARE(int(f.module().dataState), 6);
    QCOMPARE(int(f.sub(0x12).prefixIndex), 2);
    QCOMPARE(int(f.sub(0x12).prevPrefixIndex), 1);
    QCOMPARE(int(f.sub(0x300).tensUnits), 33);
    QCOMPARE(int(f.sub(0x300).prevTensUnits), 7);
    QCOMPARE(int(f.sub(0x12).cliCategory), 6);
    QCOMPARE(int(f.sub(0x12).prevCliCategory), 6);
    // The re-crossing did not reach the module: it stays pending.
    QCOMPARE(f.journal().pending().size(), size_t(1));
    QVERIFY(f.journal().journal().empty());

    // Third run: the swap and the class.
    f.peer.refuseSwaps = 0;
    QCOMPARE(f.writer().EncodeModuleChanges(f.index), Mtx32Writer::EncodeResult::Started);
    QCOMPARE(f.module().dataQueue, (QList<QByteArray>{lineSwap(0x12, 0x300), subscriberRead(0x300),
                                                      subscriberRead(0x12), standardClassWrite(5, f.module().koRecords[5])}));
    f.answerAll();
    QCOMPARE(int(f.module().dataState), 5);
    QVERIFY(!f.writer().hasDifferences(f.index));
    QCOMPARE(f.peer.lines[5].type, 9);
    QCOMPARE(f.peer.lines[0x12].prefix, 2);
    QCOMPARE(f.peer.lines[0x300].tens, 33);
    QCOMPARE(f.peer.standard[5], quint16(0x0002));
    QVERIFY(f.journal().pending().empty());
    QCOMPARE(f.journal().journal().size(), size_t(1));
}

void Mtx32WriterTest::doneSwapIsNotUndoneAfterAnAbort()
{
    WriterFixture f;
    standardLines(f.peer);
    f.readPeer();
    f.sub(5).cliCategory = 2;
    exchangeNumbers(f.sub(5), f.sub(9));
    f.module().dataState = 3;
    f.writer().EncodeModuleChanges(f.index);
    // The cli reply carries line 5's old number; then the swap is done, and the run breaks off
    // before the re-reads.
    QCOMPARE(f.answerAll(2), 2);
    f.reader().AbortModuleExchange(f.index, QStringLiteral("процесс прерван пользователем"), 1);
    QCOMPARE(int(f.sub(5).tensUnits), 9);
    QCOMPARE(int(f.sub(5).prevTensUnits), 9);
    QCOMPARE(int(f.sub(9).tensUnits), 1);
    QCOMPARE(int(f.sub(9).prevTensUnits), 1);
    QVERIFY(!f.writer().hasDifferences(f.index));
    // Nothing is left: the next write exchanges nothing back.
    f.sent.clear();
    QCOMPARE(f.writer().EncodeModuleChanges(f.index), Mtx32Writer::EncodeResult::NothingToWrite);
    QCOMPARE(f.peer.lines[5].tens, 9);
}

void Mtx32WriterTest::skippedRequestEndsInWriteError()
{
    WriterFixture f;
    standardLines(f.peer);
    f.readPeer();
    f.reader().setSkippedReporter([](int) { return 1; });
    f.sub(5).cliCategory = 1;
    f.sub(9).cliCategory = 2;
    f.module().dataState = 3;
    f.writer().EncodeModuleChanges(f.index);
    QCOMPARE(f.answerAll(1), 1);
    // The last request goes unanswered and is skipped, as the request exchange does for
    // IgnoreNoReply modules.
    f.sent.clear();
    f.module().dataQueue.removeFirst();
    f.module().awaitingReply = false;
    f.reader().finishSkippedRun(f.index);
    QCOMPARE(int(f.module().dataState), 6);
    QCOMPARE(int(f.sub(9).cliCategory), 2);
    QCOMPARE(int(f.sub(9).prevCliCategory), 0);
    QVERIFY(f.writer().hasDifferences(f.index));
}

void Mtx32WriterTest::countAndSovaShareABit()
{
    // The module keeps SOVA as the number count's top bit: a count of 2 with SOVA switched on is
    // written as the two commands of the layout (count, then SOVA) and reads back as count 6. The
    // records show what the module holds and the write counts as done.
    WriterFixture f;
    standardLines(f.peer);
    f.readPeer();
    f.sub(5).numberCount = 2;
    f.sub(5).bit9Flag = 1;
    f.module().dataState = 3;
    f.writer().EncodeModuleChanges(f.index);
    QCOMPARE(f.module().dataQueue, (QList<QByteArray>{hex("b0 22 81 52 0500"), hex("b0 22 81 61 0500")}));
    f.answerAll();
    QCOMPARE(f.peer.lines[5].count, 6);
    QCOMPARE(int(f.sub(5).numberCount), 6);
    QCOMPARE(int(f.sub(5).bit9Flag), 1);
    QCOMPARE(int(f.module().dataState), 5);
    QVERIFY(!f.writer().hasDifferences(f.index));
}

void Mtx32WriterTest::unpartneredNumberLeavesTheModuleChanged()
{
    WriterFixture f;
    standardLines(f.peer);
    f.readPeer();
    f.sub(5).tensUnits = 50;
    f.sub(5).cliCategory = 3;
    f.module().dataState = 3;
    QSignalSpy updated(&f.modules(), &ModuleRegistry::moduleDataUpdated);
    f.writer().EncodeModuleChanges(f.index);
    f.answerAll();
    QCOMPARE(f.peer.lines[5].cli, 3);
    // The category is written; the number is still to be written, so the module stays changed.
    QCOMPARE(int(f.sub(5).tensUnits), 50);
    QCOMPARE(int(f.sub(5).prevTensUnits), 1);
    QCOMPARE(int(f.module().dataState), 3);
    QVERIFY(!updated.isEmpty());
    QCOMPARE(updated.last()[0].toInt(), f.index);

    // Asked again, nothing can be sent: a re-crossing waiting for this module stays pending, as the
    // number it records has not reached the module.
    CrossRecord waiting;
    waiting.moduleName = f.modules().moduleName(f.index);
    f.journal().addPending(waiting);
    QCOMPARE(f.writer().EncodeModuleChanges(f.index), Mtx32Writer::EncodeResult::NothingToWrite);
    QCOMPARE(f.journal().pending().size(), size_t(1));
    QVERIFY(f.journal().journal().empty());
    QCOMPARE(int(f.module().dataState), 3);
}

void Mtx32WriterTest::readIsRefusedWhileWritingAndDropsReCrossings()
{
    WriterFixture f;
    standardLines(f.peer);
    f.readPeer();
    exchangeNumbers(f.sub(5), f.sub(9));
    f.journal().AddCross(f.module(), QDateTime(QDate(2025, 3, 7), QTime(14, 5)), {}, f.sub(9), f.sub(5));
    f.sub(0x12).cliCategory = 4;
    f.module().dataState = 3;
    QCOMPARE(f.writer().EncodeModuleChanges(f.index), Mtx32Writer::EncodeResult::Started);
    QCOMPARE(f.sent.size(), 1);

    // A read asked for during the write ("Прочитать все модули" reaches every module) would take
    // over the write's queue: it is refused with a warning, and the write runs to its end.
    QSignalSpy events(&f.events(), &EventLog::eventAdded);
    f.reader().StartModuleRead(f.index, QStringLiteral("пользователь дал команду на чтение"));
    QCOMPARE(int(f.module().operationState), 3);
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0][1].toInt(), 2);
    QCOMPARE(events[0][4].toString(), QStringLiteral("Чтение данных не начато: идёт запись данных в модуль"));
    f.answerAll();
    QCOMPARE(f.peer.lines[5].tens, 9);
    QCOMPARE(f.peer.lines[0x12].cli, 4);
    QCOMPARE(int(f.module().dataState), 5);
    QCOMPARE(f.journal().journal().size(), size_t(1));

    // A number exchange overwritten by a full read never reaches the module: its re-crossing is
    // dropped instead of being recorded by a later write.
    exchangeNumbers(f.sub(0x12), f.sub(0x300));
    f.journal().AddCross(f.module(), QDateTime(QDate(2025, 3, 7), QTime(15, 0)), {}, f.sub(0x300), f.sub(0x12));
    f.module().dataState = 3;
    f.reader().StartModuleRead(f.index, QStringLiteral("пользователь дал команду на чтение"));
    QCOMPARE(int(f.module().operationState), 2);
    QVERIFY(f.journal().pending().empty());
    QCOMPARE(f.journal().journal().size(), size_t(1));
}

void Mtx32WriterTest::reCrossingsCommittedWhenTheirSwapsAreDone()
{
    WriterFixture f;
    standardLines(f.peer);
    f.readPeer();
    const int other = f.modules().AddModule(0, 2, 2);
    f.modules().module(other).prefixTable = f.module().prefixTable;
    const int otherLine = f.modules().findOrAddSubscriber(other, 5);
    f.journal().AddCross(f.modules().module(other), QDateTime(QDate(2025, 3, 7), QTime(9, 0)), {},
                         f.modules().subscriber(otherLine), f.modules().subscriber(otherLine));
    exchangeNumbers(f.sub(5), f.sub(9));
    f.journal().AddCross(f.module(), QDateTime(QDate(2025, 3, 7), QTime(14, 5)), QStringLiteral("кросс"), f.sub(9),
                         f.sub(5));
    f.module().dataState = 3;
    f.writer().EncodeModuleChanges(f.index);
    // Not yet: the run is under way.
    QCOMPARE(f.journal().pending().size(), size_t(2));
    f.answerAll();
    QCOMPARE(f.journal().journal().size(), size_t(1));
    QCOMPARE(f.journal().journal()[0].comment, QStringLiteral("кросс"));
    QCOMPARE(f.journal().journal()[0].SNN1, QStringLiteral("2345601"));
    QCOMPARE(f.journal().journal()[0].SNN2, QStringLiteral("2345609"));
    // The other module's re-crossing waits for its own write.
    QCOMPARE(f.journal().pending().size(), size_t(1));
    QCOMPARE(f.journal().pending()[0].moduleName, QStringLiteral("2 - Север"));
}

void Mtx32WriterTest::cancelRestoresPreviousValues()
{
    WriterFixture f(QStringLiteral("DebugLogLevel=2\r\n"));
    standardLines(f.peer);
    f.readPeer();
    exchangeNumbers(f.sub(5), f.sub(9));
    f.sub(5).cliCategory = 11;
    f.sub(9).banLocal = 0;
    f.sub(0x300).equipped = 0;
    f.sub(0x12).bit9Flag = 1;
    f.module().koRecords[4][0] = 3;
    f.module().koRecords[20][17] = 1;
    f.module().koRecords[20][18] = 7;                 // byte 18 is not restored
    f.module().dataState = 3;
    f.journal().AddCross(f.module(), QDateTime(QDate(2025, 3, 7), QTime(14, 5)), {}, f.sub(9), f.sub(5));
    CrossRecord foreign;
    foreign.moduleName = QStringLiteral("2 - Север");
    f.journal().addPending(foreign);
    QSignalSpy subscribers(&f.writer(), &Mtx32Writer::subscribersChanged);
    QSignalSpy events(&f.events(), &EventLog::eventAdded);

    QVERIFY(f.writer().CancelModuleChanges(f.index));
    QVERIFY(!f.writer().hasDifferences(f.index));
    QCOMPARE(int(f.sub(5).tensUnits), 1);
    QCOMPARE(int(f.sub(5).cliCategory), 0);
    QCOMPARE(int(f.sub(9).banLocal), 1);
    QVERIFY(f.sub(0x300).equipped);
    QCOMPARE(f.module().koRecords[4][0], quint8(0));
    QCOMPARE(f.module().koRecords[20][18], quint8(7));
    QCOMPARE(int(f.module().dataState), 1);
    QCOMPARE(subscribers.size(), 1);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0][4].toString(), QStringLiteral("Произведена отмена изменений"));
    QCOMPARE(events[0][0].toInt(), 2);
    // The module's re-crossings are void; another module's stay.
    QCOMPARE(f.journal().pending().size(), size_t(1));
    QCOMPARE(f.journal().pending()[0].moduleName, QStringLiteral("2 - Север"));
    QVERIFY(f.sent.isEmpty());
}

void Mtx32WriterTest::refusedClassStaysToBeWritten()
{
    WriterFixture f;
    f.module().dataState = 3;
    f.module().koRecords[4][2] = 1;        // standard class 4: ban on local outgoing (bit 1)
    f.module().koRecords[8 + 1][13] = 1;   // extended class 1: forwarding always (word 2 bit 5)
    f.peer.refuseClasses = 1;
    QCOMPARE(f.writer().EncodeModuleChanges(f.index), Mtx32Writer::EncodeResult::Started);
    f.answerAll();
    // The module answered class 4 with the word it keeps: said in an event, the change kept as
    // the current value against the module's as the previous one, the module still changed.
    QCOMPARE(f.peer.standard[4], quint16(0));
    QCOMPARE(f.peer.extended[1][1], quint16(0x0020));
    QVERIFY(f.eventMessages().contains(QStringLiteral("Модуль не принял изменение класса обслуживания СКО 4")));
    QCOMPARE(int(f.module().dataState), 3);
    QCOMPARE(f.module().koRecords[4][2], quint8(1));
    QCOMPARE(f.module().koPrevious[4][2], quint8(0));
    QCOMPARE(f.module().koPrevious[9][13], quint8(1));
    QVERIFY(f.writer().hasDifferences(f.index));
    // The next run writes that class alone, and the module takes it.
    QCOMPARE(f.writer().EncodeModuleChanges(f.index), Mtx32Writer::EncodeResult::Started);
    QCOMPARE(f.module().dataQueue, QList<QByteArray>{standardClassWrite(4, f.module().koRecords[4])});
    f.answerAll();
    QCOMPARE(int(f.module().dataState), 5);
    QCOMPARE(f.peer.standard[4], quint16(0x0002));
    QVERIFY(!f.writer().hasDifferences(f.index));
}

QTEST_GUILESS_MAIN(Mtx32WriterTest)
#include "Mtx32WriterTest.moc"
