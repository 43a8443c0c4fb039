/*
 * Tests the pure checks and transforms of IsdnEditor: the value a typed parameter or service cell
 * keeps, or the message it refuses with; the rule that HOLD needs CF; activity changes; and
 * applying the parameters to a TISDNBRI. The last case then rebuilds the raw block and analyses it
 * again, showing that the values reach the bytes and come back.
 */
#include "IsdnBlocks.h"
#include "isdn/IsdnEditor.h"
#include "isdn/TISDNBRI.h"

#include <QTest>

// The operator's edits of a basic-rate block: the values the grids take or refuse, with their
// messages, call hold tied to call forwarding, activity, and the parameters with renumbering.
class IsdnEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parameterValues_data();
    void parameterValues();
    void serviceValues_data();
    void serviceValues();
    void holdNeedsForwarding_data();
    void holdNeedsForwarding();
    void firstPositionKeepsItsActivity();
    void parametersRenumberAndWriteX();
};

void IsdnEditorTest::parameterValues_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("message");
    // Rows are 0 thousands, 1 and 2 the two hundreds, 3 the digit count, 4 АОН. A kept value of
    // null paired with a message means refused.
    QTest::newRow("thousands") << 0 << "4567" << "4567" << QString();
    QTest::newRow("thousands too long") << 0 << "45678" << QString() << "Значение \"45678\" недопустимо: Тысячи";
    QTest::newRow("thousands letter") << 0 << "45a7" << QString() << "Значение \"45a7\" недопустимо: Тысячи";
    // A hundred cell keeps only its first character, so "78" becomes "7" and "X1" becomes "X".
    QTest::newRow("hundred cut to one") << 1 << "78" << "7" << QString();
    QTest::newRow("hundred x") << 1 << "x" << "x" << QString();
    QTest::newRow("hundred X") << 2 << "X1" << "X" << QString();
    QTest::newRow("hundred letter") << 2 << "a" << QString() << "Значение \"a\" недопустимо: Вторая сотня";
    QTest::newRow("digit count") << 3 << "5" << "5" << QString();
    QTest::newRow("digit count sign") << 3 << "-5" << QString() << "Значение \"-5\" недопустимо: Кол-во цифр";
    QTest::newRow("АОН") << 4 << "0123" << "0123" << QString();
    QTest::newRow("АОН empty") << 4 << "" << QString() << "Значение \"\" недопустимо: АОН";
}

void IsdnEditorTest::parameterValues()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, message);
    QString error;
    const std::optional<QString> v = IsdnEditor::checkParameter(row, typed, &error);
    QCOMPARE(v.value_or(QString()), kept);
    // A value comes back exactly when no message is expected, and the error text must match it
    // word for word.
    QCOMPARE(v.has_value(), message.isEmpty());
    QCOMPARE(error, message);
}

void IsdnEditorTest::serviceValues_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::newRow("CLIR 2") << int(IsdnEditor::CLIR) << "2" << true;
    QTest::newRow("COLR 0") << int(IsdnEditor::COLR) << "0" << true;
    QTest::newRow("CLIR 3") << int(IsdnEditor::CLIR) << "3" << false;
    QTest::newRow("COLR 12") << int(IsdnEditor::COLR) << "12" << false;
    // The HOLD row is a check box, so typed text there is refused with a message.
    QTest::newRow("text on a check box row") << int(IsdnEditor::HOLD) << "1" << false;
}

void IsdnEditorTest::serviceValues()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    QString error;
    QCOMPARE(IsdnEditor::checkService(row, typed, &error).has_value(), taken);
    QCOMPARE(error.isEmpty(), taken);
}

void IsdnEditorTest::holdNeedsForwarding_data()
{
    QTest::addColumn<bool>("cf");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<bool>("cfAfter");
    QTest::addColumn<bool>("holdAfter");
    QTest::newRow("CF cleared clears HOLD") << false << true << false << false;
    QTest::newRow("HOLD with CF") << true << true << true << true;
    QTest::newRow("CF alone") << true << false << true << false;
}

void IsdnEditorTest::holdNeedsForwarding()
{
    QFETCH(bool, cf);
    QFETCH(bool, hold);
    QFETCH(bool, cfAfter);
    QFETCH(bool, holdAfter);
    IsdnEditor::Services s;
    s.cf = cf;
    s.hold = hold;
    // settle is applied before applyServices. HOLD survives only together with CF.
    s = IsdnEditor::settle(s);
    QCOMPARE(s.cf, cfAfter);
    QCOMPARE(s.hold, holdAfter);
    TISDNSubscr sub;
    IsdnEditor::applyServices(sub, s);
    // The one CF box stands for all three forwardings.
    QCOMPARE(sub.CF1 && sub.CF2 && sub.CF3, cfAfter);
    QCOMPARE(sub.HOLD, holdAfter);
}

void IsdnEditorTest::firstPositionKeepsItsActivity()
{
    TISDNSubscr first;
    first.type = 1;
    QVERIFY(!IsdnEditor::setActive(first, false));
    QCOMPARE(first.type, 1);
    TISDNSubscr other;
    other.line = 2;
    QVERIFY(IsdnEditor::setActive(other, true));
    QCOMPARE(other.type, 1);
}

void IsdnEditorTest::parametersRenumberAndWriteX()
{
    TISDNBRI bri(5, 0);
    bri.setRaw(isdntest::briBlock());
    bri.analyse();
    // The thousands text " 321 " is trimmed. Subscriber 1 lies in the first hundred (x), giving
    // "321x01", and subscriber 150 lies in the second (4), giving "321450".
    IsdnEditor::applyParameters(bri, QStringLiteral(" 321 "), QStringLiteral("x"), QStringLiteral("4"),
                                QStringLiteral("5"), QStringLiteral("99"));
    QCOMPARE(bri.subscriber(1).number, QStringLiteral("321x01"));
    QCOMPARE(bri.subscriber(150).number, QStringLiteral("321450"));
    QCOMPARE(bri.digitCount, 5);
    QCOMPARE(bri.AON, QStringLiteral("99"));
    // BuildData writes the hundred x as byte FF at 1228, and analyse reads FF back as 'x'.
    bri.BuildData();
    QCOMPARE(quint8(bri.data()[1228]), quint8(0xFF));
    QCOMPARE(quint8(bri.data()[1229]), quint8('4'));
    bri.analyse();
    QCOMPARE(bri.firstHundred, QChar(u'x'));
}

QTEST_GUILESS_MAIN(IsdnEditorTest)
#include "IsdnEditorTest.moc"
