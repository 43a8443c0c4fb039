#include "SubscriberFixture.h"

#include "subscribers/Characteristics.h"
#include "subscribers/CharacteristicsExchange.h"

#include <QSignalSpy>

#include <QTest>

// The characteristics block of an MTX128 line from literal bytes: what is decoded, and what
// "Сохранить" writes over the block as received.
class CharacteristicsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests();
    void decode_data();
    void decode();
    void shortBlockRefused();
    void numberRecords();
    void encodeForwarding_data();
    void encodeForwarding();
    void encodeServicesCountAndRecords();
    void editChecks_data();
    void editChecks();
    void exchangeTakesOnlyWhatFits();
};

namespace {

// A block of 130 bytes: service word, forwarding target, key-password, line word and the records.
QByteArray block(quint16 service, quint16 target, const char *keyHex, quint16 lineWord)
{
    QByteArray b(130, '\0');
    b[0] = char(service & 0xFF);
    b[1] = char(service >> 8);
    b[2] = char(target & 0xFF);
    b[3] = char(target >> 8);
    const QByteArray key = QByteArray::fromHex(keyHex);
    b[4] = key[0];
    b[5] = key[1];
    b[10] = char(lineWord & 0xFF);
    b[11] = char(lineWord >> 8);
    for (int i = 126; i < 130; ++i)
        b[i] = char(0xA0 + i - 126);
    return b;
}

void putRecord(QByteArray &b, int record, const char *hex)
{
    const QByteArray r = QByteArray::fromHex(hex);
    b.replace(16 + 10 * record, 10, r);
}

} // namespace

void CharacteristicsTest::requests()
{
    QCOMPARE(SubscriberCharacteristics::readRequest(0x1234), QByteArray::fromHex("b024010034120000"));
    QByteArray b(140, '\x55');
    const QByteArray w = SubscriberCharacteristics::writeRequest(0x85, b);
    QCOMPARE(w.left(8), QByteArray::fromHex("b024810085000000"));
    QCOMPARE(w.size(), 8 + 129);
    QByteArray reply = QByteArray::fromHex("99b02401003500") + QByteArray(2, '\0') + QByteArray(126, '\1');
    QCOMPARE(SubscriberCharacteristics::lineOfReply(reply), 0x35);
    QCOMPARE(SubscriberCharacteristics::blockOfReply(reply), QByteArray(126, '\1'));
}

void CharacteristicsTest::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("service");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("count");

    // Kind 0 with a line beyond 63: bits 0..13 are the line.
    QTest::newRow("line 0x1085") << block(0x0028, 0x1085, "2143", 3 << 7) << 0x0028 << 0 << 0x1085 << "1234" << 3;
    QTest::newRow("line 0x3FFF") << block(0x4000, 0x3FFF, "0000", 0) << 0x4000 << 0 << 0x3FFF << "0000" << 0;
    QTest::newRow("external") << block(0x0020, 0x4000, "8709", 7 << 7 | 0xF07F) << 0x0020 << 1 << 0 << "7890" << 7;
    QTest::newRow("none") << block(0x0382, 0xC012, "1111", 1 << 7) << 0x0382 << 3 << 0x12 << "1111" << 1;
}

void CharacteristicsTest::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, service);
    QFETCH(int, kind);
    QFETCH(int, line);
    QFETCH(QString, key);
    QFETCH(int, count);
    const auto c = SubscriberCharacteristics::decode(bytes);
    QVERIFY(c);
    QCOMPARE(int(c->serviceWord), service);
    QCOMPARE(c->forwardKind, kind);
    QCOMPARE(c->forwardLine, line);
    QCOMPARE(c->keyPassword, key);
    QCOMPARE(c->numberCount, count);
}

void CharacteristicsTest::shortBlockRefused()
{
    QVERIFY(!SubscriberCharacteristics::decode(QByteArray(125, '\0')));
    QVERIFY(SubscriberCharacteristics::decode(QByteArray(126, '\0')));
    CharacteristicsEdit e;
    QVERIFY(!e.apply(QByteArray(125, '\0'), {}));
}

void CharacteristicsTest::numberRecords()
{
    QByteArray b = block(0, 0, "0000", 0);
    // "12345": digits two a byte, the earlier in the low nibble; 5 digits x 8 in the last byte.
    putRecord(b, 0, "21430500000000000028");
    putRecord(b, 9, "00000000000000000000");
    putRecord(b, 10, "99999999999999999990");   // 18 digits
    const auto c = SubscriberCharacteristics::decode(b);
    QCOMPARE(c->numbers[0], QStringLiteral("12345"));
    QCOMPARE(c->numbers[9], QString());
    QCOMPARE(c->numbers[10], QStringLiteral("999999999999999999"));

    // Writing keeps the bytes beyond the digits.
    QByteArray w(130, '\x77');
    SubscriberCharacteristics::putNumberRecord(w, 1, QStringLiteral("987"));
    QCOMPARE(w.mid(26, 10), QByteArray::fromHex("890777777777777777") + QByteArray(1, char(24)));
    QCOMPARE(SubscriberCharacteristics::numberRecord(w, 1), QStringLiteral("987"));
}

void CharacteristicsTest::encodeForwarding_data()
{
    QTest::addColumn<int>("which");          // 0 busy, 1 unconditional, 2 no answer
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("target");  // D[2], D[3] after the write
    // The module's numbers: 2310 is line 0x85, 2311 is line 0.
    QTest::newRow("a line of the module") << 1 << "2310" << QByteArray::fromHex("8500");
    QTest::newRow("an external number") << 1 << "84951234567" << QByteArray::fromHex("1240");
    QTest::newRow("line 0 leaves the word") << 0 << "2311" << QByteArray::fromHex("1280");
    QTest::newRow("empty leaves the word") << 2 << "" << QByteArray::fromHex("1280");
    QTest::newRow("a line above bit 7") << 2 << "2312" << QByteArray::fromHex("3412");
}

void CharacteristicsTest::encodeForwarding()
{
    QFETCH(int, which);
    QFETCH(QString, number);
    QFETCH(QByteArray, target);
    const QByteArray d = block(0, 0x8012, "0000", 0);
    CharacteristicsEdit e;
    e.forwardBusy = which == 0;
    e.forwardUnconditional = which == 1;
    e.forwardNoAnswer = which == 2;
    (which == 0 ? e.busyNumber : which == 1 ? e.unconditionalNumber : e.noAnswerNumber) = number;
    const auto lineOf = [](const QString &n) {
        return n == QLatin1String("2310") ? 0x85 : n == QLatin1String("2311") ? 0 : n == QLatin1String("2312") ? 0x1234 : -1;
    };
    const auto out = e.apply(d, lineOf);
    QVERIFY(out);
    QCOMPARE(out->mid(2, 2), target);
    // The number goes into its record whether or not it is the target.
    QCOMPARE(SubscriberCharacteristics::numberRecord(*out, 8 + which), number);
}

void CharacteristicsTest::encodeServicesCountAndRecords()
{
    QByteArray d = block(0xFFFF, 0, "0000", 0xF000 | 3 << 7 | 0x47);
    for (int r = 0; r <= 7; ++r)
        putRecord(d, r, "11111111111111111190");
    CharacteristicsEdit e;
    e.tempBanIncoming = e.registerIncoming = e.forwardNoAnswer = e.keyPasswordService = e.notifyIncoming = e.banOutgoing = true;
    e.keyPassword = QStringLiteral("42");
    e.numberCount = 2;
    e.directNumber = QStringLiteral("5551");
    e.abbreviated = {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")};
    const auto out = e.apply(d, {});
    QVERIFY(out);
    // Service word: only the eight switches; bits 0, 4, 6, 10..13 and 15 never set.
    const quint16 service = quint16(quint8((*out)[0]) | quint8((*out)[1]) << 8);
    QCOMPARE(service, quint16(0x02 | 0x04 | 0x80 | 0x100 | 0x200 | 0x4000));
    // Key-password padded on the left: "0042".
    QCOMPARE(out->mid(4, 2), QByteArray::fromHex("0024"));
    // Count 3 -> 2 in bits 7..9 of the line word; its other bits kept.
    const quint16 lineWord = quint16(quint8((*out)[10]) | quint8((*out)[11]) << 8);
    QCOMPARE(lineWord, quint16(0xF000 | 2 << 7 | 0x47));
    const auto back = SubscriberCharacteristics::decode(*out);
    QCOMPARE(back->numbers[0], QStringLiteral("5551"));
    QCOMPARE(back->numbers[1], QStringLiteral("101"));
    QCOMPARE(back->numbers[2], QStringLiteral("102"));
    for (int r = 3; r <= 7; ++r)
        QCOMPARE(back->numbers[size_t(r)], QString());   // above the count: written empty
    // The bytes past the records are kept.
    QCOMPARE(out->mid(126), d.mid(126));
    QCOMPARE(out->size(), d.size());
}

void CharacteristicsTest::editChecks_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("busy");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("ok");
    QTest::newRow("fine") << "1234" << "89161234567" << 7 << true;
    QTest::newRow("key of five digits") << "12345" << "" << 0 << false;
    QTest::newRow("key with a letter") << "12a4" << "" << 0 << false;
    QTest::newRow("number of twelve digits") << "" << "891612345678" << 0 << false;
    QTest::newRow("number with a plus") << "" << "+7916" << 0 << false;
    QTest::newRow("count 8") << "" << "" << 8 << false;
}

void CharacteristicsTest::editChecks()
{
    QFETCH(QString, key);
    QFETCH(QString, busy);
    QFETCH(int, count);
    QFETCH(bool, ok);
    CharacteristicsEdit e;
    e.keyPassword = key;
    e.busyNumber = busy;
    e.numberCount = count;
    QCOMPARE(e.problem().isEmpty(), ok);
    // Nothing is made from an edit that failed its checks.
    QCOMPARE(e.apply(QByteArray(130, '\0'), {}).has_value(), ok);
}

void CharacteristicsTest::exchangeTakesOnlyWhatFits()
{
    SubscriberFixture fx;
    const int m = fx.addModule(1, 1, {QStringLiteral("231")});
    fx.modules().module(m).MTX128 = true;
    const int pos = fx.addLine(m, 0x35, 0, 5);
    const int other = fx.addModule(1, 2, {QStringLiteral("45")});
    const int mtx32Line = fx.addLine(other, 3, 0, 1);
    CharacteristicsExchange &x = fx.station->characteristics();
    QList<QByteArray> sent;
    x.setRequestSender([&sent](int, const QByteArray &r) { sent << r; });
    QSignalSpy read(&x, &CharacteristicsExchange::characteristicsRead);

    // Requests: only for an MTX128 line; sent when the queue was empty, queued behind otherwise.
    QCOMPARE(x.requestRead(mtx32Line), CharacteristicsExchange::Start::NotMtx128);
    QCOMPARE(x.requestRead(pos), CharacteristicsExchange::Start::Started);
    QCOMPARE(x.requestRead(pos), CharacteristicsExchange::Start::Started);
    QCOMPARE(sent, QList<QByteArray>{QByteArray::fromHex("b024010035000000")});
    QCOMPARE(fx.modules().module(m).dataQueue.size(), 2);

    auto reply = [](int line, int blockBytes) {
        QByteArray r = QByteArray::fromHex("00b0240100") + QByteArray(1, char(line)) + QByteArray(1, '\0') + QByteArray(2, '\0');
        QByteArray block(blockBytes, '\0');
        if (blockBytes > 8)
            block[8] = char(0x07);   // tens and units 7
        r += block;
        r[0] = char(r.size() - 2);
        return r;
    };
    const int events = fx.told.size();
    // A line without a record, and a block too short for the form: told, not taken.
    x.replyReceived(m, reply(0x36, 130));
    x.replyReceived(m, reply(0x35, 100));
    QCOMPARE(read.size(), 0);
    QCOMPARE(fx.told.size(), events + 2);
    QVERIFY(fx.told[events].contains(QStringLiteral("нет записи абонента")));
    QVERIFY(fx.told[events + 1].contains(QStringLiteral("100 байт")));
    QCOMPARE(fx.sub(pos).tensUnits, qint16(5));
    // A whole one updates the record and is shown.
    x.replyReceived(m, reply(0x35, 130));
    QCOMPARE(read.size(), 1);
    QCOMPARE(read[0][1].toInt(), 0x35);
    QCOMPARE(fx.sub(pos).tensUnits, qint16(7));

    // Nothing is queued from a block too short for the form.
    QCOMPARE(x.write(m, 0x35, QByteArray(125, '\0')), CharacteristicsExchange::Start::NoRecord);
    QCOMPARE(fx.modules().module(m).dataQueue.size(), 2);
}

QTEST_GUILESS_MAIN(CharacteristicsTest)
#include "CharacteristicsTest.moc"
