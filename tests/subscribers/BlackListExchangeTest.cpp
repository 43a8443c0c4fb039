// The black-list exchanges on a module against a scripted module behind the real reader: the
// request and reply layouts, the checks of a range, reading a range, writing changed flags with
// their operator-log lines, a module that keeps a flag, one that stops answering, the operator's
// cancel, and a module busy with a read.

#include "app/StationFixture.h"
#include "events/OperatorLog.h"
#include "protocol/Mtx32Reader.h"
#include "subscribers/BlackListExchange.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>

namespace {

QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

// A module's black list as the module keeps it; answers read and write requests.
struct ScriptedBlackList {
    QMap<int, quint8> flags;        // bit 1 A, bit 0 B
    QSet<int> keep;                 // numbers whose writes the module refuses (answers the old flags)
    QList<QByteArray> received;

    QByteArray answer(const QByteArray &request)
    {
        received.append(request);
        const int number = BlackListExchange::replyNumber(QByteArray(1, '\x0a') + request);
        const quint8 op = quint8(request[3]);
        if (quint8(request[2]) == 0x87 && !keep.contains(number)) {
            const quint8 mask = op & 1 ? 2 : 1;
            flags[number] = op & 2 ? quint8(flags.value(number) | mask) : quint8(flags.value(number) & ~mask);
        }
        // The reply buffer: length byte, the request's eight bytes, the flags, a zero byte.
        return QByteArray(1, '\x0a') + request.left(8) + char(flags.value(number)) + '\0';
    }
};

struct BlackListFixture : StationFixture {
    QList<QPair<int, QByteArray>> sent;
    ScriptedBlackList peer;
    int index = -1;

    explicit BlackListFixture(const QString &options = QStringLiteral("BLSecond=АОН\r\n"))
        : StationFixture(options, QStringLiteral("[0:1]\r\nName=Центр\r\n[0:2]\r\nName=Вокзал\r\n"))
    {
        auto sender = [this](int i, const QByteArray &request) {
            TModulesCollectionItem &m = modules().module(i);
            m.currentRequest = request;
            m.awaitingReply = true;
            sent.append({i, request});
        };
        station->mtx32().setRequestSender(sender);
        station->blackList().setRequestSender(sender);
        station->blackList().setServerNameLookup([](int) { return QStringLiteral("АТС-1"); });
        index = modules().AddModule(0, 1, 2);
        TModulesCollectionItem &m = module();
        m.mainState = 0;
        m.dataState = 1;
        m.blackListDigits = QStringLiteral("12");
        m.blackListCode = QStringLiteral("22");
    }

    BlackListExchange &bl() { return station->blackList(); }
    TModulesCollectionItem &module() { return modules().module(index); }

    int answerAll(int limit = -1)
    {
        int answered = 0;
        while (!sent.isEmpty() && answered != limit) {
            const auto [i, request] = sent.takeFirst();
            station->mtx32().DispatchModuleReply(peer.answer(request), i);
            ++answered;
        }
        return answered;
    }

    QStringList opLog() const
    {
        QFile f(station->opLogPath());
        QStringList lines;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &l : f.readAll().split('\n'))
                if (!l.trimmed().isEmpty())
                    lines << CodePage::fromCp1251(l.trimmed()).section(u'/', 2);
        return lines;
    }
};

QString entriesText(const std::vector<BlackListEntry> &list)
{
    QStringList parts;
    for (const BlackListEntry &e : list)
        parts << QStringLiteral("%1:%2%3").arg(e.number).arg(e.flagA ? 'A' : '-').arg(e.flagB ? 'B' : '-');
    return parts.join(u' ');
}

} // namespace

class BlackListExchangeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data();
    void requests();
    void replyNumbers_data();
    void replyNumbers();
    void rangeChecks_data();
    void rangeChecks();
    void readRange();
    void readReplacesTheList();
    void writeChangedFlags();
    void writeWithoutSiteFlag();
    void nothingChangedSendsNothing();
    void refusedFlagsStayToBeWritten();
    void noAnswerEndsTheExchange();
    void skippedLastRequestEndsTheExchange();
    void cancelStopsEverything();
    void busyModuleIsRefused();
    void pollingRequestInFlightGoesFirst();
    void lateReplyChangesNothing();
};

void BlackListExchangeTest::requests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("read 12345") << BlackListExchange::readRequest(12345) << hex("b0 22 07 00 45 23 01 00");
    QTest::newRow("read 00000") << BlackListExchange::readRequest(0) << hex("b0 22 07 00 00 00 00 00");
    QTest::newRow("read 99999") << BlackListExchange::readRequest(99999) << hex("b0 22 07 00 99 99 09 00");
    QTest::newRow("set A") << BlackListExchange::flagRequest(20931, BlackListExchange::Flag::A, true)
                           << hex("b0 22 87 03 31 09 02 00");
    QTest::newRow("clear A") << BlackListExchange::flagRequest(20931, BlackListExchange::Flag::A, false)
                             << hex("b0 22 87 01 31 09 02 00");
    QTest::newRow("set B") << BlackListExchange::flagRequest(10105, BlackListExchange::Flag::B, true)
                           << hex("b0 22 87 02 05 01 01 00");
    QTest::newRow("clear B") << BlackListExchange::flagRequest(10105, BlackListExchange::Flag::B, false)
                             << hex("b0 22 87 00 05 01 01 00");
}

void BlackListExchangeTest::requests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);
    QCOMPARE(request.toHex(' '), expected.toHex(' '));
}

void BlackListExchangeTest::replyNumbers_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("a");
    QTest::addColumn<bool>("b");
    //                         len  B0 22 op  operand x  y  z  00 flags 00
    QTest::newRow("12345 A") << hex("0a b0 22 07 00 45 23 01 00 02 00") << 12345 << true << false;
    QTest::newRow("10105 B") << hex("0a b0 22 87 02 05 01 01 00 01 00") << 10105 << false << true;
    QTest::newRow("99999 both") << hex("0a b0 22 07 00 99 99 09 00 03 00") << 99999 << true << true;
    // Only the low nibble of z counts, and the flags only in bits 0 and 1.
    QTest::newRow("high nibbles") << hex("0a b0 22 07 00 00 00 f1 00 fc 00") << 10000 << false << false;
}

void BlackListExchangeTest::replyNumbers()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, number);
    QFETCH(bool, a);
    QFETCH(bool, b);
    QCOMPARE(BlackListExchange::replyNumber(reply), number);
    QCOMPARE(BlackListExchange::replyFlagA(reply), a);
    QCOMPARE(BlackListExchange::replyFlagB(reply), b);
}

void BlackListExchangeTest::rangeChecks_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("mainState");
    QTest::addColumn<int>("check");
    using R = BlackListExchange::RangeCheck;
    QTest::newRow("ok") << "10000" << "10100" << 2 << 0 << int(R::Ok);
    QTest::newRow("one number") << "12345" << "12345" << 2 << 0 << int(R::Ok);
    QTest::newRow("second digit string entry") << "20000" << "29999" << 2 << 0 << int(R::Ok);
    QTest::newRow("empty") << "" << "10100" << 2 << 0 << int(R::WrongLength);
    QTest::newRow("four digits") << "1000" << "10100" << 2 << 0 << int(R::WrongLength);
    QTest::newRow("six digits") << "10000" << "101000" << 2 << 0 << int(R::WrongLength);
    QTest::newRow("not digits") << "1a000" << "10100" << 2 << 0 << int(R::WrongLength);
    QTest::newRow("first digit outside") << "30000" << "30010" << 2 << 0 << int(R::WrongFirstDigit);
    QTest::newRow("last digit outside") << "10000" << "90000" << 2 << 0 << int(R::WrongFirstDigit);
    QTest::newRow("from after to") << "12000" << "11999" << 2 << 0 << int(R::FromAfterTo);
    QTest::newRow("LBR8 module") << "10000" << "10100" << 1 << 0 << int(R::NotMtx);
    QTest::newRow("not in RUN") << "10000" << "10100" << 2 << 1 << int(R::NotRun);
}

void BlackListExchangeTest::rangeChecks()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, family);
    QFETCH(int, mainState);
    QFETCH(int, check);
    TModulesCollectionItem m;
    m.family = quint8(family);
    m.mainState = quint8(mainState);
    m.reserveState = 6;
    m.blackListDigits = QStringLiteral("12");
    QCOMPARE(int(BlackListExchange::checkRange(m, from, to)), check);
}

void BlackListExchangeTest::readRange()
{
    BlackListFixture f;
    f.peer.flags = {{10101, 1}, {10103, 3}, {10200, 1}};
    QSignalSpy progress(&f.bl(), &BlackListExchange::progressChanged);
    QSignalSpy ended(&f.bl(), &BlackListExchange::exchangeEnded);
    QCOMPARE(f.bl().AddBlackNumbers(f.index, 10100, 10104), BlackListExchange::StartResult::Started);
    // Every number of the range, both flags clear until its reply; the first request goes out.
    QCOMPARE(entriesText(f.module().blackList), QStringLiteral("10100:-- 10101:-- 10102:-- 10103:-- 10104:--"));
    QCOMPARE(f.module().blackListCount, 5);
    QCOMPARE(f.module().dataQueue.size(), 5);
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent[0].second, hex("b0 22 07 00 00 01 01 00"));
    QVERIFY(f.bl().isRunning(f.index));
    // The module's operation state is not a read's: nothing else reads or writes meanwhile.
    QCOMPARE(int(f.module().operationState), 1);
    QCOMPARE(f.answerAll(), 5);
    QCOMPARE(entriesText(f.module().blackList), QStringLiteral("10100:-- 10101:-B 10102:-- 10103:AB 10104:--"));
    QVERIFY(!f.bl().isRunning(f.index));
    QCOMPARE(ended.count(), 1);
    const BlackListExchange::Outcome &o = f.bl().outcome(f.index);
    QCOMPARE(o.kind, BlackListExchange::Kind::Read);
    QCOMPARE(o.end, BlackListExchange::Outcome::End::Finished);
    QVERIFY(o.unanswered.isEmpty());
    QCOMPARE(progress.last().at(1).toInt(), 100);
    QVERIFY(f.module().dataQueue.isEmpty());
    // Reading changes nothing and writes nothing to the operator log.
    QVERIFY(f.opLog().isEmpty());
}

void BlackListExchangeTest::readReplacesTheList()
{
    BlackListFixture f;
    QCOMPARE(f.bl().AddBlackNumbers(f.index, 10100, 10101), BlackListExchange::StartResult::Started);
    f.answerAll();
    QCOMPARE(f.bl().AddBlackNumbers(f.index, 12345, 12345), BlackListExchange::StartResult::Started);
    // Range 12345..12345: exactly one request.
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent[0].second, hex("b0 22 07 00 45 23 01 00"));
    QCOMPARE(entriesText(f.module().blackList), QStringLiteral("12345:--"));
    f.answerAll();
    QCOMPARE(f.peer.received.size(), 3);
}

void BlackListExchangeTest::writeChangedFlags()
{
    BlackListFixture f;
    f.peer.flags = {{10101, 1}, {10103, 3}};
    f.bl().AddBlackNumbers(f.index, 10100, 10104);
    f.answerAll();
    // The grid asks: 10100 closed for long distance, 10103 opened and its site flag taken away;
    // 10101 as it is.
    QList<BlackListExchange::Change> wanted{{10100, false, true}, {10101, false, true}, {10102, false, false},
                                            {10103, false, false}, {10104, false, false}};
    QCOMPARE(f.bl().writeChanges(f.index, wanted), BlackListExchange::StartResult::Started);
    QCOMPARE(f.module().dataQueue,
             (QList<QByteArray>{hex("b0 22 87 02 00 01 01 00"), hex("b0 22 87 01 03 01 01 00"), hex("b0 22 87 00 03 01 01 00")}));
    QCOMPARE(f.module().blackListCount, 3);
    QCOMPARE(f.opLog(),
             (QStringList{QStringLiteral("Черный список изменен (закрыт Меж.Гор.) на Сервере:[АТС-1]Модуль:[1 - Центр] Номер[10100] на значение:[Да]"),
                          QStringLiteral("Черный список изменен (открыт АОН) на Сервере:[АТС-1]Модуль:[1 - Центр] Номер[10103] на значение:[Нет]"),
                          QStringLiteral("Черный список изменен (закрыт Меж.Гор.) на Сервере:[АТС-1]Модуль:[1 - Центр] Номер[10103] на значение:[Нет]")}));
    // The entries change only with the replies.
    QCOMPARE(entriesText(f.module().blackList), QStringLiteral("10100:-- 10101:-B 10102:-- 10103:AB 10104:--"));
    f.answerAll(1);
    QCOMPARE(entriesText(f.module().blackList), QStringLiteral("10100:-B 10101:-B 10102:-- 10103:AB 10104:--"));
    f.answerAll();
    QCOMPARE(entriesText(f.module().blackList), QStringLiteral("10100:-B 10101:-B 10102:-- 10103:-- 10104:--"));
    const BlackListExchange::Outcome &o = f.bl().outcome(f.index);
    QCOMPARE(o.kind, BlackListExchange::Kind::Write);
    QCOMPARE(o.end, BlackListExchange::Outcome::End::Finished);
    QVERIFY(o.notWritten.isEmpty());
    QCOMPARE(f.peer.flags.value(10100), quint8(1));
    QCOMPARE(f.peer.flags.value(10103), quint8(0));
}

void BlackListExchangeTest::writeWithoutSiteFlag()
{
    // Without a name for flag A it is neither shown nor written.
    BlackListFixture f(QString{});
    f.peer.flags = {{10100, 2}};
    f.bl().AddBlackNumbers(f.index, 10100, 10100);
    f.answerAll();
    QCOMPARE(f.bl().writeChanges(f.index, {{10100, false, true}}), BlackListExchange::StartResult::Started);
    QCOMPARE(f.module().dataQueue, QList<QByteArray>{hex("b0 22 87 02 00 01 01 00")});
    f.answerAll();
    QCOMPARE(f.peer.flags.value(10100), quint8(3));
}

void BlackListExchangeTest::nothingChangedSendsNothing()
{
    BlackListFixture f;
    f.bl().AddBlackNumbers(f.index, 10100, 10101);
    f.answerAll();
    const int before = int(f.peer.received.size());
    QCOMPARE(f.bl().writeChanges(f.index, {{10100, false, false}, {10101, false, false}, {55555, true, true}}),
             BlackListExchange::StartResult::NothingToDo);
    QVERIFY(f.sent.isEmpty());
    QCOMPARE(int(f.peer.received.size()), before);
    QVERIFY(!f.bl().isRunning(f.index));
    QVERIFY(f.opLog().isEmpty());
}

void BlackListExchangeTest::refusedFlagsStayToBeWritten()
{
    BlackListFixture f;
    f.bl().AddBlackNumbers(f.index, 10100, 10102);
    f.answerAll();
    f.peer.keep = {10101};
    QCOMPARE(f.bl().writeChanges(f.index, {{10100, true, true}, {10101, true, true}, {10102, false, true}}),
             BlackListExchange::StartResult::Started);
    f.answerAll();
    // The module answered 10101 with its old flags: the entries show what it keeps, and the
    // outcome what is still to be written.
    QCOMPARE(entriesText(f.module().blackList), QStringLiteral("10100:AB 10101:-- 10102:-B"));
    const BlackListExchange::Outcome &o = f.bl().outcome(f.index);
    QCOMPARE(o.end, BlackListExchange::Outcome::End::Finished);
    QCOMPARE(o.notWritten, (QList<BlackListExchange::Change>{{10101, true, true}}));

    // An answer cut short after its operation byte confirms nothing, and the run still ends.
    QCOMPARE(f.bl().writeChanges(f.index, {{10101, false, true}}), BlackListExchange::StartResult::Started);
    QCOMPARE(f.sent.size(), 1);
    f.sent.clear();
    f.station->mtx32().DispatchModuleReply(hex("04 b0 22 87"), f.index);
    QVERIFY(!f.bl().isRunning(f.index));
    QCOMPARE(f.bl().outcome(f.index).notWritten, (QList<BlackListExchange::Change>{{10101, false, true}}));
    QCOMPARE(entriesText(f.module().blackList), QStringLiteral("10100:AB 10101:-- 10102:-B"));
}

void BlackListExchangeTest::noAnswerEndsTheExchange()
{
    BlackListFixture f;
    f.peer.flags = {{10100, 1}, {10101, 2}};
    f.bl().AddBlackNumbers(f.index, 10100, 10104);
    f.answerAll(2);
    // The third request finds no answer: the request exchange gives up and aborts.
    f.sent.clear();
    f.station->mtx32().AbortModuleExchange(f.index, QStringLiteral("не получено подтверждение передачи"), 2);
    QVERIFY(!f.bl().isRunning(f.index));
    const BlackListExchange::Outcome o = f.bl().outcome(f.index);
    QCOMPARE(o.end, BlackListExchange::Outcome::End::NoAnswer);
    QCOMPARE(o.unanswered, (QList<int>{10102, 10103, 10104}));
    // Numbers without an answer are not shown as if their flags were clear.
    QCOMPARE(entriesText(f.module().blackList), QStringLiteral("10100:-B 10101:A-"));

    // A write that loses its answers keeps what was not confirmed.
    QCOMPARE(f.bl().writeChanges(f.index, {{10100, true, true}, {10101, false, true}}), BlackListExchange::StartResult::Started);
    f.answerAll(1);
    f.sent.clear();
    f.station->mtx32().AbortModuleExchange(f.index, QStringLiteral("не получено подтверждение передачи"), 2);
    const BlackListExchange::Outcome w = f.bl().outcome(f.index);
    QCOMPARE(w.end, BlackListExchange::Outcome::End::NoAnswer);
    QCOMPARE(w.notWritten, (QList<BlackListExchange::Change>{{10101, false, true}}));
    QCOMPARE(entriesText(f.module().blackList), QStringLiteral("10100:AB 10101:A-"));
}

void BlackListExchangeTest::skippedLastRequestEndsTheExchange()
{
    // A module that may skip unanswered requests: the last one is skipped, and the run ends
    // without a reply; the number it asked for is left out.
    BlackListFixture f;
    f.peer.flags = {{10100, 1}};
    f.bl().AddBlackNumbers(f.index, 10100, 10102);
    f.answerAll(2);
    f.sent.clear();
    TModulesCollectionItem &m = f.module();
    m.dataQueue.removeFirst();
    m.awaitingReply = false;
    f.bl().queueEmptiedBySkip(f.index);
    const BlackListExchange::Outcome &o = f.bl().outcome(f.index);
    QCOMPARE(o.end, BlackListExchange::Outcome::End::Finished);
    QCOMPARE(o.unanswered, QList<int>{10102});
    QCOMPARE(entriesText(m.blackList), QStringLiteral("10100:-B 10101:--"));
    QVERIFY(!f.bl().isRunning(f.index));
}

void BlackListExchangeTest::cancelStopsEverything()
{
    BlackListFixture f;
    TModulesCollectionItem &m = f.module();
    f.bl().AddBlackNumbers(f.index, 10100, 10109);
    f.answerAll(3);
    QVERIFY(m.awaitingReply);
    m.replyTimer->start(60000);
    f.bl().cancel(f.index);
    // Nothing left to send again, nothing awaited: no later resend and no abort of nothing.
    QVERIFY(m.dataQueue.isEmpty());
    QVERIFY(!m.awaitingReply);
    QVERIFY(!m.replyTimer->isActive());
    QCOMPARE(f.bl().outcome(f.index).end, BlackListExchange::Outcome::End::Cancelled);
    QCOMPARE(f.module().blackList.size(), size_t(3));
    // The answer of the request that was in flight comes late and changes nothing.
    f.answerAll();
    QCOMPARE(f.module().blackList.size(), size_t(3));
    QVERIFY(!f.bl().isRunning(f.index));
}

void BlackListExchangeTest::busyModuleIsRefused()
{
    BlackListFixture f;
    TModulesCollectionItem &m = f.module();
    // A read under way keeps its queue to itself.
    f.station->mtx32().StartModuleRead(f.index, QStringLiteral("пользователь дал команду на чтение"));
    const qsizetype queued = m.dataQueue.size();
    QCOMPARE(f.bl().AddBlackNumbers(f.index, 10100, 10101), BlackListExchange::StartResult::Busy);
    QCOMPARE(f.bl().writeChanges(f.index, {{10100, true, true}}), BlackListExchange::StartResult::Busy);
    QCOMPARE(m.dataQueue.size(), queued);
    f.station->mtx32().AbortModuleExchange(f.index, QStringLiteral("процесс прерван пользователем"), 1);
    f.sent.clear();
    // A second exchange while one runs is refused as well.
    QCOMPARE(f.bl().AddBlackNumbers(f.index, 10100, 10101), BlackListExchange::StartResult::Started);
    QCOMPARE(f.bl().AddBlackNumbers(f.index, 10100, 10101), BlackListExchange::StartResult::Busy);
    // Not in RUN, or no MTX module: not ready.
    f.bl().cancel(f.index);
    m.mainState = 3;
    m.reserveState = 4;
    QCOMPARE(f.bl().AddBlackNumbers(f.index, 10100, 10101), BlackListExchange::StartResult::NotReady);
    QCOMPARE(f.bl().writeChanges(f.index, {{10100, true, true}}), BlackListExchange::StartResult::NotReady);
}

void BlackListExchangeTest::pollingRequestInFlightGoesFirst()
{
    BlackListFixture f;
    TModulesCollectionItem &m = f.module();
    // A polling request is in flight: the black list queues and waits for its answer.
    const QByteArray poll = hex("b0 21 01 00 05 00");
    m.pollingQueue.append(poll);
    m.currentRequest = poll;
    m.awaitingReply = true;
    QCOMPARE(f.bl().AddBlackNumbers(f.index, 10100, 10100), BlackListExchange::StartResult::Started);
    QVERIFY(f.sent.isEmpty());
    f.station->mtx32().DispatchModuleReply(hex("0a b0 21 01 00 05 00 02 00 00 00"), f.index);
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent[0].second, hex("b0 22 07 00 00 01 01 00"));
    f.answerAll();
    QCOMPARE(f.bl().outcome(f.index).end, BlackListExchange::Outcome::End::Finished);
}

void BlackListExchangeTest::lateReplyChangesNothing()
{
    BlackListFixture f;
    f.bl().AddBlackNumbers(f.index, 10100, 10100);
    f.answerAll();
    // A reply for a number outside the list, and one while nothing runs.
    f.bl().replyReceived(f.index, hex("0a b0 22 07 00 45 23 01 00 03 00"), 1);
    QCOMPARE(entriesText(f.module().blackList), QStringLiteral("10100:--"));
}

QTEST_GUILESS_MAIN(BlackListExchangeTest)
#include "BlackListExchangeTest.moc"
