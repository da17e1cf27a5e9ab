/*
 * Moves one voice through its clip: Start, Resume and FadeOut only set the gain and its per-frame
 * step, and Render applies them frame by frame while it copies the clip's interleaved samples.
 */
#include "SoundVoice.h"

#include <algorithm>

void SoundVoice::SetClip(std::shared_ptr<const SoundClip> newClip) {
    clip = std::move(newClip);
    position = 0;
}

float SoundVoice::StepOver(std::chrono::milliseconds fade) const {
    // The fade's length in frames at the clip's rate, or at 48000 without a clip: 5 ms at 48000 is
    // 240 frames, a step of 1/240; at least one frame, so a zero length changes the gain in a
    // single step.
    const double frames = double(clip ? clip->rate : 48000) * double(fade.count()) / 1000.0;
    return float(1.0 / std::max(1.0, frames));
}

void SoundVoice::Start() {
    if (!clip)
        return;
    position = 0;
    playing = true;
    if (loops) {
        gain = 0;
        step = StepOver(kFadeIn);
    } else {
        gain = 1;
        step = 0;
    }
}

void SoundVoice::Resume() {
    if (!clip)
        return;
    // A voice still fading out keeps its gain and fades back up from there.
    if (!playing)
        gain = 0;
    playing = true;
    step = gain < 1 ? StepOver(kFadeIn) : 0;
}

void SoundVoice::FadeOut() {
    if (playing)
        step = -StepOver(kFadeOut);
}

long SoundVoice::Render(float* out, long frames) {
    if (!playing || !clip)
        return 0;
    const int channels = clip->channels;
    const long length = clip->Frames();
    const float* samples = clip->samples.data();
    long written = 0;
    while (written < frames && playing) {
        if (position >= length) {
            // A sound that does not loop stops here, so Render returns fewer than frames.
            if (!loops) {
                playing = false;
                break;
            }
            position = 0;
        }
        const float* frame = samples + position * channels;
        for (int c = 0; c < channels; ++c)
            *out++ = frame[c] * gain;
        ++position;
        ++written;
        gain += step;
        if (step > 0 && gain >= 1) {
            gain = 1;
            step = 0;
        } else if (step < 0 && gain <= 0) {
            gain = 0;
            playing = false;
        }
    }
    return written;
}
