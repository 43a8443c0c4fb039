#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QList>
#include <QObject>

class QAudioSink;
class ToneSource;

// One tone of a melody: a frequency in Hz and a duration in milliseconds.
struct Tone {
    int frequencyHz = 0;
    int durationMs = 0;
    bool operator==(const Tone &o) const { return frequencyHz == o.frequencyHz && durationMs == o.durationMs; }
};

// The alarm beeper: plays sequences of tones as a generated sine on the default audio output.
// Melodies join one internal queue and play one after another; playing returns at once. A station
// without an audio output stays silent and says so once in the log. Owned by the station.
class TonePlayer : public QObject {
    Q_OBJECT
public:
    explicit TonePlayer(QObject *parent = nullptr);
    ~TonePlayer() override;

    // The beeper's preset melodies that the program uses (3 and 10); empty for any other number.
    static QList<Tone> preset(int number);

    // Queues preset melody number (see preset()).
    void playPreset(int number);
    // Queues a melody.
    void play(const QList<Tone> &tones);

    // PCM of the tones in the given format (every channel the same), each tone faded in and out
    // over a few milliseconds so that the joins do not click.
    static QByteArray render(const QList<Tone> &tones, const QAudioFormat &format);

Q_SIGNALS:
    // A melody was handed to the player (whether or not an output plays it).
    void melodyQueued(const QList<Tone> &tones);

private:
    bool ensureSink();
    void warnOnce(const char *why);

    QAudioSink *sink_ = nullptr;
    ToneSource *source_ = nullptr;
    QAudioFormat format_;
    bool warned_ = false;
};
