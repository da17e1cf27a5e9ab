#pragma once

#include <vector>

// A sound decoded whole, ready to play: interleaved samples from -1 to 1,
// one or two channels. Shared read-only once made.
struct SoundClip {
    int rate = 0;      // frames a second
    int channels = 0;  // 1 or 2
    std::vector<float> samples;

    long Frames() const { return channels > 0 ? long(samples.size()) / channels : 0; }
};
