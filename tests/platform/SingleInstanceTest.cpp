/*
 * Checks the single-instance channel. A copy that finds another copy listening on the same name
 * sends it a record built by buildCopyData from exactly three arguments, the first two numeric.
 * The listening copy then emits showRequested and copyDataReceived. parseCopyData reads such a
 * record back into its two numbers and text. A client that sends an unknown message is
 * disconnected, and no signal is emitted.
 */
#include "platform/SingleInstance.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

class SingleInstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copyDataRecord_data();
    void copyDataRecord();
    void secondCopyReachesFirst();
    void strayClientIsDropped();
};

void SingleInstanceTest::copyDataRecord_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("sent");
    QTest::newRow("three") << QStringList{"12", "-3", "текст"} << true;
    QTest::newRow("two") << QStringList{"1", "2"} << false;
    QTest::newRow("four") << QStringList{"1", "2", "3", "4"} << false;
    QTest::newRow("not a number") << QStringList{"x", "2", "t"} << false;
}

void SingleInstanceTest::copyDataRecord()
{
    QFETCH(QStringList, args);
    QFETCH(bool, sent);
    // An empty optional is the sign that the arguments cannot be sent; the two, four and
    // non-numeric rows all give it.
    const auto record = SingleInstance::buildCopyData(args);
    QCOMPARE(record.has_value(), sent);
    if (!sent)
        return;
    QCOMPARE(record->size(), 264);
    QCOMPARE(record->left(9), QByteArray::fromHex("0c000000fdffffff05"));
    const auto parsed = SingleInstance::parseCopyData(*record);
    QVERIFY(parsed);
    QCOMPARE(parsed->first, 12);
    QCOMPARE(parsed->second, -3);
    QCOMPARE(parsed->text, QStringLiteral("текст"));
    // A text longer than 255 characters is cut to 255.
    const auto longRecord = SingleInstance::buildCopyData({"1", "2", QString(300, u'a')});
    // The byte at offset 8 holds the text length, so a 300-character text shows 255 there.
    QCOMPARE(quint8(longRecord->at(8)), quint8(255));
}

void SingleInstanceTest::secondCopyReachesFirst()
{
    // A random name per run keeps parallel runs and leftover sockets from meeting each other.
    const QString name = QStringLiteral("zelvar-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance first(name);
    QVERIFY(!first.anotherCopyRuns());
    QVERIFY(first.listen());
    QSignalSpy shows(&first, &SingleInstance::showRequested);
    QSignalSpy data(&first, &SingleInstance::copyDataReceived);

    SingleInstance second(name);
    QVERIFY(second.anotherCopyRuns());
    QVERIFY(second.notifyRunningCopy(SingleInstance::buildCopyData({"7", "8", "abc"})));
    QTRY_COMPARE_WITH_TIMEOUT(shows.size(), 1, 10000);
    // By the time showRequested has been seen, copyDataReceived has already been emitted once,
    // with no further wait.
    QCOMPARE(data.size(), 1);
    QCOMPARE(data[0][0].toInt(), 7);
    QCOMPARE(data[0][2].toString(), QStringLiteral("abc"));
}

void SingleInstanceTest::strayClientIsDropped()
{
    const QString name = QStringLiteral("zelvar-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance first(name);
    QVERIFY(!first.anotherCopyRuns());
    QVERIFY(first.listen());
    QSignalSpy shows(&first, &SingleInstance::showRequested);
    QLocalSocket s;
    s.connectToServer(name);
    QVERIFY(s.waitForConnected(5000));
    // An unknown message identifier: the connection is dropped, nothing is acted on.
    s.write(QByteArray::fromHex("0500000000000000"));
    QVERIFY(s.waitForBytesWritten(2000));
    // The listening copy closes the connection, which the client sees as the unconnected state.
    QTRY_COMPARE_WITH_TIMEOUT(s.state(), QLocalSocket::UnconnectedState, 10000);
    QCOMPARE(shows.size(), 0);
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
