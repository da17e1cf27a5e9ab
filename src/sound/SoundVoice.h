#pragma once

#include "SoundClip.h"

#include <chrono>
#include <memory>

// One sound as it plays: where in its clip it is, whether it goes round
// again at the end, and its gain as it fades in or out. It writes its
// clip's frames, in the clip's own format, as the sound server asks for
// them.
//
// Threads: made on any thread, then used on the sound thread alone.
class SoundVoice {
public:
    // A fade out, at Stop or at a mute: short enough to end with the
    // moment, long enough to make no click.
    static constexpr std::chrono::milliseconds kFadeOut{30};
    // A loop starts and comes back from a mute through a fade in: it may
    // begin anywhere in its waveform.
    static constexpr std::chrono::milliseconds kFadeIn{5};

    explicit SoundVoice(bool loops) : loops(loops) {}

    void SetClip(std::shared_ptr<const SoundClip> clip);
    const SoundClip* Clip() const { return clip.get(); }
    bool Loops() const { return loops; }

    // From the top. A sound that does not loop starts at full gain, the
    // way its file begins.
    void Start();
    // Plays on from where it is, fading in.
    void Resume();
    // Fades to silence, then ends.
    void FadeOut();
    bool Playing() const { return playing; }
    bool FadingOut() const { return playing && step < 0; }

    // Writes up to frames frames to out: all of them, unless the sound
    // ends before; how many it wrote.
    long Render(float* out, long frames);

private:
    float StepOver(std::chrono::milliseconds fade) const;

    const bool loops;
    std::shared_ptr<const SoundClip> clip;
    long position = 0;  // the next frame
    bool playing = false;
    float gain = 0;
    float step = 0;  // the gain's change per frame
};
