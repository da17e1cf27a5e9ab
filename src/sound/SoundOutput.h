#pragma once

#include "SoundVoice.h"
#include "base/FileDescriptor.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

struct pa_context;
struct pa_mainloop_api;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;

// Plays a few sounds through the desktop's sound server (PulseAudio, or
// PipeWire's PulseAudio service), each on a playback stream of its own at
// its own rate, from a thread of their own: libpulse's threaded main loop.
//
// The sound thread first decodes every sound, then connects: no cue ever
// waits for a decode. While the server is gone (or was never there) the
// sounds are silent and the thread tries again every kRetry.
//
// The window thread cues the sounds and never waits for the sound thread:
// a cue is an atomic store and a wake-up written to an eventfd, which the
// sound thread reads in its main loop. What the sound thread has to say
// comes back to the window thread as a signal.
//
// Threads: made, cued and destroyed on the window thread (checked); the
// voices, the streams and the connection belong to the sound thread,
// which the destructor stops, and joins, before any of them goes.
class SoundOutput : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kRetry{2};
    // What a loop's stream asks the server to keep queued, its own latency
    // included: its fade out starts after at most this much, and a busy
    // machine has nearly as long to wake the sound thread (a shared virtual
    // machine leaves it waiting 50 ms at times). Each time it runs dry while
    // its sound plays, it asks for kQueuedMore more, up to kQueuedMost. A
    // sound that does not loop asks for kQueuedMost from the start: it
    // starts as soon (its stream is empty before it) and nothing fades it
    // out on time.
    static constexpr std::chrono::milliseconds kQueued{80};
    static constexpr std::chrono::milliseconds kQueuedMore{40};
    static constexpr std::chrono::milliseconds kQueuedMost{200};

    struct Track {
        QByteArray file;  // the sound, when it decodes; empty for none
        QString builtIn;  // a resource: the sound otherwise
        bool loops = false;
    };

    // server: the sound server's address, as PULSE_SERVER takes it; empty
    // for the desktop's own.
    explicit SoundOutput(const std::vector<Track>& tracks, const QByteArray& server = {},
                         QObject* parent = nullptr);
    ~SoundOutput() override;

    // The track plays from its top; one that loops, until Halt.
    void Play(int track);
    // A looping track fades out.
    void Halt(int track);
    // Muted, every track fades out and stays silent. A loop played before
    // or meanwhile comes back at the unmute; a sound that does not loop
    // and was played while muted does not.
    void SetMuted(bool muted);

signals:
    // The track's file cannot be played; its built-in sound plays instead.
    void FileUnplayable(const QByteArray& file, const QString& why);
    // There is no sound: no server could be reached, or it went away.
    // Said again only after the sound came back in between.
    void SoundLost(const QString& why);
    // Every track's stream is open at the server: cues are heard.
    void SoundReady();
    // A stream ran dry while its sound played, the sound thread late to
    // fill it: a gap the room heard.
    void RanDry();

private:
    // The window thread's cue for one track: how often it was played,
    // shifted up one bit, and in the lowest bit whether it is to go on
    // (a loop), in one word that the sound thread reads whole.
    using Cue = std::atomic<uint64_t>;

    // One track on the sound thread.
    struct Playing {
        explicit Playing(const Track& track)
            : track(track), voice(track.loops), queued(track.loops ? kQueued : kQueuedMost) {}
        const Track track;
        SoundVoice voice;
        pa_stream* stream = nullptr;
        std::chrono::milliseconds queued;
        uint64_t cueSeen = 0;
    };

    // libpulse's callbacks, which come back into the members below.
    friend struct SoundCallbacks;

    // On the sound thread.
    void Decode(Playing& playing);
    void Connect();
    void Disconnect();
    void OpenStreams();
    void ApplyCues();
    void Fill(Playing& playing);
    void RunDry(Playing& playing);
    void Lose(const QString& why);

    void Wake();

    std::unique_ptr<Cue[]> cues;
    std::atomic<bool> muted{false};
    FileDescriptor wake;
    const QByteArray server;
    pa_threaded_mainloop* mainloop = nullptr;
    pa_mainloop_api* api = nullptr;

    // The sound thread's, once it runs.
    std::vector<std::unique_ptr<Playing>> playing;
    pa_context* context = nullptr;
    pa_time_event* retry = nullptr;
    bool sayLoss = true;  // no loss said since the sound was last there
    bool readySaid = false;
};
