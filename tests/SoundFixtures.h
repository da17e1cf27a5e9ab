#pragma once

#include <QByteArray>

#include <sndfile.h>

#include <cmath>
#include <vector>

// A tone of frequency Hz (silence at 0), written in format (SF_FORMAT_...)
// to path: the party's own sound as a test makes it.
inline bool WriteTone(const QByteArray& path, int format, double frequency, double seconds, int rate = 48000,
                      int channels = 1, double level = 0.5) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const long frames = long(seconds * rate);
    std::vector<double> samples(size_t(frames * channels));
    for (long f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[size_t(f * channels + c)] = level * std::sin(2 * M_PI * frequency * double(f) / rate);
    const bool written = sf_writef_double(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

// The frequency of a tone, from how often it crosses zero.
inline double ToneFrequency(const float* samples, long count, int rate) {
    long crossings = 0;
    for (long i = 1; i < count; ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return count > 1 ? double(crossings) * rate / 2.0 / double(count - 1) : 0;
}
