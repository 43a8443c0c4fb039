// The reads and writes of ISDN blocks behind the real reader, against a scripted module that
// keeps blocks by packet: the requests on the wire, the parts of a read, the portions of a write,
// the status line, the refusals, and the packet list decoded from the memory image.

#include "IsdnBlocks.h"
#include "app/StationFixture.h"
#include "isdn/IsdnExchange.h"
#include "isdn/TISDNBRI.h"
#include "protocol/Mtx32Reader.h"

#include <QMap>
#include <QSignalSpy>

namespace {

// The module's ISDN bank: answers a read in parts and takes a write in portions.
struct ScriptedIsdnBank {
    // Whole blocks the bank holds, by packet number; a completed write replaces the entry.
    QMap<int, QByteArray> blocks;
    // Reset to 0 after the last part, so the next read of the same packet starts again from byte
    // 0.
    QMap<int, int> cursor;         // next byte of a read
    // An entry is removed with take() once its block is whole, so a later write of that packet
    // starts from nothing.
    QMap<int, QByteArray> writing; // portions taken so far
    // With a 1336-byte block this gives 13 parts of 100 bytes and a last one of 36.
    int partSize = 100;
    // A value of 0 or more answers the next write with that status instead of storing it;
    // std::exchange puts -1 back, so it acts only once.
    int writeStatus = -1;          // forced status of the next write reply
    // Every request the bank answers, in order; tests clear it to count only what comes later.
    QList<QByteArray> received;

    // Echoes the first 6 request bytes, then the status, a zero byte and the part, behind a
    // leading byte of the body size minus 2: an empty part gives a length byte of 6, a 100-byte
    // part 106.
    static QByteArray reply(const QByteArray &head, int status, const QByteArray &part)
    {
        QByteArray body = head.left(6) + char(status) + '\0' + part;
        return QByteArray(1, char(body.size() - 2)) + body;
    }

    QByteArray answer(const QByteArray &request)
    {
        received.append(request);
        // Byte 4 carries the packet for reads and writes alike.
        const int packet = quint8(request[4]);
        // 02h at byte 2 marks a read; a packet the bank lacks is answered with status 1 and no
        // part.
        if (quint8(request[2]) == 0x02) {
            if (!blocks.contains(packet))
                return reply(request, 1, {});
            const QByteArray &b = blocks[packet];
            const int at = cursor.value(packet);
            const QByteArray part = b.mid(at, partSize);
            // At 1300 in a 1336-byte block, 1300 + 100 >= 1336, so the 36 bytes left go with
            // status 2; every earlier part carries status 0.
            const bool last = at + partSize >= b.size();
            cursor[packet] = last ? 0 : at + partSize;
            return reply(request, last ? 2 : 0, part);
        }
        if (writeStatus >= 0)
            return reply(request, std::exchange(writeStatus, -1), {});
        // Everything behind the 8-byte request header is block data, appended to the packet's
        // pending bytes.
        writing[packet] += request.mid(8);
        const QByteArray &w = writing[packet];
        // The block is whole once it holds 8 header bytes plus 8 times the little-endian word at
        // bytes 4 and 5: a word of 166 gives 8 + 1328 = 1336. Status 4 then confirms the write,
        // while status 0 asks for more.
        if (w.size() >= 8 && w.size() >= 8 + 8 * (quint8(w[5]) * 256 + quint8(w[4]))) {
            blocks[packet] = writing.take(packet);
            return reply(request, 4, {});
        }
        return reply(request, 0, {});
    }
};

// A station with one module whose requests are captured instead of sent, answered by a bank that
// holds packet 5.
struct IsdnFixture : StationFixture {
    // Requests waiting for an answer, each with the index of its module.
    QList<QPair<int, QByteArray>> sent;
    ScriptedIsdnBank bank;
    int index = -1;

    IsdnFixture() : StationFixture(QStringLiteral("ISDN=1\r\n"), QStringLiteral("[0:1]\r\nName=Центр\r\n"))
    {
        // Marks the module as waiting for the reply to this request, as a real send would, before
        // queueing it; the reader and the exchange share this sender, so sent keeps every request
        // in the order made.
        auto sender = [this](int i, const QByteArray &request) {
            TModulesCollectionItem &m = modules().module(i);
            m.currentRequest = request;
            m.awaitingReply = true;
            sent.append({i, request});
        };
        station->mtx32().setRequestSender(sender);
        isdn().setRequestSender(sender);
        index = modules().AddModule(0, 1, 2);
        module().mainState = 0;
        bank.blocks[5] = isdntest::briBlock(5);
    }

    IsdnExchange &isdn() { return station->isdn(); }
    TModulesCollectionItem &module() { return modules().module(index); }

    // Answers queued requests first in, first out, feeding each reply back through the reader;
    // requests that a reply triggers are appended to sent and answered in the same loop. The cap
    // of 1000 stops an exchange that never ends, and the returned count lets a test check the
    // number of round trips.
    int answerAll()
    {
        int answered = 0;
        while (!sent.isEmpty() && answered < 1000) {
            const auto [i, request] = sent.takeFirst();
            station->mtx32().DispatchModuleReply(bank.answer(request), i);
            ++answered;
        }
        return answered;
    }
};

} // namespace

class IsdnExchangeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void packetListFromImage_data();
    void packetListFromImage();
    void readInParts();
    void shortPartAddsNothingButTheReadGoesOn();
    void missingPacketLeavesTheBlock();
    void writeInPortions();
    void writeCancelledByTheModule();
    void refusedWrites();
    void busyModuleQueuesNothing();
};

// Each row gives the count byte in the image, the count held before decoding, the count expected
// after, and whether a message about the packet count is expected: the rows expect the byte plus
// one, FFh leaving the earlier count, and 50h (81 packets) cut to 40 with a message.
void IsdnExchangeTest::packetListFromImage_data()
{
    QTest::addColumn<int>("countByte");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("told");
    QTest::newRow("0 is one packet") << 0 << 7 << 1 << false;
    QTest::newRow("FFh keeps the count") << 0xFF << 3 << 3 << false;
    QTest::newRow("40 packets") << 39 << 0 << 40 << false;
    QTest::newRow("more than the list holds") << 0x50 << 0 << 40 << true;
}

void IsdnExchangeTest::packetListFromImage()
{
    QFETCH(int, countByte);
    QFETCH(int, before);
    QFETCH(int, count);
    QFETCH(bool, told);
    IsdnFixture f;
    TModulesCollectionItem &m = f.module();
    m.isdnCount = qint16(before);
    // 0xEE marks entries the decoder must leave alone.
    m.isdnBytes.fill(0xEE);
    m.memoryImage = QByteArray(2 * 0x9600, '\0');
    m.memoryImage[2 * 0x94E0] = char(countByte);
    // Sixty list bytes, more than the 40 kept, so copying past the cap would show as a lost 0xEE
    // below.
    for (int k = 0; k < 60; ++k)
        m.memoryImage[2 * 0x95E0 + k] = char(0x10 + k);
    // Cleared so that only messages from decodeArea are counted.
    f.told.clear();
    f.isdn().decodeArea(f.index);
    QCOMPARE(int(m.isdnCount), count);
    // Even in the FFh row the kept count's entries must come from the image.
    for (int k = 0; k < count; ++k)
        QCOMPARE(int(m.isdnBytes[size_t(k)]), 0x10 + k);
    // Nothing beyond the entries of the count, nor beyond the 40 bytes of the list.
    QCOMPARE(int(m.isdnBytes[size_t(count)]), 0xEE);
    QCOMPARE(f.told.filter(QStringLiteral("пакетов ISDN")).size(), told ? 1 : 0);
}

void IsdnExchangeTest::readInParts()
{
    IsdnFixture f;
    QSignalSpy finished(&f.isdn(), &IsdnExchange::readFinished);
    QStringList statuses;
    QObject::connect(&f.isdn(), &IsdnExchange::statusChanged, [&](int, const QString &t) { statuses << t; });
    QCOMPARE(f.isdn().startRead(f.index, 5, 1), IsdnExchange::Start::Started);
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent.first().second.toHex(), QByteArray("b024020005010000"));
    QCOMPARE(f.answerAll(), 14);   // 13 parts of 100 bytes and the last of 36
    // Every request asks for the same packet with the same index.
    QCOMPARE(f.bank.received.size(), 14);
    // The bank keeps the read position itself, so every request for a part is identical to the
    // first.
    QVERIFY(std::all_of(f.bank.received.begin(), f.bank.received.end(),
                        [](const QByteArray &r) { return r.toHex() == "b024020005010000"; }));
    QCOMPARE(statuses.first(), QStringLiteral("Получение данных BRI\n\rпакет: 05 индекс: 1"));
    QCOMPARE(statuses.last(), QStringLiteral("Чтение данных завершено.\n\rПолучено 1336 byte."));
    QCOMPARE(finished.size(), 1);
    // Argument 2 of readFinished is the success flag.
    QCOMPARE(finished.first().at(2).toBool(), true);
    auto *bri = dynamic_cast<TISDNBRI *>(f.isdn().object(f.index, 5));
    QVERIFY(bri);
    QCOMPARE(bri->data(), isdntest::briBlock(5));
    QVERIFY(bri->complete());
    QVERIFY(!f.isdn().isRunning(f.index));
    QVERIFY(f.module().dataQueue.isEmpty());

    // A second read empties the block and reads it again.
    f.bank.blocks[5][1000] = 0x11;
    QCOMPARE(f.isdn().startRead(f.index, 5, 1), IsdnExchange::Start::Started);
    // startRead empties the block before any reply arrives.
    QCOMPARE(bri->length(), 0);
    f.answerAll();
    QCOMPARE(quint8(bri->data()[1000]), quint8(0x11));
}

void IsdnExchangeTest::shortPartAddsNothingButTheReadGoesOn()
{
    IsdnFixture f;
    QCOMPARE(f.isdn().startRead(f.index, 5, 0), IsdnExchange::Start::Started);
    // Takes the request off the queue by hand, so the reply below stands in place of the bank's
    // answer.
    const auto [i, request] = f.sent.takeFirst();
    // A part of length byte 15: nine block bytes, taken as none.
    f.station->mtx32().DispatchModuleReply(ScriptedIsdnBank::reply(request, 0, QByteArray::fromHex("010300000000000000")), i);
    QVERIFY(f.isdn().object(f.index, 5));
    QCOMPARE(f.isdn().object(f.index, 5)->length(), 0);
    // The part is counted although none of its bytes are taken, and the same request goes out
    // again.
    QCOMPARE(int(f.isdn().object(f.index, 5)->partCounter()), 1);
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent.first().second.toHex(), QByteArray("b024020005000000"));
}

void IsdnExchangeTest::missingPacketLeavesTheBlock()
{
    IsdnFixture f;
    QCOMPARE(f.isdn().startRead(f.index, 5, 0), IsdnExchange::Start::Started);
    f.answerAll();
    // Without the packet the next read is answered with status 1.
    f.bank.blocks.remove(5);
    QCOMPARE(f.isdn().startRead(f.index, 5, 0), IsdnExchange::Start::Started);
    f.answerAll();
    QCOMPARE(f.isdn().statusText(f.index), QStringLiteral("Запрашиваемый пакет (05) отсутствует!"));
    // The block from the first read stays.
    QVERIFY(f.isdn().object(f.index, 5));
    QVERIFY(!f.isdn().isRunning(f.index));
}

void IsdnExchangeTest::writeInPortions()
{
    IsdnFixture f;
    f.isdn().startRead(f.index, 5, 2);
    f.answerAll();
    auto *bri = dynamic_cast<TISDNBRI *>(f.isdn().object(f.index, 5));
    QVERIFY(bri);
    bri->subscriber(3).HOLD = true;
    bri->subscriber(3).CLIR = 2;
    // Cleared so that only the write portions are counted below.
    f.bank.received.clear();
    QSignalSpy finished(&f.isdn(), &IsdnExchange::writeFinished);
    QCOMPARE(f.isdn().startWrite(f.index, 5), IsdnExchange::Start::Started);
    f.answerAll();
    // Ten portions of 128 bytes and one of 56, each with the packet and its index.
    QCOMPARE(f.bank.received.size(), 11);
    for (int k = 0; k < 11; ++k) {
        // Every portion carries the same header, with 82h at byte 2 where the read had 02h, so the
        // bank treats it as a write.
        QCOMPARE(f.bank.received[k].left(8).toHex(), QByteArray("b024820005020000"));
        // 10 × 128 + 56 = 1336, the whole block.
        QCOMPARE(f.bank.received[k].size(), 8 + (k < 10 ? 128 : 56));
    }
    QCOMPARE(f.isdn().statusText(f.index), QStringLiteral("Записано успешно"));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(2).toBool(), true);
    const QByteArray written = f.bank.blocks[5];
    QCOMPARE(written, bri->data());
    // Call hold on subscriber 3 sets bit 08h of byte 420, and CLIR 2 puts 2 in the low two bits of
    // byte 422.
    QCOMPARE(quint8(written[408 + 12]) & 0x08, 0x08);
    QCOMPARE(quint8(written[410 + 12]) & 0x03, 0x02);
    // The checksum was brought up to date before the block went.
    quint32 sum = 0;
    // Bytes 8 to 1333 summed; the low 16 bits must sit little-endian in bytes 2 and 3.
    for (int i = 8; i < 1334; ++i)
        sum += quint8(written[i]);
    QCOMPARE(quint8(written[2]) | quint8(written[3]) << 8, int(sum & 0xFFFF));
}

void IsdnExchangeTest::writeCancelledByTheModule()
{
    IsdnFixture f;
    f.isdn().startRead(f.index, 5, 0);
    f.answerAll();
    f.bank.writeStatus = 3;
    QCOMPARE(f.isdn().startWrite(f.index, 5), IsdnExchange::Start::Started);
    f.answerAll();
    QCOMPARE(f.isdn().statusText(f.index), QStringLiteral("Отмена записи, идет загрузка в LBR"));
    // The refused write resets the part counter and ends the exchange.
    QCOMPARE(int(f.isdn().object(f.index, 5)->partCounter()), 0);
    QVERIFY(!f.isdn().isRunning(f.index));
}

void IsdnExchangeTest::refusedWrites()
{
    IsdnFixture f;
    // No block for the packet.
    QCOMPARE(f.isdn().startWrite(f.index, 7), IsdnExchange::Start::NoData);
    QCOMPARE(f.isdn().statusText(f.index), QStringLiteral("Нет данных пакета 07: сначала прочитайте его."));
    // A block whose analysis stopped early.
    QByteArray broken = isdntest::briBlock(6);
    // A 05h at offset 8 + 2 × 50 = 108 stops the analysis; the i=108 in the message below is that
    // offset.
    broken[8 + 2 * 50] = 0x05;
    f.bank.blocks[6] = broken;
    QSignalSpy finished(&f.isdn(), &IsdnExchange::readFinished);
    f.isdn().startRead(f.index, 6, 0);
    f.answerAll();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(2).toBool(), false);
    QCOMPARE(finished.first().at(3).toString(), QStringLiteral("Data analysis stoped. Incorrect data (ISDN type)5/i=108"));
    // A block whose analysis failed is not written; the error tells how many subscribers were
    // analysed.
    QCOMPARE(f.isdn().startWrite(f.index, 6), IsdnExchange::Start::NotAnalysed);
    QVERIFY(f.isdn().lastError().contains(QStringLiteral("50 абонентов из 200")));
    // A block that does not pass the check: its digit count was set out of range.
    f.isdn().startRead(f.index, 5, 0);
    f.answerAll();
    auto *bri = dynamic_cast<TISDNBRI *>(f.isdn().object(f.index, 5));
    bri->digitCount = 9;
    QCOMPARE(f.isdn().startWrite(f.index, 5), IsdnExchange::Start::Invalid);
    QCOMPARE(f.isdn().lastError(), QStringLiteral("Блок пакета 05 не записан: количество цифр 9 (байт 1231) вне 3..7"));
    // The refused write sends nothing, and the bank's block stays as it was.
    QVERIFY(f.sent.isEmpty());
    QCOMPARE(f.bank.blocks[5], isdntest::briBlock(5));
}

void IsdnExchangeTest::busyModuleQueuesNothing()
{
    IsdnFixture f;
    // With operationState 2 the read is refused before anything is sent or queued.
    f.module().operationState = 2;
    QCOMPARE(f.isdn().startRead(f.index, 5, 0), IsdnExchange::Start::Busy);
    QVERIFY(f.sent.isEmpty());
    QVERIFY(f.module().dataQueue.isEmpty());
    // State 1 lets the read start.
    f.module().operationState = 1;
    QCOMPARE(f.isdn().startRead(f.index, 5, 0), IsdnExchange::Start::Started);
    // A second read while the first runs is refused too.
    QCOMPARE(f.isdn().startRead(f.index, 5, 0), IsdnExchange::Start::Busy);
    QCOMPARE(f.sent.size(), 1);
}

QTEST_GUILESS_MAIN(IsdnExchangeTest)
#include "IsdnExchangeTest.moc"
