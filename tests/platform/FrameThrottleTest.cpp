#include "platform/ui/FrameThrottle.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A label that notes the text it shows each time it is painted.
class PaintedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QStringList painted;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        painted << text();
        QLabel::paintEvent(e);
    }
};

} // namespace

// A window whose repaints are held to one a frame: changes within a frame are painted together,
// and the last change is always painted.
class FrameThrottleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changesWithinAFramePaintedTogether();
    void lastChangePaintedWhenTheFrameEnds();
};

void FrameThrottleTest::changesWithinAFramePaintedTogether()
{
    QWidget window;
    auto *label = new PaintedLabel(QStringLiteral("0"), &window);
    (new QVBoxLayout(&window))->addWidget(label);
    // A frame that does not end by itself: the test ends it (the frame timer's handler).
    auto *throttle = new FrameThrottle(&window, 3600 * 1000);
    int firstPaints = 0;
    throttle->setFirstPaintCallback([&firstPaints] { ++firstPaints; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!label->painted.isEmpty());
    label->setText(QStringLiteral("start"));
    throttle->releaseFrame();
    QTRY_COMPARE(label->painted.last(), QStringLiteral("start"));
    // A frame begins with that paint; what is still queued goes through.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();

    label->painted.clear();
    for (int i = 1; i <= 50; ++i) {
        label->setText(QString::number(i));
        QCoreApplication::processEvents();
    }
    QVERIFY(label->painted.isEmpty());
    QVERIFY(throttle->heldBack() > 0);
    throttle->releaseFrame();
    QTRY_VERIFY(!label->painted.isEmpty());
    // Painted once more, with the last text only.
    QCOMPARE(label->painted, QStringList{QStringLiteral("50")});
    QCOMPARE(firstPaints, 1);
}

void FrameThrottleTest::lastChangePaintedWhenTheFrameEnds()
{
    QWidget window;
    auto *label = new PaintedLabel(QStringLiteral("0"), &window);
    (new QVBoxLayout(&window))->addWidget(label);
    new FrameThrottle(&window, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int i = 1; i <= 200; ++i) {
        label->setText(QString::number(i));
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(label->painted.last(), QStringLiteral("200"));
}

QTEST_MAIN(FrameThrottleTest)
#include "FrameThrottleTest.moc"
