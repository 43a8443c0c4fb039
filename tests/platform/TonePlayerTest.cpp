/*
 * Checks the tone player's melody presets, the byte length and shape of the PCM it renders for a
 * given audio format, and that queuing melodies works whether or not an audio output exists. A
 * preset is a list of pitch and duration pairs, and render turns such a list into raw samples, so
 * each expected size is duration times rate times channels times sample size.
 */
#include "platform/TonePlayer.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <cstring>

class TonePlayerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void presets();
    void renderLength_data();
    void renderLength();
    void renderedPitch();
    void playingReturnsAndWarnsOnceWithoutOutput();
};

namespace {

// Sets only rate, channel count and sample type, the three values every expected byte count below
// is derived from.
QAudioFormat format(int rate, int channels, QAudioFormat::SampleFormat sample)
{
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    f.setSampleFormat(sample);
    return f;
}

} // namespace

// Preset 10 is four 80 ms notes and preset 3 eight alternating 200 ms notes; a number with no
// melody, such as 4, gives an empty list.
void TonePlayerTest::presets()
{
    const QList<Tone> ten{{523, 80}, {698, 80}, {784, 80}, {1046, 80}};
    QCOMPARE(TonePlayer::preset(10), ten);
    const QList<Tone> three{{698, 200}, {494, 200}, {698, 200}, {494, 200},
                            {698, 200}, {494, 200}, {698, 200}, {494, 200}};
    QCOMPARE(TonePlayer::preset(3), three);
    QVERIFY(TonePlayer::preset(4).isEmpty());
}

void TonePlayerTest::renderLength_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("sampleFormat");
    QTest::addColumn<int>("bytes");
    // Preset 10 lasts 4 × 80 = 320 ms: 320 × 8 samples per ms × 2 bytes = 5120. Preset 3 lasts
    // 1600 ms: × 48 × 2 channels × 4 bytes. At 44.1 kHz one 80 ms note is 3528 one-byte samples.
    QTest::newRow("10, 8 kHz mono 16-bit") << 10 << 8000 << 1 << int(QAudioFormat::Int16) << 320 * 8 * 2;
    QTest::newRow("3, 48 kHz stereo float") << 3 << 48000 << 2 << int(QAudioFormat::Float) << 1600 * 48 * 2 * 4;
    QTest::newRow("10, 44.1 kHz mono 8-bit") << 10 << 44100 << 1 << int(QAudioFormat::UInt8) << 4 * 3528;
}

void TonePlayerTest::renderLength()
{
    QFETCH(int, preset);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, sampleFormat);
    QFETCH(int, bytes);
    const QByteArray pcm = TonePlayer::render(TonePlayer::preset(preset), format(rate, channels, QAudioFormat::SampleFormat(sampleFormat)));
    QCOMPARE(pcm.size(), bytes);
}

void TonePlayerTest::renderedPitch()
{
    // 100 ms of 1000 Hz at 48 kHz: 100 periods, two sign changes each.
    const QByteArray pcm = TonePlayer::render({{1000, 100}, {0, 10}}, format(48000, 1, QAudioFormat::Int16));
    QCOMPARE(pcm.size(), (4800 + 480) * 2);
    std::vector<qint16> s(size_t(pcm.size() / 2));
    std::memcpy(s.data(), pcm.constData(), size_t(pcm.size()));
    int changes = 0;
    int peak = 0;
    // Only the 4800 samples of the 1000 Hz tone are scanned: about 200 sign changes, within two,
    // confirm the pitch, and the peak bound shows real amplitude short of full scale.
    for (size_t i = 1; i < 4800; ++i) {
        if ((s[i - 1] < 0) != (s[i] < 0))
            ++changes;
        peak = qMax(peak, qAbs(int(s[i])));
    }
    QVERIFY2(qAbs(changes - 200) <= 2, qPrintable(QString::number(changes)));
    QVERIFY(peak > 8000 && peak < 32767);
    // Faded in and out, and the silent tone is silent.
    QCOMPARE(int(s[0]), 0);
    QVERIFY(qAbs(int(s[4799])) < 200);
    for (size_t i = 4800; i < s.size(); ++i)
        QCOMPARE(int(s[i]), 0);
}

void TonePlayerTest::playingReturnsAndWarnsOnceWithoutOutput()
{
    TonePlayer player;
    QSignalSpy queued(&player, &TonePlayer::melodyQueued);
    const bool noOutput = QMediaDevices::audioOutputs().isEmpty();
    // With no device the no-output warning is expected, and any warning matching not played fails
    // the test.
    if (noOutput) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no audio output")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("not played")));
    }
    player.playPreset(10);
    player.playPreset(3);
    player.playPreset(99);     // no such melody: nothing queued
    // Two emissions for the two existing presets; the second carries preset 3's melody as its
    // argument.
    QCOMPARE(queued.count(), 2);
    QCOMPARE(queued[1][0].value<QList<Tone>>(), TonePlayer::preset(3));
}

QTEST_GUILESS_MAIN(TonePlayerTest)
#include "TonePlayerTest.moc"
