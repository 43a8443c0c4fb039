/*
 * Plays melodies by rendering them to PCM in the output device's preferred format and appending
 * them to a ToneSource that the audio sink pulls from. play() creates the sink on first use, adds
 * 150 ms of silence to each melody and starts the sink only when it is stopped; the sink stops
 * itself once it falls idle after the queue runs dry, so the next play() starts it again.
 */
#include "TonePlayer.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <cmath>
#include <numbers>

Q_LOGGING_CATEGORY(lcTones, "platform.tones", QtWarningMsg)

// The queue of rendered tones that the audio sink pulls from; it answers "nothing yet" when empty,
// which lets the sink fall idle until the next melody arrives.
class ToneSource : public QIODevice {
public:
    explicit ToneSource(QObject *parent) : QIODevice(parent) { open(QIODevice::ReadOnly); }
    void enqueue(const QByteArray &pcm) { pending_ += pcm; }
    bool isSequential() const override { return true; }
    // Counts the queued bytes as well as the base class's buffer, so the sink sees the data
    // waiting.
    qint64 bytesAvailable() const override { return pending_.size() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxlen) override
    {
        const qint64 n = qMin<qint64>(maxlen, pending_.size());
        memcpy(data, pending_.constData(), size_t(n));
        pending_.remove(0, n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray pending_;
};

namespace {

constexpr double kAmplitude = 0.4;
constexpr int kFadeMs = 3;
// Silence after a melody, so that stopping the idle sink never cuts the last tone short.
constexpr int kTailMs = 150;

// Writes one sample of v at `at` and advances `at` by its size; with the amplitude 0.4 an 8-bit
// sample spans 77 to 179 around 128 and a 16-bit one reaches about ±13107.
void putSample(QByteArray &out, qsizetype &at, QAudioFormat::SampleFormat f, double v)
{
    switch (f) {
    case QAudioFormat::UInt8:
        out[at++] = char(quint8(std::lround(128 + v * 127)));
        break;
    case QAudioFormat::Int16: {
        const qint16 s = qint16(std::lround(v * 32767));
        memcpy(out.data() + at, &s, 2);     // the sink takes samples in host order
        at += 2;
        break;
    }
    case QAudioFormat::Int32: {
        const qint32 s = qint32(std::llround(v * 2147483647.0));
        memcpy(out.data() + at, &s, 4);
        at += 4;
        break;
    }
    case QAudioFormat::Float: {
        const float s = float(v);
        memcpy(out.data() + at, &s, 4);
        at += 4;
        break;
    }
    default:
        break;
    }
}

} // namespace

TonePlayer::TonePlayer(QObject *parent) : QObject(parent) {}

TonePlayer::~TonePlayer()
{
    if (sink_)
        sink_->stop();
}

QList<Tone> TonePlayer::preset(int number)
{
    switch (number) {
    // Preset 3 alternates 698 and 494 Hz eight times at 200 ms each, 1.6 s in all; preset 10 is
    // four rising tones of 80 ms, 320 ms in all.
    case 3: {
        QList<Tone> t;
        for (int i = 0; i < 8; ++i)
            t.append(Tone{i % 2 == 0 ? 698 : 494, 200});
        return t;
    }
    case 10:
        return {{523, 80}, {698, 80}, {784, 80}, {1046, 80}};
    default:
        return {};
    }
}

QByteArray TonePlayer::render(const QList<Tone> &tones, const QAudioFormat &format)
{
    const int rate = format.sampleRate();
    const int channels = qMax(1, format.channelCount());
    const int bytesPerSample = format.bytesPerSample();
    if (rate <= 0 || bytesPerSample <= 0)
        return {};
    // The buffer is sized from the same per-tone frame counts as the loop below, so writing stays
    // inside it; a sample format putSample does not know leaves it zeros.
    qint64 frames = 0;
    for (const Tone &t : tones)
        frames += qint64(rate) * t.durationMs / 1000;
    QByteArray out(frames * channels * bytesPerSample, '\0');
    qsizetype at = 0;
    for (const Tone &t : tones) {
        const qint64 n = qint64(rate) * t.durationMs / 1000;
        // The fade is 3 ms but at most half the tone: at 48000 Hz a 200 ms tone has 9600 frames
        // and fades over its first and last 144.
        const qint64 fade = qMin<qint64>(n / 2, qint64(rate) * kFadeMs / 1000);
        for (qint64 i = 0; i < n; ++i) {
            double gain = kAmplitude;
            if (fade > 0 && i < fade)
                gain *= double(i) / fade;
            else if (fade > 0 && i >= n - fade)
                gain *= double(n - 1 - i) / fade;
            // A tone of frequency 0, like the tail, renders as silence.
            const double v = t.frequencyHz > 0 ? gain * std::sin(2 * std::numbers::pi * t.frequencyHz * double(i) / rate) : 0.0;
            for (int c = 0; c < channels; ++c)
                putSample(out, at, format.sampleFormat(), v);
        }
    }
    return out;
}

void TonePlayer::warnOnce(const char *why)
{
    if (warned_)
        return;
    warned_ = true;
    qCWarning(lcTones) << "alarm tones are not played:" << why;
}

bool TonePlayer::ensureSink()
{
    if (sink_)
        return true;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (QMediaDevices::audioOutputs().isEmpty() || device.isNull()) {
        // Without an output the call returns and no sound is made; each later play() tries again,
        // while the log line appears only once.
        warnOnce("no audio output");
        return false;
    }
    format_ = device.preferredFormat();
    sink_ = new QAudioSink(device, format_, this);
    source_ = new ToneSource(this);
    // An idle sink has played everything queued (the melody ends in silence): stop it, and start
    // it again with the next melody.
    connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State s) {
        if (s == QAudio::IdleState)
            sink_->stop();
    });
    return true;
}

void TonePlayer::playPreset(int number) { play(preset(number)); }

void TonePlayer::play(const QList<Tone> &tones)
{
    if (tones.isEmpty())
        return;
    Q_EMIT melodyQueued(tones);
    if (!ensureSink())
        return;
    QList<Tone> withTail = tones;
    withTail.append(Tone{0, kTailMs});
    source_->enqueue(render(withTail, format_));
    if (sink_->state() == QAudio::StoppedState) {
        sink_->start(source_);
        // When the sink refuses to start, it and the source are released together with what was
        // queued, so the next play() builds them afresh through ensureSink().
        if (sink_->error() != QAudio::NoError) {
            warnOnce("the audio output refused to start");
            sink_->deleteLater();
            sink_ = nullptr;
            source_->deleteLater();
            source_ = nullptr;
        }
    }
}
