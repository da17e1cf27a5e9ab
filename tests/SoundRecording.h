#pragma once

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// What a sound server plays, recorded from a source (a null sink's
// monitor) by parec, mono, 48 kHz, each sample placed on the monotonic
// clock the program tells its moments on.
//
// A sample's moment is taken from when its block arrived here, less the
// samples after it in the recording: the earliest arrival seen gives the
// moments. A block arrives once the server has mixed it, and a null sink
// mixes one block (5 ms, parec's own latency) ahead of its clock: a moment
// may come that much early, never later than the sound was mixed. The
// recording's length keeps time only on a sink that never rewinds
// (NullSoundServer's).
class SoundRecording {
public:
    static constexpr int kRate = 48000;

    // Starts parec on the server at address; Started() once it records.
    SoundRecording(const QByteArray& serverAddress, const QByteArray& source);
    ~SoundRecording();
    SoundRecording(const SoundRecording&) = delete;
    SoundRecording& operator=(const SoundRecording&) = delete;

    // Waits up to ms for the first samples; whether they came.
    bool WaitForStart(int ms = 10000);
    // Waits up to ms until the recording reaches the moment; whether it did.
    bool WaitUntil(double seconds, int ms = 10000);
    // Ends the recording; what came until then stays.
    void Stop();

    // After Stop.
    const std::vector<float>& Samples() const { return samples; }
    double MomentOf(long sample) const { return firstMoment + double(sample) / kRate; }
    long SampleAt(double moment) const;
    // The loudest sample's size between two moments.
    float Peak(double from, double to) const;
    // The first moment from `from` on where the sound reaches level; a
    // negative number when it does not by `to`.
    double FirstReaching(float level, double from, double to) const;
    // Writes the recording as a WAV file.
    bool Save(const QByteArray& path) const;

private:
    void Read(int fd);

    int child = -1;
    std::thread reader;
    mutable std::mutex mutex;
    std::condition_variable grown;
    std::vector<float> samples;
    // The moment of samples[0]: the earliest of (a block's arrival less
    // the recording's length after it).
    double firstMoment = 1e300;
    bool ended = false;
};
