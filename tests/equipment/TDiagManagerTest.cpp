/*
 * Tests TDiagManager, which turns timed diagnosis orders into command frames for modules, collects
 * reports into results and keeps daily order and result files. It also tests DiagCodec's result
 * texts and DiagResultCodes' table of explanations. DiagFixture supplies the manager, a module
 * registry, a program directory, the frames sent (f.sent, as module and bytes) and report(), which
 * feeds a report frame to the manager. Timers are never left to Qt: init fixes the clock, and
 * tests advance it by hand and call orderTimerFired and timeoutTimerFired themselves. An order
 * waits in the order list until its time, then moves to the diag queue, whose head alone has a
 * command out. A closing report or a time-out turns the head into a result and sends the next.
 */
#include "DiagFixture.h"
#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "equipment/DiagCodec.h"
#include "equipment/DiagResultCodes.h"
#include "equipment/DiagnosticsStrings.h"
#include "equipment/TDiagManager.h"
#include "events/EventLog.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ProgramDir.h"
#include "xml/TXMLNode.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TDiagManagerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test starts at the same fixed moment, 10:00:00, so the intervals and ExecTime texts
    // below are exact; cleanup hands the clock back to normal time.
    void init() { Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(10, 0, 0))); }
    void cleanup() { Clock::reset(); }

    void commandBytes_data();
    void commandBytes();
    void ordersWaitForTheirTime();
    void queueRunsOneAtATime();
    void acceptedThenFinished();
    void timeoutGivesNoAnswer_data();
    void timeoutGivesNoAnswer();
    void framesOfOtherDiagnosesDropped_data();
    void framesOfOtherDiagnosesDropped();
    void errorDetectedKeepsRunning();
    void familyOneEndsByTimeout();
    void moduleLeftRegistry();
    void ordersAcrossMidnight();
    void farOrderRearmed();
    void stopAndExecute();
    void deleteItems();
    void valueText_data();
    void valueText();
    void descriptions();
    void resultCodesFile();
    void dailyFilesRoundTrip();
    void dailyFilesReloadQueuedAsOrders();
    void damagedDailyFiles_data();
    void damagedDailyFiles();
    void resultsOfEachDay();
};

// The task byte depends on the kind and on the module's diagnostics type. Set is 01 on types 0 and
// 1 but 41 on type 2, and line is 04 or 48. Line+capacity is 14 on type 0 but the same 48 as line
// on type 2. Kinds 5 to 8 give 4c, 4d, 42 and 43 on any module, and kind 0 gives ff. The line goes
// out low byte first: 0x0105 as 05 01, 0x27F as 7f 02.
void TDiagManagerTest::commandBytes_data()
{
    QTest::addColumn<int>("module");   // 1: diagnostics type 0, 2: type 1, 3 (server 1): type 2
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("packet");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("bytes");
    // B0 23 01: diagnosis command; then view, task, packet, line low, line high.
    QTest::newRow("set, type 0") << 1 << 1 << 0x02 << 0x0105 << QByteArray::fromHex("b02301" "01" "01" "02" "0501");
    QTest::newRow("line, type 0") << 1 << 2 << 0x03 << 0x7F << QByteArray::fromHex("b02301" "01" "04" "03" "7f00");
    QTest::newRow("line+capacity, type 0") << 1 << 3 << 0x03 << 0x10 << QByteArray::fromHex("b02301" "01" "14" "03" "1000");
    QTest::newRow("KUV board, type 0") << 1 << 4 << 0x0E << 0 << QByteArray::fromHex("b02301" "01" "00" "0e" "0000");
    QTest::newRow("set, type 1") << 2 << 1 << 0x01 << 0x27F << QByteArray::fromHex("b02301" "01" "01" "01" "7f02");
    QTest::newRow("line, type 1") << 2 << 2 << 0x01 << 0x01 << QByteArray::fromHex("b02301" "01" "04" "01" "0100");
    QTest::newRow("set, type 2") << 3 << 1 << 0x05 << 0x20 << QByteArray::fromHex("b02301" "01" "41" "05" "2000");
    QTest::newRow("line, type 2") << 3 << 2 << 0x05 << 0x20 << QByteArray::fromHex("b02301" "01" "48" "05" "2000");
    QTest::newRow("line+capacity, type 2") << 3 << 3 << 0x05 << 0x20 << QByteArray::fromHex("b02301" "01" "48" "05" "2000");
    QTest::newRow("KUV board, type 2") << 3 << 4 << 0x0E << 0 << QByteArray::fromHex("b02301" "01" "40" "0e" "0000");
    QTest::newRow("Q7 IK") << 1 << 5 << 0x01 << 0 << QByteArray::fromHex("b02301" "01" "4c" "01" "0000");
    QTest::newRow("Q7 VK") << 2 << 6 << 0x01 << 0 << QByteArray::fromHex("b02301" "01" "4d" "01" "0000");
    QTest::newRow("V5 IM") << 3 << 7 << 0x01 << 0 << QByteArray::fromHex("b02301" "01" "42" "01" "0000");
    QTest::newRow("V5 VM") << 1 << 8 << 0x01 << 0 << QByteArray::fromHex("b02301" "01" "43" "01" "0000");
    QTest::newRow("unknown kind") << 1 << 0 << 0x01 << 0 << QByteArray::fromHex("b02301" "01" "ff" "01" "0000");
}

void TDiagManagerTest::commandBytes()
{
    QFETCH(int, module);
    QFETCH(int, type);
    QFETCH(int, packet);
    QFETCH(int, line);
    QFETCH(QByteArray, bytes);
    DiagFixture f;
    // Module 3 exists only on server 1 in the fixture's registry, so the server follows from the
    // module.
    const int server = module == 3 ? 1 : 0;
    f.manager->AddOrder(DiagFixture::order(server, module, type, packet, line, Clock::now()));
    // The order's time is now, so firing at once, without advancing the clock, already moves it
    // into the queue and sends the frame.
    f.manager->orderTimerFired(0);
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent[0].first, f.registry->findModule(server, module));
    QCOMPARE(f.sent[0].second, bytes);
    // Byte 4, after b0 23 01 and the view byte, is the task code, which the running item also
    // keeps.
    QCOMPARE(f.manager->diag(0).order.TaskCode, quint8(bytes[4]));
    QCOMPARE(f.manager->timeoutInterval(), DiagCodec::timeoutMs(type));
}

// orderTimerInterval gives the delay until the order's time plus 1100 ms, or -1 when no timer is
// armed. An order due now gets 0 + 1100, and one due in ten minutes gets 600000 + 1100 = 601100.
// An hour late, the order is Stopped instead of run.
void TDiagManagerTest::ordersWaitForTheirTime()
{
    DiagFixture f;
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 5, Clock::now()));
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 6, Clock::now().addSecs(600)));
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 7, Clock::now().addSecs(-3600)));
    QCOMPARE(f.manager->orderCount(), 3);
    // Now: joins the queue about 1.1 s later; in ten minutes: waits; an hour ago: stopped.
    QCOMPARE(f.manager->orderTimerInterval(0), 1100);
    QCOMPARE(f.manager->orderTimerInterval(1), 601100);
    QCOMPARE(f.manager->orderTimerInterval(2), -1);
    QCOMPARE(f.manager->order(1).state, quint8(TDiagItem::Waiting));
    QCOMPARE(f.manager->order(2).state, quint8(TDiagItem::Stopped));
    // A second late by less than a second still runs.
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 8, Clock::now().addMSecs(-900)));
    QCOMPARE(f.manager->orderTimerInterval(3), 200);

    Clock::advance(1100);
    f.manager->orderTimerFired(0);
    // Four orders were added and one moved into the queue, so three stay; as the only queued item
    // it is the running head.
    QCOMPARE(f.manager->diagCount(), 1);
    QCOMPARE(f.manager->diag(0).state, quint8(TDiagItem::Running));
    QCOMPARE(f.manager->orderCount(), 3);
    // The orders behind were renumbered.
    for (int i = 0; i < f.manager->orderCount(); ++i)
        QCOMPARE(int(f.manager->order(i).index), i);
    // After renumbering, position 0 holds the line-6 order, which keeps waiting for its ten
    // minutes.
    QCOMPARE(f.manager->order(0).order.LNAinCas, qint16(6));
    QCOMPARE(f.manager->order(0).state, quint8(TDiagItem::Waiting));
}

void TDiagManagerTest::queueRunsOneAtATime()
{
    DiagFixture f;
    // All three fall due together. Each orderTimerFired(0) moves the current first order into the
    // queue, so the queue keeps the order in which they were added.
    for (int line : {5, 6, 7})
        f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, line, Clock::now()));
    Clock::advance(1100);
    for (int i = 0; i < 3; ++i)
        f.manager->orderTimerFired(0);
    QCOMPARE(f.manager->diagCount(), 3);
    // Only the head was sent; the others wait in the queue in the order of their orders.
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.sent[0].second.mid(5), QByteArray::fromHex("01" "0500"));
    QCOMPARE(f.manager->diag(1).state, quint8(TDiagItem::Queued));
    QCOMPARE(f.manager->diag(2).state, quint8(TDiagItem::Queued));

    QSignalSpy changed(f.manager.get(), &TDiagManager::listsChanged);
    // The finished report turns the head into a result, emits listsChanged and sends the next
    // item's command, the line-6 frame.
    f.report(DiagCodec::kFinished);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(f.manager->resultCount(), 1);
    QCOMPARE(f.manager->diagCount(), 2);
    QCOMPARE(f.sent.size(), 2);
    QCOMPARE(f.sent[1].second.mid(5), QByteArray::fromHex("01" "0600"));
    QCOMPARE(f.manager->diag(0).state, quint8(TDiagItem::Running));
    QCOMPARE(int(f.manager->diag(1).index), 1);
    // kSetBusy also ends the head, but with outcome Error, as checked on result(1). The last
    // kFinished empties the queue, so no time-out is left running.
    f.report(DiagCodec::kSetBusy);
    f.report(DiagCodec::kFinished);
    QCOMPARE(f.manager->diagCount(), 0);
    QCOMPARE(f.manager->resultCount(), 3);
    QCOMPARE(f.sent.size(), 3);
    QVERIFY(!f.manager->timeoutRunning());
    QCOMPARE(DiagCodec::outcome(f.manager->result(1).entries), DiagCodec::Outcome::Error);
    QCOMPARE(f.manager->result(2).order.LNAinCas, qint16(7));
}

void TDiagManagerTest::acceptedThenFinished()
{
    DiagFixture f;
    f.manager->AddOrder(DiagFixture::order(0, 1, 1, 1, 5, Clock::now()));
    f.manager->orderTimerFired(0);
    Clock::advance(30000);
    // kAccepted, 30 s in, only restarts the time-out and stores nothing. The later kFinished
    // stores one entry, code 144, stamped with the time of that report, 35 s after the start.
    f.report(DiagCodec::kAccepted);
    // Accepted: the time-out starts anew, nothing is stored.
    QVERIFY(f.manager->timeoutRunning());
    QCOMPARE(f.manager->diag(0).entries.size(), 0);
    Clock::advance(5000);
    f.report(DiagCodec::kFinished);
    QCOMPARE(f.manager->resultCount(), 1);
    const TDiagItem &r = f.manager->result(0);
    QCOMPARE(r.entries.size(), 1);
    QCOMPARE(r.entries[0].ErrorCode, quint8(144));
    QCOMPARE(r.entries[0].ErrTime, Clock::now());
    QCOMPARE(DiagCodec::outcome(r.entries), DiagCodec::Outcome::Ok);
    QCOMPARE(DiagCodec::outcomeText(DiagCodec::outcome(r.entries)), QStringLiteral("OK"));
}

// Time-outs by kind: set and capacity 50000 ms, line and KUV 20000 ms, an unknown kind 10000 ms.
void TDiagManagerTest::timeoutGivesNoAnswer_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("interval");
    QTest::newRow("set") << 1 << 50000;
    QTest::newRow("line") << 2 << 20000;
    QTest::newRow("capacity") << 3 << 50000;
    QTest::newRow("KUV") << 4 << 20000;
    QTest::newRow("unknown") << 0 << 10000;
}

void TDiagManagerTest::timeoutGivesNoAnswer()
{
    QFETCH(int, type);
    QFETCH(int, interval);
    DiagFixture f;
    f.manager->AddOrder(DiagFixture::order(0, 1, type, 1, 5, Clock::now()));
    f.manager->AddOrder(DiagFixture::order(0, 1, type, 1, 6, Clock::now()));
    // Both orders are fired: the first runs with its time-out armed and the second waits queued,
    // so the time-out must both close the head and start the next.
    f.manager->orderTimerFired(0);
    f.manager->orderTimerFired(0);
    QVERIFY(f.manager->timeoutRunning());
    QCOMPARE(f.manager->timeoutInterval(), interval);
    // Expiry stores a single entry with code 57 and step 10, which reads as an error, and sends
    // the second command.
    f.manager->timeoutTimerFired();
    QCOMPARE(f.manager->resultCount(), 1);
    const TDiagItem &r = f.manager->result(0);
    QCOMPARE(r.entries.size(), 1);
    QCOMPARE(r.entries[0].ErrorCode, quint8(57));
    QCOMPARE(r.entries[0].Step, quint8(10));
    QCOMPARE(DiagCodec::outcomeText(DiagCodec::outcome(r.entries)), QStringLiteral("Ошибка"));
    // The queue goes on with the next one.
    QCOMPARE(f.sent.size(), 2);
    QCOMPARE(f.manager->diag(0).state, quint8(TDiagItem::Running));
}

void TDiagManagerTest::framesOfOtherDiagnosesDropped_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("module");
    QTest::addColumn<int>("packet");
    QTest::addColumn<int>("line");
    QTest::newRow("other packet") << 0 << 1 << 2 << 5;
    QTest::newRow("other line") << 0 << 1 << 1 << 6;
    QTest::newRow("other module, same packet and line") << 0 << 2 << 1 << 5;
    QTest::newRow("other server, same module number") << 1 << 1 << 1 << 5;
}

void TDiagManagerTest::framesOfOtherDiagnosesDropped()
{
    QFETCH(int, server);
    QFETCH(int, module);
    QFETCH(int, packet);
    QFETCH(int, line);
    DiagFixture f;
    TDiagEntry e;
    e.PacketNr = quint8(packet);
    e.LNAinCas = qint16(line);
    e.ErrorCode = DiagCodec::kFinished;
    // Nothing runs: dropped.
    f.manager->ProcessResult(e, 0, server, module);
    QCOMPARE(f.manager->resultCount(), 0);
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 5, Clock::now()));
    f.manager->orderTimerFired(0);
    // While a head runs, a frame for another diagnosis is dropped too: no entry, no result, and
    // the head's time-out keeps going.
    f.manager->ProcessResult(e, 0, server, module);
    QCOMPARE(f.manager->resultCount(), 0);
    QCOMPARE(f.manager->diag(0).entries.size(), 0);
    QVERIFY(f.manager->timeoutRunning());
    // The matching frame ends it.
    e.PacketNr = 1;
    e.LNAinCas = 5;
    f.manager->ProcessResult(e, 0, 0, 1);
    QCOMPARE(f.manager->resultCount(), 1);
}

void TDiagManagerTest::errorDetectedKeepsRunning()
{
    DiagFixture f;
    f.manager->AddOrder(DiagFixture::order(1, 3, 2, 5, 0x20, Clock::now()));
    f.manager->orderTimerFired(0);
    QCOMPARE(f.sent.size(), 1);
    // A finding on a module of diagnostics type 2 sends the command again for the same head.
    f.report(DiagCodec::kErrorDetected, 3, 0x25, 0x12, 2);
    // The finding is kept as an entry and the identical frame goes out again. kFailed then ends
    // the item with both entries and outcome Error.
    QCOMPARE(f.sent.size(), 2);
    QCOMPARE(f.sent[1], f.sent[0]);
    QCOMPARE(f.manager->diag(0).entries.size(), 1);
    f.report(DiagCodec::kFailed, 4, 0, 0, 2);
    QCOMPARE(f.manager->resultCount(), 1);
    QCOMPARE(f.manager->result(0).entries.size(), 2);
    QCOMPARE(f.manager->result(0).entries[0].Range, quint8(0x25));
    QCOMPARE(DiagCodec::outcome(f.manager->result(0).entries), DiagCodec::Outcome::Error);

    // On a type-0 module the finding is stored and nothing is sent again; an unknown code stores nothing.
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 5, Clock::now()));
    f.manager->orderTimerFired(0);
    f.report(DiagCodec::kErrorDetected, 3, 0, 0, 0);
    f.report(0x77);
    QCOMPARE(f.sent.size(), 3);
    QCOMPARE(f.manager->diag(0).entries.size(), 1);
    QVERIFY(f.manager->timeoutRunning());
}

void TDiagManagerTest::familyOneEndsByTimeout()
{
    DiagFixture f;
    // Module 4 with kind 4: no frame is sent at all, yet the item counts as Running, and only the
    // time-out ends it, with code 57.
    f.manager->AddOrder(DiagFixture::order(0, 4, 4, 2, 0, Clock::now()));
    f.manager->orderTimerFired(0);
    QVERIFY(f.sent.isEmpty());
    QCOMPARE(f.manager->diag(0).state, quint8(TDiagItem::Running));
    f.manager->timeoutTimerFired();
    QCOMPARE(f.manager->result(0).entries.value(0).ErrorCode, quint8(57));
}

void TDiagManagerTest::moduleLeftRegistry()
{
    DiagFixture f;
    // Module 9 is not in the registry, so firing logs an event and ends the item at once with code
    // 57. The module-1 order stays in the order list and needs its own firing before it is sent.
    f.manager->AddOrder(DiagFixture::order(0, 9, 2, 1, 5, Clock::now()));
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 6, Clock::now()));
    f.manager->orderTimerFired(0);
    // Told as an event and ended at once as "no answer"; the next one runs.
    QCOMPARE(f.manager->resultCount(), 1);
    QCOMPARE(f.manager->result(0).entries.value(0).ErrorCode, quint8(57));
    QVERIFY(f.eventTexts.join(u'\n').contains(QStringLiteral("нет в списке модулей")));
    f.manager->orderTimerFired(0);
    QCOMPARE(f.sent.size(), 1);
    QCOMPARE(f.manager->diag(0).order.ModuleNr, 1);
}

void TDiagManagerTest::ordersAcrossMidnight()
{
    Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(23, 59, 0)));
    DiagFixture f;
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 5, QDateTime(QDate(2026, 3, 8), QTime(0, 1, 0))));
    // One minute before midnight, with the order due at 00:01: 120000 ms until its time plus 1100.
    QCOMPARE(f.manager->orderTimerInterval(0), 2 * 60 * 1000 + 1100);
    // A timer that comes early (the clock was set back meanwhile) waits on for the rest.
    Clock::advance(60 * 1000);
    // Firing after 60 s is early, so the order stays in the list and the timer is armed again for
    // the remaining 60000 + 1100 ms.
    f.manager->orderTimerFired(0);
    QCOMPARE(f.manager->orderCount(), 1);
    QCOMPARE(f.manager->orderTimerInterval(0), 60 * 1000 + 1100);
    Clock::advance(60 * 1000 + 1100);
    f.manager->orderTimerFired(0);
    QCOMPARE(f.manager->orderCount(), 0);
    QCOMPARE(f.sent.size(), 1);
    f.report(DiagCodec::kFinished);
    // The result belongs to the new day's file, not to the start day's.
    QCOMPARE(f.manager->resultCountOn(QDate(2026, 3, 8)), 1);
    // resultCountOn groups by the day the result was finished, which is after midnight here.
    QCOMPARE(f.manager->resultCountOn(QDate(2026, 3, 7)), 0);
}

void TDiagManagerTest::farOrderRearmed()
{
    DiagFixture f;
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 5, Clock::now().addDays(30)));
    QCOMPARE(f.manager->order(0).state, quint8(TDiagItem::Waiting));
    // The delay to a far order is capped at one day, 86400000 ms, and each firing before the
    // order's time rearms another day. Thirty days minus the first leaves 29 days, plus 1100 ms,
    // before it runs.
    QCOMPARE(f.manager->orderTimerInterval(0), 24 * 3600 * 1000);
    Clock::advance(24LL * 3600 * 1000);
    f.manager->orderTimerFired(0);
    QCOMPARE(f.manager->orderCount(), 1);
    QCOMPARE(f.manager->orderTimerInterval(0), 24 * 3600 * 1000);
    Clock::advance(29LL * 24 * 3600 * 1000 + 1100);
    f.manager->orderTimerFired(0);
    QCOMPARE(f.manager->orderCount(), 0);
    QCOMPARE(f.manager->diagCount(), 1);
}

void TDiagManagerTest::stopAndExecute()
{
    DiagFixture f;
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 5, Clock::now().addSecs(-3600)));
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 6, Clock::now().addSecs(600)));
    // "Выполнить" on a stopped order: it joins the queue 100 ms later.
    f.manager->executeOrder(0);
    // executeOrder on a Stopped order queues it with a 100 ms delay, whatever its stored time.
    QCOMPARE(f.manager->order(0).state, quint8(TDiagItem::Queued));
    QCOMPARE(f.manager->orderTimerInterval(0), 100);
    // "Остановить" on a waiting order.
    f.manager->stopOrder(1);
    QCOMPARE(f.manager->order(1).state, quint8(TDiagItem::Stopped));
    QCOMPARE(f.manager->orderTimerInterval(1), -1);
    Clock::advance(100);
    f.manager->orderTimerFired(0);
    QCOMPARE(f.manager->diagCount(), 1);
    // Position 0 now holds the line-6 order stopped above. Executing it queues it in 100 ms as
    // well, and it joins the diag queue behind the running head.
    f.manager->executeOrder(0);
    Clock::advance(100);
    f.manager->orderTimerFired(0);
    QCOMPARE(f.manager->diagCount(), 2);
    // The head cannot be stopped; the item behind it can, and then blocks nothing until it is head.
    f.manager->stopDiag(0);
    // The running head ignores stopDiag; only items behind it can be stopped.
    QCOMPARE(f.manager->diag(0).state, quint8(TDiagItem::Running));
    f.manager->stopDiag(1);
    QCOMPARE(f.manager->diag(1).state, quint8(TDiagItem::Stopped));
    f.report(DiagCodec::kFinished);
    // The stopped item is the head now: it waits, nothing is sent and no time-out runs.
    QCOMPARE(f.sent.size(), 1);
    // After the head finishes, the stopped item becomes head without being sent; executeDiag on it
    // sends its command and makes it Running.
    QCOMPARE(f.manager->diag(0).state, quint8(TDiagItem::Stopped));
    QVERIFY(!f.manager->timeoutRunning());
    // "Выполнить" on the stopped head runs it.
    f.manager->executeDiag(0);
    QCOMPARE(f.sent.size(), 2);
    QCOMPARE(f.manager->diag(0).state, quint8(TDiagItem::Running));
}

void TDiagManagerTest::deleteItems()
{
    DiagFixture f;
    for (int line : {5, 6, 7})
        f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, line, Clock::now()));
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 8, Clock::now().addSecs(600)));
    f.manager->orderTimerFired(0);
    f.manager->orderTimerFired(0);
    f.manager->DeleteOrder(0);
    QCOMPARE(f.manager->orderCount(), 1);
    QCOMPARE(f.manager->order(0).order.LNAinCas, qint16(8));
    QCOMPARE(int(f.manager->order(0).index), 0);
    // Deleting the queued line-6 item sends nothing, since only the head has a command out.
    f.manager->DeleteDiag(1);
    QCOMPARE(f.manager->diagCount(), 1);
    QCOMPARE(f.sent.size(), 1);
}

// Range 0x35 is positive, packed and range 5, so value 0x25 reads as decimal 25 kOm; 0x15 gives
// the same value negative. For the V and mkF rows, the first number in the limits is the step per
// unit: 0x21 gives 100 × 0.3 = 30 and 0x20 gives 123 × 0.02 = 2.46. 0x23 gives 201 × 0.025 =
// 5.025, kept whole for type 1 but rounded to 5.03 for type 0. 0x39 is packed, so 0x12 reads 12,
// and 12 × 0.05 = 0.6. Range 12 is outside the table and gives the raw value with empty limits.
void TDiagManagerTest::valueText_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("diagType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("limits");
    // Range: bits 0-3 measuring range, bit 4 packed decimal, bit 5 positive.
    QTest::newRow("packed, positive, kOm") << 0x35 << 0x25 << 0 << "25kOm" << "0-99 kOm";
    QTest::newRow("packed, negative, kOm") << 0x15 << 0x25 << 0 << "-25kOm" << "0-99 kOm";
    QTest::newRow("binary, positive, 0.3 V") << 0x21 << 100 << 0 << "30V" << "0.3-76.8 V/ed";
    QTest::newRow("3 digits, type 0") << 0x20 << 123 << 0 << "2.46V" << "0.02-5.12 V/ed";
    QTest::newRow("shortest, type 1") << 0x23 << 201 << 1 << "5.025V" << "0.025-5.12 V/ed";
    QTest::newRow("3 digits, same value, type 0") << 0x23 << 201 << 0 << "5.03V" << "0.025-5.12 V/ed";
    QTest::newRow("capacity") << 0x39 << 0x12 << 2 << "0.6mkF" << "0.05-12.75 mkF";
    QTest::newRow("Om") << 0x27 << 9 << 2 << "90Om" << "0-99 Om";
    QTest::newRow("range outside the table") << 0x2C << 7 << 0 << "7" << "";
}

void TDiagManagerTest::valueText()
{
    QFETCH(int, range);
    QFETCH(int, value);
    QFETCH(int, diagType);
    QFETCH(QString, text);
    QFETCH(QString, limits);
    TDiagEntry e;
    e.Range = quint8(range);
    e.Value = quint8(value);
    QCOMPARE(DiagCodec::valueText(e, diagType), text);
    QCOMPARE(DiagCodec::limitsText(e), limits);
}

// The table is semicolon-separated CSV with quoted fields in code page 1251, with columns found by
// their header names. A kErrorDetected entry is looked up by TaskCode in N1 and Step in N2.
// FOR_PEOPLE gives the text, and SHOWVALUE TRUE or FALSE decides whether the value is shown.
void TDiagManagerTest::descriptions()
{
    DiagResultCodes codes;
    QCOMPARE(codes.parse(CodePage::toCp1251(QStringLiteral(
                 "\"VER\";\"N1\";\"N2\";\"MESSAGE\";\"EQUIPMENT\";\"FOR_PEOPLE\";\"STAGE\";\"PARAMETER\";\"BORDERS\";\"INFO\";\"OUR_COMMEN\";\"SHOWVALUE\"\r\n"
                 "1;4;3;\"ERR\";\"АК\";\"Утечка на землю провода А\";\"\";\"\";\"\";\"\";\"\";\"TRUE\"\r\n"
                 "1;4;5;\"ERR\";\"АК\";\"Обрыв шлейфа\";\"\";\"\";\"\";\"\";\"\";\"FALSE\"\r\n"))),
             DiagResultCodes::LoadResult::Loaded);
    TDiagEntry e;
    e.ErrorCode = DiagCodec::kErrorDetected;
    e.TaskCode = 4;
    e.Step = 3;
    auto d = DiagCodec::describe(e, &codes);
    QCOMPARE(d.text, QStringLiteral("Утечка на землю провода А"));
    QVERIFY(d.showValue);
    e.Step = 5;
    d = DiagCodec::describe(e, &codes);
    QCOMPARE(d.text, QStringLiteral("Обрыв шлейфа"));
    QVERIFY(!d.showValue);
    // Missing from the table, and without a table.
    e.TaskCode = 1;
    e.Step = 10;
    // The fallback text carries the task code in hex and the step in hex and decimal. It is the
    // same for a table lacking the pair and for no table at all.
    const QString notFound = QStringLiteral("Описание не найдено. Код задачи:0x01. Шаг:0x0A (dec 10)");
    QCOMPARE(DiagCodec::describe(e, &codes).text, notFound);
    QCOMPARE(DiagCodec::describe(e, nullptr).text, notFound);
    QVERIFY(DiagCodec::describe(e, nullptr).showValue);
    // Codes with their own meaning.
    e.ErrorCode = DiagCodec::kCapacitance;
    // kCapacitance and kNoAnswer get fixed texts that do not depend on the table rows; only the
    // capacitance text shows its value.
    QCOMPARE(DiagCodec::describe(e, &codes).text, QStringLiteral("Информация о замеренной емкости"));
    QVERIFY(DiagCodec::describe(e, &codes).showValue);
    e.ErrorCode = DiagCodec::kNoAnswer;
    QCOMPARE(DiagCodec::describe(e, &codes).text, QStringLiteral("Нет ответа"));
    QVERIFY(!DiagCodec::describe(e, &codes).showValue);
}

void TDiagManagerTest::resultCodesFile()
{
    DiagFixture f;
    const QString path = f.programDir.root() + QStringLiteral("result.csv");
    DiagResultCodes codes;
    // A missing file reports Missing, and empty bytes parse as Loaded with no entries.
    QCOMPARE(codes.load(path), DiagResultCodes::LoadResult::Missing);
    QCOMPARE(codes.parse(QByteArray()), DiagResultCodes::LoadResult::Loaded);
    QVERIFY(codes.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // These four columns suffice. The line without separators and the line with a non-numeric N1
    // are skipped and counted, leaving 2 entries. The last line lacks a SHOWVALUE field and is
    // still kept, with showValue false.
    file.write(CodePage::toCp1251(QStringLiteral("\"N1\";\"N2\";\"FOR_PEOPLE\";\"SHOWVALUE\"\r\n"
                                                 "4;3;\"Утечка\";\"TRUE\"\r\n"
                                                 "мусор без разделителей\r\n"
                                                 "x;1;\"Шаг без задачи\";\"\"\r\n"
                                                 "4;7;\"Ток шлейфа\"\r\n")));
    file.close();
    QCOMPARE(codes.load(path), DiagResultCodes::LoadResult::Loaded);
    QCOMPARE(codes.size(), 2);
    QCOMPARE(codes.skippedLines(), 2);
    QVERIFY(codes.find(4, 3));
    QCOMPARE(codes.find(4, 7)->forPeople, QStringLiteral("Ток шлейфа"));
    QVERIFY(!codes.find(4, 7)->showValue);
    // The key is ordered: task 3, step 4 is not task 4, step 3.
    QVERIFY(!codes.find(3, 4));
    // Without the columns that explain a code, nothing is taken.
    QCOMPARE(codes.parse("\"VER\";\"N1\";\"MESSAGE\"\r\n1;4;\"x\"\r\n"), DiagResultCodes::LoadResult::MissingColumns);
    // Without N2 and FOR_PEOPLE the parse refuses the whole text and lists those columns in that
    // order. It also leaves the table empty, dropping the two entries loaded before.
    QCOMPARE(codes.missingColumns(), (QStringList{QStringLiteral("N2"), QStringLiteral("FOR_PEOPLE")}));
    QVERIFY(codes.isEmpty());
}

void TDiagManagerTest::dailyFilesRoundTrip()
{
    DiagFixture f;
    // Two results (one with findings and values), one running, one queued, two orders.
    f.manager->AddOrder(DiagFixture::order(1, 3, 3, 5, 0x20, Clock::now()));
    f.manager->orderTimerFired(0);
    f.report(DiagCodec::kErrorDetected, 3, 0x35, 0x25, 0);
    Clock::advance(2000);
    f.report(DiagCodec::kCapacitance, 4, 0x39, 0x12, 0);
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 5, Clock::now()));
    f.manager->orderTimerFired(0);
    f.manager->timeoutTimerFired();
    for (int line : {6, 7})
        f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, line, Clock::now()));
    f.manager->orderTimerFired(0);
    f.manager->orderTimerFired(0);
    f.manager->AddOrder(DiagFixture::order(0, 2, 1, 2, 9, Clock::now().addSecs(3600)));
    f.manager->AddOrder(DiagFixture::order(0, 2, 4, 0x0E, 0, Clock::now().addSecs(7200)));
    QCOMPARE(f.manager->resultCount(), 2);
    QCOMPARE(f.manager->diagCount(), 2);
    QCOMPARE(f.manager->orderCount(), 2);

    const QString orders = f.programDir.root() + QStringLiteral("DIAG/Diag26-03-07.xml");
    const QString results = f.programDir.root() + QStringLiteral("DIAG/DiagRes26-03-07.xml");
    QVERIFY(f.manager->SaveOrders(orders));
    QVERIFY(f.manager->SaveResults(results, Clock::now().date()));

    // The layout of the files: counts, element names and the attributes in their order.
    // (The writer puts every attribute on a line of its own.)
    const QString ordersText = f.manager->ordersDocument()->AsText().simplified();
    // Running and queued items are written as Diag<n> elements and orders as Order<n>;
    // simplified() joins the per-attribute lines so one-line strings can match.
    QVERIFY(ordersText.contains(QStringLiteral("<Diag DiagCount=\"2\" OrderCount=\"2\">")));
    QVERIFY(ordersText.contains(QStringLiteral(
        "<Diag0 ServerName=\"АТС-1\" ServerNr=\"0\" ModuleName=\"1 - модуль\" ModuleNr=\"1\" DiagView=\"1\" TaskCode=\"4\" "
        "PacketNr=\"1\" LNAinCas=\"6\" SNA=\"21006\" ExecTime=\"07.03.2026 10:00:02\" DiagType=\"2\" ModuleDiagType=\"0\" index=\"0\" />")));
    QVERIFY(ordersText.contains(QStringLiteral("<Order1 ")));
    const QString resultsText = f.manager->resultsDocument(Clock::now().date())->AsText().simplified();
    QVERIFY(resultsText.contains(QStringLiteral("<Results ResultCount=\"2\">")));
    QVERIFY(resultsText.contains(QStringLiteral("ItemCount=\"2\"")));
    // The capacitance entry is written in decimal, Range 0x39 as 57 and Value 0x12 as 18, with the
    // time of its report, 2 s after the start.
    QVERIFY(resultsText.contains(QStringLiteral("<Item1 ErrorCode=\"56\" Step=\"4\" Range=\"57\" Value=\"18\" ErrTime=\"07.03.2026 10:00:02\" />")));

    // Reloaded into a new manager, the results are equal field by field.
    DiagFixture g;
    // A second fixture gives an empty manager. Its reloaded results must match field by field and,
    // written again, produce the same text.
    QCOMPARE(g.manager->LoadResults(results), TDiagManager::LoadResult::Loaded);
    QCOMPARE(g.manager->resultCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const TDiagItem &a = f.manager->result(i);
        const TDiagItem &b = g.manager->result(i);
        QCOMPARE(b.order.ServerName, a.order.ServerName);
        QCOMPARE(b.order.ServerNr, a.order.ServerNr);
        QCOMPARE(b.order.ModuleName, a.order.ModuleName);
        QCOMPARE(b.order.ModuleNr, a.order.ModuleNr);
        QCOMPARE(b.order.TaskCode, a.order.TaskCode);
        QCOMPARE(b.order.PacketNr, a.order.PacketNr);
        QCOMPARE(b.order.LNAinCas, a.order.LNAinCas);
        QCOMPARE(b.order.SNA, a.order.SNA);
        QCOMPARE(b.order.ExecTime, a.order.ExecTime);
        QCOMPARE(b.order.DiagType, a.order.DiagType);
        QCOMPARE(b.order.ModuleDiagType, a.order.ModuleDiagType);
        QCOMPARE(b.entries, a.entries);
    }
    // Saved again, the file is the same.
    QCOMPARE(g.manager->resultsDocument(Clock::now().date())->AsText().simplified(), resultsText);
}

void TDiagManagerTest::dailyFilesReloadQueuedAsOrders()
{
    DiagFixture f;
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 5, Clock::now()));
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 6, Clock::now().addSecs(-3600)));
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 7, Clock::now().addSecs(3600)));
    f.manager->orderTimerFired(0);
    const QString orders = f.programDir.root() + QStringLiteral("DIAG/Diag26-03-07.xml");
    QVERIFY(f.manager->SaveOrders(orders));
    // A restart a minute later: the queued item whose time has passed comes back stopped, the
    // future one waits for its time.
    Clock::advance(60000);
    DiagFixture g;
    QCOMPARE(g.manager->LoadOrders(orders), TDiagManager::LoadResult::Loaded);
    QCOMPARE(g.manager->orderCount(), 3);
    QCOMPARE(g.manager->diagCount(), 0);
    QCOMPARE(g.manager->order(0).order.LNAinCas, qint16(5));
    QCOMPARE(g.manager->order(0).state, quint8(TDiagItem::Stopped));
    QCOMPARE(g.manager->order(1).state, quint8(TDiagItem::Stopped));
    QCOMPARE(g.manager->order(2).state, quint8(TDiagItem::Waiting));
    QCOMPARE(g.manager->orderTimerInterval(2), 3540000 + 1100);
}

// Each row gives file bytes, whether LoadOrders must call them Damaged and set the error text, and
// how many orders it must yield. A file counting three orders but holding one is not damaged, and
// the one present is loaded.
void TDiagManagerTest::damagedDailyFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<int>("orders");
    QTest::newRow("not XML") << QByteArray("this is not a diagnostics file\r\n") << true << 0;
    QTest::newRow("truncated") << QByteArray("<Diag DiagCount=\"0\" OrderCount=\"1\">\r\n    <DiagQueue/>\r\n    <OrderQueue>\r\n"
                                             "        <Order0 ServerName=\"A\" ServerNr=\"0\" ModuleNr=\"1\" DiagType=\"2\"")
                               << true << 0;
    QTest::newRow("another root") << QByteArray("<stativ count=\"0\"/>\r\n") << true << 0;
    QTest::newRow("fewer orders than counted") << QByteArray("<Diag DiagCount=\"0\" OrderCount=\"3\">\r\n<DiagQueue/>\r\n<OrderQueue>\r\n"
                                                             "<Order0 ServerNr=\"0\" ModuleNr=\"1\" DiagType=\"9\" ExecTime=\"2026-03-07T12:00:00\"/>\r\n"
                                                             "</OrderQueue>\r\n</Diag>\r\n")
                                               << false << 1;
}

void TDiagManagerTest::damagedDailyFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, damaged);
    QFETCH(int, orders);
    DiagFixture f;
    const QString path = f.programDir.root() + QStringLiteral("DIAG/Diag26-03-07.xml");
    QCOMPARE(f.manager->LoadOrders(path), TDiagManager::LoadResult::Missing);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QString error;
    QCOMPARE(f.manager->LoadOrders(path, &error) == TDiagManager::LoadResult::Damaged, damaged);
    QCOMPARE(!error.isEmpty(), damaged);
    QCOMPARE(f.manager->orderCount(), orders);
    // Every row fails as a results file, including the one LoadOrders accepts.
    QCOMPARE(f.manager->LoadResults(path, &error) == TDiagManager::LoadResult::Damaged, true);
    if (orders) {
        // Defaults of a sparse element: an unknown kind becomes 0, the time in ISO form is read.
        QCOMPARE(f.manager->order(0).order.DiagType, quint8(0));
        QCOMPARE(f.manager->order(0).order.ServerName, QStringLiteral("*"));
        QCOMPARE(f.manager->order(0).order.ExecTime, QDateTime(QDate(2026, 3, 7), QTime(12, 0)));
    }
}

void TDiagManagerTest::resultsOfEachDay()
{
    Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(23, 59, 50)));
    DiagFixture f;
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 5, Clock::now()));
    f.manager->orderTimerFired(0);
    f.report(DiagCodec::kFinished);
    // The second order is due 20 s later, after midnight; 21100 ms is those 20000 plus the 1100
    // delay.
    f.manager->AddOrder(DiagFixture::order(0, 1, 2, 1, 6, Clock::now().addSecs(20)));
    Clock::advance(21100);
    f.manager->orderTimerFired(0);
    f.report(DiagCodec::kFinished);
    // Results loaded from another file by the operator are shown but never written again.
    const QString other = f.programDir.root() + QStringLiteral("DIAG/DiagRes26-03-06.xml");
    QVERIFY(f.manager->SaveResults(other, QDate(2026, 3, 7)));
    QCOMPARE(f.manager->LoadResults(other, nullptr, true), TDiagManager::LoadResult::Loaded);
    QCOMPARE(f.manager->resultCount(), 3);
    QCOMPARE(f.manager->resultCountOn(QDate(2026, 3, 7)), 1);
    QCOMPARE(f.manager->resultCountOn(QDate(2026, 3, 8)), 1);
    QVERIFY(f.manager->resultsDocument(QDate(2026, 3, 8))->AsText().contains(QStringLiteral("LNAinCas=\"6\"")));
    QVERIFY(!f.manager->resultsDocument(QDate(2026, 3, 8))->AsText().contains(QStringLiteral("LNAinCas=\"5\"")));
}

QTEST_GUILESS_MAIN(TDiagManagerTest)
#include "TDiagManagerTest.moc"
