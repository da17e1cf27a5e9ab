/*
 * Plays each track's SoundVoice into a PulseAudio stream from a threaded main loop. The window
 * thread only stores atomics (one cue per track, plus muted) and writes to an eventfd. On the
 * sound thread, Woken then runs ApplyCues, which turns the cues into starts and fades, and Fill
 * writes what each stream can take. Begin decodes every track before connecting. Any failure goes
 * through Lose, which tells the window and schedules a reconnect; signals cross to the window
 * thread through TaskPool::Reply.
 */
#include "SoundOutput.h"

#include "SoundDecoder.h"
#include "base/TaskPool.h"
#include "base/ThreadCheck.h"

#include <QFile>

#include <pulse/pulseaudio.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace {

pa_usec_t Usec(std::chrono::milliseconds ms) {
    return pa_usec_t(ms.count()) * 1000;
}

// Little queued, so that a cue is heard at once; a little before playing
// starts, so that a sound that just began plays through.
pa_buffer_attr Attributes(const pa_sample_spec& format, std::chrono::milliseconds queued) {
    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    // tlength is the queue the server aims to keep. At 48000 Hz in stereo float, 20 ms is 7680
    // bytes.
    attributes.tlength = uint32_t(pa_usec_to_bytes(Usec(queued), &format));
    // Playing starts once 5 ms are queued, and the server asks for at least 10 ms at a time.
    attributes.prebuf = uint32_t(pa_usec_to_bytes(Usec(std::chrono::milliseconds(5)), &format));
    attributes.minreq = uint32_t(pa_usec_to_bytes(Usec(std::chrono::milliseconds(10)), &format));
    attributes.fragsize = uint32_t(-1);
    return attributes;
}

}  // namespace

// libpulse calls these on the sound thread.
struct SoundCallbacks {
    static void Begin(pa_mainloop_api* api, pa_defer_event* event, void* self) {
        // Freed at once so that this defer event runs just once, as the loop's first work.
        // Decoding happens here, off the window thread, before Connect, so that OpenStreams finds
        // every clip that could be made.
        api->defer_free(event);
        auto* output = static_cast<SoundOutput*>(self);
        for (const std::unique_ptr<SoundOutput::Playing>& playing : output->playing)
            output->Decode(*playing);
        output->Connect();
    }

    static void Woken(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
        uint64_t count = 0;
        // The eventfd is non-blocking, so the loop ends once the counter is drained; however many
        // wake-ups came, the cues are applied once.
        while (read(fd, &count, sizeof count) == sizeof count) {
        }
        static_cast<SoundOutput*>(self)->ApplyCues();
    }

    static void ContextChanged(pa_context* context, void* self) {
        auto* output = static_cast<SoundOutput*>(self);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            output->OpenStreams();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            output->Lose(QString::fromUtf8(pa_strerror(pa_context_errno(context))));
            break;
        default:
            break;
        }
    }

    static void StreamChanged(pa_stream* stream, void* self) {
        auto* output = static_cast<SoundOutput*>(self);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY: {
            // SoundReady waits until every track that has a stream is ready. A track whose clip
            // failed has no stream and does not hold it back.
            const bool allReady =
                std::all_of(output->playing.begin(), output->playing.end(), [](const auto& playing) {
                    return !playing->stream || pa_stream_get_state(playing->stream) == PA_STREAM_READY;
                });
            if (allReady && !output->readySaid) {
                output->readySaid = true;
                // Once the streams have been ready, the next loss is reported again.
                output->sayLoss = true;
                TaskPool::Reply(output, [output] { emit output->SoundReady(); });
            }
            // The pass ends in Fill, so a drum roll started before its stream was ready is now
            // written to it.
            output->ApplyCues();
            break;
        }
        case PA_STREAM_FAILED:
            output->Lose(QString::fromUtf8(pa_strerror(pa_context_errno(pa_stream_get_context(stream)))));
            break;
        default:
            break;
        }
    }

    static void StreamWants(pa_stream* stream, size_t, void* self) {
        auto* output = static_cast<SoundOutput*>(self);
        for (const std::unique_ptr<SoundOutput::Playing>& playing : output->playing)
            if (playing->stream == stream)
                output->Fill(*playing);
    }

    static void StreamRanDry(pa_stream* stream, void* self) {
        auto* output = static_cast<SoundOutput*>(self);
        for (const std::unique_ptr<SoundOutput::Playing>& playing : output->playing)
            if (playing->stream == stream)
                output->RunDry(*playing);
    }

    // The timer fires outside every context callback, so the old context can be freed here. The
    // timer event itself stays, and the next Lose restarts it.
    static void RetryDue(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto* output = static_cast<SoundOutput*>(self);
        output->Disconnect();
        output->Connect();
    }
};

SoundOutput::SoundOutput(const std::vector<Track>& tracks, const QByteArray& server, QObject* parent)
    : QObject(parent), cues(new Cue[tracks.size()]), wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), server(server) {
    // Every cue starts at 0: no plays counted, not held.
    for (size_t i = 0; i < tracks.size(); ++i)
        cues[i] = 0;
    for (const Track& track : tracks)
        playing.push_back(std::make_unique<Playing>(track));
    mainloop = pa_threaded_mainloop_new();
    // When either cannot be made, the thread is not started, and SoundLost is queued for the
    // window thread.
    if (!mainloop || !wake.IsOpen()) {
        TaskPool::Reply(this, [this] { emit SoundLost(QStringLiteral("the sound thread cannot be made")); });
        return;
    }
    pa_threaded_mainloop_set_name(mainloop, "sound");
    api = pa_threaded_mainloop_get_api(mainloop);
    // Before the thread runs, nothing else uses the loop.
    api->defer_new(api, &SoundCallbacks::Begin, this);
    // Every Wake makes the eventfd readable, which runs Woken on the sound thread.
    api->io_new(api, wake.Get(), PA_IO_EVENT_INPUT, &SoundCallbacks::Woken, this);
    // A loop that cannot start is freed, and a null mainloop turns Wake and the destructor into
    // no-ops.
    if (pa_threaded_mainloop_start(mainloop) < 0) {
        pa_threaded_mainloop_free(mainloop);
        mainloop = nullptr;
        TaskPool::Reply(this, [this] { emit SoundLost(QStringLiteral("the sound thread cannot be made")); });
    }
}

SoundOutput::~SoundOutput() {
    CheckOnOwnThread(this, "SoundOutput");
    if (!mainloop)
        return;
    // Joins the sound thread: from here on, this thread has it all.
    pa_threaded_mainloop_stop(mainloop);
    // With the thread stopped, the streams and the context are freed from this thread.
    Disconnect();
    pa_threaded_mainloop_free(mainloop);
}

void SoundOutput::Play(int track) {
    CheckOnOwnThread(this, "SoundOutput");
    Cue& cue = cues[size_t(track)];
    // A cue holds a play count above bit 0 and "held" in bit 0. From 5 (count 2, held), Play
    // stores 7 (count 3, held). Only this thread writes the cue; the release store publishes it to
    // the sound thread.
    const uint64_t played = (cue.load(std::memory_order_relaxed) >> 1) + 1;
    cue.store(played << 1 | 1, std::memory_order_release);
    Wake();
}

void SoundOutput::Halt(int track) {
    CheckOnOwnThread(this, "SoundOutput");
    Cue& cue = cues[size_t(track)];
    // Clears only the held bit and keeps the count: 7 becomes 6, so a Halt is never taken for a
    // new play.
    cue.store(cue.load(std::memory_order_relaxed) & ~uint64_t(1), std::memory_order_release);
    Wake();
}

void SoundOutput::SetMuted(bool quiet) {
    CheckOnOwnThread(this, "SoundOutput");
    muted.store(quiet, std::memory_order_release);
    Wake();
}

// Never blocks: the eventfd is non-blocking, and only overflows after
// 2^64 - 1 wake-ups unread.
void SoundOutput::Wake() {
    if (!mainloop)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake.Get(), &one, sizeof one);
}

void SoundOutput::Decode(Playing& track) {
    // The party's file goes first. When it fails, the window is told, and the built-in resource is
    // decoded instead; when that fails too, the voice has no clip and gets no stream.
    if (!track.track.file.isEmpty()) {
        Result<SoundClip> clip = SoundDecoder::DecodeFile(track.track.file);
        if (clip.Ok()) {
            track.voice.SetClip(std::make_shared<const SoundClip>(std::move(clip).Value()));
            return;
        }
        // The file name and the reason are copied into the lambda, which runs on the window
        // thread.
        TaskPool::Reply(this, [this, file = track.track.file, why = clip.Error().text] {
            emit FileUnplayable(file, why);
        });
    }
    QFile builtIn(track.track.builtIn);
    if (!builtIn.open(QIODevice::ReadOnly))
        return;
    Result<SoundClip> clip = SoundDecoder::DecodeBytes(builtIn.readAll());
    if (clip.Ok())
        track.voice.SetClip(std::make_shared<const SoundClip>(std::move(clip).Value()));
}

void SoundOutput::Connect() {
    // RetryDue calls Disconnect before this, so the old context is freed before this one takes its
    // place.
    context = pa_context_new(api, "photo-raffle");
    if (!context) {
        Lose(QStringLiteral("no sound server connection can be made"));
        return;
    }
    pa_context_set_state_callback(context, &SoundCallbacks::ContextChanged, this);
    // A raffle never starts a sound server of its own.
    if (pa_context_connect(context, server.isEmpty() ? nullptr : server.constData(), PA_CONTEXT_NOAUTOSPAWN,
                           nullptr) < 0)
        Lose(QString::fromUtf8(pa_strerror(pa_context_errno(context))));
}

void SoundOutput::Disconnect() {
    for (const std::unique_ptr<Playing>& track : playing) {
        if (!track->stream)
            continue;
        // The callbacks are cleared before the stream is released, so none of them runs for a
        // track whose stream is now null.
        pa_stream_set_state_callback(track->stream, nullptr, nullptr);
        pa_stream_set_write_callback(track->stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(track->stream, nullptr, nullptr);
        if (pa_stream_get_state(track->stream) == PA_STREAM_READY)
            pa_stream_disconnect(track->stream);
        pa_stream_unref(track->stream);
        track->stream = nullptr;
    }
    if (context) {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
    // The next set of ready streams emits SoundReady again.
    readySaid = false;
}

void SoundOutput::OpenStreams() {
    for (const std::unique_ptr<Playing>& track : playing) {
        const SoundClip* clip = track->voice.Clip();
        if (!clip)
            continue;
        // Each stream takes its clip's own rate and channel count, as native-endian floats, the
        // format that Render writes.
        const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, uint32_t(clip->rate), uint8_t(clip->channels)};
        pa_channel_map map;
        pa_channel_map_init_extend(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
        track->stream = pa_stream_new(context, track->track.loops ? "draw" : "win", &format, &map);
        if (!track->stream) {
            // A single failing stream loses the whole connection: Lose reconnects, and Disconnect
            // releases the streams already made.
            Lose(QString::fromUtf8(pa_strerror(pa_context_errno(context))));
            return;
        }
        pa_stream_set_state_callback(track->stream, &SoundCallbacks::StreamChanged, this);
        pa_stream_set_write_callback(track->stream, &SoundCallbacks::StreamWants, this);
        pa_stream_set_underflow_callback(track->stream, &SoundCallbacks::StreamRanDry, this);
        const pa_buffer_attr attributes = Attributes(format, track->queued);
        // ADJUST_LATENCY has the server fit its buffering to tlength, so a cue is heard about
        // queued milliseconds later.
        if (pa_stream_connect_playback(track->stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr,
                                       nullptr) < 0) {
            Lose(QString::fromUtf8(pa_strerror(pa_context_errno(context))));
            return;
        }
    }
}

void SoundOutput::ApplyCues() {
    // Read once, so every track in this pass sees the same muted state.
    const bool quiet = muted.load(std::memory_order_acquire);
    for (size_t i = 0; i < playing.size(); ++i) {
        Playing& track = *playing[i];
        const uint64_t cue = cues[i].load(std::memory_order_acquire);
        // A play is new when the count differs from the one last seen. Two Play calls before one
        // wake-up start the sound only once.
        const bool played = cue >> 1 != track.cueSeen >> 1;
        const bool held = cue & 1;
        track.cueSeen = cue;
        SoundVoice& voice = track.voice;
        const bool streaming = track.stream && pa_stream_get_state(track.stream) == PA_STREAM_READY;
        // The looping drum roll follows the held bit. Held and not muted, it starts from its top
        // on a new play, or resumes when it is stopped or fading; otherwise it fades out.
        if (voice.Loops()) {
            if (held && !quiet) {
                if (played)
                    voice.Start();
                else if (!voice.Playing() || voice.FadingOut())
                    voice.Resume();
            } else if (voice.Playing() && !voice.FadingOut()) {
                voice.FadeOut();
            }
        } else if (played && !quiet && streaming) {
            // What is left of the sound before goes at once.
            if (voice.Playing())
                if (pa_operation* flushing = pa_stream_flush(track.stream, nullptr, nullptr))
                    pa_operation_unref(flushing);
            voice.Start();
        } else if (quiet && voice.Playing() && !voice.FadingOut()) {
            voice.FadeOut();
        }
        // Each track is filled right after its cue, so a new start is written at once instead of
        // at the server's next request.
        Fill(track);
    }
}

void SoundOutput::Fill(Playing& track) {
    if (!track.stream || pa_stream_get_state(track.stream) != PA_STREAM_READY || !track.voice.Playing())
        return;
    const size_t wanted = pa_stream_writable_size(track.stream);
    // -1 is an error; 0 means the server wants nothing now.
    if (wanted == size_t(-1) || wanted == 0)
        return;
    const size_t frameBytes = sizeof(float) * size_t(track.voice.Clip()->channels);
    void* data = nullptr;
    size_t bytes = wanted;
    if (pa_stream_begin_write(track.stream, &data, &bytes) < 0 || !data)
        return;
    // begin_write may return fewer bytes. The smaller of the two sizes is used, in whole frames:
    // 4100 bytes of stereo float make 512 frames.
    const long frames = long(std::min(bytes, wanted) / frameBytes);
    const long rendered = track.voice.Render(static_cast<float*>(data), frames);
    if (rendered == 0) {
        pa_stream_cancel_write(track.stream);
        return;
    }
    // Writes from the buffer given by begin_write, appending after what is already queued.
    pa_stream_write(track.stream, data, size_t(rendered) * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
}

// A stream also runs dry at the end of every sound; only a sound still
// playing was cut short.
void SoundOutput::RunDry(Playing& track) {
    if (!track.voice.Playing())
        return;
    TaskPool::Reply(this, [this] { emit RanDry(); });
    // Each shortfall grows the queue by kQueuedMore, up to kQueuedMost, which gives fewer gaps at
    // the cost of later cues. RanDry is emitted every time either way.
    if (track.queued >= kQueuedMost)
        return;
    track.queued = std::min(track.queued + kQueuedMore, kQueuedMost);
    const pa_buffer_attr attributes = Attributes(*pa_stream_get_sample_spec(track.stream), track.queued);
    if (pa_operation* changing = pa_stream_set_buffer_attr(track.stream, &attributes, nullptr, nullptr))
        pa_operation_unref(changing);
}

// The connection is let go, and made anew, once the retry is due: a
// context is not freed inside its own callback.
void SoundOutput::Lose(const QString& why) {
    // A loss is reported once; StreamChanged re-arms the report when the streams next become
    // ready.
    if (sayLoss) {
        sayLoss = false;
        TaskPool::Reply(this, [this, why] { emit SoundLost(why); });
    }
    timeval due;
    // The retry is due kRetry from now. A further loss while it waits restarts the same timer,
    // which pushes the retry back.
    pa_timeval_add(pa_gettimeofday(&due), Usec(kRetry));
    if (retry)
        api->time_restart(retry, &due);
    else
        retry = api->time_new(api, &due, &SoundCallbacks::RetryDue, this);
}
