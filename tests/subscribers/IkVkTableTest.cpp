// The IK/VK table of the MTX modules: the grid laid out from the records (row texts, packets and
// groups of both families, hidden rows, the value filter), the cell of a circuit, the request
// layouts, typed values, one value changed on an idle module and refused on a busy one, and rows
// re-read through the real reader until the view is told to refresh.

#include "app/StationFixture.h"
#include "events/OperatorLog.h"
#include "protocol/Mtx32Reader.h"
#include "subscribers/IkVkTable.h"

#include <QFile>
#include <QSignalSpy>

namespace {

// Turns hex text into raw bytes for the expected requests.
QByteArray ikVkHexBytes(const char *h) { return QByteArray::fromHex(h); }

// Marks a circuit present and stores its value in the module's record: the row of ikVkTable is the
// table row, and the column is the direction's present or value base offset plus the circuit.
void setCircuit(TModulesCollectionItem &m, IkVkTable::Direction d, int row, int circuit, quint8 value)
{
    const bool ik = d == IkVkTable::Direction::Outgoing;
    m.ikVkTable[size_t(row)][size_t((ik ? TModulesCollectionItem::IkVkIkPresent : TModulesCollectionItem::IkVkVkPresent) + circuit)] = 1;
    m.ikVkTable[size_t(row)][size_t((ik ? TModulesCollectionItem::IkVkIkValue : TModulesCollectionItem::IkVkVkValue) + circuit)] = value;
}

// A station whose ini text sets IkVk=1 and names module [0:1] "Центр"; requests of both the reader
// and the IK/VK table are captured in `sent` instead of going out.
struct IkVkFixture : StationFixture {
    QList<QPair<int, QByteArray>> sent;
    int index = -1;

    IkVkFixture() : StationFixture(QStringLiteral("IkVk=1\r\n"), QStringLiteral("[0:1]\r\nName=Центр\r\n"))
    {
        // The capture marks the module as waiting for a reply with this request, which is what the
        // busy checks of the table look at.
        auto sender = [this](int i, const QByteArray &request) {
            TModulesCollectionItem &m = modules().module(i);
            m.currentRequest = request;
            m.awaitingReply = true;
            sent.append({i, request});
        };
        station->mtx32().setRequestSender(sender);
        station->ikVk().setRequestSender(sender);
        // The op log line names the server through this lookup, hence "АТС-1" in the expected
        // text.
        station->ikVk().setServerNameLookup([](int) { return QStringLiteral("АТС-1"); });
        index = modules().AddModule(0, 1, 2);
        TModulesCollectionItem &m = module();
        m.mainState = 0;
        // With dataState 1 the module counts as read, so changes and re-reads are accepted.
        m.dataState = 1;
    }
    TModulesCollectionItem &module() { return modules().module(index); }

    // The module answers every request sent: a value read gets `value`, a set its own bytes.
    int answerAll(quint8 value)
    {
        int answered = 0;
        // Dispatching a reply can make the reader send the next queued request through the
        // capture, so `sent` grows inside the loop and the whole chain is drained: a re-read of
        // three entries is answered three times although one request was sent first.
        while (!sent.isEmpty()) {
            const auto [i, request] = sent.takeFirst();
            QByteArray reply = request.left(6);
            // Byte 2 is 0x06 in a read request and 0x86 in a set request; a read reply carries the
            // value and a zero byte, and a set reply echoes the request's value and trailing byte.
            if (quint8(request[2]) == 0x06)
                reply += QByteArray(1, char(value)) + '\0';
            else
                reply += request.mid(6, 2);
            // The first byte is the length of the reply: a read reply is six header bytes plus
            // two, so it goes out prefixed with 8.
            station->mtx32().DispatchModuleReply(QByteArray(1, char(reply.size())) + reply, i);
            ++answered;
        }
        return answered;
    }

    QStringList opLog() const
    {
        // A missing log file gives an empty list, which the busy test takes as nothing logged.
        QFile f(station->opLogPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return CodePage::fromCp1251(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

} // namespace

class IkVkTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gridOfARow_data();
    void gridOfARow();
    void filterShowsOneValueAndListsValuesInOrder();
    void otherModulesGiveOneEmptyRow();
    void cellsAndRequests();
    void typedValues_data();
    void typedValues();
    void changeOnIdleModule();
    void changeOnBusyModuleChangesNothing();
    void rereadQueuesIkThenVkAndRefreshesAtTheEnd();
    void rereadRefusedOrEmpty();
};

void IkVkTableTest::gridOfARow_data()
{
    QTest::addColumn<bool>("mtx128");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("row");
    // The direction column holds 1 or 2, cast to Direction; the rows name them IK and VK.
    QTest::addColumn<QStringList>("texts"); // columns 0..3 and the non-empty circuit columns "col=text"

    // A 32-line module: the group comes from the group table at the outgoing packet.
    QTest::newRow("mtx32 IK") << false << 1 << 5 << QStringList{"05", "1A", "07", "3", "4=11", "5=FF"};
    QTest::newRow("mtx32 VK") << false << 2 << 5 << QStringList{"05", "2B", "07", "3", "19=0A"};
    // A 128-line module: the group comes from the group table at the row; rows beyond 63 exist.
    QTest::newRow("mtx128 IK") << true << 1 << 200 << QStringList{"C8", "1C", "12", "C", "6=80"};
    QTest::newRow("mtx128 VK") << true << 2 << 200 << QStringList{"C8", "2D", "12", "C", "7=00"};
}

void IkVkTableTest::gridOfARow()
{
    QFETCH(bool, mtx128);
    QFETCH(int, direction);
    QFETCH(int, row);
    QFETCH(QStringList, texts);
    TModulesCollectionItem m;
    m.MTX128 = mtx128;
    using D = IkVkTable::Direction;
    if (mtx128) {
        m.packetCopyA[200] = 0x1C;
        m.packetCopyB[200] = 0x2D;
        m.groupTable[200] = 12;
        m.groupTable[0x1C] = 99; // not the one a 128-line module takes
        m.ikVkTable[200][TModulesCollectionItem::IkVkHeader] = 0x0C;
        setCircuit(m, D::Outgoing, 200, 2, 0x80);
        setCircuit(m, D::Incoming, 200, 3, 0x00);
    } else {
        m.packetCopyA[5] = 0x1A;
        m.packetCopyB[5] = 0x2B;
        m.groupTable[0x1A] = 7;
        m.groupTable[5] = 99; // not the one a 32-line module takes
        m.ikVkTable[5][TModulesCollectionItem::IkVkHeader] = 3;
        setCircuit(m, D::Outgoing, 5, 0, 0x11);
        setCircuit(m, D::Outgoing, 5, 1, 0xFF);
        setCircuit(m, D::Incoming, 5, 15, 0x0A);
    }
    const IkVkTable::Grid g = IkVkTable::grid(m, D(direction), {});
    // A 128-line module gets 256 rows and a 32-line one 64, so row 200 has a row only in the first
    // case.
    QCOMPARE(g.rows.size(), mtx128 ? 256 : 64);
    const IkVkTable::GridRow &r = g.rows[row];
    QCOMPARE(r.row, row);
    QVERIFY(!r.hidden);
    // Columns 0..3 are compared one by one; the circuit columns follow from column 4 up to
    // kColumns.
    for (int c = 0; c < 4; ++c)
        QCOMPARE(r.cells[size_t(c)], texts[c]);
    QStringList shown;
    for (int c = 4; c < IkVkTable::kColumns; ++c)
        if (!r.cells[size_t(c)].isEmpty())
            shown << QStringLiteral("%1=%2").arg(c).arg(r.cells[size_t(c)]);
    QCOMPARE(shown, texts.mid(4));
    // Every other row has no circuit in this direction and is hidden.
    for (const IkVkTable::GridRow &other : g.rows)
        QCOMPARE(other.hidden, other.row != row);
}

void IkVkTableTest::filterShowsOneValueAndListsValuesInOrder()
{
    TModulesCollectionItem m;
    using D = IkVkTable::Direction;
    setCircuit(m, D::Outgoing, 1, 0, 0x22);
    setCircuit(m, D::Outgoing, 1, 1, 0x11);
    setCircuit(m, D::Outgoing, 2, 0, 0x22);
    setCircuit(m, D::Outgoing, 3, 4, 0x33);
    // Values are listed once each, in the order first met row by row: 22 and 11 from row 1, the 22
    // of row 2 again, then 33 from row 3.
    IkVkTable::Grid g = IkVkTable::grid(m, D::Outgoing, {});
    QCOMPARE(g.values, (QStringList{"22", "11", "33"}));

    // With the filter "22", cells holding other values are emptied and a row whose circuits all
    // hold other values is hidden.
    g = IkVkTable::grid(m, D::Outgoing, QStringLiteral("22"));
    QCOMPARE(g.rows[1].cells[4], QStringLiteral("22"));
    QVERIFY(g.rows[1].cells[5].isEmpty());
    QCOMPARE(g.rows[2].cells[4], QStringLiteral("22"));
    QVERIFY(!g.rows[1].hidden);
    QVERIFY(!g.rows[2].hidden);
    QVERIFY(g.rows[3].hidden); // its one circuit holds another value
}

void IkVkTableTest::otherModulesGiveOneEmptyRow()
{
    TModulesCollectionItem m;
    // A record with family set to 1 gets a grid of a single row whose cells are all empty.
    m.family = 1;
    const IkVkTable::Grid g = IkVkTable::grid(m, IkVkTable::Direction::Outgoing, {});
    QCOMPARE(g.rows.size(), 1);
    for (const QString &c : g.rows[0].cells)
        QVERIFY(c.isEmpty());
}

void IkVkTableTest::cellsAndRequests()
{
    // A cell is an entry only in columns 4..19: entry = row * 16 + column - 4, so (0x3F, 19) gives
    // 1023 and (0xFF, 4) gives 0xFF0; columns 3 and 20 give -1.
    QCOMPARE(IkVkTable::entryOfCell(0, 4), 0);
    QCOMPARE(IkVkTable::entryOfCell(0x3F, 19), 0x3F * 16 + 15);
    QCOMPARE(IkVkTable::entryOfCell(0xFF, 4), 0xFF0);
    QCOMPARE(IkVkTable::entryOfCell(3, 3), -1);
    QCOMPARE(IkVkTable::entryOfCell(3, 20), -1);
    using D = IkVkTable::Direction;
    // A read request is b0 22 06, the direction byte (01 outgoing, 02 incoming) and the entry low
    // byte first: 0x123 goes out as 23 01, 0x3F5 as f5 03.
    QCOMPARE(IkVkTable::readRequest(D::Outgoing, 0x123), ikVkHexBytes("b02206012301"));
    QCOMPARE(IkVkTable::readRequest(D::Incoming, 0x3F5), ikVkHexBytes("b0220602f503"));
    // A set request is b0 22 86, the direction byte, the entry low byte first, the value and a
    // zero byte: 0x0FF0 with 0xA5 gives f0 0f a5 00.
    QCOMPARE(IkVkTable::setRequest(D::Outgoing, 0x0FF0, 0xA5), ikVkHexBytes("b0228601f00fa500"));
    QCOMPARE(IkVkTable::setRequest(D::Incoming, 17, 0x01), ikVkHexBytes("b022860211000100"));
}

void IkVkTableTest::typedValues_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value"); // -1: not a value
    // Characters other than hex digits become 0 and the text is cut to two characters: "g" gives
    // "0", "xF" gives "0F", and "123" gives "12".
    QTest::newRow("g") << "g" << "0" << 0;
    QTest::newRow("lower hex") << "af" << "af" << 0xAF;
    QTest::newRow("one digit") << "7" << "7" << 7;
    QTest::newRow("mixed") << "xF" << "0F" << 0x0F;
    QTest::newRow("cut to two") << "123" << "12" << 0x12;
    QTest::newRow("empty") << "" << "" << -1;
}

void IkVkTableTest::typedValues()
{
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(int, value);
    QCOMPARE(IkVkTable::typedValue(typed), field);
    // v starts at 0xEE so that a parse reporting a value without storing one fails the comparison.
    quint8 v = 0xEE;
    QCOMPARE(IkVkTable::parseValue(IkVkTable::typedValue(typed), &v), value >= 0);
    if (value >= 0)
        QCOMPARE(int(v), value);
}

void IkVkTableTest::changeOnIdleModule()
{
    IkVkFixture f;
    using D = IkVkTable::Direction;
    setCircuit(f.module(), D::Incoming, 2, 10, 0x05);
    // Row 2 circuit 10 is entry 42, written in the log as "02A" and in the request as 2a 00.
    const int entry = 2 * 16 + 10;
    QCOMPARE(f.station->ikVk().setValue(f.index, D::Incoming, entry, 0x7B), IkVkTable::Result::Started);
    // The local value changes as soon as the request is started, before the module has answered.
    QCOMPARE(IkVkTable::value(f.module(), D::Incoming, entry), 0x7B);
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent[0].second, ikVkHexBytes("b02286022a007b00"));
    // Exactly one log line per change; the module is named by its number and its ini name, the
    // direction as "Входящие".
    QCOMPARE(f.opLog().size(), 1);
    QVERIFY2(f.opLog()[0].endsWith(QStringLiteral(
                 "ИкВк изменен на Сервере:[АТС-1]Модуль:[1 - Центр] комплект:[Входящие] по[02A] на значение:[7B]")),
             qPrintable(f.opLog()[0]));
    // The answer takes the request off the queue: the module is idle again.
    QCOMPARE(f.answerAll(0), 1);
    QVERIFY(f.station->ikVk().isIdle(f.index));
    QVERIFY(f.module().dataQueue.isEmpty());
    // A circuit that is not there cannot be changed.
    QCOMPARE(f.station->ikVk().setValue(f.index, D::Outgoing, entry, 1), IkVkTable::Result::NotReady);
}

void IkVkTableTest::changeOnBusyModuleChangesNothing()
{
    IkVkFixture f;
    using D = IkVkTable::Direction;
    setCircuit(f.module(), D::Outgoing, 0, 0, 0x05);
    // Two cases of a busy module: a reply still awaited, and a read in progress with its requests
    // queued.
    f.module().awaitingReply = true; // a poll in flight
    QCOMPARE(f.station->ikVk().setValue(f.index, D::Outgoing, 0, 0x10), IkVkTable::Result::Busy);
    f.module().awaitingReply = false;
    f.module().operationState = 2;  // a read
    f.module().dataQueue.append(ikVkHexBytes("b02203000060"));
    QCOMPARE(f.station->ikVk().setValue(f.index, D::Outgoing, 0, 0x10), IkVkTable::Result::Busy);
    // A refused change leaves the value, the captured requests, the log and the queue as they
    // were.
    QCOMPARE(IkVkTable::value(f.module(), D::Outgoing, 0), 0x05);
    QVERIFY(f.sent.isEmpty());
    QVERIFY(f.opLog().isEmpty());
    QCOMPARE(f.module().dataQueue.size(), 1);
}

void IkVkTableTest::rereadQueuesIkThenVkAndRefreshesAtTheEnd()
{
    IkVkFixture f;
    using D = IkVkTable::Direction;
    setCircuit(f.module(), D::Outgoing, 1, 3, 0);
    setCircuit(f.module(), D::Incoming, 1, 0, 0);
    setCircuit(f.module(), D::Outgoing, 2, 15, 0);
    setCircuit(f.module(), D::Outgoing, 4, 0, 0); // outside the range
    QSignalSpy refreshed(&f.station->mtx32(), &Mtx32Reader::ikVkChanged);
    // Rows 1..3 queue every present circuit, IK first then VK: 0x13 (row 1 circuit 3), 0x2F (row 2
    // circuit 15), then incoming 0x10 (row 1 circuit 0).
    QCOMPARE(f.station->ikVk().reread(f.index, 1, 3), IkVkTable::Result::Started);
    // operationState 2 marks the read in progress and drops back to 1 once the last reply is in.
    QCOMPARE(int(f.module().operationState), 2);
    // The queue holds the request in flight at its head too; only that first one has been sent.
    QCOMPARE(f.module().dataQueue, (QList<QByteArray>{ikVkHexBytes("b02206011300"), ikVkHexBytes("b02206012f00"),
                                                      ikVkHexBytes("b02206021000")}));
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.answerAll(0x5A), 3);
    // The view is told to refresh once, after the last of the three replies, not once per entry.
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(int(f.module().operationState), 1);
    QCOMPARE(IkVkTable::value(f.module(), D::Outgoing, 0x13), 0x5A);
    QCOMPARE(IkVkTable::value(f.module(), D::Outgoing, 0x2F), 0x5A);
    QCOMPARE(IkVkTable::value(f.module(), D::Incoming, 0x10), 0x5A);
    // Row 4 lies outside the range, so entry 0x40 keeps its old value 0.
    QCOMPARE(IkVkTable::value(f.module(), D::Outgoing, 0x40), 0);
}

void IkVkTableTest::rereadRefusedOrEmpty()
{
    IkVkFixture f;
    using D = IkVkTable::Direction;
    setCircuit(f.module(), D::Outgoing, 1, 3, 0);
    // "От" after "До" queues nothing, and so does a range without a circuit.
    QCOMPARE(f.station->ikVk().reread(f.index, 3, 1), IkVkTable::Result::NothingToDo);
    QCOMPARE(f.station->ikVk().reread(f.index, 5, 9), IkVkTable::Result::NothingToDo);
    QVERIFY(f.module().dataQueue.isEmpty());
    QCOMPARE(int(f.module().operationState), 1);
    // A module busy with a write keeps its queue.
    f.module().operationState = 3;
    f.module().dataQueue.append(ikVkHexBytes("b02281300100"));
    QCOMPARE(f.station->ikVk().reread(f.index, 0, 63), IkVkTable::Result::Busy);
    QCOMPARE(f.module().dataQueue.size(), 1);
    QVERIFY(f.sent.isEmpty());
}

QTEST_GUILESS_MAIN(IkVkTableTest)
#include "IkVkTableTest.moc"
